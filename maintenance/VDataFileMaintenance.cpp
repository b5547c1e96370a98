#include "maintenance/VDataFileMaintenance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include "maintenance/GenericDataTools.h"
#include "maintenance/IDBQz_DataToolsIntf.h"
#include "platform/fundus/VBagFormatValues.h"
#include "platform/fundus/VValueBag.h"
#include "platform/storex/CDBQzField.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/DBQzDataTableAnalysis.h"
#include "platform/storex/DBQzBagXML.h"
#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzJournal.h"
#include "platform/storex/DBQzPageChecksum.h"
#include "platform/storex/DBQzSQLite.h"
#include "platform/storex/DBQzValue.h"

using namespace nexa;

namespace {

// Rows between two progress reports.
constexpr sLONG8 kProgressEvery = 2000;
// A repair skips an unreadable stretch of records by growing steps up to this many numbers.
constexpr sLONG8 kLongestSkip = sLONG8(1) << 32;

std::string Text(sqlite3_stmt* stmt, int column) {
  const unsigned char* text = sqlite3_column_text(stmt, column);
  return text ? reinterpret_cast<const char*>(text) : std::string();
}

VString V(const std::string& s) { return VString(s.c_str()); }

sLONG8 CountRows(DBQzConnection& connection, const std::string& sql, VError& err) {
  sqlite3_stmt* stmt = connection.PrepareUncached(sql, err);
  if (!stmt) return -1;
  StStatementFinalize finalize(stmt);
  int rc = sqlite3_step(stmt);
  if (rc != SQLITE_ROW) {
    err = DBQzErrorFromSQLite(rc);
    return -1;
  }
  return sqlite3_column_int64(stmt, 0);
}

bool InRange(DBQzFieldKind kind, sLONG8 v) {
  switch (kind) {
    case DB_BOOLEAN: return v == 0 || v == 1;
    case DB_BYTE: return v >= -128 && v <= 255;
    case DB_WORD: return v >= SHRT_MIN && v <= SHRT_MAX;
    case DB_LONG: case DB_SUBTABLE_KEY: return v >= INT_MIN && v <= INT_MAX;
    case DB_TIME: {
      // A packed date: no negative value, and no month, day or time of day a date cannot have.
      const DBQzDate d = DBQzDate::Unpack(v);
      return v >= 0 && d.month <= 12 && d.day <= 31 && d.milliseconds < 86400000;
    }
    default: return true;
  }
}

// The parent table of each subtable: the table one of whose fields holds it.
std::map<sLONG, sLONG> SubtableParents(const CDBQzBase& base) {
  std::map<sLONG, sLONG> parents;
  for (sLONG t = 1; t <= base.CountTables(); ++t) {
    VRefPtr<CDBQzTable> table = base.RetainTable(t);
    if (!table || table->IsDeleted()) continue;
    for (sLONG f = 1; f <= table->CountFields(); ++f)
      if (VRefPtr<CDBQzField> field = table->RetainField(f); field && field->GetKind() == DB_SUBTABLE)
        parents[field->GetSubtableTableNumber()] = t;
  }
  return parents;
}

sLONG SubtableKeyField(const CDBQzTable& table) {
  for (sLONG f = 1; f <= table.CountFields(); ++f)
    if (VRefPtr<CDBQzField> field = table.RetainField(f); field && field->GetKind() == DB_SUBTABLE_KEY) return f;
  return 0;
}

// "1 record", "2 records": a count as the log says it.
std::string Counted(sLONG8 n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What a repair kept of `before` records (-1: not counted; at most `skipped` lost then) and mended.
// `table`: the one table counted, else all of them.
std::string RepairCounts(sLONG8 kept, sLONG8 before, sLONG8 skipped, sLONG8 mended, bool table) {
  std::string text = Counted(kept, "record", "records") + " recovered";
  if (before >= 0)
    text += " of " + std::to_string(before) + ", " + Counted(std::max<sLONG8>(before - kept, 0), "record", "records") + " lost";
  else if (skipped > 0)
    text += std::string(table ? "; the table" : "; a damaged table") + " could not be counted: at most " +
            Counted(skipped, "record", "records") + " lost where it could not be read";
  else
    text += std::string(table ? "; the table" : "; a damaged table") +
            " could not be counted: how many records were lost is not known";
  if (mended > 0) text += ", " + Counted(mended, "record", "records") + " mended";
  return text;
}

// A field as its stored values are checked against it.
struct FieldCheck {
  sLONG number = 0;
  DBQzFieldKind kind = DB_STRING;
  sLONG limit = 0;  // an alpha field's length, in UTF-16 units; 0 for none
  VString name;
};

FieldCheck FieldCheckOf(const CDBQzField& field, sLONG number) {
  return {number, field.GetKind(), field.GetKind() == DB_STRING ? field.GetLimitingLength() : 0, field.GetName()};
}

// What a stored value does wrong for its field; the verification reports it, a repair mends the
// record the same way it is found. `number` 0 for a value that fits.
struct ValueFault {
  sLONG type = 0, number = 0;
  const char* what = nullptr;
};

ValueFault FindValueFault(const FieldCheck& c, sqlite3_value* value) {
  const int type = sqlite3_value_type(value);
  if (type == SQLITE_NULL) return {};
  switch (DBQzValue::StorageKindOf(c.kind)) {
    case DBQzValue::kReal:
      if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return {kProblemRecord, kCheckWrongKind, "not a number"};
      return {};
    case DBQzValue::kString:
      if (type != SQLITE_TEXT) return {kProblemRecord, kCheckWrongKind, "not a text"};
      if (c.limit > 0 && sqlite3_value_bytes16(value) / 2 > c.limit)
        return {kProblemRecord, kCheckTooLong, "longer than the field allows"};
      return {};
    case DBQzValue::kBytes:
      if (type != SQLITE_BLOB) return {kProblemBlob, kCheckWrongKind, "not a picture or BLOB"};
      if (c.kind == DB_UUID && sqlite3_value_bytes(value) != 16) return {kProblemBlob, kCheckBadUUID, "not a UUID"};
      return {};
    case DBQzValue::kNull:
      return {};
    default:
      if (type != SQLITE_INTEGER) return {kProblemRecord, kCheckWrongKind, "not an integer"};
      if (!InRange(c.kind, sqlite3_value_int64(value))) return {kProblemRecord, kCheckOutOfRange, "out of the field's range"};
      return {};
  }
}

}  // namespace

VString FormatWithBag(const VString& format, const VValueBag& bag) {
  VString out(format);
  out.Format(VBagFormatValues(bag));
  return out;
}

std::unique_ptr<VDataFileMaintenance> VDataFileMaintenance::Open(const std::string& structurePath,
                                                                 const std::string& dataPath, bool exclusive,
                                                                 IDBQz_DataToolsIntf* feedback, VError& outErr) {
  outErr = VE_OK;
  std::unique_ptr<VDataFileMaintenance> m(new VDataFileMaintenance);
  m->fFeedback = feedback;
  VRefPtr<CDBQzManager> manager = CDBQzManager::RetainManager();
  m->fBase = manager->OpenBase(structurePath, false, outErr);
  if (!m->fBase) return nullptr;
  m->fOwnsBase = true;
  if (!dataPath.empty() && (outErr = m->Connect(dataPath, exclusive)) != VE_OK) return nullptr;
  return m;
}

std::unique_ptr<VDataFileMaintenance> VDataFileMaintenance::OpenOn(CDBQzBase* base, IDBQz_DataToolsIntf* feedback,
                                                                   VError& outErr) {
  outErr = VE_OK;
  if (!base || !base->HasDataFile()) {
    outErr = MakeDBError(kDBErr_NoDataFile);
    return nullptr;
  }
  std::unique_ptr<VDataFileMaintenance> m(new VDataFileMaintenance);
  m->fFeedback = feedback;
  m->fBase = VRefPtr<CDBQzBase>(base);
  if ((outErr = m->Connect(base->GetDataPath(), false)) != VE_OK) return nullptr;
  return m;
}


VError VDataFileMaintenance::Connect(const std::string& dataPath, bool exclusive) {
  fDataPath = dataPath;
  if (!std::filesystem::is_regular_file(dataPath)) return MakeDBError(kDBErr_FileNotFound);
  if (exclusive) {
    // The engine holds this lock while the file is open: nobody else may write during the copy.
    fLockFD = ::open(dataPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fLockFD < 0) return MakeDBError(kDBErr_FileNotFound);
    if (::flock(fLockFD, LOCK_EX | LOCK_NB) != 0) {
      ::close(fLockFD);
      fLockFD = -1;
      const VError inUse = MakeDBError(kDBErr_FileInUse);
      // What the run would have brought the copy up to is said as a verification says it.
      if (fOwnsBase)
        if (const std::vector<std::string> lag = FindSchemaLag(dataPath); !lag.empty()) ReportSchemaLag(lag, inUse);
      return inUse;
    }
  }
  if (fOwnsBase && !exclusive) {
    if (VError err = BringUpToStructure(dataPath); err != VE_OK) return err;
  }
  fData = std::make_unique<DBQzConnection>();
  // On a read-only volume the engine can make no shared-memory file for the write-ahead log:
  // the file is read as it stands, which nothing can change there.
  const bool asItStands = !exclusive && IsOnReadOnlyVolume(dataPath) && !std::filesystem::exists(dataPath + "-wal");
  VError err = asItStands ? fData->Open(FileURLOf(dataPath) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI)
                          : fData->Open(dataPath, exclusive ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
  if (err != VE_OK) return err;
  fData->InstallFunctions(&fBase->GetCollator());
  return VE_OK;
}

// The program brings a data file up to its structure (a field or an index added since it was last
// written) as it opens it for writing. A check that took the file as it stands would report what
// the structure added as missing: the same is done here first, or the check refused, saying why.
// (A compaction or a repair brings its new file up instead, and leaves the old one as it was.)
VError VDataFileMaintenance::BringUpToStructure(const std::string& dataPath) {
  const std::vector<std::string> lag = FindSchemaLag(dataPath);
  if (lag.empty()) return VE_OK;
  VError err = VE_OK;
  // Changed only where the program would change it: nobody else has the file open.
  const int lockFD = ::open(dataPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (lockFD < 0 || ::flock(lockFD, LOCK_EX | LOCK_NB) != 0) err = MakeDBError(kDBErr_FileInUse);
  if (err == VE_OK && ::access(dataPath.c_str(), W_OK) != 0) err = MakeDBError(kDBErr_DataNotWritable);
  if (err == VE_OK) {
    DBQzConnection writer;
    err = writer.Open(dataPath, SQLITE_OPEN_READWRITE);
    if (err == VE_OK && sqlite3_db_readonly(writer.Get(), "main") == 1) err = MakeDBError(kDBErr_DataNotWritable);
    if (err == VE_OK) {
      writer.InstallFunctions(&fBase->GetCollator());
      err = fBase->BringDataUpToStructure(writer);
    }
    writer.Close();
    RemoveIdleWriteAheadFiles(dataPath, lockFD);
  }
  if (lockFD >= 0) ::close(lockFD);
  if (err == VE_OK) return VE_OK;
  return ReportSchemaLag(lag, err);
}

std::vector<std::string> VDataFileMaintenance::FindSchemaLag(const std::string& dataPath) {
  DBQzConnection probe;
  if (probe.Open(dataPath, SQLITE_OPEN_READONLY) != VE_OK) return {};  // the checks tell the damage
  // Another structure's, damaged, or with fields the program refuses: the checks say so.
  if (fBase->CheckDataFileOwner(probe) != VE_OK) return {};
  return fBase->FindDataSchemaLag(probe);
}

VError VDataFileMaintenance::ReportSchemaLag(const std::vector<std::string>& lag, VError err) {
  std::string text = std::string("the data file is behind its structure and cannot be brought up to it (") +
                     GetDBErrorText(ErrorCode(err)) + "):";
  for (size_t i = 0; i < lag.size(); ++i) text += (i ? ", " : " ") + lag[i];
  if (VError stop = Report(kProblemStructure, kCheckMissingColumn, kLevelError, V(text), "Structure")) return stop;
  return err;
}

void VDataFileMaintenance::Close() {
  if (!fData) return;
  fData->Close();
  fData.reset();
  RemoveIdleWriteAheadFiles(fDataPath, fLockFD);
}

VDataFileMaintenance::~VDataFileMaintenance() {
  Close();
  if (fLockFD >= 0) {
    ::close(fLockFD);
    fLockFD = -1;
  }
}

VError VDataFileMaintenance::Report(sLONG type, sLONG number, sLONG level, const VString& text, const char* typeText,
                                    const VString& tableName) {
  if (!fFeedback) return VE_OK;
  VValueBag bag;
  if (!tableName.IsEmpty()) bag.SetString(VString("TableName"), tableName);
  bag.SetLong(VString("ProblemType"), type);
  bag.SetLong(VString("ErrorNumber"), number);
  bag.SetLong(VString("ErrorLevel"), level);
  bag.SetString(VString("ErrorText"), text);
  bag.SetString(VString("ProblemTypeText"), VString(typeText));
  return fFeedback->AddProblem(bag);
}

VError VDataFileMaintenance::Step(const char* title) {
  return fFeedback ? fFeedback->OpenProgression(VString(title)) : VE_OK;
}

VError VDataFileMaintenance::EndStep(VError err) {
  if (fFeedback) fFeedback->CloseProgression();
  return err;
}

VError VDataFileMaintenance::Tick(sLONG8 current, sLONG8 total) {
  return fFeedback ? fFeedback->Progress(current, total) : VE_OK;
}

// --- checks of the whole file ----------------------------------------------------------------------

namespace {

// The engine's check names a page it could not read by the code of its read.
std::string IntegrityLineInWords(std::string line) {
  const std::string header = "*** in database main ***\n";
  if (line.rfind(header, 0) == 0) line.erase(0, header.size());
  static const std::regex unread("Page ([0-9]+): unable to get the page\\. error code=([0-9]+)");
  std::smatch m;
  if (!std::regex_match(line, m, unread)) return line;
  const int rc = std::stoi(m[2].str());
  return "page " + m[1].str() + " cannot be read: " +
         (rc == SQLITE_IOERR_DATA ? std::string(GetDBErrorText(kDBErr_PageChecksum)) : std::string(sqlite3_errstr(rc)));
}

}  // namespace

VError VDataFileMaintenance::CheckDataSegments() {
  if (!fData) return MakeDBError(kDBErr_NoDataFile);
  Step("Checking the data file's pages");
  VError err;
  sqlite3_stmt* stmt = fData->PrepareUncached("PRAGMA integrity_check", err);
  if (!stmt) return EndStep(MakeDBError(kDBErr_DamagedDataFile));
  StStatementFinalize finalize(stmt);
  VError answer = VE_OK;
  // Each page against its checksum: bytes changed inside a record that SQLite's check passes.
  std::vector<std::string> pages;
  DBQzCheckPageChecksums(fDataPath, pages, nullptr);
  for (const std::string& line : pages) {
    answer = MakeDBError(kDBErr_DamagedDataFile);
    if (VError stop = Report(kProblemDataSegment, kCheckIntegrity, kLevelError, V(line), "Data file"); stop)
      return EndStep(stop);
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const std::string line = IntegrityLineInWords(Text(stmt, 0));
    if (line == "ok") continue;
    answer = MakeDBError(kDBErr_DamagedDataFile);
    if (VError stop = Report(kProblemDataSegment, kCheckIntegrity, kLevelError, V(line), "Data file"); stop)
      return EndStep(stop);
  }
  if (rc != SQLITE_DONE) {
    answer = MakeDBError(kDBErr_DamagedDataFile);
    std::string line = std::string("the check stopped: ") +
                       (rc == SQLITE_IOERR_DATA ? GetDBErrorText(kDBErr_PageChecksum) : sqlite3_errstr(rc));
    if (VError stop = Report(kProblemDataSegment, kCheckIntegrity, kLevelError, V(line), "Data file"); stop)
      return EndStep(stop);
  }
  if (VError stop = Tick(1, 1)) return EndStep(stop);
  return EndStep(answer);
}

VError VDataFileMaintenance::CheckStructureElements() {
  if (!fData) return MakeDBError(kDBErr_NoDataFile);
  Step("Checking the tables of the structure");
  VError err;
  sqlite3_stmt* stmt = fData->PrepareUncached("SELECT value FROM qz_meta WHERE key = 'structure_uuid'", err);
  std::string owner;
  int rc = stmt ? SQLITE_OK : sqlite3_extended_errcode(fData->Get());
  if (stmt) {
    StStatementFinalize finalize(stmt);
    if ((rc = sqlite3_step(stmt)) == SQLITE_ROW) owner = Text(stmt, 0);
  }
  // A record of the owner that cannot be read is damage: the file may well be this structure's.
  if (rc == SQLITE_IOERR_DATA || (rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB) {
    Report(kProblemStructure, kCheckOtherStructure, kLevelError,
           V(std::string("the record of the structure the data file belongs to cannot be read: ") +
             (rc == SQLITE_IOERR_DATA ? GetDBErrorText(kDBErr_PageChecksum) : sqlite3_errstr(rc))),
           "Data file");
    return EndStep(MakeDBError(kDBErr_DamagedDataFile));
  }
  if (owner != fBase->GetUUID().ToText()) {
    Report(kProblemStructure, kCheckOtherStructure, kLevelError,
           VString("the data file does not belong to this structure"), "Data file");
    return EndStep(MakeDBError(kDBErr_WrongStructure));
  }
  VError answer = VE_OK;
  for (sLONG t = 1; t <= fBase->CountTables(); ++t) {
    VRefPtr<CDBQzTable> table = fBase->RetainTable(t);
    if (!table || table->IsDeleted()) continue;
    std::vector<std::string> columns;
    sqlite3_stmt* info = fData->PrepareUncached("SELECT name FROM pragma_table_info('" + DataTableName(t) + "')", err);
    if (info) {
      StStatementFinalize finalize(info);
      while (sqlite3_step(info) == SQLITE_ROW) columns.push_back(Text(info, 0));
    }
    if (columns.empty()) {
      answer = MakeDBError(kDBErr_DamagedDataFile);
      VString text("table ");
      text.AppendString(table->GetName()).AppendCString(" is missing");
      if (VError stop = Report(kProblemStructure, kCheckMissingTable, kLevelError, text, "Structure")) return EndStep(stop);
      continue;
    }
    for (sLONG f = 1; f <= table->CountFields(); ++f) {
      VRefPtr<CDBQzField> field = table->RetainField(f);
      if (!field) continue;
      if (std::find(columns.begin(), columns.end(), DataColumnName(f)) != columns.end()) continue;
      answer = MakeDBError(kDBErr_DamagedDataFile);
      VString text = table->GetName();
      text.AppendCString(": the column of field ").AppendString(field->GetName()).AppendCString(" is missing");
      if (VError stop = Report(kProblemStructure, kCheckMissingColumn, kLevelError, text, "Structure")) return EndStep(stop);
    }
  }
  return EndStep(answer);
}

VError VDataFileMaintenance::CheckRecordsAndIndexesStructure() {
  if (!fData) return MakeDBError(kDBErr_NoDataFile);
  Step("Checking the indexes of the structure");
  VError answer = VE_OK, err;
  std::vector<VRefPtr<CDBQzIndex>> indexes = fBase->GetIndexes();
  for (const auto& index : indexes) {
    sqlite3_stmt* stmt = fData->PrepareUncached("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1", err);
    if (!stmt) return EndStep(err);
    StStatementFinalize finalize(stmt);
    std::string name = index->GetSQLName();
    sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) == SQLITE_ROW) continue;
    answer = MakeDBError(kDBErr_NoSuchIndex);
    VString text("index ");
    text.AppendString(index->GetName()).AppendCString(" is missing");
    if (VError stop = Report(kProblemIndex, kCheckMissingIndex, kLevelError, text, "Index")) return EndStep(stop);
  }
  return EndStep(answer);
}

VError VDataFileMaintenance::CheckData() {
  if (!fData) return MakeDBError(kDBErr_NoDataFile);
  Step("Checking the sequence numbers");
  VError answer = VE_OK, err;
  // An automatic sequence behind the records it numbered would give a number twice.
  sqlite3_stmt* stmt = fData->PrepareUncached("SELECT tbl, next FROM qz_seq", err);
  if (!stmt) return EndStep(VE_OK);
  StStatementFinalize finalize(stmt);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    sLONG t = sqlite3_column_int(stmt, 0);
    sLONG8 next = sqlite3_column_int64(stmt, 1);
    VRefPtr<CDBQzTable> table = fBase->RetainTable(t);
    if (!table || table->IsDeleted()) continue;
    for (sLONG f = 1; f <= table->CountFields(); ++f) {
      VRefPtr<CDBQzField> field = table->RetainField(f);
      if (!field || !field->IsAutoSequence()) continue;
      VError countErr;
      sLONG8 highest = CountRows(*fData, "SELECT coalesce(max(" + DataColumnName(f) + "), 0) FROM " + DataTableName(t),
                                 countErr);
      if (highest < next) continue;
      answer = MakeDBError(kDBErr_TableCheck);
      VString text = table->GetName();
      text.AppendCString(": the next sequence number ").AppendLong8(next).AppendCString(" is not above ").AppendLong8(highest);
      if (VError stop = Report(kProblemRecord, kCheckSequenceBehind, kLevelSerious, text, "Table")) return EndStep(stop);
    }
  }
  return EndStep(answer);
}

VError VDataFileMaintenance::CheckAll() {
  VError last = CheckDataSegments();
  if (ErrorComponent(last) != kCOMPONENT_DBMG && last != VE_OK) return last;
  VError err = CheckStructureElements();
  if (err == MakeDBError(kDBErr_WrongStructure)) return err;
  if (err != VE_OK) last = err;
  if (ErrorComponent(err) != kCOMPONENT_DBMG && err != VE_OK) return err;
  for (auto check : {&VDataFileMaintenance::CheckRecordsAndIndexesStructure, &VDataFileMaintenance::CheckData}) {
    err = (this->*check)();
    if (err != VE_OK) last = err;
    if (err != VE_OK && ErrorComponent(err) != kCOMPONENT_DBMG) return err;
  }
  VError listErr;
  for (sLONG t : ListTables(listErr)) {
    err = CheckTableRecords(t);
    if (err != VE_OK) last = err;
    if (err != VE_OK && ErrorComponent(err) != kCOMPONENT_DBMG) return err;
  }
  for (sLONG i = 1; i <= sLONG(fBase->GetIndexes().size()); ++i) {
    err = CheckIndex(i);
    if (err != VE_OK) last = err;
    if (err != VE_OK && ErrorComponent(err) != kCOMPONENT_DBMG) return err;
  }
  return last;
}

// --- tables and their records ----------------------------------------------------------------------

std::vector<sLONG> VDataFileMaintenance::ListTables(VError& outErr) const {
  outErr = VE_OK;
  std::vector<sLONG> tables;
  for (sLONG t = 1; t <= fBase->CountTables(); ++t)
    if (VRefPtr<CDBQzTable> table = fBase->RetainTable(t); table && !table->IsDeleted()) tables.push_back(t);
  return tables;
}

std::string VDataFileMaintenance::GetJournalFile() const {
  if (!fData) return std::string();
  VError err;
  sqlite3_stmt* stmt = fData->PrepareUncached("SELECT value FROM qz_meta WHERE key = 'info'", err);
  StStatementFinalize finalize(stmt);
  VRefPtr<DBQzBag> info;
  if (!stmt || sqlite3_step(stmt) != SQLITE_ROW || ReadBagFromXML(Text(stmt, 0), "bag", info) != VE_OK || !info)
    return std::string();
  return DBQzJournalNamedIn(*info, std::filesystem::path(fDataPath).parent_path().string());
}

VString VDataFileMaintenance::GetTableName(sLONG table) const {
  VRefPtr<CDBQzTable> t = fBase->RetainTable(table);
  return t ? t->GetName() : VString();
}

VError VDataFileMaintenance::CheckTableRecords(sLONG table) {
  if (!fData) return MakeDBError(kDBErr_NoDataFile);
  VRefPtr<CDBQzTable> t = fBase->RetainTable(table);
  if (!t || t->IsDeleted()) return MakeDBError(kDBErr_NoSuchTable);
  VString title("Checking the records of ");
  title.AppendString(t->GetName());
  if (fFeedback) fFeedback->OpenProgression(title);
  return EndStep(CheckRecordsOf(table));
}

VError VDataFileMaintenance::CheckRecordsOf(sLONG table) {
  VRefPtr<CDBQzTable> t = fBase->RetainTable(table);
  std::vector<FieldCheck> columns;
  for (sLONG f = 1; f <= t->CountFields(); ++f) {
    VRefPtr<CDBQzField> field = t->RetainField(f);
    if (!field || DBQzValue::StorageKindOf(field->GetKind()) == DBQzValue::kNull) continue;
    columns.push_back(FieldCheckOf(*field, f));
  }
  // A subrecord's key must name a record of its parent table.
  sLONG parent = 0, keyField = SubtableKeyField(*t);
  if (keyField) {
    auto parents = SubtableParents(*fBase);
    if (auto it = parents.find(table); it != parents.end()) parent = it->second;
  }
  VError err;
  const std::string name = DataTableName(table);
  sLONG8 total = CountRows(*fData, "SELECT count(*) FROM " + name, err);
  if (total < 0) {
    Report(kProblemRecord, kCheckUnreadable, kLevelError, VString("the table cannot be read"), "Table {TableName}",
           t->GetName());
    return MakeDBError(kDBErr_TableCheck);
  }
  std::string sql = "SELECT rn";
  for (const FieldCheck& c : columns) sql += ", " + DataColumnName(c.number);
  sql += " FROM " + name + " ORDER BY rn";
  sqlite3_stmt* rows = fData->PrepareUncached(sql, err);
  if (!rows) return MakeDBError(kDBErr_TableCheck);
  StStatementFinalize finalizeRows(rows);
  sqlite3_stmt* parentRow =
      parent ? fData->PrepareUncached("SELECT 1 FROM " + DataTableName(parent) + " WHERE rn = ?1", err) : nullptr;
  StStatementFinalize finalizeParent(parentRow);

  // The step's start is a report of its own: 0 of the records.
  if (VError stop = Tick(0, total)) return stop;
  VError answer = VE_OK;
  sLONG8 done = 0;
  auto problem = [&](sLONG8 rn, const FieldCheck& c, sLONG type, sLONG number, const char* what) -> VError {
    answer = MakeDBError(kDBErr_TableCheck);
    VString text("record ");
    text.AppendLong8(rn).AppendCString(", field ").AppendString(c.name).AppendCString(": ").AppendCString(what);
    return Report(type, number, kLevelError, text, "Table {TableName}", t->GetName());
  };
  int rc;
  while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
    sLONG8 rn = sqlite3_column_int64(rows, 0);
    for (size_t i = 0; i < columns.size(); ++i) {
      const FieldCheck& c = columns[i];
      const int column = int(i) + 1;
      VError stop = VE_OK;
      if (const ValueFault fault = FindValueFault(c, sqlite3_column_value(rows, column)); fault.number) {
        stop = problem(rn, c, fault.type, fault.number, fault.what);
      } else if (parentRow && c.number == keyField && sqlite3_column_type(rows, column) == SQLITE_INTEGER) {
        sqlite3_reset(parentRow);
        sqlite3_bind_int64(parentRow, 1, sqlite3_column_int64(rows, column));
        if (sqlite3_step(parentRow) != SQLITE_ROW)
          stop = problem(rn, c, kProblemSubrecord, kCheckOrphanSubrecord, "its parent record does not exist");
      }
      if (stop) return stop;
    }
    if (++done % kProgressEvery == 0)
      if (VError stop = Tick(done, total)) return stop;
  }
  if (rc != SQLITE_DONE) {
    answer = MakeDBError(kDBErr_TableCheck);
    VString text("records after ");
    text.AppendLong8(done).AppendCString(" cannot be read");
    if (VError stop = Report(kProblemRecord, kCheckUnreadable, kLevelError, text, "Table {TableName}", t->GetName()))
      return stop;
  }
  if (VError stop = Tick(total, total)) return stop;
  return answer;
}

