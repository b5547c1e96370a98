#pragma once
// Moving records between the database and a table of an ODBC data source: the import reads
// every row of a source table, column by column; the export builds one INSERT for a target
// table and sends each record's values through it. Names always reach the driver quoted with
// its identifier quote character (that character doubled inside), so a name can never change
// what the statement does.
#include <map>
#include <set>
#include <vector>

#include "language/values/ValueCell.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VColumnsList;
class VODBCConnection;

// The name as one quoted identifier; false when the driver cannot quote (a blank quote
// character) and the name is not a plain identifier.
bool QuoteODBCIdentifier(const nexa::VString& name, char quote, nexa::VString& out);
// The driver's quote character; the double quote when it cannot tell.
char ODBCQuoteCharOf(VODBCConnection* connection);

class VImportTable : public nexa::VObject {
 public:
  explicit VImportTable(VODBCConnection* connection);
  // The kind the column is read in: 3 a picture; a text, number, date or time kind other than
  // the column's own SQL type gives is converted by the driver.
  void SetColumnKind(nexa::sLONG column, uint8_t kind) { fColumnKinds[column] = kind; }
  // A column of the driver's boolean type is read as its text, for a reader that knows the words
  // of a boolean (the driver's own reading takes any word for one).
  void SetBooleanReadAsText(nexa::sLONG column) { fBooleansAsText.insert(column); }
  nexa::sWORD SetTable(const nexa::VString& name);
  nexa::sWORD Execute(nexa::sLONG columnCount);
  nexa::sWORD FetchNext();
  bool IsEnd() const;
  // The column of the current row into the cell (the empty value of its type for NULL).
  nexa::sWORD GetFieldValue(nexa::sLONG column, ValueCell* cell);
  nexa::sWORD Close();

 private:
  // The C type the driver converts the column to for that kind; 0 to read it in its own type.
  nexa::sWORD ConvertingCType(nexa::sLONG column, uint8_t kind);
  std::map<nexa::sLONG, uint8_t> fColumnKinds;
  std::set<nexa::sLONG> fBooleansAsText;
  nexa::VString fTableName;
  nexa::VString fStatementText;
  VODBCConnection* fConnection;
  char fQuote;
  nexa::sWORD fError = 0;
};

class VExportTable : public nexa::VObject {
 public:
  explicit VExportTable(VODBCConnection* connection);
  nexa::sWORD SetTable(const nexa::VString& name);
  // A text field (2) is sent with the column size 32000 whatever its declared length.
  void AddColumn(nexa::sWORD columnIndex, nexa::sWORD fieldType, nexa::sLONG length);
  nexa::sWORD PrepareInsert(VColumnsList* columns);
  nexa::sWORD SetValue(nexa::sWORD parameter, const ValueCell* cell);
  nexa::sWORD Execute();
  const nexa::VString& GetStatementText() const { return fStatementText; }

 private:
  struct Column {
    nexa::sWORD index;
    nexa::sWORD fieldType;
    nexa::sLONG length;
  };
  std::vector<Column> fColumns;
  nexa::VString fTableName;  // quoted
  nexa::VString fStatementText;
  VODBCConnection* fConnection;
  char fQuote;
};
