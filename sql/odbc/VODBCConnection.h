#pragma once
// The program's one client of an ODBC data source: the environment and connection handles, the
// character set texts travel in (UTF-16 and the wide calls by default), the connection
// attributes the ODBC commands offer, transactions, and the shared statement every statement of
// the commands and of the table transfers runs through. The password is used for the one
// connection call and never kept.
#include <map>
#include <memory>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VODBCRecordSet;

// The toolbox code of UTF-16, which selects the wide calls.
constexpr nexa::sLONG kODBCWideCharSet = 2;

class VODBCConnection : public nexa::VObject {
 public:
  // Option 5 of the map, when present, is the connection timeout in seconds.
  explicit VODBCConnection(const std::map<nexa::sLONG, nexa::VString>* options = nullptr);
  ~VODBCConnection() override;

  nexa::sWORD AllocateHandles();
  // 0, or -1 after the diagnostics were gathered (the handles are then released).
  nexa::sLONG Connect(const nexa::VString& dataSource, const nexa::VString& user, const nexa::VString& password);
  // A full connection string ("DRIVER=...;DATABASE=..."); the same outcome as Connect. The
  // string is not kept: only its DSN and UID parts are remembered.
  nexa::sLONG DriverConnect(const nexa::VString& connectionString);
  nexa::sLONG Disconnect();
  bool IsAllocated() const { return fEnvironment && fConnection; }
  void* GetEnvironmentHandle() const { return fEnvironment; }
  void* GetConnectionHandle() const { return fConnection; }

  void GetDescription(nexa::VString& out) const;
  void GetDataSourceName(nexa::VString& out) const { out = fDataSourceName; }
  void SetCharSet(nexa::sLONG charSet) { fCharSet = charSet; }
  nexa::sLONG GetCharSet() const { return fCharSet; }
  bool IsWide() const { return fCharSet == kODBCWideCharSet; }
  nexa::sWORD GetCharSetName(nexa::VString& out);
  nexa::sWORD GetIdentifierQuoteChar(char* out);
  short GetAsyncMode(nexa::sWORD* out);
  bool IsFunctionSupported(nexa::sWORD function, uint8_t* cache);
  uint8_t* GetFunctionSupportCache() { return &fFunctionSupport; }

  nexa::sWORD EnableAutoCommit();
  // Manual commit until EnableAutoCommit: Commit and Rollback then end the transaction.
  nexa::sWORD DisableAutoCommit();
  bool IsAutoCommit() const { return fAutoCommit != 0; }
  bool Commit();
  bool Rollback();
  nexa::sWORD SetConnectionTimeout(nexa::sLONG seconds);
  nexa::sWORD GetConnectionTimeout(nexa::sLONG* out);
  nexa::sWORD SetAsyncEnable(bool on);
  nexa::sWORD GetAsyncEnable(bool* out);
  nexa::sWORD SetMaxLength(nexa::sLONG value);
  short GetMaxLength(nexa::sLONG* out);
  // The shared statement; null while a handle is missing.
  VODBCRecordSet* GetStatement();
  VODBCRecordSet* PeekStatement() const { return fStatement.get(); }

  // Diagnostics of the shared statement, then of the connection, onto the error stack.
  nexa::sWORD ReportErrors();
  bool GetFirstDiagnostic(nexa::sLONG* outNative, nexa::VString& outState, nexa::VString& outMessage);
  void ClearErrorFlag() { fErrorFlag = 0; }
  nexa::sWORD GetErrorFlag() const { return fErrorFlag; }

  // Texts to and from the driver's encoding (UTF-16 in wide mode): the bytes and a zero.
  void EncodeText(const nexa::VString& text, std::vector<char>& out) const;
  void DecodeText(const void* bytes, nexa::sLONG length, nexa::VString& out) const;
  // The 8-bit character set of the connection (UTF-8 when the code names none).
  nexa::sLONG GetNarrowCharSet() const;

 private:
  nexa::sLONG Connected(short result);

  uint8_t fFunctionSupport = 0;
  void* fEnvironment = nullptr;
  void* fConnection = nullptr;
  std::unique_ptr<VODBCRecordSet> fStatement;
  nexa::VString fUserName;
  nexa::VString fDataSourceName;
  uint8_t fAutoCommit = 1;
  nexa::sWORD fQuoteChar = 0;
  nexa::sLONG fCharSet = kODBCWideCharSet;
  nexa::VString fCharSetName;
  nexa::sLONG fConnectionTimeout = 0;
  nexa::sWORD fErrorFlag = 0;
};