// --- indexes --------------------------------------------------------------------------------------

VError VDataFileMaintenance::GetTableIndexes(sLONG table, std::vector<sLONG>& out) const {
  out.clear();
  VRefPtr<CDBQzTable> t = fBase->RetainTable(table);
  if (!t || t->IsDeleted()) return MakeDBError(kDBErr_NoSuchTable);
  auto indexes = fBase->GetIndexes();
  for (size_t i = 0; i < indexes.size(); ++i)
    if (indexes[i]->GetTableNumber() == table) out.push_back(sLONG(i) + 1);
  return VE_OK;
}

VError VDataFileMaintenance::GetFieldIndexes(sLONG table, sLONG field, std::vector<sLONG>& out) const {
  out.clear();
  VRefPtr<CDBQzTable> t = fBase->RetainTable(table);
  if (!t || t->IsDeleted()) return MakeDBError(kDBErr_NoSuchTable);
  if (!t->RetainField(field)) return MakeDBError(kDBErr_NoSuchField);
  auto indexes = fBase->GetIndexes();
  for (size_t i = 0; i < indexes.size(); ++i)
    for (const auto& [it, f] : indexes[i]->GetFields())
      if (it == table && f == field) {
        out.push_back(sLONG(i) + 1);
        break;
      }
  return VE_OK;
}

