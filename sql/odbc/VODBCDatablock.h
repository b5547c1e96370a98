#pragma once
// One result column or statement parameter of a statement: its number, ODBC SQL and C types,
// column size and buffer. It binds itself to the statement handle and, for a parameter sent at
// execution time, sends its bytes in pieces.
#include <memory>

#include "sql/odbc/VODBCBuffer.h"

class VODBCRecordSet;

class VODBCDatablock : public nexa::VObject {
 public:
  VODBCDatablock(VODBCRecordSet* owner, nexa::sLONG number, nexa::sWORD cType, nexa::sWORD sqlType,
                 nexa::sLONG columnSize, nexa::sWORD count);

  virtual nexa::sWORD SendData(void* statement);
  virtual short Bind(void* statement, bool deferred);

  nexa::sWORD GetCount() const { return fBuffer ? fBuffer->GetCount() : 0; }
  // The row as text: UTF-16 buffers as such, 8-bit ones in the connection's 8-bit set (the
  // system's own set when the connection is wide).
  void GetString(nexa::VString& out, nexa::sWORD row) const;
  VODBCVariant* GetBuffer() const { return fBuffer.get(); }
  nexa::sLONG GetNumber() const { return fNumber; }
  nexa::sWORD GetCType() const { return fCType; }
  nexa::sWORD GetSQLType() const { return fSQLType; }
  nexa::sLONG GetColumnSize() const { return fColumnSize; }
  bool IsBound() const { return fBound; }
  // Setters may grow the buffer only while the driver does not know it.
  bool MayGrow() const { return !fBound; }

 protected:
  VODBCRecordSet* fOwner;
  nexa::sLONG fNumber;
  std::unique_ptr<VODBCVariant> fBuffer;
  nexa::sWORD fSQLType;
  nexa::sWORD fCType;
  nexa::sLONG fColumnSize;
  bool fBound = false;
};

class VODBCColumn : public VODBCDatablock {
 public:
  VODBCColumn(VODBCRecordSet* owner, nexa::sLONG number, nexa::sWORD cType, nexa::sLONG columnSize, nexa::sWORD count)
      : VODBCDatablock(owner, number, cType, 0, columnSize, count) {}
  nexa::sWORD SendData(void*) override { return 0; }
  short Bind(void* statement, bool deferred) override;
};

// Binding modes of a parameter.
enum : nexa::sWORD { kBindValue = 0, kBindAtExecution = 1, kBindNullDate = 2 };
// The SQL type that leaves the choice to the text binding.
constexpr nexa::sWORD kSQLTypeUnchosen = 99;
// Bytes per SQLPutData piece.
constexpr nexa::sLONG kODBCPutPiece = 8000;

class VODBCParameter : public VODBCDatablock {
 public:
  VODBCParameter(VODBCRecordSet* owner, nexa::sLONG number, nexa::sLONG ioType, nexa::sWORD cType,
                 nexa::sWORD sqlType, nexa::sLONG columnSize, nexa::sWORD count, nexa::sWORD decimalDigits);

  nexa::sWORD SendData(void* statement) override;
  nexa::sWORD BindParameter(void* statement, nexa::sWORD mode);
  nexa::sLONG GetIOType() const { return fIOType; }
  // A value sent at execution time announces its total length, which some drivers need
  // before the first piece.
  void UpdateAtExecutionLength();

 private:
  short BindBuffer(void* statement, nexa::sWORD sqlType, nexa::sLONG columnSize);

  nexa::sWORD fDecimalDigits;
  nexa::sLONG fIOType;
  nexa::sLONG8 fAtExecLength = 0;  // SQLLEN the driver reads in mode 1
};
