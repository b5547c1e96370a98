#pragma once
// The rows a statement gave, kept by its session until the next statement: column names and
// cells as SQLite typed them (integer, real, text, bytes, null). A statement that wrote records
// keeps its count of changed rows; a statement that selected the records of one table keeps
// their record numbers, so that they can become a selection.
#include <vector>

#include "platform/fundus/VString.h"

namespace nexa {

class VValue;

enum SQLCellType : uBYTE { kSQLNull = 0, kSQLInteger, kSQLReal, kSQLText, kSQLBytes };

// Whether a 64-bit integer holds the whole part of the number (NaN: no); converting one that it
// does not hold is undefined.
inline bool RealFitsInteger(Real real) { return real >= -9223372036854775808.0 && real < 9223372036854775808.0; }
// The whole part of the number; beyond 64 bits the nearest end, NaN 0.
sLONG8 IntegerOfReal(Real real);

class VSQLResult : public VRefCountable {
 public:
  VSQLResult() = default;
  VSQLResult(const VSQLResult&) = delete;
  VSQLResult& operator=(const VSQLResult&) = delete;

  sLONG GetColumnCount() const { return sLONG(fColumnNames.size()); }
  sLONG8 GetRowCount() const { return fColumnNames.empty() ? 0 : sLONG8(fCells.size() / fColumnNames.size()); }
  const VString& GetColumnName(sLONG column) const { return fColumnNames[size_t(column)]; }
  const std::vector<VString>& GetColumnNames() const { return fColumnNames; }
  sLONG8 GetChangeCount() const { return fChanges; }
  // REPLICATE: the table's last change stamp when the rows were read; -1 for any other statement.
  sLONG8 GetLatestStamp() const { return fLatestStamp; }
  void SetLatestStamp(sLONG8 stamp) { fLatestStamp = stamp; }

  // Cells; row and column from 0 and in range.
  SQLCellType GetType(sLONG8 row, sLONG column) const { return SQLCellType(Cell(row, column).type); }
  // Integers; reals as IntegerOfReal gives them; else 0.
  sLONG8 GetInteger(sLONG8 row, sLONG column) const;
  Real GetReal(sLONG8 row, sLONG column) const;
  // The text of a text cell (sharing its buffer); an empty string for any other kind.
  VString GetText(sLONG8 row, sLONG column) const;
  // The buffer of a text cell, handed over with its reference (VString's shared buffer form):
  // the cell reads empty afterwards. Null for an empty text or another kind. For the one reader
  // that consumes the rows, so that no text is copied twice.
  UniChar* TakeText(sLONG8 row, sLONG column, sLONG& outLength, sLONG& outCapacity);
  const std::vector<uBYTE>& GetBytes(sLONG8 row, sLONG column) const;
  // Any cell as text: numbers written as SQLite writes them, bytes in hexadecimal.
  VString GetCellText(sLONG8 row, sLONG column) const;
  // A toolbox value for the cell, owned by the caller: VLong (VLong8 beyond 32 bits), VReal,
  // VString, VBlobWithPtr, or a null VEmpty.
  VValue* NewValue(sLONG8 row, sLONG column) const;

  // UPDATE, DELETE: the table and the records the statement wrote (empty for any other).
  sLONG GetWrittenTable() const { return fWrittenTable; }
  const std::vector<sLONG>& GetWrittenRecords() const { return fWrittenRecords; }
  void SetWritten(sLONG table, std::vector<sLONG> records) {
    fWrittenTable = table;
    fWrittenRecords = std::move(records);
  }

  // The table and record numbers of the rows, when the statement selected records of one table.
  sLONG GetSelectionTable() const { return fSelectionTable; }
  const std::vector<sLONG>& GetRecordNumbers() const { return fRecordNumbers; }

  // --- filling ---
  void SetColumnNames(std::vector<VString> names) { fColumnNames = std::move(names); }
  void Reserve(size_t rows) { fCells.reserve(rows * fColumnNames.size()); }
  void AppendNull();
  void AppendInteger(sLONG8 value);
  void AppendReal(Real value);
  void AppendText(const UniChar* text, sLONG length);
  void AppendBytes(const void* bytes, size_t count);
  void SetChangeCount(sLONG8 changes) { fChanges = changes; }
  void SetSelection(sLONG table, std::vector<sLONG> records) {
    fSelectionTable = table;
    fRecordNumbers = std::move(records);
  }

 private:
  struct CellData {
    uBYTE type;
    union {
      sLONG8 integer;
      Real real;
      size_t index;  // into the texts or the byte strings
    };
  };
  const CellData& Cell(sLONG8 row, sLONG column) const { return fCells[size_t(row) * fColumnNames.size() + size_t(column)]; }

  std::vector<VString> fColumnNames;
  std::vector<CellData> fCells;  // row by row
  struct TextData {
    UniChar* buffer;  // VString's shared buffer; null for the empty text
    sLONG length;
    sLONG capacity;
  };
  std::vector<TextData> fTexts;
  std::vector<std::vector<uBYTE>> fBytes;
  sLONG8 fChanges = 0;
  sLONG8 fLatestStamp = -1;
  sLONG fSelectionTable = -1;
  sLONG fWrittenTable = -1;
  std::vector<sLONG> fWrittenRecords;
  std::vector<sLONG> fRecordNumbers;

 public:
  // Statements that compute rows for themselves keep them on the stack.
  ~VSQLResult() override;
};

}  // namespace nexa