VError VDataFileMaintenance::GetIndexInfo(sLONG index, VString& outName) const {
  auto indexes = fBase->GetIndexes();
  if (index < 1 || index > sLONG(indexes.size())) return MakeDBError(kDBErr_NoSuchIndex);
  outName = indexes[index - 1]->GetName();
  if (outName.IsEmpty()) outName = V(indexes[index - 1]->GetSQLName());
  return VE_OK;
}

VError VDataFileMaintenance::CheckIndex(sLONG index) {
  if (!fData) return MakeDBError(kDBErr_NoDataFile);
  auto indexes = fBase->GetIndexes();
  if (index < 1 || index > sLONG(indexes.size())) return MakeDBError(kDBErr_NoSuchIndex);
  const CDBQzIndex& ix = *indexes[index - 1];
  VString indexName;
  GetIndexInfo(index, indexName);
  VString title("Checking the index ");
  title.AppendString(indexName);
  if (fFeedback) fFeedback->OpenProgression(title);
  auto report = [&](sLONG number, VString text) {
    VString full("index ");
    full.AppendString(indexName).AppendCString(": ").AppendString(text);
    return Report(kProblemIndex, number, kLevelError, full, "Index");
  };
  const std::string table = DataTableName(ix.GetTableNumber()), sqlName = ix.GetSQLName();
  if (VError stop = Tick(0, 1)) return EndStep(stop);
  VError err;
  if (CountRows(*fData, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = '" + sqlName + "'", err) != 1) {
    VError stop = report(kCheckMissingIndex, VString("it is missing from the data file"));
    return EndStep(stop ? stop : MakeDBError(kDBErr_NoSuchIndex));
  }
  // Every record once in the index: the count through the index against the table's own.
  sLONG8 rows = CountRows(*fData, "SELECT count(*) FROM " + table + " NOT INDEXED", err);
  sLONG8 entries = CountRows(*fData, "SELECT count(*) FROM " + table + " INDEXED BY " + sqlName, err);
  VError answer = VE_OK;
  if (rows < 0 || entries != rows) {
    answer = MakeDBError(kDBErr_TableCheck);
    VString text;
    if (rows < 0 || entries < 0) {
      // A damaged page stops the count: a made-up figure would hide which side cannot be read.
      text.AppendCString(rows < 0 ? "the records of its table cannot be counted" : "its entries cannot be counted");
    } else {
      text.AppendCString(("it holds " + Counted(entries, "entry", "entries") + " for " + Counted(rows, "record", "records")).c_str());
    }
    if (VError stop = report(kCheckIndexCount, text)) return EndStep(stop);
  }
  if (ix.IsUnique()) {
    std::string columns;
    for (const auto& [t, f] : ix.GetFields()) columns += (columns.empty() ? "" : ", ") + DataColumnName(f);
    sqlite3_stmt* stmt = fData->PrepareUncached("SELECT min(rn), count(*) FROM " + table + " NOT INDEXED GROUP BY " +
                                                    columns + " HAVING count(*) > 1",
                                                err);
    StStatementFinalize finalize(stmt);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
      answer = MakeDBError(kDBErr_TableCheck);
      VString text("the key of record ");
      text.AppendLong8(sqlite3_column_int64(stmt, 0)).AppendCString(" is held by ").AppendLong8(sqlite3_column_int64(stmt, 1));
      text.AppendCString(" records");
      if (VError stop = report(kCheckDuplicateKey, text)) return EndStep(stop);
    }
  }
  if (VError stop = Tick(1, 1)) return EndStep(stop);
  return EndStep(answer);
}

