#include "maintenance/SQLDataExport.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/fundus/VProgressManager.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzField.h"
#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzSQLite.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

const char* SQLTypeOf(const CDBQzField& field) {
  switch (field.GetKind()) {
    case DB_BOOLEAN: return "BOOLEAN";
    case DB_BYTE:
    case DB_WORD: return "SMALLINT";
    case DB_LONG:
    case DB_SUBTABLE_KEY: return "INT";
    case DB_LONG8: return "BIGINT";
    case DB_REAL: return "REAL";
    case DB_FLOAT: return "NUMERIC";
    case DB_TIME: return "TIMESTAMP";
    case DB_DURATION: return "DURATION";
    case DB_STRING: return "VARCHAR";
    case DB_UUID: return "UUID";
    case DB_TEXT: return "TEXT";
    case DB_PICTURE: return "PICTURE";
    default: return "BLOB";
  }
}

// A file name of the table's name: characters a folder cannot hold become "_".
std::string FileStem(const VString& tableName) {
  std::string stem = tableName.ToUTF8();
  for (char& c : stem)
    if (c == '/' || c == '\\' || c == ':' || (c >= 0 && c < ' ')) c = '_';
  if (stem.empty() || stem == "." || stem == "..") stem = "_" + stem;
  return stem;
}

std::string Literal(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT: {
      const double value = sqlite3_column_double(stmt, column);
      if (std::isnan(value)) return "NULL";
      if (std::isinf(value)) return value > 0 ? "1e999" : "-1e999";
      char text[40];
      std::snprintf(text, sizeof text, "%.17g", value);
      return text;
    }
    case SQLITE_TEXT: {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      return SQLDataExport::QuoteText(text, size_t(sqlite3_column_bytes(stmt, column)));
    }
    case SQLITE_BLOB: {
      static const char kHex[] = "0123456789ABCDEF";
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
      const int count = sqlite3_column_bytes(stmt, column);
      std::string out = "X'";
      out.reserve(size_t(count) * 2 + 3);
      for (int i = 0; i < count; ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 15];
      }
      return out + "'";
    }
    default: return "NULL";
  }
}

// One output file after another, each written aside and renamed into place once complete.
class SQLFileSeries {
 public:
  SQLFileSeries(std::string folder, std::string stem, sLONG8 size, std::vector<std::string>& files)
      : fFolder(std::move(folder)), fStem(std::move(stem)), fSize(size), fFiles(files) {}
  ~SQLFileSeries() {
    if (fOut.is_open()) {
      fOut.close();
      std::error_code ec;
      fs::remove(fTemporary, ec);
    }
  }

  VError Write(const std::string& statement, bool mayStartFile) {
    if (fOut.is_open() && mayStartFile && fSize > 0 && fWritten > 0 && fWritten + sLONG8(statement.size()) > fSize)
      if (VError err = Finish(); err != VE_OK) return err;
    if (!fOut.is_open()) {
      ++fNumber;
      const std::string name = fStem + (fNumber > 1 ? "_" + std::to_string(fNumber) : std::string()) + ".sql";
      fFinal = (fs::path(fFolder) / name).string();
      fTemporary = fFinal + ".tmp";
      fOut.open(fTemporary, std::ios::binary | std::ios::trunc);
      if (!fOut) return MakeDBError(kDBErr_CannotCreateFile);
      fWritten = 0;
    }
    fOut << statement;
    fWritten += sLONG8(statement.size());
    return fOut ? VE_OK : MakeDBError(kDBErr_DiskFull);
  }

  VError Finish() {
    if (!fOut.is_open()) return VE_OK;
    fOut.flush();
    const bool good = bool(fOut);
    fOut.close();
    std::error_code ec;
    if (good) fs::rename(fTemporary, fFinal, ec);
    if (!good || ec) {
      fs::remove(fTemporary, ec);
      return MakeDBError(good ? kDBErr_CannotCreateFile : kDBErr_DiskFull);
    }
    fFiles.push_back(fFinal);
    return VE_OK;
  }

 private:
  std::string fFolder, fStem, fFinal, fTemporary;
  sLONG8 fSize;
  std::vector<std::string>& fFiles;
  std::ofstream fOut;
  sLONG8 fWritten = 0;
  sLONG fNumber = 0;
};

}  // namespace

SQLDataExport::SQLDataExport(CDBQzBaseContext& context, std::string folder, const SQLExportOptions& options)
    : fContext(context), fFolder(std::move(folder)), fOptions(options) {
  if (fOptions.count <= 0) fOptions.count = 200;
}

