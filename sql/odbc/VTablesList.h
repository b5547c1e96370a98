#pragma once
// The catalog questions of the import/export editor: the tables of the data source, the
// columns of one table, and a cursor over the table names.
#include <memory>
#include <string>
#include <vector>

#include "sql/odbc/VODBCRecordSet.h"

class VTablesList : public VODBCRecordSet {
 public:
  explicit VTablesList(VODBCConnection* connection) : VODBCRecordSet(connection) {}
  nexa::sWORD Execute() override;
};

struct VODBCColumnInfo {
  nexa::VString name;
  nexa::sWORD dataType = 0;
  nexa::VString typeName;
  nexa::sLONG columnSize = 0;
  nexa::sLONG decimalDigits = 0;
  nexa::VString nullable;  // "YES", "NO" or empty
};

class VColumnsList : public VODBCRecordSet {
 public:
  VColumnsList(VODBCConnection* connection, const char* tableName);
  nexa::sWORD Execute() override;
  nexa::sLONG GetColumnCount();
  // From 1; null beyond the count.
  const VODBCColumnInfo* GetColumnInfo(nexa::sWORD index);

 private:
  void Load();

  std::string fTableName;
  bool fHasTableName = false;
  bool fLoaded = false;
  std::vector<VODBCColumnInfo> fColumnInfos;
};

class VODBCTableCursor {
 public:
  explicit VODBCTableCursor(VTablesList* list) : fList(list) {}
  void Start();
  void Next();
  bool IsEnd();
  void GetName(nexa::VString& out);

 private:
  VTablesList* fList;
};