// --- compaction and repair -------------------------------------------------------------------------

VError VDataFileMaintenance::PreCompactionCheck() {
  if (!fData) return MakeDBError(kDBErr_NoDataFile);
  VError err;
  sqlite3_stmt* stmt = fData->PrepareUncached("PRAGMA quick_check", err);
  if (!stmt) return err != VE_OK ? err : MakeDBError(kDBErr_DamagedDataFile);
  StStatementFinalize finalize(stmt);
  // A check that could not run (no room for the log's index on a full volume) is not damage.
  const int rc = sqlite3_step(stmt);
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? MakeDBError(kDBErr_DamagedDataFile) : DBQzErrorFromSQLite(rc);
  return Text(stmt, 0) == "ok" ? VE_OK : MakeDBError(kDBErr_DamagedDataFile);
}

bool VDataFileMaintenance::BelongsToAnotherStructure() const {
  return fData && IsDBError(fBase->CheckDataFileOwner(*fData), kDBErr_WrongStructure);
}

VError VDataFileMaintenance::FindWhyNotVerifiable(std::string& outWhy) const {
  unsigned char head[100] = {};
  std::ifstream in(fDataPath, std::ios::binary);
  in.read(reinterpret_cast<char*>(head), sizeof head);
  if (in.gcount() < std::streamsize(sizeof head) || std::memcmp(head, "SQLite format 3", 16) != 0) {
    outWhy = "the file is not a data file";
    return MakeDBError(kDBErr_DamagedDataFile);
  }
  auto word = [&](int at) {
    return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 | head[at + 3];
  };
  const uint64_t pageSize = (head[16] << 8 | head[17]) == 1 ? 65536 : uint64_t(head[16] << 8 | head[17]);
  // The count of pages holds while the header's two change counters agree.
  const uint64_t expected = word(92) == word(24) ? pageSize * word(28) : 0;
  std::error_code ec;
  const uint64_t size = std::filesystem::file_size(fDataPath, ec);
  if (!ec && size < expected) {
    outWhy = "the data file is cut short: it has " + std::to_string(size) + " of its " + std::to_string(expected) +
             " bytes";
    return MakeDBError(kDBErr_DamagedDataFile);
  }
  // Nothing of the file can be read then: the damage is said, not each check's consequence.
  if (CatalogueUnreadable()) {
    outWhy = std::string("its first page, which holds the file's header and the catalogue of its tables, is damaged: ") +
             (CatalogueUnreadable(true) ? "its checksum differs" : "SQLite cannot read it") +
             "; a repair takes what it held from the structure";
    return MakeDBError(kDBErr_DamagedDataFile);
  }
  if (BelongsToAnotherStructure()) {
    outWhy = GetDBErrorText(kDBErr_WrongStructure);
    return MakeDBError(kDBErr_WrongStructure);
  }
  return VE_OK;
}

