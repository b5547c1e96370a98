#pragma once
// Records written out as SQL text: for each table a file "<table>.sql" in the folder (more files
// "<table>_2.sql"... when a size is set) that creates the table and inserts its records. Names
// are quoted identifiers and values literals, so the text runs in any SQL engine whatever the
// data holds. Each file is written beside its place and renamed over it once complete.
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"

namespace nexa {
class CDBQzBaseContext;
}

struct SQLExportOptions {
  nexa::sLONG count = 200;  // records per INSERT statement
  nexa::sLONG limit = 0;    // records exported per table; 0 for all
  nexa::sLONG8 size = 0;    // bytes per file before the next one starts; 0 for one file
};

class SQLDataExport {
 public:
  SQLDataExport(nexa::CDBQzBaseContext& context, std::string folder, const SQLExportOptions& options);

  // The records of the table, in that order; all of them (by record number) when null.
  nexa::VError ExportTable(nexa::sLONG table, const std::vector<nexa::sLONG>* records);
  // Every table of the database.
  nexa::VError ExportDatabase();

  // The long operation whose sub-operation names the table being written; 0 for none.
  void SetActivity(nexa::sLONG activity) { fActivity = activity; }

  // The files written so far, full paths.
  const std::vector<std::string>& GetFiles() const { return fFiles; }

  static std::string QuoteIdentifier(const std::string& name);
  static std::string QuoteText(const char* text, size_t length);

 private:
  nexa::CDBQzBaseContext& fContext;
  std::string fFolder;
  SQLExportOptions fOptions;
  std::vector<std::string> fFiles;
  nexa::sLONG fActivity = 0;
};