std::string SQLDataExport::QuoteIdentifier(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string SQLDataExport::QuoteText(const char* text, size_t length) {
  std::string out = "'";
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\'') out += '\'';
    out += text[i];
  }
  return out + "'";
}

VError SQLDataExport::ExportTable(sLONG tableNumber, const std::vector<sLONG>* records) {
  CDBQzBase* base = fContext.GetBase();
  if (!base || !base->HasDataFile()) return MakeDBError(kDBErr_NoDataFile);
  VRefPtr<CDBQzTable> table = base->RetainTable(tableNumber);
  if (!table || table->IsDeleted()) return MakeDBError(kDBErr_InvalidArgument);
  std::error_code ec;
  fs::create_directories(fFolder, ec);
  if (!fs::is_directory(fFolder)) return MakeDBError(kDBErr_CannotCreateFile);

  if (fActivity != 0) VProgressManager::SetOperation(fActivity, 1, table->GetName());
  const std::string tableName = QuoteIdentifier(table->GetName().ToUTF8());
  std::string create = "CREATE TABLE " + tableName + " (", columns, names;
  for (sLONG n = 1; n <= table->CountFields(); ++n) {
    VRefPtr<CDBQzField> field = table->RetainField(n);
    if (!field || field->GetKind() == DB_SUBTABLE) continue;
    const std::string name = QuoteIdentifier(field->GetName().ToUTF8());
    std::string type = SQLTypeOf(*field);
    if (field->GetKind() == DB_STRING && field->GetLimitingLength() > 0)
      type += "(" + std::to_string(field->GetLimitingLength()) + ")";
    create += (names.empty() ? "" : ", ") + name + " " + type;
    names += (names.empty() ? "" : ", ") + name;
    columns += (columns.empty() ? "" : ", ") + DataColumnName(n);
  }
  create += ");\n";
  if (columns.empty()) columns = "NULL";

  VError err = VE_OK;
  DBQzConnection* connection = fContext.GetConnection(err);
  if (!connection) return err != VE_OK ? err : MakeDBError(kDBErr_NoDataFile);
  const std::string from = " FROM " + DataTableName(tableNumber);
  sqlite3_stmt* raw =
      connection->PrepareUncached("SELECT " + columns + from + (records ? " WHERE rn = ?1" : " ORDER BY rn"), err);
  if (!raw) return err != VE_OK ? err : MakeDBError(kDBErr_Internal);
  StStatementFinalize finalize(raw);

  SQLFileSeries files(fFolder, FileStem(table->GetName()), fOptions.size, fFiles);
  if ((err = files.Write(create, false)) != VE_OK) return err;
  const int columnCount = names.empty() ? 0 : sqlite3_column_count(raw);
  std::string batch;
  sLONG inBatch = 0, written = 0;
  auto flush = [&]() -> VError {
    if (inBatch == 0) return VE_OK;
    batch += ";\n";
    VError e = files.Write(batch, true);
    batch.clear();
    inBatch = 0;
    return e;
  };
  // The next row: false at the end, and on a read error (kept in err).
  size_t position = 0;
  auto next = [&]() -> bool {
    if (records) {
      while (position < records->size()) {
        sqlite3_reset(raw);
        sqlite3_bind_int64(raw, 1, (*records)[position++]);
        const int rc = sqlite3_step(raw);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) {
          err = connection->ErrorOf(rc);
          return false;
        }
      }
      return false;
    }
    const int rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) err = connection->ErrorOf(rc);
    return rc == SQLITE_ROW;
  };
  while ((fOptions.limit <= 0 || written < fOptions.limit) && next()) {
    if (columnCount == 0) continue;
    batch += inBatch == 0 ? "INSERT INTO " + tableName + " (" + names + ") VALUES\n(" : std::string(",\n(");
    for (int c = 0; c < columnCount; ++c) batch += (c ? ", " : "") + Literal(raw, c);
    batch += ")";
    ++written;
    if (++inBatch >= fOptions.count)
      if (VError e = flush(); e != VE_OK) return e;
  }
  if (err != VE_OK) return err;
  if ((err = flush()) != VE_OK) return err;
  return files.Finish();
}

VError SQLDataExport::ExportDatabase() {
  CDBQzBase* base = fContext.GetBase();
  if (!base || !base->HasDataFile()) return MakeDBError(kDBErr_NoDataFile);
  for (sLONG n = 1; n <= base->CountTables(); ++n) {
    VRefPtr<CDBQzTable> table = base->RetainTable(n);
    if (!table || table->IsDeleted()) continue;
    if (VError err = ExportTable(n, nullptr); err != VE_OK) return err;
  }
  return VE_OK;
}