bool VDataFileMaintenance::CatalogueUnreadable(bool checksumOnly) const {
  if (!fData) return false;
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(fData->Get(), "SELECT count(*) FROM sqlite_master", -1, &stmt, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt) == SQLITE_ROW ? SQLITE_OK : sqlite3_extended_errcode(fData->Get());
  else rc = sqlite3_extended_errcode(fData->Get());
  sqlite3_finalize(stmt);
  if (checksumOnly) return rc == SQLITE_IOERR_DATA;
  return rc == SQLITE_IOERR_DATA || (rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB;
}

sLONG8 VDataFileMaintenance::CountAllRecords(bool* outComplete) const {
  sLONG8 total = 0;
  VError err;
  if (outComplete) *outComplete = true;
  for (sLONG t : ListTables(err)) {
    // Through SQLite's choice (an index whole where the table is damaged counts what it held),
    // else through the table's own pages: a damaged index left the records uncounted.
    sLONG8 n = CountRows(*fData, "SELECT count(*) FROM " + DataTableName(t), err);
    if (n < 0) n = CountRows(*fData, "SELECT count(*) FROM " + DataTableName(t) + " NOT INDEXED", err);
    if (n > 0) total += n;
    if (n < 0 && outComplete) *outComplete = false;
  }
  return total;
}

sLONG8 VDataFileMaintenance::CountRecordsIn(DBQzConnection& file) const {
  sLONG8 total = 0;
  VError err;
  for (sLONG t = 1; t <= fBase->CountTables(); ++t) {
    VRefPtr<CDBQzTable> table = fBase->RetainTable(t);
    if (!table || table->IsDeleted()) continue;
    const sLONG8 n = CountRows(file, "SELECT count(*) FROM " + DataTableName(t), err);
    if (n > 0) total += n;
  }
  return total;
}

namespace {

VError SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return MakeDBError(kDBErr_FileNotFound);
  const int rc = ::fsync(fd);
  ::close(fd);
  return rc == 0 ? VE_OK : MakeDBError(kDBErr_DiskFull);
}

void (*gOutputHook)(const std::string&) = nullptr;
void (*gCopyingHook)(const std::string&) = nullptr;

int CallCopyingHook(void* target) {
  gCopyingHook(*static_cast<const std::string*>(target));
  return 0;
}

// A copy is answered only once SQLite finds it whole.
VError CheckWhole(DBQzConnection& copy) {
  VError err;
  sqlite3_stmt* check = copy.PrepareUncached("PRAGMA quick_check", err);
  StStatementFinalize finalize(check);
  if (!check || sqlite3_step(check) != SQLITE_ROW || Text(check, 0) != "ok") return MakeDBError(kDBErr_DamagedDataFile);
  return VE_OK;
}

// A copy given up goes with what SQLite wrote beside it (a copy cut short by a full volume leaves
// its rollback journal).
void RemoveCopy(const std::string& target) {
  std::error_code ec;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(target + suffix, ec);
}

}  // namespace

void VDataFileMaintenance::SetOutputHook(void (*hook)(const std::string&)) { gOutputHook = hook; }
void VDataFileMaintenance::SetCopyingHook(void (*hook)(const std::string&)) { gCopyingHook = hook; }

VError VDataFileMaintenance::CompactInto(const std::string& target) {
  if (!fData) return MakeDBError(kDBErr_NoDataFile);
  if (target.empty() || std::filesystem::exists(target)) return MakeDBError(kDBErr_CannotCreateFile);
  Step("Copying the records");
  VError err;
  // Everything the write-ahead log holds goes into the file first: the file alone is the data.
  fData->Exec("PRAGMA wal_checkpoint(TRUNCATE)");
  const sLONG8 total = CountAllRecords();
  if (VError stop = Tick(0, total)) return EndStep(stop);
  // The copy carries page checksums even when the file did not.
  DBQzReservePageChecksums(fData->Get());
  sqlite3_stmt* stmt = fData->PrepareUncached("VACUUM INTO ?1", err);
  if (!stmt) return EndStep(err);
  {
    StStatementFinalize finalize(stmt);
    sqlite3_bind_text(stmt, 1, target.c_str(), -1, SQLITE_TRANSIENT);
    if (gCopyingHook) sqlite3_progress_handler(fData->Get(), 1000, CallCopyingHook, const_cast<std::string*>(&target));
    int rc = sqlite3_step(stmt);
    if (gCopyingHook) sqlite3_progress_handler(fData->Get(), 0, nullptr, nullptr);
    if (rc != SQLITE_DONE) {
      RemoveCopy(target);
      return EndStep(DBQzErrorFromSQLite(rc));
    }
  }
  if (VError stop = Tick(total / 2, total)) {
    RemoveCopy(target);
    return EndStep(stop);
  }
  // The copy takes what the structure added since the file was written, as an open would.
  if (fBase->CheckDataFileOwner(*fData) == VE_OK) {
    DBQzConnection writer;
    err = writer.Open(target, SQLITE_OPEN_READWRITE);
    if (err == VE_OK) {
      writer.InstallFunctions(&fBase->GetCollator());
      err = fBase->BringDataUpToStructure(writer);
    }
    writer.Close();
    if (err != VE_OK) {
      RemoveCopy(target);
      return EndStep(err);
    }
  }
  // The copy is answered only once it holds what the file holds, table by table.
  DBQzConnection copy;
  err = copy.Open(target, SQLITE_OPEN_READONLY);
  if (err == VE_OK) copy.InstallFunctions(&fBase->GetCollator());
  VError listErr;
  for (sLONG t : ListTables(listErr)) {
    if (err != VE_OK) break;
    VError a, b;
    if (CountRows(*fData, "SELECT count(*) FROM " + DataTableName(t), a) !=
        CountRows(copy, "SELECT count(*) FROM " + DataTableName(t), b))
      err = MakeDBError(kDBErr_DamagedDataFile);
  }
  if (err == VE_OK) err = CheckWhole(copy);
  copy.Close();
  if (err == VE_OK) err = SyncFile(target);
  if (err != VE_OK) {
    RemoveCopy(target);
    return EndStep(err);
  }
  if (VError stop = Tick(total, total)) {
    RemoveCopy(target);
    return EndStep(stop);
  }
  return EndStep(VE_OK);
}

// A repair reads what it can. Rows are carried one by one so that a damaged page loses only the
// records on it; a stretch that cannot be read is skipped by growing steps of record numbers.
VError VDataFileMaintenance::CopyTable(DBQzConnection& target, const std::string& name, bool isData, sLONG8& done,
                                       sLONG8 total, const std::string& into) {
  VError err;
  // Problems are said under the table's own name; a table the structure no longer has keeps the file's.
  const VString shown = [&] {
    const sLONG number = DataTableNumber(into.empty() ? name : into);
    VRefPtr<CDBQzTable> table =
        isData && number > 0 && number <= fBase->CountTables() ? fBase->RetainTable(number) : nullptr;
    return table && !table->IsDeleted() ? table->GetName() : V(name);
  }();
  auto columnsOf = [&err](DBQzConnection& file, const std::string& table) {
    std::vector<std::string> columns;
    sqlite3_stmt* info = file.PrepareUncached("SELECT name FROM pragma_table_info('" + table + "')", err);
    StStatementFinalize finalize(info);
    while (info && sqlite3_step(info) == SQLITE_ROW) columns.push_back(Text(info, 0));
    return columns;
  };
  std::vector<std::string> columns = columnsOf(*fData, name);
  if (!into.empty()) {
    const std::vector<std::string> kept = columnsOf(target, into);
    std::vector<std::string> dropped;
    std::erase_if(columns, [&](const std::string& c) {
      const bool gone = std::find(kept.begin(), kept.end(), c) == kept.end();
      if (gone) dropped.push_back(c);
      return gone;
    });
    for (const std::string& column : dropped) {
      VString text("data table ");
      text.AppendString(shown).AppendCString(": field ").AppendCString(column.c_str()).AppendCString(" not recovered");
      if (VError stop = Report(kProblemRecordLost, kCheckUnreadable, kLevelWarning, text, "Table")) return stop;
    }
  }
  if (columns.empty()) return VE_OK;
  std::string list, marks;
  for (size_t i = 0; i < columns.size(); ++i) {
    list += (i ? ", " : "") + columns[i];
    marks += (i ? ", ?" : "?") + std::to_string(i + 1);
  }
  sqlite3_stmt* insert =
      target.PrepareUncached("INSERT INTO " + (into.empty() ? name : into) + "(" + list + ") VALUES(" + marks + ")", err);
  if (!insert) return err;
  StStatementFinalize finalizeInsert(insert);
  if (!isData) {
    sqlite3_stmt* rows = fData->PrepareUncached("SELECT " + list + " FROM " + name, err);
    StStatementFinalize finalize(rows);
    while (rows && sqlite3_step(rows) == SQLITE_ROW) {
      sqlite3_reset(insert);
      for (size_t i = 0; i < columns.size(); ++i) sqlite3_bind_value(insert, int(i) + 1, sqlite3_column_value(rows, int(i)));
      sqlite3_step(insert);
    }
    return VE_OK;
  }
  sqlite3_stmt* rows =
      fData->PrepareUncached("SELECT " + list + " FROM " + name + " WHERE rn > ?1 ORDER BY rn", err);
  if (!rows) {
    VString text("the records of table ");
    text.AppendString(shown).AppendCString(" cannot be read");
    return Report(kProblemRecordLost, kCheckUnreadable, kLevelSerious, text, "Table");
  }
  StStatementFinalize finalize(rows);
  const int rnColumn = int(std::find(columns.begin(), columns.end(), "rn") - columns.begin());
  VError stop = VE_OK;
  sqlite3_stmt* one = fData->PrepareUncached("SELECT " + list + " FROM " + name + " WHERE rn = ?1", err);
  StStatementFinalize finalizeOne(one);
  // A page that fails its checksum is never read: some byte of it changed, and any record on it
  // may be the one, so its records are left out and said lost rather than carried changed.
  VError countErr;
  sLONG8 before = CountRows(*fData, "SELECT count(*) FROM " + name, countErr);
  if (before < 0) before = CountRows(*fData, "SELECT count(*) FROM " + name + " NOT INDEXED", countErr);
  const sLONG8 doneBefore = done, skippedBefore = fRecordsSkipped, mendedBefore = fRecordsMended;
  // Each value is checked against its field as a verification checks it: the new file would not
  // pass one otherwise. A value of another kind is cleared, a text too long cut to the field's
  // length; the record is kept with its other values, and said mended.
  std::vector<std::optional<FieldCheck>> checks(columns.size());
  if (VRefPtr<CDBQzTable> table = fBase->RetainTable(DataTableNumber(into.empty() ? name : into)); table)
    for (size_t i = 0; i < columns.size(); ++i)
      if (columns[i].size() > 1 && columns[i][0] == 'f' &&
          columns[i].find_first_not_of("0123456789", 1) == std::string::npos && columns[i].size() < 10) {
        const sLONG f = sLONG(std::stol(columns[i].substr(1)));
        if (VRefPtr<CDBQzField> field = table->RetainField(f); field) checks[i] = FieldCheckOf(*field, f);
      }
  DBQzWalkReadableRecords(
      rows, rnColumn, kLongestSkip,
      [&](sLONG8 number, sqlite3_stmt* row) {
        sqlite3_reset(insert);
        bool mended = false;
        for (size_t i = 0; i < columns.size(); ++i) {
          sqlite3_value* value = sqlite3_column_value(row, int(i));
          const ValueFault fault = checks[i] ? FindValueFault(*checks[i], value) : ValueFault();
          if (!fault.number) {
            sqlite3_bind_value(insert, int(i) + 1, value);
            continue;
          }
          mended = true;
          VString text(shown);
          text.AppendCString(": record ").AppendLong8(number).AppendCString(", field ").AppendString(checks[i]->name);
          text.AppendCString(": ").AppendCString(fault.what);
          if (fault.number == kCheckTooLong) {
            // Cut between two characters: the high half of a pair goes with its low half.
            const auto* units = static_cast<const uint16_t*>(sqlite3_value_text16(value));
            int length = checks[i]->limit;
            if (length > 0 && units[length - 1] >= 0xD800 && units[length - 1] <= 0xDBFF) --length;
            sqlite3_bind_text16(insert, int(i) + 1, units, length * 2, SQLITE_TRANSIENT);
            text.AppendCString(": cut to ").AppendCString(Counted(checks[i]->limit, "character", "characters").c_str());
          } else {
            sqlite3_bind_null(insert, int(i) + 1);
            text.AppendCString(": cleared");
          }
          if ((stop = Report(kProblemRecordLost, fault.number, kLevelWarning, text, "Table"))) return false;
        }
        if (mended) ++fRecordsMended;
        if (sqlite3_step(insert) != SQLITE_DONE) {
          VString text(shown);
          text.AppendCString(": record ").AppendLong8(number).AppendCString(" could not be written");
          if ((stop = Report(kProblemRecordLost, kCheckUnreadable, kLevelSerious, text, "Table"))) return false;
        }
        return ++done % kProgressEvery != 0 || !(stop = Tick(done, total));
      },
      [&](sLONG8 after, sLONG8 upTo) {
        // What lies there is lost; the walk goes on past it.
        fRecordsSkipped += std::max<sLONG8>(upTo - after, 0);
        VString text(shown);
        if (upTo == after + 1)
          text.AppendCString(": record ").AppendLong8(upTo);
        else
          text.AppendCString(": the records after ").AppendLong8(after).AppendCString(" up to ").AppendLong8(upTo);
        text.AppendCString(" cannot be read");
        return !(stop = Report(kProblemRecordLost, kCheckUnreadable, kLevelSerious, text, "Table"));
      },
      one);
  if (stop != VE_OK) return stop;
  // What the table lost, counted under its own name.
  const sLONG8 kept = done - doneBefore, skipped = fRecordsSkipped - skippedBefore, mended = fRecordsMended - mendedBefore;
  if (before == kept && skipped == 0 && mended == 0) return VE_OK;
  return Report(kProblemRecordLost, kCheckUnreadable, kLevelWarning, V(shown.ToUTF8() + ": " + RepairCounts(kept, before, skipped, mended, true)),
                "Table");
}

VError VDataFileMaintenance::DropOrphanSubrecords(DBQzConnection& target) {
  VError err;
  for (const auto& [child, parent] : SubtableParents(*fBase)) {
    VRefPtr<CDBQzTable> table = fBase->RetainTable(child);
    sLONG key = table ? SubtableKeyField(*table) : 0;
    if (!key) continue;
    const std::string where = " WHERE " + DataColumnName(key) + " IS NOT NULL AND " + DataColumnName(key) +
                              " NOT IN (SELECT rn FROM " + DataTableName(parent) + ")";
    sqlite3_stmt* stmt = target.PrepareUncached("SELECT rn FROM " + DataTableName(child) + where, err);
    StStatementFinalize finalize(stmt);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
      VString text = table->GetName();
      text.AppendCString(": subrecord ").AppendLong8(sqlite3_column_int64(stmt, 0)).AppendCString(" has no parent record");
      if (VError stop = Report(kProblemRecordLost, kCheckOrphanSubrecord, kLevelSerious, text, "Table")) return stop;
    }
    if ((err = target.Exec("DELETE FROM " + DataTableName(child) + where)) != VE_OK) return err;
  }
  return VE_OK;
}

// Records carried from another data table, or past a sequence left behind, hold numbers the
// table's sequence has not given yet: it goes on after the highest, so no number is given twice.
VError VDataFileMaintenance::RaiseSequences(DBQzConnection& target) {
  VError err = target.Exec("CREATE TABLE IF NOT EXISTS qz_seq(tbl INTEGER PRIMARY KEY, next INTEGER NOT NULL)");
  for (sLONG t = 1; err == VE_OK && t <= fBase->CountTables(); ++t) {
    VRefPtr<CDBQzTable> table = fBase->RetainTable(t);
    if (!table || table->IsDeleted()) continue;
    sLONG8 highest = 0;
    for (sLONG f = 1; f <= table->CountFields(); ++f) {
      VRefPtr<CDBQzField> field = table->RetainField(f);
      if (!field || !field->IsAutoSequence()) continue;
      // A column the damaged file lacks holds no number.
      VError countErr;
      const sLONG8 top =
          CountRows(target, "SELECT coalesce(max(" + DataColumnName(f) + "), 0) FROM " + DataTableName(t), countErr);
      if (countErr == VE_OK) highest = std::max(highest, top);
    }
    if (highest <= 0 || highest == std::numeric_limits<sLONG8>::max()) continue;
    err = target.Exec("INSERT INTO qz_seq(tbl, next) VALUES(" + std::to_string(t) + ", " + std::to_string(highest + 1) +
                      ") ON CONFLICT(tbl) DO UPDATE SET next = max(next, excluded.next)");
  }
  return err;
}

VError VDataFileMaintenance::BuildIndexes(DBQzConnection& target) {
  VError err;
  for (const auto& index : fBase->GetIndexes()) {
    std::string columns, sql;
    bool complete = true;
    for (const auto& [t, f] : index->GetFields()) {
      VRefPtr<CDBQzTable> table = fBase->RetainTable(t);
      VRefPtr<CDBQzField> field = table ? table->RetainField(f) : nullptr;
      if (!field) complete = false;
      else columns += (columns.empty() ? "" : ", ") + DataColumnName(f) + (IsStringKind(field->GetKind()) ? " COLLATE qz" : "");
    }
    if (!complete || columns.empty()) continue;
    const std::string table = DataTableName(index->GetTableNumber());
    if (index->IsUnique()) {
      // Of the records that share a unique key, the first keeps it; the later ones are lost.
      const std::string later = " WHERE rn NOT IN (SELECT min(rn) FROM " + table + " GROUP BY " + columns + ")";
      sqlite3_stmt* stmt = target.PrepareUncached("SELECT rn FROM " + table + later, err);
      StStatementFinalize finalize(stmt);
      // Named as the structure names the table, as every other record lost is.
      VRefPtr<CDBQzTable> named = fBase->RetainTable(index->GetTableNumber());
      while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        VString text = named ? named->GetName() : VString(table.c_str());
        text.AppendCString(": record ").AppendLong8(sqlite3_column_int64(stmt, 0));
        text.AppendCString(" repeats the unique key of index ").AppendString(index->GetName());
        if (VError stop = Report(kProblemRecordLost, kCheckDuplicateKey, kLevelSerious, text, "Index")) return stop;
      }
      if ((err = target.Exec("DELETE FROM " + table + later)) != VE_OK) return err;
    }
    sql = std::string(index->IsUnique() ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + index->GetSQLName() + " ON " +
          table + "(" + columns + ")";
    if ((err = target.Exec(sql)) != VE_OK) return err;
  }
  return VE_OK;
}

// --- a first page made again ----------------------------------------------------------------------

namespace {

uint32_t BigEndian32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void PutBigEndian32(unsigned char* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

bool IsPageSize(uint64_t size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

// The header of a data file as the engine writes it, kept where the damaged one holds a value
// SQLite can take; `pages` and `reserve` from the file itself.
void MendHeader(unsigned char* h, uint32_t pageSize, uint32_t pages, int reserve) {
  std::memcpy(h, "SQLite format 3", 16);
  h[16] = uint8_t(pageSize == 65536 ? 0 : pageSize >> 8);
  h[17] = uint8_t(pageSize == 65536 ? 1 : pageSize & 0xFF);
  // The copy is read alone, with no log beside it.
  h[18] = h[19] = 1;
  h[20] = uint8_t(reserve);
  h[21] = 64;
  h[22] = 32;
  h[23] = 32;
  PutBigEndian32(h + 28, pages);
  PutBigEndian32(h + 92, BigEndian32(h + 24));
  // Free pages are not read: a list that cannot be one is dropped.
  if (BigEndian32(h + 32) > pages) {
    PutBigEndian32(h + 32, 0);
    PutBigEndian32(h + 36, 0);
  }
  if (BigEndian32(h + 44) < 1 || BigEndian32(h + 44) > 4) PutBigEndian32(h + 44, 4);
  if (BigEndian32(h + 52) > pages) PutBigEndian32(h + 52, 0);
  // The engine writes its data files in UTF-16le.
  if (BigEndian32(h + 56) < 1 || BigEndian32(h + 56) > 3) PutBigEndian32(h + 56, 2);
  // The catalogue's page is a page of a table: a leaf, or the root above its leaves.
  if (h[100] != 0x0D && h[100] != 0x05) h[100] = 0x0D;
}

}  // namespace

VError VDataFileMaintenance::MakeCatalogueReadable(const std::string& copy, std::vector<sLONG>& outLost) {
  outLost.clear();
  std::error_code ec;
  std::filesystem::remove(copy, ec);
  if (!std::filesystem::copy_file(fDataPath, copy, ec))
    return MakeDBError(ec == std::errc::no_space_on_device ? kDBErr_DiskFull : kDBErr_CannotCreateFile);
  const uint64_t size = std::filesystem::file_size(copy, ec);
  std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
  unsigned char header[100] = {};
  file.read(reinterpret_cast<char*>(header), sizeof header);
  if (!file || ec) return MakeDBError(kDBErr_DamagedDataFile);
  // The page size is the one whose second page holds its checksum, the header's tried first.
  const uint32_t stated = (header[16] << 8 | header[17]) == 1 ? 65536 : uint32_t(header[16] << 8 | header[17]);
  std::vector<uint32_t> sizes{stated};
  for (uint32_t p = 512; p <= 65536; p *= 2)
    if (p != stated) sizes.push_back(p);
  uint32_t pageSize = 0;
  int reserve = 0;
  std::string page;
  for (const uint32_t p : sizes) {
    if (!IsPageSize(p) || size < 2 * uint64_t(p) || size % p != 0) continue;
    page.assign(p, '\0');
    file.clear();
    file.seekg(std::streamoff(p));
    if (file.read(page.data(), std::streamsize(p)) && DBQzPageIsWhole(reinterpret_cast<const uBYTE*>(page.data()), p, 2)) {
      pageSize = p;
      reserve = kDBQzPageReserve;
      break;
    }
  }
  // A file written without checksums: its header's size, when it is one.
  if (!pageSize && IsPageSize(stated) && size % stated == 0) {
    pageSize = stated;
    reserve = header[20];
  }
  if (!pageSize) return MakeDBError(kDBErr_DamagedDataFile);
  page.assign(pageSize, '\0');
  file.clear();
  file.seekg(0);
  if (!file.read(page.data(), std::streamsize(pageSize))) return MakeDBError(kDBErr_DamagedDataFile);
  auto* first = reinterpret_cast<unsigned char*>(page.data());
  MendHeader(first, pageSize, uint32_t(size / pageSize), reserve);
  if (reserve == kDBQzPageReserve) DBQzComputePageChecksum(first, pageSize, 1, first + pageSize - kDBQzPageReserve);
  file.seekp(0);
  file.write(page.data(), std::streamsize(pageSize));
  file.close();
  if (!file) return MakeDBError(kDBErr_DiskFull);

  // The catalogue: SQLite passes over the entries it cannot take once it failed on one of them.
  DBQzConnection catalogue;
  if (VError err = catalogue.Open(copy, SQLITE_OPEN_READWRITE); err != VE_OK) return err;
  catalogue.InstallFunctions(&fBase->GetCollator());
  sqlite3* db = catalogue.Get();
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
  catalogue.Exec("PRAGMA writable_schema=ON");
  struct Entry {
    std::string type, name;
  };
  std::vector<Entry> entries;
  for (int attempt = 0; attempt < 2 && entries.empty(); ++attempt) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master", -1, &stmt, nullptr) == SQLITE_OK)
      while (sqlite3_step(stmt) == SQLITE_ROW) entries.push_back({Text(stmt, 0), Text(stmt, 1)});
    sqlite3_finalize(stmt);
  }
  if (entries.empty()) return MakeDBError(kDBErr_DamagedDataFile);
  auto defined = [&](const std::string& table) {
    sqlite3_stmt* stmt = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM pragma_table_info(?1)", -1, &stmt, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
      found = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) > 0;
    }
    sqlite3_finalize(stmt);
    return found;
  };
  auto change = [&](const std::string& sql, const std::vector<std::string>& values) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    for (size_t i = 0; rc == SQLITE_OK && i < values.size(); ++i)
      sqlite3_bind_text(stmt, int(i) + 1, values[i].c_str(), -1, SQLITE_TRANSIENT);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
    sqlite3_finalize(stmt);
    return rc == SQLITE_OK ? VE_OK : DBQzErrorFromSQLite(rc);
  };
  VError err = VE_OK;
  // The repair builds the indexes anew: the catalogue's own are of no use to it.
  for (const Entry& e : entries)
    if (err == VE_OK && e.type == "index" && e.name.rfind("sqlite_autoindex_", 0) != 0)
      err = change("DELETE FROM sqlite_master WHERE type = 'index' AND name = ?1", {e.name});
  // The structure's tables are defined as it defines them; its records keep their columns in
  // the order the engine gave them: the fields', one after the other.
  std::set<std::string> ours;
  for (sLONG t = 1; err == VE_OK && t <= fBase->CountTables(); ++t) {
    VRefPtr<CDBQzTable> table = fBase->RetainTable(t);
    if (!table || table->IsDeleted()) continue;
    const std::string name = DataTableName(t);
    ours.insert(name);
    if (std::none_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; })) {
      outLost.push_back(t);
      continue;
    }
    if (defined(name)) continue;
    std::string sql = "CREATE TABLE " + name + "(rn INTEGER PRIMARY KEY, st INTEGER NOT NULL DEFAULT 1";
    for (sLONG f = 1; f <= table->CountFields(); ++f)
      if (table->RetainField(f)) sql += ", " + DataColumnName(f);
    err = change("UPDATE sqlite_master SET type = 'table', tbl_name = name, sql = ?1 WHERE name = ?2", {sql + ")", name});
  }
  // Another table whose definition is lost goes: the engine makes its own tables anew.
  for (const Entry& e : entries)
    if (err == VE_OK && e.type == "table" && !ours.count(e.name) && !defined(e.name))
      err = change("DELETE FROM sqlite_master WHERE tbl_name = ?1", {e.name});
  catalogue.Close();
  return err;
}

VError VDataFileMaintenance::RepairInto(const std::string& target) { return Repair(target, nullptr); }

VError VDataFileMaintenance::RepairByTagsInto(const std::string& target, const std::map<sLONG, sLONG>& matching,
                                              sLONG handle) {
  std::vector<DBQzDataTable> analysed;
  std::string analysedPath;
  if (!DBQzGetDataTableAnalysis(handle, fBase->GetUUID().ToText(), analysed, &analysedPath))
    return MakeDBError(kDBErr_InvalidArgument);
  // The matching holds for the file it was read from, and for its data tables alone.
  std::error_code ec;
  if (!std::filesystem::equivalent(analysedPath, fDataPath, ec)) return MakeDBError(kDBErr_InvalidArgument);
  for (const auto& entry : matching) {
    // A plain copy: clang lets no lambda capture a structured binding before C++20's later rules.
    const sLONG datatable = entry.first;
    if (std::none_of(analysed.begin(), analysed.end(), [&](const DBQzDataTable& t) { return t.number == datatable; }))
      return MakeDBError(kDBErr_InvalidArgument);
  }
  return Repair(target, &matching);
}

VError VDataFileMaintenance::Repair(const std::string& target, const std::map<sLONG, sLONG>* matching) {
  if (!fData) return MakeDBError(kDBErr_NoDataFile);
  if (target.empty() || std::filesystem::exists(target)) return MakeDBError(kDBErr_CannotCreateFile);
  Step("Repairing the records");
  fData->Exec("PRAGMA wal_checkpoint(TRUNCATE)");
  // A first page SQLite cannot read leaves nothing of the file readable: the records are read
  // from a copy whose first page is made again, from what the page holds and from the structure.
  const std::string readable = target + ".read";
  std::unique_ptr<DBQzConnection> damaged;
  std::vector<sLONG> tablesLost;
  VError err = VE_OK;
  if (CatalogueUnreadable()) {
    err = MakeCatalogueReadable(readable, tablesLost);
    auto copy = std::make_unique<DBQzConnection>();
    if (err == VE_OK) err = copy->Open(readable, SQLITE_OPEN_READONLY);
    if (err == VE_OK) {
      copy->InstallFunctions(&fBase->GetCollator());
      damaged = std::move(fData);
      fData = std::move(copy);
      if (CatalogueUnreadable()) err = MakeDBError(kDBErr_DamagedDataFile);
    }
    if (err == VE_OK && IsDBError(fBase->CheckDataFileOwner(*fData), kDBErr_WrongStructure)) {
      err = MakeDBError(kDBErr_WrongStructure);
      Report(kProblemStructure, kCheckOtherStructure, kLevelError, V(GetDBErrorText(kDBErr_WrongStructure)), "Data file");
    }
    if (err == VE_OK)
      err = Report(kProblemDataSegment, kCheckIntegrity, kLevelWarning,
                   VString("the first page of the data file, which holds its header and the catalogue of its tables, is "
                           "damaged: what it held is taken from the structure"),
                   "Data file");
    for (const sLONG t : tablesLost) {
      if (err != VE_OK) break;
      VString text = GetTableName(t);
      text.AppendCString(": the catalogue no longer names the records of the table: they cannot be recovered");
      err = Report(kProblemRecordLost, kCheckMissingTable, kLevelSerious, text, "Table");
    }
  }
  bool counted = false;
  const sLONG8 total = CountAllRecords(&counted);
  fRecordsBefore = counted && tablesLost.empty() ? total : -1;
  fRecordsRepaired = -1;
  fRecordsSkipped = 0;
  fRecordsMended = 0;
  DBQzConnection out;
  if (err == VE_OK) err = out.Open(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (err == VE_OK) {
    out.InstallFunctions(&fBase->GetCollator());
    err = out.Exec("PRAGMA encoding='UTF-16le'; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN");
  }
  if (err == VE_OK && gCopyingHook) sqlite3_progress_handler(out.Get(), 1000, CallCopyingHook, const_cast<std::string*>(&target));
  // The tables as the file declares them (their columns follow the structure's fields), then the
  // engine's own tables; the structure's indexes are made anew at the end.
  std::vector<std::pair<std::string, std::string>> tables;
  if (err == VE_OK) {
    sqlite3_stmt* stmt = fData->PrepareUncached(
        "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", err);
    StStatementFinalize finalize(stmt);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) tables.emplace_back(Text(stmt, 0), Text(stmt, 1));
    if (tables.empty()) err = MakeDBError(kDBErr_DamagedDataFile);
  }
  // Its records are read past damaged pages; only a name of ours (DataTableName) has a number that
  // the matching may send elsewhere.
  auto isData = [](const std::string& name) {
    return name.size() > 1 && name[0] == 't' && name.find_first_not_of("0123456789", 1) == std::string::npos;
  };
  for (const auto& [name, sql] : tables) {
    if (err != VE_OK) break;
    // Recovered by their tags, records go into the tables the structure has now.
    if (!matching || !isData(name)) err = out.Exec(sql);
  }
  for (sLONG t = 1; matching && err == VE_OK && t <= fBase->CountTables(); ++t) {
    VRefPtr<CDBQzTable> table = fBase->RetainTable(t);
    if (!table || table->IsDeleted()) continue;
    std::string sql = "CREATE TABLE " + DataTableName(t) + "(rn INTEGER PRIMARY KEY, st INTEGER NOT NULL DEFAULT 1";
    for (sLONG f = 1; f <= table->CountFields(); ++f)
      if (table->RetainField(f)) sql += ", " + DataColumnName(f);
    err = out.Exec(sql + ")");
  }
  sLONG8 done = 0;
  for (const auto& [name, sql] : tables) {
    if (err != VE_OK) break;
    if (!matching || !isData(name)) {
      err = CopyTable(out, name, isData(name), done, total);
      continue;
    }
    // A name that is not one of ours ("t007", a number too long) goes nowhere.
    const auto to = matching->find(DataTableNumber(name));
    VRefPtr<CDBQzTable> table = to != matching->end() && to->second > 0 && to->second <= fBase->CountTables()
                                    ? fBase->RetainTable(to->second)
                                    : nullptr;
    if (table && !table->IsDeleted()) {
      err = CopyTable(out, name, true, done, total, DataTableName(to->second));
      continue;
    }
    VError countErr;
    const sLONG8 left = CountRows(*fData, "SELECT count(*) FROM " + name, countErr);
    if (left == 0) continue;  // an empty table loses nothing
    VString text("data table ");
    text.AppendCString(name.c_str()).AppendCString(": ").AppendCString(Counted(left, "record", "records").c_str());
    text.AppendCString(" not recovered");
    err = Report(kProblemRecordLost, kCheckUnreadable, kLevelWarning, text, "Table");
  }
  if (err == VE_OK) err = DropOrphanSubrecords(out);
  if (err == VE_OK) err = RaiseSequences(out);
  // Tables and columns the structure added since the file was written; the indexes come next.
  const VError owner = fBase->CheckDataFileOwner(*fData);
  if (err == VE_OK && owner == VE_OK) err = fBase->BringDataUpToStructure(out, false);
  // The record of the owner lost with the first page: the file is the structure's it is repaired with.
  if (err == VE_OK && damaged && IsDBError(owner, kDBErr_DamagedDataFile)) {
    err = fBase->BringDataUpToStructure(out, false);
    if (err == VE_OK) err = fBase->WriteDataFileIdentity(out);
  }
  if (err == VE_OK) err = BuildIndexes(out);
  if (err == VE_OK) {
    // What the repair lost, counted: each cause is listed above, each table's count with its
    // records, the sum of the tables here.
    fRecordsRepaired = CountRecordsIn(out);
    const std::string text = "all tables: " + RepairCounts(fRecordsRepaired, fRecordsBefore, fRecordsSkipped, fRecordsMended, false);
    sLONG tablesKept = 0;
    for (sLONG t = 1; t <= fBase->CountTables(); ++t)
      if (VRefPtr<CDBQzTable> table = fBase->RetainTable(t); table && !table->IsDeleted()) ++tablesKept;
    // One table's count is its own line already.
    if ((fRecordsBefore != fRecordsRepaired || fRecordsMended > 0) && tablesKept > 1)
      err = Report(kProblemRecordLost, kCheckUnreadable, kLevelWarning, V(text), "Table");
  }
  if (err == VE_OK) err = out.Exec("COMMIT");
  if (err == VE_OK) err = out.Exec("PRAGMA journal_mode=WAL");
  out.Close();
  if (err == VE_OK && gOutputHook) gOutputHook(target);
  if (err == VE_OK) {
    {
      DBQzConnection copy;
      err = copy.Open(target, SQLITE_OPEN_READONLY);
      if (err == VE_OK) copy.InstallFunctions(&fBase->GetCollator());
      if (err == VE_OK) err = CheckWhole(copy);
    }
    // The read-only check of a file in WAL mode leaves its index and an empty log beside it,
    // which no closing takes away: the new file goes alone.
    std::error_code ec;
    if (std::filesystem::file_size(target + "-wal", ec) == 0 && !ec) std::filesystem::remove(target + "-wal", ec);
    std::filesystem::remove(target + "-shm", ec);
  }
  if (err == VE_OK) err = SyncFile(target);
  if (err == VE_OK) err = Tick(total, total);
  if (err != VE_OK)
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(target + suffix);
  if (damaged) {
    fData->Close();
    fData = std::move(damaged);
  }
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(readable + suffix, ec);
  return EndStep(err);
}
