#include "platform/storex/CDBQzBase.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/CDBQzSelection.h"
#include "platform/storex/CDBQzSet.h"
#include "platform/storex/DBQzBagXML.h"
#include "platform/storex/DBQzDefinition.h"
#include "platform/storex/DBQzJournal.h"
#include "platform/storex/DBQzJournalLog.h"
#include "platform/storex/DBQzPageChecksum.h"
#include "platform/storex/DBQzSQLite.h"
#include "platform/fundus/VProgressIndicator.h"
#include "platform/fundus/VSystem.h"

namespace nexa {

namespace {

constexpr const char* kFormatVersion = "1";

constexpr const char* kStructureSchema =
    "CREATE TABLE IF NOT EXISTS qz_base(key TEXT PRIMARY KEY, value);"
    "CREATE TABLE IF NOT EXISTS qz_tables(id INTEGER PRIMARY KEY, uuid TEXT NOT NULL, name TEXT NOT NULL,"
    " stamp INTEGER NOT NULL, deleted INTEGER NOT NULL DEFAULT 0, leave_tag INTEGER NOT NULL DEFAULT 0,"
    " hidden INTEGER NOT NULL DEFAULT 0, extra TEXT);"
    "CREATE TABLE IF NOT EXISTS qz_fields(tbl INTEGER NOT NULL, id INTEGER NOT NULL, uuid TEXT NOT NULL,"
    " name TEXT NOT NULL, kind INTEGER NOT NULL, length INTEGER NOT NULL DEFAULT 0,"
    " flags INTEGER NOT NULL DEFAULT 0, subtable INTEGER NOT NULL DEFAULT 0, stamp INTEGER NOT NULL,"
    " deleted INTEGER NOT NULL DEFAULT 0, extra TEXT, PRIMARY KEY(tbl, id));"
    "CREATE TABLE IF NOT EXISTS qz_relations(uuid TEXT PRIMARY KEY, pos INTEGER NOT NULL, name_nto1 TEXT,"
    " name_1ton TEXT, src_tbl INTEGER, src_fld INTEGER, dst_tbl INTEGER, dst_fld INTEGER, auto_nto1 INTEGER,"
    " auto_1ton INTEGER, state INTEGER, integrity INTEGER, extra TEXT);"
    "CREATE TABLE IF NOT EXISTS qz_indexes(uuid TEXT PRIMARY KEY, pos INTEGER NOT NULL, name TEXT, kind TEXT,"
    " type INTEGER, uniq INTEGER, fields TEXT);"
    "CREATE TABLE IF NOT EXISTS resources(type INTEGER NOT NULL, id INTEGER NOT NULL, name TEXT, attrs TEXT,"
    " stamp INTEGER NOT NULL DEFAULT 0, data BLOB, PRIMARY KEY(type, id));";

constexpr const char* kDataSchema =
    "CREATE TABLE IF NOT EXISTS qz_meta(key TEXT PRIMARY KEY, value);"
    "CREATE TABLE IF NOT EXISTS qz_seq(tbl INTEGER PRIMARY KEY, next INTEGER NOT NULL);"
    // What each table (fld 0) and field number held when the file was last written: a structure
    // whose number names another table or field is refused before it reads or writes a value.
    "CREATE TABLE IF NOT EXISTS qz_fieldmap(tbl INTEGER NOT NULL, fld INTEGER NOT NULL, uuid TEXT NOT NULL,"
    " name TEXT NOT NULL, kind INTEGER NOT NULL, PRIMARY KEY(tbl, fld));";

enum FieldFlags : sLONG { kNeverNull = 1, kUnique = 2, kAutoSequence = 4, kStyledText = 8, kStoreAsUUID = 16 };

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
  if (s.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(uBYTE(s[s.size() - suffix.size() + i])) != std::tolower(uBYTE(suffix[i]))) return false;
  return true;
}

bool HasSQLiteHeader(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char header[16] = {};
  if (!in.read(header, 16)) return false;
  return std::memcmp(header, "SQLite format 3", 16) == 0;
}

std::string BagToText(const DBQzBag* bag) {
  if (!bag || bag->IsEmpty()) return std::string();
  DBQzXMLWriteOptions options;
  options.declaration = false;
  return WriteBagToXML(*bag, "bag", options);
}

VRefPtr<DBQzBag> BagFromText(const std::string& text) {
  if (text.empty()) return nullptr;
  VRefPtr<DBQzBag> bag;
  if (ReadBagFromXML(text, "bag", bag) != VE_OK) return nullptr;
  return bag;
}

std::string ColumnString(sqlite3_stmt* stmt, int column) {
  const unsigned char* p = sqlite3_column_text(stmt, column);
  return p ? std::string(reinterpret_cast<const char*>(p), size_t(sqlite3_column_bytes(stmt, column))) : std::string();
}

int BindString(sqlite3_stmt* stmt, int index, const std::string& s) {
  return sqlite3_bind_text(stmt, index, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

uLONG8 LockKey(sLONG table, sLONG record) { return (uLONG8(uLONG(table)) << 32) | uLONG(record); }

// Runs a statement to its end.
VError StepDone(sqlite3_stmt* stmt) {
  int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? VE_OK : DBQzErrorFromSQLite(rc);
}

// A transaction on one connection that rolls back unless committed. A deferred one (the
// structure's) begun inside a batch of the structure's writes is a savepoint of the batch: its
// rollback undoes its own writes, its commit leaves them to the batch's.
class StTransaction {
 public:
  explicit StTransaction(DBQzConnection& c, bool immediate = true)
      : fConnection(c), fNested(!immediate && c.InTransaction()) {
    fErr = c.Exec(fNested ? "SAVEPOINT qz_nested" : immediate ? "BEGIN IMMEDIATE" : "BEGIN");
    fOpen = fErr == VE_OK;
  }
  ~StTransaction() {
    if (fOpen) fConnection.Exec(fNested ? "ROLLBACK TO qz_nested; RELEASE qz_nested" : "ROLLBACK");
  }
  VError GetError() const { return fErr; }
  VError Commit() {
    if (!fOpen) return fErr;
    fOpen = false;
    VError err = fConnection.Exec(fNested ? "RELEASE qz_nested" : "COMMIT");
    if (err != VE_OK) fConnection.Exec(fNested ? "ROLLBACK TO qz_nested; RELEASE qz_nested" : "ROLLBACK");
    return err;
  }

 private:
  DBQzConnection& fConnection;
  const bool fNested;
  VError fErr = VE_OK;
  bool fOpen = false;
};

int CountCommit(void* counter) {
  static_cast<std::atomic<sLONG8>*>(counter)->fetch_add(1, std::memory_order_relaxed);
  return 0;  // the commit goes on
}

bool SameName(const VString& a, const VString& b) {
  return DBQzCollator::Fold(a.View()) == DBQzCollator::Fold(b.View());
}

bool IsIndexableKind(DBQzFieldKind kind) {
  return kind != DB_PICTURE && kind != DB_BLOB && kind != DB_SUBTABLE;
}

}  // namespace

// --- creation and opening -----------------------------------------------------------------------

CDBQzBase::~CDBQzBase() {
  Close();
  for (auto& t : fTables)
    if (t) t->fBase = nullptr;
  for (auto& r : fRelations) r->fBase = nullptr;
  for (auto& i : fIndexes) i->fBase = nullptr;
}

VRefPtr<CDBQzBase> CDBQzBase::CreateStructure(const std::string& path, const DBQzBaseOptions& options,
                                              VError& outErr) {
  outErr = VE_OK;
  if (path.empty() || FileExists(path)) {
    outErr = MakeDBError(kDBErr_CannotCreateFile);
    return nullptr;
  }
  VRefPtr<CDBQzBase> base = VRefPtr<CDBQzBase>::Adopt(new CDBQzBase);
  base->fStructurePath = path;
  base->fIsCatalog = EndsWithNoCase(path, ".QzCatalog");
  base->fStructureWritable = true;
  base->fUUID = options.uuid.IsNull() ? DBQzUUID::Generate() : options.uuid;
  base->fCollator = DBQzCollator::New(options.collationLocale, options.middleWildcardLiteral);
  base->fStructure = std::make_unique<DBQzConnection>();
  outErr = base->fStructure->Open(base->fIsCatalog ? ":memory:" : path,
                                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (outErr == VE_OK) base->InstallCommitCounter();
  if (outErr == VE_OK) outErr = base->InitStructureSchema(options.unsynced && !base->fIsCatalog);
  if (outErr == VE_OK) outErr = base->WriteBaseValue("uuid", base->fUUID.ToText());
  if (outErr == VE_OK) outErr = base->WriteBaseValue("collation_locale", options.collationLocale);
  if (outErr == VE_OK) outErr = base->WriteBaseValue("middle_wildcard_literal", options.middleWildcardLiteral ? "1" : "0");
  if (outErr == VE_OK) outErr = base->WriteBaseValue("format", kFormatVersion);
  if (outErr == VE_OK) outErr = base->WriteBaseValue("stamp", "1");
  if (outErr == VE_OK && base->fIsCatalog) {
    base->fCatalogDirty = true;
    outErr = base->SaveCatalogFile();
  }
  if (outErr != VE_OK) {
    base->fStructure->Close();
    base->fClosed = true;
    if (!base->fIsCatalog) std::remove(path.c_str());
    return nullptr;
  }
  return base;
}

VRefPtr<CDBQzBase> CDBQzBase::OpenStructure(const std::string& path, bool writable, VError& outErr) {
  outErr = VE_OK;
  if (!FileExists(path)) {
    outErr = MakeDBError(kDBErr_FileNotFound);
    return nullptr;
  }
  if (writable && ::access(path.c_str(), W_OK) != 0) {
    outErr = MakeDBError(kDBErr_StructureNotWritable);
    return nullptr;
  }
  VRefPtr<CDBQzBase> base = VRefPtr<CDBQzBase>::Adopt(new CDBQzBase);
  base->fStructurePath = path;
  base->fStructureWritable = writable;
  base->fStructure = std::make_unique<DBQzConnection>();
  if (EndsWithNoCase(path, ".QzCatalog")) {
    base->fIsCatalog = true;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    VRefPtr<DBQzBag> definition;
    outErr = ReadBagFromXML(text.str(), "base", definition);
    if (outErr == VE_OK) outErr = base->fStructure->Open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (outErr == VE_OK) outErr = base->InitStructureSchema(false);
    if (outErr == VE_OK) {
      VString uuidText, locale;
      definition->GetString("uuid", uuidText);
      definition->GetString("collation_locale", locale);
      bool middle = false;
      definition->GetBool("collator_ignores_middle_wildchar", middle);
      if (!DBQzUUID::FromText(uuidText.ToUTF8(), base->fUUID)) base->fUUID = DBQzUUID::Generate();
      base->fCollator = DBQzCollator::New(locale.ToUTF8(), middle);
      base->WriteBaseValue("uuid", base->fUUID.ToText());
      base->WriteBaseValue("collation_locale", locale.ToUTF8());
      base->WriteBaseValue("middle_wildcard_literal", middle ? "1" : "0");
      bool saved = base->fStructureWritable;
      base->fStructureWritable = true;
      DBQzImportOptions options;
      outErr = DBQzImportDefinition(*base, *definition, options, nullptr);
      base->fStructureWritable = saved;
      base->fCatalogDirty = false;
    }
  } else {
    if (!HasSQLiteHeader(path)) {
      outErr = MakeDBError(kDBErr_DamagedDataFile);
      return nullptr;
    }
    outErr = base->fStructure->Open(path, writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
    if (outErr == VE_OK) base->InstallCommitCounter();
    if (outErr == VE_OK && writable && sqlite3_db_readonly(base->fStructure->Get(), "main") == 1)
      outErr = MakeDBError(kDBErr_StructureNotWritable);
    if (outErr == VE_OK) outErr = base->fStructure->Exec("PRAGMA synchronous=NORMAL");
    if (outErr == VE_OK) {
      std::string uuid = base->ReadBaseValue("uuid");
      if (!DBQzUUID::FromText(uuid, base->fUUID)) outErr = MakeDBError(kDBErr_DamagedDataFile);
    }
    if (outErr == VE_OK) {
      base->fCollator = DBQzCollator::New(base->ReadBaseValue("collation_locale"),
                                          base->ReadBaseValue("middle_wildcard_literal") == "1");
      base->fStamp = std::atoi(base->ReadBaseValue("stamp").c_str());
      outErr = base->LoadCatalog();
    }
  }
  if (outErr != VE_OK) {
    base->fStructure->Close();
    base->fClosed = true;
    return nullptr;
  }
  return base;
}

// Each catalog change is its own transaction; a rollback journal synced at its checkpoints keeps
// the file whole after a crash without a sync per statement. A file made under another name need
// not be whole until its maker syncs and renames it: its journal stays in memory, unsynced.
constexpr const char* kUnsyncedStructure = "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF";
VError CDBQzBase::InitStructureSchema(bool unsynced) {
  VError err = fStructure->Exec(unsynced ? kUnsyncedStructure : "PRAGMA synchronous=NORMAL");
  return err == VE_OK ? fStructure->Exec(kStructureSchema) : err;
}

void CDBQzBase::InstallCommitCounter() { sqlite3_commit_hook(fStructure->Get(), CountCommit, &fStructureCommits); }

VError CDBQzBase::BeginStructureBatch() {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fClosed) return MakeDBError(kDBErr_BaseClosed);
  if (!fStructureWritable) return MakeDBError(kDBErr_StructureNotWritable);
  // A catalog's writes go to memory, and its file is written apart.
  if (fIsCatalog) return VE_OK;
  if (fStructure->InTransaction()) return MakeDBError(kDBErr_InvalidArgument);
  VError err = fStructure->Exec("BEGIN");
  if (err == VE_OK) fStructureBatch = true;
  return err;
}

VError CDBQzBase::EndStructureBatch(bool commit) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (!fStructureBatch) return VE_OK;
  fStructureBatch = false;
  VError err = commit ? fStructure->Exec("COMMIT") : VE_OK;
  if (!commit || err != VE_OK) {
    fStructure->Exec("ROLLBACK");
    // What was read of the file in the batch may be gone with it.
    fResourceStampsLoaded = false;
    NoteResourceChange();
  }
  return err;
}

VError CDBQzBase::SetStructureUnsynced() {
  if (!fStructure || !fStructure->IsOpen() || fIsCatalog) return MakeDBError(kDBErr_StructureNotWritable);
  return fStructure->Exec(kUnsyncedStructure);
}

VError CDBQzBase::WriteBaseValue(const char* key, const std::string& value) {
  VError err;
  sqlite3_stmt* stmt = fStructure->Prepare("INSERT OR REPLACE INTO qz_base(key, value) VALUES(?1, ?2)", err);
  if (!stmt) return err;
  sqlite3_bind_text(stmt, 1, key, -1, SQLITE_STATIC);
  BindString(stmt, 2, value);
  return StepDone(stmt);
}

std::string CDBQzBase::ReadBaseValue(const char* key) const {
  VError err;
  sqlite3_stmt* stmt = fStructure->Prepare("SELECT value FROM qz_base WHERE key = ?1", err);
  if (!stmt) return std::string();
  StStatementReset reset(stmt);
  sqlite3_bind_text(stmt, 1, key, -1, SQLITE_STATIC);
  return sqlite3_step(stmt) == SQLITE_ROW ? ColumnString(stmt, 0) : std::string();
}

VError CDBQzBase::LoadCatalog() {
  VError err;
  sqlite3_stmt* stmt =
      fStructure->Prepare("SELECT id, uuid, name, stamp, deleted, leave_tag, hidden, extra FROM qz_tables ORDER BY id", err);
  if (!stmt) return err;
  {
    StStatementReset reset(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      sLONG number = sqlite3_column_int(stmt, 0);
      if (number < 1 || number > 32767) return MakeDBError(kDBErr_DamagedDataFile);
      DBQzUUID uuid;
      DBQzUUID::FromText(ColumnString(stmt, 1), uuid);
      VRefPtr<CDBQzTable> table = VRefPtr<CDBQzTable>::Adopt(new CDBQzTable(this, number, uuid));
      table->fName = VString(ColumnString(stmt, 2).c_str());
      table->fStamp = sqlite3_column_int(stmt, 3);
      table->fDeleted = sqlite3_column_int(stmt, 4) != 0;
      table->fLeaveTagOnDelete = sqlite3_column_int(stmt, 5) != 0;
      table->fHidden = sqlite3_column_int(stmt, 6) != 0;
      table->fExtra = BagFromText(ColumnString(stmt, 7));
      if (fTables.size() < size_t(number)) fTables.resize(size_t(number));
      fTables[size_t(number - 1)] = table;
    }
  }
  stmt = fStructure->Prepare(
      "SELECT tbl, id, uuid, name, kind, length, flags, subtable, stamp, deleted, extra FROM qz_fields ORDER BY tbl, id",
      err);
  if (!stmt) return err;
  {
    StStatementReset reset(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      sLONG tableNumber = sqlite3_column_int(stmt, 0), number = sqlite3_column_int(stmt, 1);
      if (tableNumber < 1 || size_t(tableNumber) > fTables.size() || !fTables[size_t(tableNumber - 1)] || number < 1 ||
          number > 32767)
        return MakeDBError(kDBErr_DamagedDataFile);
      CDBQzTable& table = *fTables[size_t(tableNumber - 1)];
      if (table.fFields.size() < size_t(number)) table.fFields.resize(size_t(number));
      if (sqlite3_column_int(stmt, 9) != 0) {  // deleted: the slot stays empty
        table.fRetiredFields.insert(number);
        continue;
      }
      DBQzFieldDefinition def;
      DBQzUUID::FromText(ColumnString(stmt, 2), def.uuid);
      def.name = VString(ColumnString(stmt, 3).c_str());
      def.kind = DBQzFieldKind(sqlite3_column_int(stmt, 4));
      def.limitingLength = sqlite3_column_int(stmt, 5);
      sLONG flags = sqlite3_column_int(stmt, 6);
      def.neverNull = flags & kNeverNull;
      def.unique = flags & kUnique;
      def.autoSequence = flags & kAutoSequence;
      def.styledText = flags & kStyledText;
      def.storeAsUUID = flags & kStoreAsUUID;
      def.subtableTable = sqlite3_column_int(stmt, 7);
      def.extra = BagFromText(ColumnString(stmt, 10));
      def.number = number;
      VRefPtr<CDBQzField> field = VRefPtr<CDBQzField>::Adopt(new CDBQzField(&table, number, def));
      field->fStamp = sqlite3_column_int(stmt, 8);
      table.fFields[size_t(number - 1)] = field;
    }
  }
  stmt = fStructure->Prepare(
      "SELECT uuid, name_nto1, name_1ton, src_tbl, src_fld, dst_tbl, dst_fld, auto_nto1, auto_1ton, state, integrity,"
      " extra FROM qz_relations ORDER BY pos",
      err);
  if (!stmt) return err;
  {
    StStatementReset reset(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      DBQzRelationDefinition def;
      DBQzUUID::FromText(ColumnString(stmt, 0), def.uuid);
      def.nameNto1 = VString(ColumnString(stmt, 1).c_str());
      def.name1toN = VString(ColumnString(stmt, 2).c_str());
      def.sourceTable = sqlite3_column_int(stmt, 3);
      def.sourceField = sqlite3_column_int(stmt, 4);
      def.destinationTable = sqlite3_column_int(stmt, 5);
      def.destinationField = sqlite3_column_int(stmt, 6);
      def.autoLoadNto1 = sqlite3_column_int(stmt, 7) != 0;
      def.autoLoad1toN = sqlite3_column_int(stmt, 8) != 0;
      def.state = sqlite3_column_int(stmt, 9);
      def.integrity = DBQzIntegrity(sqlite3_column_int(stmt, 10));
      def.extra = BagFromText(ColumnString(stmt, 11));
      fRelations.push_back(VRefPtr<CDBQzRelation>::Adopt(new CDBQzRelation(this, def)));
    }
  }
  stmt = fStructure->Prepare("SELECT uuid, name, kind, type, uniq, fields FROM qz_indexes ORDER BY pos", err);
  if (!stmt) return err;
  StStatementReset reset(stmt);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    DBQzIndexDefinition def;
    DBQzUUID::FromText(ColumnString(stmt, 0), def.uuid);
    def.name = VString(ColumnString(stmt, 1).c_str());
    def.kind = VString(ColumnString(stmt, 2).c_str());
    def.type = sqlite3_column_int(stmt, 3);
    def.unique = sqlite3_column_int(stmt, 4) != 0;
    std::istringstream fields(ColumnString(stmt, 5));
    std::string item;
    while (std::getline(fields, item, ';')) {
      sLONG t = 0, f = 0;
      if (std::sscanf(item.c_str(), "%d.%d", &t, &f) == 2) def.fields.emplace_back(t, f);
    }
    fIndexes.push_back(VRefPtr<CDBQzIndex>::Adopt(new CDBQzIndex(this, def)));
  }
  return VE_OK;
}

sLONG CDBQzBase::GetStructureStamp() const { return fStamp.load(); }

// --- catalog reading ----------------------------------------------------------------------------

sLONG CDBQzBase::CountTables() const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  return sLONG(fTables.size());
}

bool CDBQzBase::GetTableSlotUUID(sLONG number, DBQzUUID& out) const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (number < 1 || size_t(number) > fTables.size() || !fTables[size_t(number - 1)]) return false;
  out = fTables[size_t(number - 1)]->fUUID;
  return true;
}

VRefPtr<CDBQzTable> CDBQzBase::RetainTable(sLONG number) const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (number < 1 || size_t(number) > fTables.size()) return nullptr;
  const VRefPtr<CDBQzTable>& t = fTables[size_t(number - 1)];
  return t && !t->fDeleted ? t : nullptr;
}

VRefPtr<CDBQzTable> CDBQzBase::RetainTableByUUID(const DBQzUUID& uuid) const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  for (const auto& t : fTables)
    if (t && !t->fDeleted && t->fUUID == uuid) return t;
  return nullptr;
}

sLONG CDBQzBase::FindTable(const VString& name) const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  for (const auto& t : fTables)
    if (t && !t->fDeleted && SameName(t->fName, name)) return t->fNumber;
  return 0;
}

std::vector<VRefPtr<CDBQzRelation>> CDBQzBase::GetRelations() const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  return fRelations;
}

VRefPtr<CDBQzRelation> CDBQzBase::RetainRelationByUUID(const DBQzUUID& uuid) const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  for (const auto& r : fRelations)
    if (r->GetUUID() == uuid) return r;
  return nullptr;
}

std::vector<VRefPtr<CDBQzIndex>> CDBQzBase::GetIndexes() const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  return fIndexes;
}

VError CDBQzBase::CheckTableName(const VString& name, const CDBQzTable* table) const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fCheckNames ? !IsValidDBQzName(name) : name.IsEmpty()) return MakeDBError(kDBErr_InvalidTableName);
  for (const auto& t : fTables)
    if (t && !t->fDeleted && t.Get() != table && SameName(t->fName, name)) return MakeDBError(kDBErr_DuplicateTableName);
  return VE_OK;
}

VError CDBQzBase::CheckFieldName(const VString& name, const CDBQzTable* table, const CDBQzField* field) const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fCheckNames ? !IsValidDBQzName(name) : name.IsEmpty()) return MakeDBError(kDBErr_InvalidFieldName);
  if (!table) return VE_OK;
  for (const auto& f : table->fFields)
    if (f && f.Get() != field && SameName(f->fDef.name, name)) return MakeDBError(kDBErr_DuplicateFieldName);
  return VE_OK;
}

// --- catalog writing ----------------------------------------------------------------------------

VError CDBQzBase::StructureChanged() {
  ++fStamp;
  if (fIsCatalog) fCatalogDirty = true;
  return WriteBaseValue("stamp", std::to_string(fStamp.load()));
}

VError CDBQzBase::StoreField(const CDBQzField& field) {
  VError err;
  sqlite3_stmt* stmt = fStructure->Prepare(
      "INSERT OR REPLACE INTO qz_fields(tbl, id, uuid, name, kind, length, flags, subtable, stamp, deleted, extra)"
      " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 0, ?10)",
      err);
  if (!stmt) return err;
  const DBQzFieldDefinition& d = field.fDef;
  sLONG flags = (d.neverNull ? kNeverNull : 0) | (d.unique ? kUnique : 0) | (d.autoSequence ? kAutoSequence : 0) |
                (d.styledText ? kStyledText : 0) | (d.storeAsUUID ? kStoreAsUUID : 0);
  sqlite3_bind_int(stmt, 1, field.fTable->fNumber);
  sqlite3_bind_int(stmt, 2, field.fNumber);
  BindString(stmt, 3, d.uuid.ToText());
  BindString(stmt, 4, d.name.ToUTF8());
  sqlite3_bind_int(stmt, 5, d.kind);
  sqlite3_bind_int(stmt, 6, d.limitingLength);
  sqlite3_bind_int(stmt, 7, flags);
  sqlite3_bind_int(stmt, 8, d.subtableTable);
  sqlite3_bind_int(stmt, 9, field.fStamp);
  BindString(stmt, 10, BagToText(d.extra.Get()));
  return StepDone(stmt);
}

VError CDBQzBase::StoreTable(CDBQzTable& table) {
  VError err;
  sqlite3_stmt* stmt = fStructure->Prepare(
      "INSERT OR REPLACE INTO qz_tables(id, uuid, name, stamp, deleted, leave_tag, hidden, extra)"
      " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
      err);
  if (!stmt) return err;
  sqlite3_bind_int(stmt, 1, table.fNumber);
  BindString(stmt, 2, table.fUUID.ToText());
  BindString(stmt, 3, table.fName.ToUTF8());
  sqlite3_bind_int(stmt, 4, table.fStamp);
  sqlite3_bind_int(stmt, 5, table.fDeleted ? 1 : 0);
  sqlite3_bind_int(stmt, 6, table.fLeaveTagOnDelete ? 1 : 0);
  sqlite3_bind_int(stmt, 7, table.fHidden ? 1 : 0);
  BindString(stmt, 8, BagToText(table.fExtra.Get()));
  if ((err = StepDone(stmt)) != VE_OK) return err;
  for (const auto& f : table.fFields)
    if (f && (err = StoreField(*f)) != VE_OK) return err;
  return VE_OK;
}

VError CDBQzBase::StoreRelation(const CDBQzRelation& relation) {
  VError err;
  sqlite3_stmt* stmt = fStructure->Prepare(
      "INSERT OR REPLACE INTO qz_relations(uuid, pos, name_nto1, name_1ton, src_tbl, src_fld, dst_tbl, dst_fld,"
      " auto_nto1, auto_1ton, state, integrity, extra) VALUES(?1, coalesce((SELECT pos FROM qz_relations WHERE uuid = ?1),"
      " (SELECT coalesce(max(pos), 0) + 1 FROM qz_relations)), ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
      err);
  if (!stmt) return err;
  const DBQzRelationDefinition& d = relation.fDef;
  BindString(stmt, 1, d.uuid.ToText());
  BindString(stmt, 2, d.nameNto1.ToUTF8());
  BindString(stmt, 3, d.name1toN.ToUTF8());
  sqlite3_bind_int(stmt, 4, d.sourceTable);
  sqlite3_bind_int(stmt, 5, d.sourceField);
  sqlite3_bind_int(stmt, 6, d.destinationTable);
  sqlite3_bind_int(stmt, 7, d.destinationField);
  sqlite3_bind_int(stmt, 8, d.autoLoadNto1);
  sqlite3_bind_int(stmt, 9, d.autoLoad1toN);
  sqlite3_bind_int(stmt, 10, d.state);
  sqlite3_bind_int(stmt, 11, d.integrity);
  BindString(stmt, 12, BagToText(d.extra.Get()));
  return StepDone(stmt);
}

VError CDBQzBase::StoreIndex(const CDBQzIndex& index, sLONG position) {
  VError err;
  sqlite3_stmt* stmt = fStructure->Prepare(
      "INSERT OR REPLACE INTO qz_indexes(uuid, pos, name, kind, type, uniq, fields) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
      err);
  if (!stmt) return err;
  const DBQzIndexDefinition& d = index.fDef;
  std::string fields;
  for (const auto& [t, f] : d.fields) {
    if (!fields.empty()) fields += ';';
    fields += std::to_string(t) + "." + std::to_string(f);
  }
  BindString(stmt, 1, d.uuid.ToText());
  sqlite3_bind_int(stmt, 2, position);
  BindString(stmt, 3, d.name.ToUTF8());
  BindString(stmt, 4, d.kind.ToUTF8());
  sqlite3_bind_int(stmt, 5, d.type);
  sqlite3_bind_int(stmt, 6, d.unique);
  BindString(stmt, 7, fields);
  return StepDone(stmt);
}

VError CDBQzBase::CheckNewField(const CDBQzTable& table, DBQzFieldDefinition& def) const {
  if (!IsKnownFieldKind(def.kind)) return MakeDBError(kDBErr_InvalidArgument);
  VError err = CheckFieldName(def.name, &table, nullptr);
  if (err != VE_OK) return err;
  if (def.number < 0 || def.number > 32767) return MakeDBError(kDBErr_InvalidArgument);
  // A number below the highest is free when no field has it nor ever had it.
  if (def.number > 0 && size_t(def.number) <= table.fFields.size() &&
      (table.fFields[size_t(def.number - 1)] || table.fRetiredFields.count(def.number)))
    return MakeDBError(kDBErr_InvalidArgument);
  if (def.uuid.IsNull()) def.uuid = DBQzUUID::Generate();
  for (const auto& t : fTables) {
    if (!t) continue;
    for (const auto& f : t->fFields)
      if (f && f->fDef.uuid == def.uuid) return MakeDBError(kDBErr_DuplicateUUID);
  }
  if (def.kind == DB_SUBTABLE && (def.subtableTable < 1 || def.subtableTable == table.fNumber))
    return MakeDBError(kDBErr_InvalidArgument);
  return VE_OK;
}

VError CDBQzBase::AddFieldLocked(CDBQzTable& table, const DBQzFieldDefinition& given, sWORD* outNumber) {
  DBQzFieldDefinition def = given;
  VError err = CheckNewField(table, def);
  if (err != VE_OK) return err;
  sLONG number = def.number > 0 ? def.number : sLONG(table.fFields.size()) + 1;
  if (number > 32767) return MakeDBError(kDBErr_InvalidArgument);
  def.number = number;
  if (def.extra) def.extra = def.extra->Clone();
  VRefPtr<CDBQzField> field = VRefPtr<CDBQzField>::Adopt(new CDBQzField(&table, number, def));
  if (table.fFields.size() < size_t(number)) table.fFields.resize(size_t(number));
  table.fFields[size_t(number - 1)] = field;
  ++table.fStamp;
  table.Invalidate();
  if (outNumber) *outNumber = sWORD(number);
  return VE_OK;
}

VError CDBQzBase::CreateTable(const DBQzTableDefinition& def, CDBQzBaseContext*, VRefPtr<CDBQzTable>* out) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fClosed) return MakeDBError(kDBErr_BaseClosed);
  if (!fStructureWritable) return MakeDBError(kDBErr_StructureNotWritable);
  VError err = CheckTableName(def.name, nullptr);
  if (err != VE_OK) return err;
  sLONG number = def.number > 0 ? def.number : sLONG(fTables.size()) + 1;
  if (number > 32767 || (size_t(number) <= fTables.size() && fTables[size_t(number - 1)]))
    return MakeDBError(kDBErr_InvalidArgument);
  DBQzUUID uuid = def.uuid.IsNull() ? DBQzUUID::Generate() : def.uuid;
  for (const auto& t : fTables)
    if (t && t->fUUID == uuid) return MakeDBError(kDBErr_DuplicateUUID);
  VRefPtr<CDBQzTable> table = VRefPtr<CDBQzTable>::Adopt(new CDBQzTable(this, number, uuid));
  table->fName = def.name;
  table->fLeaveTagOnDelete = def.leaveTagOnDelete;
  table->fHidden = def.hidden;
  table->fExtra = def.extra ? def.extra->Clone() : nullptr;
  for (const DBQzFieldDefinition& f : def.fields)
    if ((err = AddFieldLocked(*table, f, nullptr)) != VE_OK) return err;
  table->fStamp = 1;
  if (fData) {
    StTransaction txn(*fData);
    if ((err = txn.GetError()) != VE_OK) return err;
    if ((err = SyncTableSchema(*fData, *table)) != VE_OK) return err;
    if ((err = txn.Commit()) != VE_OK) return err;
  }
  {
    StTransaction txn(*fStructure, false);
    if ((err = StoreTable(*table)) != VE_OK) return err;
    if ((err = StructureChanged()) != VE_OK) return err;
    if ((err = txn.Commit()) != VE_OK) return err;
  }
  if (fTables.size() < size_t(number)) fTables.resize(size_t(number));
  fTables[size_t(number - 1)] = table;
  if (out) *out = table;
  return VE_OK;
}

VError CDBQzBase::DeleteTable(sLONG number, CDBQzBaseContext* context) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fClosed) return MakeDBError(kDBErr_BaseClosed);
  if (!fStructureWritable) return MakeDBError(kDBErr_StructureNotWritable);
  VRefPtr<CDBQzTable> table = RetainTable(number);
  if (!table) return MakeDBError(kDBErr_NoSuchTable);
  VError err = CheckDesignLock(table->fUUID, context);
  if (err != VE_OK) return err;
  std::vector<DBQzUUID> indexes;
  for (const auto& i : fIndexes)
    if (i->GetTableNumber() == number) indexes.push_back(i->GetUUID());
  for (const DBQzUUID& id : indexes)
    if ((err = DeleteIndex(id, context)) != VE_OK) return err;
  std::vector<DBQzUUID> relations;
  for (const auto& r : fRelations)
    if (r->fDef.sourceTable == number || r->fDef.destinationTable == number) relations.push_back(r->GetUUID());
  for (const DBQzUUID& id : relations)
    if ((err = DeleteRelation(id, context)) != VE_OK) return err;
  if (fData) {
    StTransaction txn(*fData);
    if ((err = txn.GetError()) != VE_OK) return err;
    if ((err = fData->Exec("DROP TABLE IF EXISTS " + DataTableName(number))) != VE_OK) return err;
    if ((err = fData->Exec("DELETE FROM qz_seq WHERE tbl = " + std::to_string(number))) != VE_OK) return err;
    if ((err = fData->Exec("DELETE FROM qz_fieldmap WHERE tbl = " + std::to_string(number))) != VE_OK) return err;
    if ((err = txn.Commit()) != VE_OK) return err;
    fSequences.erase(number);
    table->fNextSequence.store(0, std::memory_order_relaxed);
  }
  table->fDeleted = true;
  ++table->fStamp;
  StTransaction txn(*fStructure, false);
  if ((err = StoreTable(*table)) != VE_OK || (err = StructureChanged()) != VE_OK) {
    table->fDeleted = false;
    return err;
  }
  return txn.Commit();
}

VError CDBQzBase::CheckRelation(const DBQzRelationDefinition& def) const {
  VRefPtr<CDBQzTable> source = RetainTable(def.sourceTable), destination = RetainTable(def.destinationTable);
  if (!source || !destination) return MakeDBError(kDBErr_NoSuchTable);
  VRefPtr<CDBQzField> s = source->RetainField(def.sourceField), d = destination->RetainField(def.destinationField);
  if (!s || !d || s == d) return MakeDBError(kDBErr_NoSuchField);
  if (DBQzValue::StorageKindOf(s->GetKind()) != DBQzValue::StorageKindOf(d->GetKind()) || !IsIndexableKind(s->GetKind()))
    return MakeDBError(kDBErr_InvalidArgument);
  for (const auto& r : fRelations)
    if (r->GetUUID() == def.uuid) return MakeDBError(kDBErr_DuplicateUUID);
  return VE_OK;
}

VError CDBQzBase::CreateRelation(const DBQzRelationDefinition& given, CDBQzBaseContext*, VRefPtr<CDBQzRelation>* out) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fClosed) return MakeDBError(kDBErr_BaseClosed);
  if (!fStructureWritable) return MakeDBError(kDBErr_StructureNotWritable);
  DBQzRelationDefinition def = given;
  if (def.uuid.IsNull()) def.uuid = DBQzUUID::Generate();
  if (def.extra) def.extra = def.extra->Clone();
  VError err = CheckRelation(def);
  if (err != VE_OK) return err;
  VRefPtr<CDBQzRelation> relation = VRefPtr<CDBQzRelation>::Adopt(new CDBQzRelation(this, def));
  StTransaction txn(*fStructure, false);
  if ((err = StoreRelation(*relation)) != VE_OK || (err = StructureChanged()) != VE_OK) return err;
  if ((err = txn.Commit()) != VE_OK) return err;
  fRelations.push_back(relation);
  for (sLONG t : {def.sourceTable, def.destinationTable})
    if (VRefPtr<CDBQzTable> table = RetainTable(t)) ++table->fStamp;
  if (out) *out = relation;
  return VE_OK;
}

VError CDBQzBase::DeleteRelation(const DBQzUUID& uuid, CDBQzBaseContext*) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fClosed) return MakeDBError(kDBErr_BaseClosed);
  auto it = std::find_if(fRelations.begin(), fRelations.end(), [&](const auto& r) { return r->GetUUID() == uuid; });
  if (it == fRelations.end()) return MakeDBError(kDBErr_NoSuchRelation);
  VError err;
  sqlite3_stmt* stmt = fStructure->Prepare("DELETE FROM qz_relations WHERE uuid = ?1", err);
  if (!stmt) return err;
  BindString(stmt, 1, uuid.ToText());
  if ((err = StepDone(stmt)) != VE_OK) return err;
  fRelations.erase(it);
  return StructureChanged();
}

VError CDBQzBase::CheckIndex(const DBQzIndexDefinition& def) const {
  if (def.fields.empty()) return MakeDBError(kDBErr_InvalidArgument);
  sLONG tableNumber = def.fields.front().first;
  VRefPtr<CDBQzTable> table = RetainTable(tableNumber);
  if (!table) return MakeDBError(kDBErr_NoSuchTable);
  for (const auto& [t, f] : def.fields) {
    if (t != tableNumber) return MakeDBError(kDBErr_InvalidArgument);
    VRefPtr<CDBQzField> field = table->RetainField(f);
    if (!field) return MakeDBError(kDBErr_NoSuchField);
    if (!IsIndexableKind(field->GetKind())) return MakeDBError(kDBErr_InvalidArgument);
  }
  for (const auto& i : fIndexes)
    if (i->GetUUID() == def.uuid) return MakeDBError(kDBErr_DuplicateUUID);
  return VE_OK;
}

VError CDBQzBase::CreateIndex(const DBQzIndexDefinition& given, CDBQzBaseContext*, VRefPtr<CDBQzIndex>* out) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fClosed) return MakeDBError(kDBErr_BaseClosed);
  if (!fStructureWritable) return MakeDBError(kDBErr_StructureNotWritable);
  DBQzIndexDefinition def = given;
  if (def.uuid.IsNull()) def.uuid = DBQzUUID::Generate();
  VError err = CheckIndex(def);
  if (err != VE_OK) return err;
  VRefPtr<CDBQzIndex> index = VRefPtr<CDBQzIndex>::Adopt(new CDBQzIndex(this, def));
  fIndexes.push_back(index);
  if (fData) {
    StTransaction txn(*fData);
    err = txn.GetError();
    if (err == VE_OK) err = SyncIndexes(*fData);
    if (err == VE_OK) err = txn.Commit();
    if (err != VE_OK) {
      fIndexes.pop_back();
      return err;
    }
  }
  StTransaction txn(*fStructure, false);
  if (err == VE_OK) err = StoreIndex(*index, sLONG(fIndexes.size()));
  if (err == VE_OK) err = StructureChanged();
  if (err == VE_OK) err = txn.Commit();
  if (err != VE_OK) {
    fIndexes.pop_back();
    if (fData) SyncIndexes(*fData);
    return err;
  }
  if (VRefPtr<CDBQzTable> table = RetainTable(index->GetTableNumber())) ++table->fStamp;
  if (out) *out = index;
  return VE_OK;
}

VError CDBQzBase::DeleteIndex(const DBQzUUID& uuid, CDBQzBaseContext*) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fClosed) return MakeDBError(kDBErr_BaseClosed);
  auto it = std::find_if(fIndexes.begin(), fIndexes.end(), [&](const auto& i) { return i->GetUUID() == uuid; });
  if (it == fIndexes.end()) return MakeDBError(kDBErr_NoSuchIndex);
  VRefPtr<CDBQzIndex> index = *it;
  VError err;
  if (fData && (err = fData->Exec("DROP INDEX IF EXISTS " + index->GetSQLName())) != VE_OK) return err;
  sqlite3_stmt* stmt = fStructure->Prepare("DELETE FROM qz_indexes WHERE uuid = ?1", err);
  if (!stmt) return err;
  BindString(stmt, 1, uuid.ToText());
  if ((err = StepDone(stmt)) != VE_OK) return err;
  fIndexes.erase(it);
  if (VRefPtr<CDBQzTable> table = RetainTable(index->GetTableNumber())) ++table->fStamp;
  return StructureChanged();
}

// Stores a table (and its fields) after an edit; on failure the caller puts the old state back.
VError CDBQzBase::StoreEditedTable(CDBQzTable& table) {
  StTransaction txn(*fStructure, false);
  VError err = StoreTable(table);
  if (err == VE_OK) err = StructureChanged();
  if (err == VE_OK) err = txn.Commit();
  return err;
}

VError CDBQzBase::CheckDesignLock(const DBQzUUID& object, CDBQzBaseContext* context) const {
  auto it = fDesignLocks.find(object);
  return it != fDesignLocks.end() && it->second != context ? MakeDBError(kDBErr_StructureLocked) : VE_OK;
}

VError CDBQzBase::CheckEditable(const DBQzUUID& object, CDBQzBaseContext* context) const {
  if (fClosed) return MakeDBError(kDBErr_BaseClosed);
  if (!fStructureWritable) return MakeDBError(kDBErr_StructureNotWritable);
  return CheckDesignLock(object, context);
}

VError CDBQzBase::AddField(CDBQzTable& table, const DBQzFieldDefinition& def, CDBQzBaseContext* context,
                           sWORD* outNumber) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  VError err = CheckEditable(table.fUUID, context);
  if (err != VE_OK) return err;
  if (table.fDeleted) return MakeDBError(kDBErr_NoSuchTable);
  sWORD number = 0;
  if ((err = AddFieldLocked(table, def, &number)) != VE_OK) return err;
  auto undo = [&] {
    table.fFields.resize(size_t(number - 1));
    while (!table.fFields.empty() && !table.fFields.back()) table.fFields.pop_back();
    table.Invalidate();
  };
  if (fData) {
    StTransaction txn(*fData);
    err = txn.GetError();
    if (err == VE_OK) err = SyncTableSchema(*fData, table);
    if (err == VE_OK) err = SyncIndexes(*fData);
    if (err == VE_OK) err = txn.Commit();
  }
  if (err == VE_OK) err = StoreEditedTable(table);
  if (err != VE_OK) {
    undo();
    return err;
  }
  if (outNumber) *outNumber = number;
  return VE_OK;
}

VError CDBQzBase::DeleteField(CDBQzTable& table, sLONG number, CDBQzBaseContext* context) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  VRefPtr<CDBQzField> field = table.RetainField(number);
  if (!field) return MakeDBError(kDBErr_NoSuchField);
  VError err = CheckEditable(table.fUUID, context);
  if (err == VE_OK) err = CheckDesignLock(field->fDef.uuid, context);
  if (err != VE_OK) return err;
  std::vector<DBQzUUID> indexes, relations;
  for (const auto& i : fIndexes)
    for (const auto& [t, f] : i->GetFields())
      if (t == table.fNumber && f == number) indexes.push_back(i->GetUUID());
  for (const auto& r : fRelations)
    if ((r->fDef.sourceTable == table.fNumber && r->fDef.sourceField == number) ||
        (r->fDef.destinationTable == table.fNumber && r->fDef.destinationField == number))
      relations.push_back(r->GetUUID());
  for (const DBQzUUID& id : indexes)
    if ((err = DeleteIndex(id, context)) != VE_OK) return err;
  for (const DBQzUUID& id : relations)
    if ((err = DeleteRelation(id, context)) != VE_OK) return err;
  table.fFields[size_t(number - 1)] = nullptr;
  table.fRetiredFields.insert(number);
  ++table.fStamp;
  table.Invalidate();
  if (fData) SyncIndexes(*fData);  // a unique field's own index goes with it
  StTransaction txn(*fStructure, false);
  err = fStructure->Exec("UPDATE qz_fields SET deleted = 1 WHERE tbl = " + std::to_string(table.fNumber) +
                         " AND id = " + std::to_string(number));
  if (err == VE_OK) err = StoreTable(table);
  if (err == VE_OK) err = StructureChanged();
  if (err == VE_OK) err = txn.Commit();
  if (err != VE_OK) {
    table.fFields[size_t(number - 1)] = field;
    table.fRetiredFields.erase(number);
  }
  return err;
}

VError CDBQzBase::RetireFieldNumber(CDBQzTable& table, sLONG number) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  VError err = CheckEditable(table.fUUID, nullptr);
  if (err != VE_OK) return err;
  if (number < 1 || number > 32767 || (size_t(number) <= table.fFields.size() && table.fFields[size_t(number - 1)]))
    return MakeDBError(kDBErr_InvalidArgument);
  if (table.fRetiredFields.count(number)) return VE_OK;
  sqlite3_stmt* stmt = fStructure->Prepare(
      "INSERT OR REPLACE INTO qz_fields(tbl, id, uuid, name, kind, stamp, deleted) VALUES(?1, ?2, ?3, '', 0, 1, 1)", err);
  if (!stmt) return err;
  sqlite3_bind_int(stmt, 1, table.fNumber);
  sqlite3_bind_int(stmt, 2, number);
  BindString(stmt, 3, DBQzUUID::Generate().ToText());
  StTransaction txn(*fStructure, false);
  if ((err = StepDone(stmt)) != VE_OK || (err = StructureChanged()) != VE_OK || (err = txn.Commit()) != VE_OK) return err;
  if (table.fFields.size() < size_t(number)) table.fFields.resize(size_t(number));
  table.fRetiredFields.insert(number);
  ++table.fStamp;
  table.Invalidate();
  return VE_OK;
}

VError CDBQzBase::RetireTableNumber(sLONG number) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fClosed) return MakeDBError(kDBErr_BaseClosed);
  if (!fStructureWritable) return MakeDBError(kDBErr_StructureNotWritable);
  if (number < 1 || number > 32767) return MakeDBError(kDBErr_InvalidArgument);
  if (size_t(number) <= fTables.size() && fTables[size_t(number - 1)])
    return fTables[size_t(number - 1)]->fDeleted ? VE_OK : MakeDBError(kDBErr_InvalidArgument);
  VRefPtr<CDBQzTable> table = VRefPtr<CDBQzTable>::Adopt(new CDBQzTable(this, number, DBQzUUID::Generate()));
  table->fDeleted = true;
  StTransaction txn(*fStructure, false);
  VError err = StoreTable(*table);
  if (err == VE_OK) err = StructureChanged();
  if (err == VE_OK) err = txn.Commit();
  if (err != VE_OK) return err;
  if (fTables.size() < size_t(number)) fTables.resize(size_t(number));
  fTables[size_t(number - 1)] = table;
  return VE_OK;
}

VError CDBQzBase::RenameTable(CDBQzTable& table, const VString& name, CDBQzBaseContext* context) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  VError err = CheckEditable(table.fUUID, context);
  if (err == VE_OK) err = CheckTableName(name, &table);
  if (err != VE_OK) return err;
  VString old = table.fName;
  table.fName = name;
  ++table.fStamp;
  err = StoreEditedTable(table);
  if (err != VE_OK) table.fName = old;
  return err;
}

VError CDBQzBase::RenameField(CDBQzField& field, const VString& name, CDBQzBaseContext* context) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  VError err = CheckEditable(field.fDef.uuid, context);
  if (err == VE_OK) err = CheckFieldName(name, field.fTable, &field);
  if (err != VE_OK) return err;
  VString old = field.fDef.name;
  field.fDef.name = name;
  ++field.fStamp;
  ++field.fTable->fStamp;
  err = StoreEditedTable(*field.fTable);
  if (err != VE_OK) field.fDef.name = old;
  return err;
}

VError CDBQzBase::SetTableExtra(CDBQzTable& table, const DBQzBag* bag, CDBQzBaseContext* context) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  VError err = CheckEditable(table.fUUID, context);
  if (err != VE_OK) return err;
  VRefPtr<DBQzBag> old = table.fExtra;
  auto stamps = [](const DBQzBag* extra) {
    bool on = false;
    return extra && extra->GetBool(kRecordStampsProperty, on) && on;
  };
  const bool stampsChange = stamps(old.Get()) != stamps(bag);
  table.fExtra = bag ? bag->Clone() : nullptr;
  ++table.fStamp;
  if (fData && stampsChange) {
    // The record stamps start or stop with the property; other properties leave the data alone.
    StTransaction txn(*fData);
    err = txn.GetError();
    if (err == VE_OK) err = SyncRecordStamps(*fData, table);
    if (err == VE_OK) err = txn.Commit();
  }
  if (err == VE_OK) err = StoreEditedTable(table);
  if (err != VE_OK) table.fExtra = old;
  return err;
}

VError CDBQzBase::SetFieldExtra(CDBQzField& field, const DBQzBag* bag, CDBQzBaseContext* context) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  VError err = CheckEditable(field.fDef.uuid, context);
  if (err != VE_OK) return err;
  VRefPtr<DBQzBag> old = field.fDef.extra;
  field.fDef.extra = bag ? bag->Clone() : nullptr;
  ++field.fStamp;
  ++field.fTable->fStamp;
  err = StoreEditedTable(*field.fTable);
  if (err != VE_OK) field.fDef.extra = old;
  return err;
}

VError CDBQzBase::SetRelationExtra(CDBQzRelation& relation, const DBQzBag* bag, CDBQzBaseContext* context) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  VError err = CheckEditable(relation.fDef.uuid, context);
  if (err != VE_OK) return err;
  VRefPtr<DBQzBag> old = relation.fDef.extra;
  relation.fDef.extra = bag ? bag->Clone() : nullptr;
  err = StoreRelation(relation);
  if (err == VE_OK) err = StructureChanged();
  if (err != VE_OK) relation.fDef.extra = old;
  return err;
}

// --- bags ---------------------------------------------------------------------------------------

VRefPtr<DBQzBag> CDBQzBase::RetainStructureInfo() const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fClosed) return nullptr;
  VRefPtr<DBQzBag> bag = BagFromText(ReadBaseValue("info"));
  return bag ? bag : DBQzBag::New();
}

VError CDBQzBase::SetStructureInfo(const DBQzBag& info) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fClosed) return MakeDBError(kDBErr_BaseClosed);
  if (!fStructureWritable) return MakeDBError(kDBErr_StructureNotWritable);
  return WriteBaseValue("info", BagToText(&info));
}

VRefPtr<DBQzBag> CDBQzBase::RetainExtraProperties() const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fClosed) return nullptr;
  return BagFromText(ReadBaseValue("extra"));
}

VError CDBQzBase::SetExtraProperties(const DBQzBag& extra) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fClosed) return MakeDBError(kDBErr_BaseClosed);
  if (!fStructureWritable) return MakeDBError(kDBErr_StructureNotWritable);
  VError err = WriteBaseValue("extra", BagToText(&extra));
  return err == VE_OK ? StructureChanged() : err;
}

VRefPtr<DBQzBag> CDBQzBase::RetainDataInfo() const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (!fData) return nullptr;
  VError err;
  sqlite3_stmt* stmt = fData->Prepare("SELECT value FROM qz_meta WHERE key = 'info'", err);
  if (!stmt) return nullptr;
  StStatementReset reset(stmt);
  VRefPtr<DBQzBag> bag;
  if (sqlite3_step(stmt) == SQLITE_ROW) bag = BagFromText(ColumnString(stmt, 0));
  return bag ? bag : DBQzBag::New();
}

VError CDBQzBase::SetDataInfo(const DBQzBag& info) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (!fData) return MakeDBError(kDBErr_NoDataFile);
  if (!fDataWritable) return MakeDBError(kDBErr_DataReadOnly);
  VError err;
  sqlite3_stmt* stmt = fData->Prepare("INSERT OR REPLACE INTO qz_meta(key, value) VALUES('info', ?1)", err);
  if (!stmt) return err;
  BindString(stmt, 1, BagToText(&info));
  return StepDone(stmt);
}

// --- data file ----------------------------------------------------------------------------------

std::atomic<uLONG> CDBQzBase::sCacheEpoch{1};

VError CDBQzBase::ConnectData(DBQzConnection& connection, sLONG8 cacheBytes) const {
  if (fClosed) return MakeDBError(kDBErr_BaseClosed);
  if (fDataPath.empty()) return MakeDBError(kDBErr_NoDataFile);
  VError err = connection.Open(fDataPath, fDataWritable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
  if (err != VE_OK) return err;
  connection.InstallFunctions(fCollator.Get());
  err = connection.Exec("PRAGMA synchronous=NORMAL; PRAGMA temp_store=MEMORY");
  return err == VE_OK ? connection.SetCacheSize(cacheBytes) : err;
}

VError CDBQzBase::OpenDataConnection(DBQzConnection& connection) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  ++fCacheUsers;
  VError err = ConnectData(connection, GetCacheShare());
  if (err != VE_OK) {
    connection.Close();
    --fCacheUsers;
  }
  NoteCacheChange();
  return err;
}

void CDBQzBase::ReleaseDataConnection() {
  --fCacheUsers;
  NoteCacheChange();
}

sLONG8 CDBQzBase::GetCacheShare() const {
  sLONG8 budget = CDBQzManager::RetainManager()->GetCacheSize();
  sLONG users = std::max<sLONG>(1, fCacheUsers.load(std::memory_order_relaxed));
  return std::max(CDBQzManager::kCacheShareFloor, budget / users);
}

VError CDBQzBase::ApplyCacheShare(DBQzConnection& connection) const { return connection.SetCacheSize(GetCacheShare()); }

VError CDBQzBase::SyncTableSchema(DBQzConnection& connection, const CDBQzTable& table) {
  std::string name = DataTableName(table.fNumber);
  VError err =
      connection.Exec("CREATE TABLE IF NOT EXISTS " + name + "(rn INTEGER PRIMARY KEY, st INTEGER NOT NULL DEFAULT 1)");
  if (err != VE_OK) return err;
  std::set<std::string> columns;
  sqlite3_stmt* stmt = connection.Prepare("SELECT name FROM pragma_table_info(?1)", err);
  if (!stmt) return err;
  {
    StStatementReset reset(stmt);
    BindString(stmt, 1, name);
    while (sqlite3_step(stmt) == SQLITE_ROW) columns.insert(ColumnString(stmt, 0));
  }
  for (const auto& f : table.fFields) {
    if (!f) continue;
    std::string column = DataColumnName(f->fNumber);
    if (!columns.count(column) && (err = connection.Exec("ALTER TABLE " + name + " ADD COLUMN " + column)) != VE_OK)
      return err;
  }
  // Only reached once the open found no difference: a changed name here is a renaming.
  stmt = connection.Prepare(
      "INSERT INTO qz_fieldmap(tbl, fld, uuid, name, kind) VALUES(?1, ?2, ?3, ?4, ?5)"
      " ON CONFLICT(tbl, fld) DO UPDATE SET uuid = excluded.uuid, name = excluded.name, kind = excluded.kind",
      err);
  if (!stmt) return err;
  auto note = [&](sLONG field, const DBQzUUID& uuid, const VString& itsName, sLONG kind) {
    StStatementReset reset(stmt);
    sqlite3_bind_int(stmt, 1, table.fNumber);
    sqlite3_bind_int(stmt, 2, field);
    BindString(stmt, 3, uuid.ToText());
    BindString(stmt, 4, itsName.ToUTF8());
    sqlite3_bind_int(stmt, 5, kind);
    return StepDone(stmt);
  };
  if ((err = note(0, table.fUUID, table.fName, 0)) != VE_OK) return err;
  for (const auto& f : table.fFields)
    if (f && (err = note(f->fNumber, f->fDef.uuid, f->fDef.name, f->fDef.kind)) != VE_OK) return err;
  return SyncRecordStamps(connection, table);
}

VError CDBQzBase::SyncRecordStamps(DBQzConnection& connection, const CDBQzTable& table) {
  const std::string n = std::to_string(table.fNumber);
  const std::string name = DataTableName(table.fNumber);
  VError err;
  bool present = false;
  {
    sqlite3_stmt* stmt =
        connection.Prepare("SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = ?1", err);
    if (!stmt) return err;
    StStatementReset reset(stmt);
    BindString(stmt, 1, "qz_stamp_i" + n);
    present = sqlite3_step(stmt) == SQLITE_ROW;
  }
  bool on = false;
  if (table.fExtra) table.fExtra->GetBool(kRecordStampsProperty, on);
  if (!on) {
    if (!present) return VE_OK;
    // The stamps stop: those kept would not follow the changes made from now on.
    err = connection.Exec("DROP TRIGGER IF EXISTS qz_stamp_i" + n + "; DROP TRIGGER IF EXISTS qz_stamp_u" + n +
                          "; DROP TRIGGER IF EXISTS qz_stamp_d" + n + "; DELETE FROM qz_stamps WHERE tbl = " + n);
    return err;
  }
  if (present) return VE_OK;
  const std::string next =
      "INSERT INTO qz_stamp_seq(tbl, last) VALUES(" + n + ", 1) ON CONFLICT(tbl) DO UPDATE SET last = last + 1;";
  auto stamp = [&](const char* deleted, const char* record) {
    return "INSERT OR REPLACE INTO qz_stamps(tbl, rn, stamp, deleted, at) VALUES(" + n + ", " + record +
           ", (SELECT last FROM qz_stamp_seq WHERE tbl = " + n + "), " + deleted +
           ", CAST(strftime('%s', 'now') AS INTEGER));";
  };
  err = connection.Exec(
      "CREATE TABLE IF NOT EXISTS qz_stamps(tbl INTEGER NOT NULL, rn INTEGER NOT NULL, stamp INTEGER NOT NULL,"
      " deleted INTEGER NOT NULL DEFAULT 0, at INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(tbl, rn)) WITHOUT ROWID;"
      "CREATE INDEX IF NOT EXISTS qz_stamps_order ON qz_stamps(tbl, stamp);"
      "CREATE TABLE IF NOT EXISTS qz_stamp_seq(tbl INTEGER PRIMARY KEY, last INTEGER NOT NULL);"
      // The records already there get stamps above any given before, in the order of their numbers.
      "DELETE FROM qz_stamps WHERE tbl = " + n + ";"
      "INSERT INTO qz_stamps(tbl, rn, stamp, deleted, at) SELECT " + n + ", rn, coalesce((SELECT last FROM"
      " qz_stamp_seq WHERE tbl = " + n + "), 0) + row_number() OVER (ORDER BY rn), 0,"
      " CAST(strftime('%s', 'now') AS INTEGER) FROM " + name + ";"
      "INSERT INTO qz_stamp_seq(tbl, last) SELECT " + n + ", coalesce(max(stamp), 0) FROM qz_stamps WHERE tbl = " + n +
      " ON CONFLICT(tbl) DO UPDATE SET last = max(last, excluded.last);"
      "CREATE TRIGGER qz_stamp_i" + n + " AFTER INSERT ON " + name + " BEGIN " + next + stamp("0", "NEW.rn") + " END;"
      "CREATE TRIGGER qz_stamp_u" + n + " AFTER UPDATE ON " + name + " BEGIN " + next + stamp("0", "NEW.rn") + " END;"
      "CREATE TRIGGER qz_stamp_d" + n + " AFTER DELETE ON " + name + " BEGIN " + next + stamp("1", "OLD.rn") + " END;");
  return err;
}

std::map<std::string, std::string> CDBQzBase::WantedIndexes() {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  std::map<std::string, std::string> wanted;
  auto columnOf = [&](sLONG t, sLONG f) -> std::string {
    VRefPtr<CDBQzTable> table = RetainTable(t);
    VRefPtr<CDBQzField> field = table ? table->RetainField(f) : nullptr;
    if (!field) return std::string();
    return DataColumnName(f) + (IsStringKind(field->GetKind()) ? " COLLATE qz" : "");
  };
  for (const auto& index : fIndexes) {
    std::string columns;
    for (const auto& [t, f] : index->GetFields()) {
      std::string c = columnOf(t, f);
      if (c.empty()) {
        columns.clear();
        break;
      }
      columns += (columns.empty() ? "" : ", ") + c;
    }
    if (columns.empty()) continue;
    wanted[index->GetSQLName()] = std::string(index->IsUnique() ? "CREATE UNIQUE INDEX IF NOT EXISTS " : "CREATE INDEX IF NOT EXISTS ") +
                                  index->GetSQLName() + " ON " + DataTableName(index->GetTableNumber()) + "(" +
                                  columns + ")";
  }
  for (const auto& t : fTables) {
    if (!t || t->fDeleted) continue;
    for (const auto& f : t->fFields) {
      if (!f || !f->fDef.unique || !IsIndexableKind(f->GetKind())) continue;
      bool covered = false;
      for (const auto& index : fIndexes)
        covered |= index->IsUnique() && index->GetFields().size() == 1 &&
                   index->GetFields().front() == std::make_pair(sLONG(t->fNumber), sLONG(f->fNumber));
      if (covered) continue;
      std::string name = "ix_u" + f->fDef.uuid.ToText();
      wanted[name] = "CREATE UNIQUE INDEX IF NOT EXISTS " + name + " ON " + DataTableName(t->fNumber) + "(" +
                     columnOf(t->fNumber, f->fNumber) + ")";
    }
  }
  return wanted;
}

VError CDBQzBase::SyncIndexes(DBQzConnection& connection) {
  std::map<std::string, std::string> wanted = WantedIndexes();
  VError err;
  std::set<std::string> existing;
  sqlite3_stmt* stmt =
      connection.Prepare("SELECT name FROM sqlite_master WHERE type = 'index' AND name GLOB 'ix_*'", err);
  if (!stmt) return err;
  {
    StStatementReset reset(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) existing.insert(ColumnString(stmt, 0));
  }
  for (const std::string& name : existing)
    if (!wanted.count(name) && (err = connection.Exec("DROP INDEX IF EXISTS " + name)) != VE_OK) return err;
  for (const auto& [name, sql] : wanted)
    if (!existing.count(name) && (err = connection.Exec(sql)) != VE_OK) return err;
  // The indexes the file was given, kept in it: one missing later was lost, not added since.
  std::string names;
  for (const auto& [name, sql] : wanted) names += (names.empty() ? "" : " ") + name;
  stmt = connection.Prepare("INSERT INTO qz_meta(key, value) VALUES('indexes', ?1)"
                            " ON CONFLICT(key) DO UPDATE SET value = excluded.value WHERE value IS NOT excluded.value",
                            err);
  if (!stmt) return err;
  StStatementReset reset(stmt);
  BindString(stmt, 1, names);
  return StepDone(stmt);
}

std::optional<std::set<std::string>> CDBQzBase::ReadDataIndexNames(DBQzConnection& connection) {
  VError err;
  sqlite3_stmt* stmt = connection.PrepareUncached("SELECT value FROM qz_meta WHERE key = 'indexes'", err);
  if (!stmt) return std::nullopt;
  StStatementFinalize finalize(stmt);
  if (sqlite3_step(stmt) != SQLITE_ROW) return std::nullopt;
  std::set<std::string> names;
  std::istringstream in(ColumnString(stmt, 0));
  for (std::string name; in >> name;) names.insert(name);
  return names;
}

VError CDBQzBase::SyncDataSchema(DBQzConnection& connection, bool withIndexes) {
  VError err = connection.Exec(kDataSchema);
  for (const auto& t : fTables)
    if (err == VE_OK && t && !t->fDeleted) err = SyncTableSchema(connection, *t);
  if (err == VE_OK && withIndexes) err = SyncIndexes(connection);
  return err;
}

VError CDBQzBase::LoadSequences() {
  fSequences.clear();
  ResetTableSequencesLocked();
  VError err;
  sqlite3_stmt* stmt = fData->Prepare("SELECT tbl, next FROM qz_seq", err);
  if (!stmt) return err;
  StStatementReset reset(stmt);
  while (sqlite3_step(stmt) == SQLITE_ROW) fSequences[sqlite3_column_int(stmt, 0)] = sqlite3_column_int64(stmt, 1);
  return VE_OK;
}

VError CDBQzBase::WriteDataFileIdentity(DBQzConnection& connection) {
  VError err;
  sqlite3_stmt* stmt = connection.Prepare("INSERT OR IGNORE INTO qz_meta(key, value) VALUES(?1, ?2)", err);
  for (const auto& [key, value] : {std::pair<const char*, std::string>{"structure_uuid", fUUID.ToText()},
                                   {"data_uuid", DBQzUUID::Generate().ToText()},
                                   {"format", kFormatVersion}}) {
    if (err != VE_OK) break;
    sqlite3_bind_text(stmt, 1, key, -1, SQLITE_STATIC);
    BindString(stmt, 2, value);
    err = StepDone(stmt);
  }
  return err;
}

VError CDBQzBase::CreateDataFile(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fClosed) return MakeDBError(kDBErr_BaseClosed);
  if (fData) return MakeDBError(kDBErr_InvalidArgument);
  if (path.empty() || FileExists(path)) return MakeDBError(kDBErr_CannotCreateFile);
  // Made exclusively and locked before anything is written: of two programs creating one file at
  // once, the second fails here and removes nothing of the first's.
  // The records are their owner's alone, whatever the umask; SQLite gives its journal files the
  // same mode.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return MakeDBError(kDBErr_CannotCreateFile);
  ::fchmod(fd, 0600);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Another program looked at it between its creation and the lock: still empty, and ours.
    std::remove(path.c_str());
    ::close(fd);
    return MakeDBError(kDBErr_FileInUse);
  }
  auto connection = std::make_unique<DBQzConnection>();
  VError err = connection->Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (err == VE_OK) {
    connection->InstallFunctions(fCollator.Get());
    err = DBQzReservePageChecksums(connection->Get());
    if (err == VE_OK) err = connection->Exec("PRAGMA encoding='UTF-16le'; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
  }
  if (err == VE_OK) {
    StTransaction txn(*connection);
    err = txn.GetError();
    if (err == VE_OK) err = SyncDataSchema(*connection);
    if (err == VE_OK) err = WriteDataFileIdentity(*connection);
    if (err == VE_OK) err = txn.Commit();
  }
  if (err != VE_OK) {
    connection->Close();
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
    ::close(fd);
    return err;
  }
  fDataPath = path;
  fDataWritable = true;
  fDataLockFD = fd;
  fData = std::move(connection);
  fDataMode = 2;
  return LoadSequences();
}

VError CDBQzBase::OpenDataFile(const std::string& path, bool writable) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fClosed) return MakeDBError(kDBErr_BaseClosed);
  if (fData) return MakeDBError(kDBErr_InvalidArgument);
  if (!FileExists(path)) return MakeDBError(kDBErr_FileNotFound);
  if (writable && ::access(path.c_str(), W_OK) != 0) return MakeDBError(kDBErr_DataNotWritable);
  // The lock first: a file another process holds (or is still creating) is in use, not damaged,
  // and must never send this one into repairing or restoring it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return MakeDBError(kDBErr_FileNotFound);
  if (::flock(fd, (writable ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    ::close(fd);
    return MakeDBError(kDBErr_FileInUse);
  }
  if (!HasSQLiteHeader(path)) {
    ::close(fd);
    return MakeDBError(kDBErr_DamagedDataFile);
  }

  // Check the file belongs to this structure without writing anything: an immutable read, and a
  // plain read-only one when a write-ahead log may hold the first transaction.
  auto check = [&](const std::string& uri) -> VError {
    DBQzConnection probe;
    VError err = probe.Open(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    if (err != VE_OK) return MakeDBError(kDBErr_DamagedDataFile);
    return CheckDataFileOwner(probe, &fDataOpenProblem);
  };
  fDataOpenProblem.clear();
  VError err = check(FileURLOf(path) + "?immutable=1");
  if (err == MakeDBError(kDBErr_DamagedDataFile) && FileExists(path + "-wal")) err = check(FileURLOf(path));
  if (err != VE_OK) {
    ::close(fd);
    return err;
  }
  fDataPath = path;
  fDataWritable = writable;
  auto connection = std::make_unique<DBQzConnection>();
  // Schema and meta only: the base's own connection keeps the floor out of the shared budget.
  err = ConnectData(*connection, CDBQzManager::kCacheShareFloor);
  if (err == VE_OK && writable && sqlite3_db_readonly(connection->Get(), "main") == 1)
    err = MakeDBError(kDBErr_DataNotWritable);
  if (err == VE_OK && writable) err = connection->Exec("PRAGMA journal_mode=WAL");
  if (err == VE_OK && writable) {
    StTransaction txn(*connection);
    err = txn.GetError();
    if (err == VE_OK) err = SyncDataSchema(*connection);
    if (err == VE_OK) err = txn.Commit();
  }
  if (err == VE_OK) {
    fData = std::move(connection);
    err = LoadSequences();
  }
  if (err != VE_OK) {
    fData.reset();
    connection.reset();
    fDataPath.clear();
    ::close(fd);
    return err;
  }
  fDataLockFD = fd;
  fDataMode = writable ? 2 : 1;
  return VE_OK;
}

VError CDBQzBase::CheckDataFileOwner(DBQzConnection& connection, std::string* outProblem) const {
  VError err;
  sqlite3_stmt* stmt = connection.Prepare("SELECT value FROM qz_meta WHERE key = 'structure_uuid'", err);
  if (!stmt) return MakeDBError(kDBErr_DamagedDataFile);
  DBQzUUID owner;
  {
    StStatementReset reset(stmt);
    if (sqlite3_step(stmt) != SQLITE_ROW) return MakeDBError(kDBErr_DamagedDataFile);
    if (!DBQzUUID::FromText(ColumnString(stmt, 0), owner)) return MakeDBError(kDBErr_DamagedDataFile);
  }
  if (owner != fUUID) return MakeDBError(kDBErr_WrongStructure);
  std::string problem = FindFieldMapDifference(connection);
  if (outProblem) *outProblem = problem;
  return problem.empty() ? VE_OK : MakeDBError(kDBErr_FieldsDoNotMatch);
}

std::vector<std::string> CDBQzBase::FindDataSchemaLag(DBQzConnection& connection) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  std::vector<std::string> lag;
  VError err;
  auto names = [&](const std::string& sql, const std::string& bound) {
    std::set<std::string> found;
    sqlite3_stmt* stmt = connection.PrepareUncached(sql, err);
    if (!stmt) return found;
    StStatementFinalize finalize(stmt);
    if (!bound.empty()) BindString(stmt, 1, bound);
    while (sqlite3_step(stmt) == SQLITE_ROW) found.insert(ColumnString(stmt, 0));
    return found;
  };
  // Tables and fields the file recorded, and the indexes it was given: missing now, they were
  // lost; a file that recorded none yet takes all.
  std::set<std::pair<sLONG, sLONG>> recorded;
  const bool hasRecord = !names("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1", "qz_fieldmap").empty();
  if (hasRecord) {
    sqlite3_stmt* stmt = connection.PrepareUncached("SELECT tbl, fld FROM qz_fieldmap", err);
    StStatementFinalize finalize(stmt);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
      recorded.emplace(sqlite3_column_int(stmt, 0), sqlite3_column_int(stmt, 1));
  }
  auto isNew = [&](sLONG t, sLONG f) { return !hasRecord || !recorded.count({t, f}); };
  for (const auto& t : fTables) {
    if (!t || t->fDeleted) continue;
    const std::string tableText = "table " + t->fName.ToUTF8();
    const std::set<std::string> columns = names("SELECT name FROM pragma_table_info(?1)", DataTableName(t->fNumber));
    if (columns.empty()) {
      if (isNew(t->fNumber, 0)) lag.push_back(tableText + " to add");
      continue;
    }
    for (const auto& f : t->fFields)
      if (f && !columns.count(DataColumnName(f->fNumber)) && isNew(t->fNumber, f->fNumber))
        lag.push_back("the column of field " + f->fDef.name.ToUTF8() + " of " + tableText + " to add");
  }
  const std::map<std::string, std::string> wanted = WantedIndexes();
  const std::set<std::string> existing =
      names("SELECT name FROM sqlite_master WHERE type = 'index' AND name GLOB 'ix_*'", std::string());
  const std::optional<std::set<std::string>> given = ReadDataIndexNames(connection);
  auto indexText = [&](const std::string& sqlName) {
    for (const auto& index : fIndexes)
      if (index->GetSQLName() == sqlName) return "index " + index->GetName().ToUTF8();
    for (const auto& t : fTables) {
      if (!t) continue;
      for (const auto& f : t->fFields)
        if (f && "ix_u" + f->fDef.uuid.ToText() == sqlName)
          return "the unique index of field " + f->fDef.name.ToUTF8() + " of table " + t->fName.ToUTF8();
    }
    return "index " + sqlName;
  };
  for (const auto& [name, sql] : wanted)
    if (!existing.count(name) && (!given || !given->count(name))) lag.push_back(indexText(name) + " to add");
  return lag;
}

VError CDBQzBase::BringDataUpToStructure(DBQzConnection& connection, bool withIndexes) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  StTransaction txn(connection, false);
  VError err = txn.GetError();
  if (err == VE_OK) err = SyncDataSchema(connection, withIndexes);
  if (err == VE_OK) err = txn.Commit();
  return err;
}

std::string CDBQzBase::GetDataOpenProblem() const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  return fDataOpenProblem;
}

namespace {

std::string KindText(sLONG kind) {
  static const std::map<sLONG, const char*> names = {
      {DB_BOOLEAN, "Boolean"}, {DB_BYTE, "Byte"}, {DB_WORD, "Integer"}, {DB_LONG, "Long Integer"},
      {DB_LONG8, "Integer 64 bits"}, {DB_REAL, "Real"}, {DB_FLOAT, "Float"}, {DB_TIME, "Date"},
      {DB_DURATION, "Time"}, {DB_STRING, "Alpha"}, {DB_PICTURE, "Picture"}, {DB_UUID, "UUID"},
      {DB_TEXT, "Text"}, {DB_SUBTABLE, "Subtable"}, {DB_SUBTABLE_KEY, "Subtable relation"}, {DB_BLOB, "BLOB"}};
  const auto it = names.find(kind);
  return "type " + std::to_string(kind) + (it != names.end() ? std::string(", ") + it->second : std::string());
}

}  // namespace

std::string CDBQzBase::FindFieldMapDifference(DBQzConnection& connection) const {
  VError err;
  sqlite3_stmt* stmt = connection.Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'qz_fieldmap'", err);
  if (!stmt) return std::string();
  {
    StStatementReset reset(stmt);
    // A file written before the record was kept: it is made at the first open for writing.
    if (sqlite3_step(stmt) != SQLITE_ROW) return std::string();
  }
  stmt = connection.Prepare("SELECT tbl, fld, uuid, name, kind FROM qz_fieldmap ORDER BY tbl, fld", err);
  if (!stmt) return std::string();
  StStatementReset reset(stmt);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const sLONG t = sqlite3_column_int(stmt, 0), f = sqlite3_column_int(stmt, 1);
    DBQzUUID uuid;
    DBQzUUID::FromText(ColumnString(stmt, 2), uuid);
    const VString name(ColumnString(stmt, 3).c_str());
    const sLONG kind = sqlite3_column_int(stmt, 4);
    // Tables and fields the structure no longer has keep their values unseen.
    if (t < 1 || size_t(t) > fTables.size() || !fTables[size_t(t - 1)] || fTables[size_t(t - 1)]->fDeleted) continue;
    const CDBQzTable& table = *fTables[size_t(t - 1)];
    const std::string tableText = "table " + std::to_string(t) + " \"" + table.fName.ToUTF8() + "\"";
    if (f == 0) {
      if (!SameName(table.fName, name) && table.fUUID != uuid)
        return tableText + " is \"" + name.ToUTF8() + "\" in the data file";
      continue;
    }
    if (f < 0 || size_t(f) > table.fFields.size() || !table.fFields[size_t(f - 1)]) continue;
    const CDBQzField& field = *table.fFields[size_t(f - 1)];
    const std::string fieldText = "field " + std::to_string(f) + " \"" + field.fDef.name.ToUTF8() + "\" (" +
                                  KindText(field.fDef.kind) + ") of " + tableText;
    const std::string stored = "\"" + name.ToUTF8() + "\" (" + KindText(kind) + ")";
    // A renamed field keeps its UUID; fields of builds that gave new UUIDs keep their names.
    if ((!SameName(field.fDef.name, name) && field.fDef.uuid != uuid) || field.fDef.kind != kind)
      return fieldText + " is " + stored + " in the data file";
  }
  return std::string();
}

VError CDBQzBase::CloseDataFile() {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (!fData) return VE_OK;
  DetachJournal();
  for (CDBQzBaseContext* context : fContexts) context->CloseConnection();
  fData.reset();
  if (!fDataWritable) RemoveIdleWriteAheadFiles(fDataPath, fDataLockFD);
  if (fDataLockFD >= 0) {
    ::close(fDataLockFD);
    fDataLockFD = -1;
  }
  fDataPath.clear();
  fDataWritable = false;
  fDataMode = 0;
  fSequences.clear();
  ResetTableSequencesLocked();
  fLocks.clear();
  return VE_OK;
}

std::string CDBQzBase::GetDataPath() const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  return fDataPath;
}

// --- resources ----------------------------------------------------------------------------------

VError CDBQzBase::GetResource(OsType type, sLONG id, std::vector<uBYTE>& outData, VString* outName) const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  outData.clear();
  if (fClosed) return MakeDBError(kDBErr_BaseClosed);
  ++fResourceReads;
  VError err;
  sqlite3_stmt* stmt = fStructure->Prepare("SELECT data, name FROM resources WHERE type = ?1 AND id = ?2", err);
  if (!stmt) return err;
  StStatementReset reset(stmt);
  sqlite3_bind_int64(stmt, 1, type);
  sqlite3_bind_int(stmt, 2, id);
  if (sqlite3_step(stmt) != SQLITE_ROW) return MakeDBError(kDBErr_FileNotFound);
  const auto* p = static_cast<const uBYTE*>(sqlite3_column_blob(stmt, 0));
  if (p) outData.assign(p, p + sqlite3_column_bytes(stmt, 0));
  if (outName) *outName = ColumnText(stmt, 1);
  return VE_OK;
}

namespace {

// The counter and the row it stamps change together or not at all, inside or outside a
// transaction of the caller.
class StResourceSavepoint {
 public:
  explicit StResourceSavepoint(DBQzConnection& c) : fConnection(c), fErr(c.Exec("SAVEPOINT qz_resource")) {}
  ~StResourceSavepoint() {
    if (fErr == VE_OK && !fDone) fConnection.Exec("ROLLBACK TO qz_resource; RELEASE qz_resource");
  }
  VError GetError() const { return fErr; }
  VError Release() {
    fDone = true;
    return fConnection.Exec("RELEASE qz_resource");
  }

 private:
  DBQzConnection& fConnection;
  VError fErr;
  bool fDone = false;
};

// The next stamp: one above every stamp given, the removals' included. The stamp of the last
// removal stays on a row of its own (type 0, id -1), so removing the newest resource never lets
// its stamp be given again; a file without that row starts from its highest stamp.
constexpr const char* kNextResourceStamp = "(SELECT coalesce(max(stamp), 0) + 1 FROM resources)";

}  // namespace

VError CDBQzBase::SetResource(OsType type, sLONG id, const void* data, size_t size, const VString& name) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fClosed) return MakeDBError(kDBErr_BaseClosed);
  if (!fStructureWritable) return MakeDBError(kDBErr_StructureNotWritable);
  VError err;
  sqlite3_stmt* stmt = fStructure->Prepare(
      std::string("INSERT INTO resources(type, id, name, stamp, data) VALUES(?1, ?2, ?3, ") + kNextResourceStamp +
          ", ?4) ON CONFLICT(type, id) DO UPDATE SET name = excluded.name, data = excluded.data,"
          " stamp = excluded.stamp",
      err);
  if (!stmt) return err;
  sqlite3_bind_int64(stmt, 1, type);
  sqlite3_bind_int(stmt, 2, id);
  BindText(stmt, 3, name);
  sqlite3_bind_blob(stmt, 4, size ? data : "", int(size), SQLITE_TRANSIENT);
  VError result = StepDone(stmt);
  NoteResourceWritten();
  return result;
}

VError CDBQzBase::DeleteResource(OsType type, sLONG id) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fClosed) return MakeDBError(kDBErr_BaseClosed);
  if (!fStructureWritable) return MakeDBError(kDBErr_StructureNotWritable);
  StResourceSavepoint savepoint(*fStructure);
  if (savepoint.GetError() != VE_OK) return savepoint.GetError();
  VError err;
  // The removal takes the next stamp, kept by the counter row, before the row goes.
  sqlite3_stmt* stmt = fStructure->Prepare(
      std::string("INSERT INTO resources(type, id, name, stamp, data) SELECT 0, -1, NULL, ") + kNextResourceStamp +
          ", NULL WHERE EXISTS(SELECT 1 FROM resources WHERE type = ?1 AND id = ?2)"
          " ON CONFLICT(type, id) DO UPDATE SET stamp = excluded.stamp",
      err);
  if (!stmt) return err;
  sqlite3_bind_int64(stmt, 1, type);
  sqlite3_bind_int(stmt, 2, id);
  VError result = StepDone(stmt);
  if (result == VE_OK) {
    stmt = fStructure->Prepare("DELETE FROM resources WHERE type = ?1 AND id = ?2", err);
    if (!stmt) return err;
    sqlite3_bind_int64(stmt, 1, type);
    sqlite3_bind_int(stmt, 2, id);
    result = StepDone(stmt);
  }
  if (result == VE_OK) result = savepoint.Release();
  NoteResourceWritten();
  return result;
}

std::vector<sLONG> CDBQzBase::GetResourceIDs(OsType type) const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  std::vector<sLONG> ids;
  VError err;
  sqlite3_stmt* stmt = fClosed ? nullptr : fStructure->Prepare("SELECT id FROM resources WHERE type = ?1 ORDER BY id", err);
  if (!stmt) return ids;
  ++fResourceReads;
  StStatementReset reset(stmt);
  sqlite3_bind_int64(stmt, 1, type);
  while (sqlite3_step(stmt) == SQLITE_ROW) ids.push_back(sqlite3_column_int(stmt, 0));
  return ids;
}

std::vector<OsType> CDBQzBase::GetResourceTypes() const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  std::vector<OsType> types;
  VError err;
  sqlite3_stmt* stmt = fClosed ? nullptr : fStructure->Prepare("SELECT DISTINCT type FROM resources ORDER BY type", err);
  if (!stmt) return types;
  ++fResourceReads;
  StStatementReset reset(stmt);
  while (sqlite3_step(stmt) == SQLITE_ROW) types.push_back(OsType(sqlite3_column_int64(stmt, 0)));
  return types;
}

sLONG CDBQzBase::CountResources() const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  VError err;
  sqlite3_stmt* stmt = fClosed ? nullptr : fStructure->Prepare("SELECT count(*) FROM resources", err);
  if (!stmt) return 0;
  ++fResourceReads;
  StStatementReset reset(stmt);
  return sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
}

namespace {
uLONG8 ResourceKey(OsType type, sLONG id) { return uLONG8(uLONG(type)) << 32 | uLONG(id); }
}  // namespace

// The pager's count of changes to the file, in memory: no file access. It moves with every
// write of this connection, and with another connection's writes once this one has read since.
void CDBQzBase::NoteResourceWritten() {
  // The file's data version moves at a commit and tells the stamps to be read again; a write
  // inside a transaction (a batch) moves nothing until then.
  if (fStructure->InTransaction()) fResourceStampsLoaded = false;
  NoteResourceChange();
}

unsigned CDBQzBase::StructureDataVersion() const {
  unsigned version = 0;
  sqlite3_file_control(fStructure->Get(), "main", SQLITE_FCNTL_DATA_VERSION, &version);
  return version;
}

std::atomic<uLONG8> CDBQzBase::sResourceEpoch{1};

void CDBQzBase::LoadResourceStamps() const {
  NoteResourceChange();
  fResourceStamps.clear();
  fResourceStampsLoaded = false;
  VError err;
  sqlite3_stmt* stmt = fStructure->Prepare("SELECT type, id, stamp FROM resources", err);
  if (!stmt) return;
  ++fResourceReads;
  StStatementReset reset(stmt);
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
    fResourceStamps[ResourceKey(OsType(sqlite3_column_int64(stmt, 0)), sqlite3_column_int(stmt, 1))] =
        sqlite3_column_int64(stmt, 2);
  if (rc != SQLITE_DONE) {
    fResourceStamps.clear();
    return;
  }
  fResourceStampsVersion = StructureDataVersion();
  fResourceStampsLoaded = true;
}

sLONG8 CDBQzBase::GetResourceStamp(OsType type, sLONG id) const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fClosed || !fStructure->IsOpen()) return 0;
  if (!fResourceStampsLoaded || StructureDataVersion() != fResourceStampsVersion) LoadResourceStamps();
  auto it = fResourceStamps.find(ResourceKey(type, id));
  return it == fResourceStamps.end() ? 0 : it->second;
}

namespace {

// What a look at the file's entry tells: any commit of a rollback journal writes the file.
DBQzFileMark FileMarkOf(const struct stat& st) {
  DBQzFileMark mark;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  // A file written within the last seconds may be written again within the same tick of the
  // file clock, keeping its time: only an older time tells the next write apart.
  mark.settled = now.tv_sec - st.st_mtim.tv_sec >= 2;
  mark.values = {uLONG8(st.st_ino), uLONG8(st.st_size), uLONG8(st.st_mtim.tv_sec), uLONG8(st.st_mtim.tv_nsec),
                 uLONG8(st.st_ctim.tv_sec), uLONG8(st.st_ctim.tv_nsec)};
  return mark;
}

DBQzFileMark ReadFileMark(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return DBQzFileMark();
  return FileMarkOf(st);
}

}  // namespace

DBQzFileMark CDBQzBase::ReadStructureMark() const {
  if (fStructureEntry < 0 && !fStructurePath.empty())
    fStructureEntry = ::open(fStructurePath.c_str(), O_PATH | O_CLOEXEC);
  struct stat st {};
  // An entry no longer linked was removed or replaced: the path tells which file is there now,
  // and the next look keeps that one.
  if (fStructureEntry >= 0 && ::fstat(fStructureEntry, &st) == 0 && st.st_nlink > 0) return FileMarkOf(st);
  if (fStructureEntry >= 0) ::close(fStructureEntry);
  fStructureEntry = -1;
  return ReadFileMark(fStructurePath);
}

void CDBQzBase::CheckForOutsideChanges() const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fClosed || !fStructure->IsOpen() || fStructure->InTransaction()) return;
  // Asked at every outermost method call: while the file's entry is as it was at the last look,
  // nobody committed since, and the read transaction below is spared. In WAL mode commits go to
  // the log, which the entry does not show: there every look reads.
  DBQzFileMark mark;
  if (!fIsCatalog && fStructureWal == 0) mark = ReadStructureMark();
  if (mark.settled && fFileMark.settled && mark.values == fFileMark.values) return;
  VError err;
  // Any read starts a transaction, which reads the file's change counter.
  sqlite3_stmt* stmt = fStructure->Prepare("PRAGMA schema_version", err);
  if (!stmt) return;
  ++fOutsideChangeReads;
  {
    StStatementReset reset(stmt);
    sqlite3_step(stmt);
  }
  // The mark taken before the transaction: a commit after it shows at the next look.
  fFileMark = mark;
  if (fStructureWal < 0) {
    sqlite3_stmt* mode = fStructure->Prepare("PRAGMA journal_mode", err);
    if (mode) {
      StStatementReset modeReset(mode);
      const unsigned char* text = sqlite3_step(mode) == SQLITE_ROW ? sqlite3_column_text(mode, 0) : nullptr;
      fStructureWal = text && std::strcmp(reinterpret_cast<const char*>(text), "wal") == 0 ? 1 : 0;
    }
  }
  // What was checked against the stamps before no longer holds once the file moved.
  if (!fResourceStampsLoaded || StructureDataVersion() != fResourceStampsVersion) NoteResourceChange();
}

// --- aggregates and maintenance -----------------------------------------------------------------

VError CDBQzBase::ComputeAggregate(const CDBQzField& field, DBQzAggregate aggregate, const CDBQzSelection& selection,
                                   CDBQzBaseContext* context, DBQzValue& outValue) {
  outValue = DBQzValue();
  if (!context) return MakeDBError(kDBErr_InvalidArgument);
  DBQzFieldKind kind = field.GetKind();
  bool numeric = IsIntegerKind(kind) || IsRealKind(kind) || kind == DB_DURATION;
  std::string column = DataColumnName(field.GetNumber());
  std::string expression;
  switch (aggregate) {
    case DB_Sum: expression = "total(" + column + ")"; break;
    case DB_Average: expression = "avg(" + column + ")"; break;
    case DB_SumOfSquares: expression = "total(" + column + " * " + column + ")"; break;
    case DB_Minimum: case DB_Maximum:
      if (!IsIndexableKind(kind)) return MakeDBError(kDBErr_InvalidArgument);
      expression = std::string(aggregate == DB_Minimum ? "min(" : "max(") + column +
                   (IsStringKind(kind) ? " COLLATE qz)" : ")");
      break;
    case DB_Count: expression = "count(*)"; break;
    default: return MakeDBError(kDBErr_InvalidArgument);
  }
  if (!numeric && (aggregate == DB_Sum || aggregate == DB_Average || aggregate == DB_SumOfSquares))
    return MakeDBError(kDBErr_InvalidArgument);
  VError err;
  DBQzConnection* connection = context->GetConnection(err);
  if (!connection) return err;
  VRefPtr<CDBQzSet> set = selection.ToSet();
  sqlite3_stmt* stmt = connection->Prepare("SELECT " + expression + ", count(*) FROM " +
                                               DataTableName(field.GetTableNumber()) + " WHERE qz_inset(?1, rn)",
                                           err);
  if (!stmt) return err;
  StStatementReset reset(stmt);
  sqlite3_bind_pointer(stmt, 1, set.Get(), kSetPointerType, nullptr);
  int rc = sqlite3_step(stmt);
  if (rc != SQLITE_ROW) return DBQzErrorFromSQLite(rc);
  if (aggregate == DB_Count) {
    outValue = DBQzValue::Integer(sqlite3_column_int64(stmt, 0));
  } else if (sqlite3_column_int64(stmt, 1) > 0) {
    if (aggregate == DB_Minimum || aggregate == DB_Maximum)
      ReadColumn(stmt, 0, kind, outValue);
    else
      outValue = DBQzValue::FromReal(sqlite3_column_double(stmt, 0));
  }
  return VE_OK;
}

VError CDBQzBase::VerifyDataFile(std::vector<std::string>& outProblems) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  outProblems.clear();
  if (!fData) return MakeDBError(kDBErr_NoDataFile);
  VError err;
  // Every page against its checksum first: damage SQLite's own check cannot see.
  DBQzCheckPageChecksums(fDataPath, outProblems, nullptr);
  sqlite3_stmt* stmt = fData->Prepare("PRAGMA integrity_check", err);
  if (!stmt) return err;
  // A step that fails (a damaged page) is a problem found, never the end of a clean check.
  auto stepFailed = [&](int rc, const std::string& what) {
    if (rc == SQLITE_DONE) return false;
    outProblems.push_back(what + ": " +
                          (rc == SQLITE_IOERR_DATA ? GetDBErrorText(kDBErr_PageChecksum) : sqlite3_errstr(rc)));
    return true;
  };
  {
    StStatementReset reset(stmt);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      std::string line = ColumnString(stmt, 0);
      if (line != "ok") outProblems.push_back(line);
    }
    stepFailed(rc, "the integrity check stopped");
  }
  for (const auto& t : fTables) {
    if (!t || t->fDeleted) continue;
    auto statements = t->GetDataStatements();
    std::string sql = "SELECT rn";
    for (sWORD c : statements->columns) sql += ", " + DataColumnName(c);
    sql += " FROM " + DataTableName(t->fNumber);
    sqlite3_stmt* rows = nullptr;
    if (sqlite3_prepare_v2(fData->Get(), sql.c_str(), -1, &rows, nullptr) != SQLITE_OK) {
      outProblems.push_back("table " + std::to_string(t->fNumber) + ": cannot be read");
      continue;
    }
    int rc;
    while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
      for (size_t i = 0; i < statements->columns.size(); ++i) {
        int type = sqlite3_column_type(rows, int(i) + 1);
        DBQzValue::Kind storage = DBQzValue::StorageKindOf(DBQzFieldKind(statements->kinds[i]));
        bool ok;
        switch (storage) {
          case DBQzValue::kReal: ok = type == SQLITE_FLOAT || type == SQLITE_INTEGER; break;
          case DBQzValue::kString: ok = type == SQLITE_TEXT; break;
          case DBQzValue::kBytes: ok = type == SQLITE_BLOB; break;
          default: ok = type == SQLITE_INTEGER; break;
        }
        if (type == SQLITE_NULL) ok = true;
        if (!ok)
          outProblems.push_back("table " + std::to_string(t->fNumber) + " record " +
                                std::to_string(sqlite3_column_int64(rows, 0)) + " field " +
                                std::to_string(statements->columns[i]) + ": value of the wrong kind");
      }
    }
    stepFailed(rc, "table " + std::to_string(t->fNumber) + ": its records cannot all be read");
    sqlite3_finalize(rows);
  }
  return outProblems.empty() ? VE_OK : MakeDBError(kDBErr_TableCheck);
}

VError CDBQzBase::CompactDataFile(const std::string& targetPath) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (!fData) return MakeDBError(kDBErr_NoDataFile);
  if (targetPath.empty() || FileExists(targetPath)) return MakeDBError(kDBErr_CannotCreateFile);
  VError err;
  DBQzReservePageChecksums(fData->Get());  // the copy carries page checksums
  sqlite3_stmt* stmt = fData->Prepare("VACUUM INTO ?1", err);
  if (!stmt) return err;
  BindString(stmt, 1, targetPath);
  return StepDone(stmt);
}

VError CDBQzBase::SaveCatalogFile() {
  if (!fIsCatalog || !fCatalogDirty || !fStructureWritable) return VE_OK;
  VError err = DBQzWriteDefinitionFile(*DBQzExportDefinition(*this), fStructurePath);
  if (err == VE_OK) fCatalogDirty = false;
  return err;
}

bool CDBQzBase::SetNameChecking(bool on) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  bool previous = fCheckNames;
  fCheckNames = on;
  return previous;
}

VError CDBQzBase::Flush() {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fClosed) return MakeDBError(kDBErr_BaseClosed);
  VError err = SaveCatalogFile();
  if (fData && fDataWritable) fData->Exec("PRAGMA wal_checkpoint(PASSIVE)");
  return err;
}

VError CDBQzBase::Close() {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fClosed) return VE_OK;
  CloseDataFile();
  VError err = SaveCatalogFile();
  EndStructureBatch(false);  // a batch its maker did not end is undone
  if (fStructure) fStructure->Close();
  if (fStructureEntry >= 0) ::close(fStructureEntry);
  fStructureEntry = -1;
  fClosed = true;
  NoteResourceChange();
  return err;
}

void CDBQzBase::SetTriggerManager(DBQzTriggerManager* manager) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  fTriggers = manager;
}

// --- locks, sequences, contexts -----------------------------------------------------------------

bool CDBQzBase::TryLockRecord(sLONG table, sLONG recordNumber, CDBQzBaseContext* owner) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  auto [it, inserted] = fLocks.try_emplace(LockKey(table, recordNumber), LockEntry{owner, 1});
  if (inserted) return true;
  if (it->second.owner != owner) return false;
  ++it->second.count;
  return true;
}

void CDBQzBase::UnlockRecord(sLONG table, sLONG recordNumber, CDBQzBaseContext* owner) {
  UnlockRecords({{table, recordNumber}}, owner);
}

void CDBQzBase::UnlockRecords(const std::vector<std::pair<sLONG, sLONG>>& records, CDBQzBaseContext* owner) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  for (const auto& [table, record] : records) {
    auto it = fLocks.find(LockKey(table, record));
    if (it == fLocks.end() || it->second.owner != owner) continue;
    if (--it->second.count <= 0) fLocks.erase(it);
  }
}

CDBQzBaseContext* CDBQzBase::GetRecordLockOwner(sLONG table, sLONG recordNumber) const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  auto it = fLocks.find(LockKey(table, recordNumber));
  return it == fLocks.end() ? nullptr : it->second.owner;
}

bool CDBQzBase::HasLocksOfOthers(sLONG table, const CDBQzBaseContext* asker) const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  for (const auto& [key, entry] : fLocks)
    if (sLONG(key >> 32) == table && entry.owner != asker) return true;
  return false;
}

CDBQzTable* CDBQzBase::TableAtLocked(sLONG number) const {
  return number >= 1 && size_t(number) <= fTables.size() ? fTables[size_t(number - 1)].Get() : nullptr;
}

sLONG8 CDBQzBase::TakeSequenceNumber(sLONG table) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  auto it = fSequences.find(table);
  const sLONG8 stored = it == fSequences.end() || it->second < 1 ? 1 : it->second;
  CDBQzTable* t = TableAtLocked(table);
  if (!t) {
    fSequences[table] = stored + 1;
    return stored;
  }
  // The table gives the numbers from here on, without the lock; a reset under the lock sends
  // it back here.
  sLONG8 expected = 0;
  t->fNextSequence.compare_exchange_strong(expected, stored, std::memory_order_relaxed);
  return t->TakeSequenceNumber();
}

sLONG8 CDBQzBase::PeekSequenceNumber(sLONG table) const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (const CDBQzTable* t = TableAtLocked(table))
    if (const sLONG8 next = t->fNextSequence.load(std::memory_order_relaxed); next > 0) return next;
  auto it = fSequences.find(table);
  return it == fSequences.end() || it->second < 1 ? 1 : it->second;
}

void CDBQzBase::ResetTableSequencesLocked() {
  for (const auto& t : fTables)
    if (t) t->fNextSequence.store(0, std::memory_order_relaxed);
}

VError CDBQzBase::SetSequenceNumber(sLONG table, sLONG8 next) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fClosed || !fData) return MakeDBError(kDBErr_BaseClosed);
  if (!IsDataWritable()) return MakeDBError(kDBErr_DataReadOnly);
  if (next < 1) next = 1;
  if (VError err = StoreSequenceLocked(table, next); err != VE_OK) return err;
  if (CDBQzTable* t = TableAtLocked(table)) t->fNextSequence.store(next, std::memory_order_relaxed);
  return VE_OK;
}

VError CDBQzBase::SkipSequenceNumbers(sLONG table, sLONG8 count) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fClosed || !fData) return MakeDBError(kDBErr_BaseClosed);
  if (!IsDataWritable()) return MakeDBError(kDBErr_DataReadOnly);
  if (count == 0) return VE_OK;
  CDBQzTable* t = TableAtLocked(table);
  if (!t || t->fNextSequence.load(std::memory_order_relaxed) <= 0)  // no lock-free taker without a count
    return SetSequenceNumber(table, PeekSequenceNumber(table) + count);
  // Moved in one step: a number another thread takes meanwhile is neither given again nor lost.
  sLONG8 next = t->fNextSequence.fetch_add(count, std::memory_order_relaxed) + count;
  if (next < 1) {
    next = 1;
    t->fNextSequence.store(next, std::memory_order_relaxed);
  }
  return StoreSequenceLocked(table, next);
}

VError CDBQzBase::StoreSequenceLocked(sLONG table, sLONG8 next) {
  VError err;
  sqlite3_stmt* stmt = fData->Prepare("INSERT OR REPLACE INTO qz_seq(tbl, next) VALUES(?1, ?2)", err);
  if (!stmt) return err;
  sqlite3_bind_int(stmt, 1, table);
  sqlite3_bind_int64(stmt, 2, next);
  if ((err = StepDone(stmt)) != VE_OK) return err;
  fSequences[table] = next;
  return VE_OK;
}

void CDBQzBase::RegisterContext(CDBQzBaseContext* context) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  fContexts.insert(context);
}

bool CDBQzBase::TakeWriteTurn(const CDBQzBaseContext* asker, uLONG8 deadlineMs) {
  static_assert(sizeof(std::atomic<sLONG>) == sizeof(sLONG));
  std::atomic<sLONG> granted{0};
  auto mine = [asker](const WriteTurn& turn) { return turn.asker == asker; };
  const DBQzBusyPolicy& policy = GetBusyPolicy();
  if (policy.abandoned && policy.abandoned()) return false;
  {
    std::lock_guard<std::mutex> lock(fTurnLock);
    if (std::find_if(fWriteTurns.begin(), fWriteTurns.end(), mine) == fWriteTurns.end())
      fWriteTurns.push_back({asker, &granted});
    if (fWriteTurns.front().asker == asker) return true;
  }
  for (;;) {
    // Other processes run meanwhile: the holder among them, which ends its transaction.
    const uLONG8 now = VSystem::GetMilliseconds();
    if (granted.load(std::memory_order_acquire) == 0 && now < deadlineMs) {
      if (policy.wait)
        policy.wait(reinterpret_cast<const sLONG*>(&granted), 0, sLONG(std::min<uLONG8>(deadlineMs - now, 1000)));
      else if (policy.yield)
        policy.yield();
      else
        sqlite3_sleep(1);
    }
    // Its turn may have come meanwhile: it goes to the next writer.
    if (policy.abandoned && policy.abandoned()) {
      GiveBackWriteTurn(asker);
      return false;
    }
    std::lock_guard<std::mutex> lock(fTurnLock);
    if (fWriteTurns.front().asker == asker) return true;
    if (VSystem::GetMilliseconds() >= deadlineMs) {
      fWriteTurns.erase(std::find_if(fWriteTurns.begin(), fWriteTurns.end(), mine));
      return false;
    }
  }
}

void CDBQzBase::GiveBackWriteTurn(const CDBQzBaseContext* holder) {
  std::atomic<sLONG>* next = nullptr;
  {
    std::lock_guard<std::mutex> lock(fTurnLock);
    auto it = std::find_if(fWriteTurns.begin(), fWriteTurns.end(),
                           [holder](const WriteTurn& turn) { return turn.asker == holder; });
    if (it == fWriteTurns.end()) return;
    const bool wasFirst = it == fWriteTurns.begin();
    fWriteTurns.erase(it);
    if (wasFirst && !fWriteTurns.empty()) {
      next = fWriteTurns.front().granted;
      next->store(1, std::memory_order_release);
    }
  }
  if (next && GetBusyPolicy().wake) GetBusyPolicy().wake();
}

size_t CDBQzBase::CountWriteTurnWaiters() const {
  std::lock_guard<std::mutex> lock(fTurnLock);
  return fWriteTurns.size();
}

void CDBQzBase::UnregisterContext(CDBQzBaseContext* context) {
  GiveBackWriteTurn(context);
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  fContexts.erase(context);
  for (auto it = fLocks.begin(); it != fLocks.end();)
    it = it->second.owner == context ? fLocks.erase(it) : std::next(it);
  for (auto it = fDesignLocks.begin(); it != fDesignLocks.end();)
    it = it->second == context ? fDesignLocks.erase(it) : std::next(it);
}

bool CDBQzBase::TryDesignLock(const DBQzUUID& object, CDBQzBaseContext* owner, VRefPtr<DBQzBag>* outHolder) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  auto [it, inserted] = fDesignLocks.try_emplace(object, owner);
  if (inserted || it->second == owner) return true;
  if (outHolder) {
    CDBQzContext* holder = it->second->GetContext();
    *outHolder = holder ? holder->RetainLockOwnerDescription() : DBQzBag::New();
  }
  return false;
}

void CDBQzBase::ReleaseDesignLock(const DBQzUUID& object, CDBQzBaseContext* owner) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  auto it = fDesignLocks.find(object);
  if (it != fDesignLocks.end() && it->second == owner) fDesignLocks.erase(it);
}

// --- journal of operations ----------------------------------------------------------------------

VError CDBQzBase::AttachJournal(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (!fData) return MakeDBError(kDBErr_NoDataFile);
  // A copy of the data file never writes into its original's journal.
  if (DBQzIsOtherDataJournal(*this, path)) return MakeDBError(kDBErr_JournalOfOtherData);
  // A journal of the first format names no writer: it names this data file before it writes.
  DBQzJournalHeader header;
  if (DBQzReadJournalHeader(path, header) == VE_OK && header.size == kDBQzJournalHeaderSizeV1) {
    DBQzUUID identity;
    if (VError err = DBQzDataJournalWriter(*this, identity); err != VE_OK) return err;
    if (VError err = DBQzUpgradeJournal(path, identity, this); err != VE_OK) return err;
  }
  auto journal = std::make_unique<DBQzJournalWriter>();
  const std::vector<DBQzUUID> writers = DBQzDataJournalWriters(*this);
  if (VError err = journal->Open(path, this, &writers); err != VE_OK) return err;
  fJournal = std::move(journal);
  return VE_OK;
}

void CDBQzBase::DetachJournal() {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  fJournal.reset();
}

std::string CDBQzBase::GetJournalPath() const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  return fJournal ? fJournal->GetPath() : std::string();
}

sLONG8 CDBQzBase::GetOperationCount() const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (!fData) return 0;
  VError err;
  if (sqlite3_stmt* stmt = fData->Prepare("SELECT value FROM qz_meta WHERE key = 'op_count'", err)) {
    StStatementReset reset(stmt);
    if (sqlite3_step(stmt) == SQLITE_ROW) return sqlite3_column_int64(stmt, 0);
  }
  // A data file that has journaled nothing yet keeps the count its journal began from.
  VRefPtr<DBQzBag> info = RetainDataInfo();
  sLONG8 count = 0;
  if (DBQzBag* element = info ? info->FindElement("journal_file") : nullptr) element->GetLong8("operation_count", count);
  return count;
}

VError CDBQzBase::SetOperationCount(DBQzConnection& connection, sLONG8 count) {
  VError err;
  sqlite3_stmt* stmt = connection.Prepare("INSERT OR REPLACE INTO qz_meta(key, value) VALUES('op_count', ?1)", err);
  if (!stmt) return err;
  sqlite3_bind_int64(stmt, 1, count);
  return StepDone(stmt);
}

std::unique_ptr<DBQzChangeCapture> CDBQzBase::StartChangeCapture(DBQzConnection& connection) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  return fJournal ? DBQzChangeCapture::Start(connection.Get()) : nullptr;
}

VError CDBQzBase::CommitJournaled(DBQzConnection& connection, const DBQzChangeCapture* capture,
                                  const DBQzJournalStamp* stamp) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (!capture || !fJournal || capture->IsEmpty()) return connection.Exec("COMMIT");
  const sLONG8 operation = fJournal->GetLastOperation() + 1;
  std::vector<uBYTE> changes;
  VError err = SetOperationCount(connection, operation);
  if (err == VE_OK) err = capture->GetChanges(changes);
  if (err == VE_OK) {
    DBQzJournalStamp when = stamp ? *stamp : DBQzJournalStamp();
    if (when.time == 0)
      when.time = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::vector<uBYTE> payload = DBQzMakeStampedPayload(when, changes);
    err = fJournal->Append(kDBQzJournalStampedChangeset, operation, payload.data(), payload.size());
  }
  if (err != VE_OK) return err;  // the caller rolls back: the data holds nothing the journal has not
  err = connection.Exec("COMMIT");
  if (err != VE_OK) fJournal->DropLast();
  return err;
}

VError CDBQzBase::BeginBackup(const std::string& snapshotPath, const std::string& asidePath, sLONG8* outOperation,
                              const std::string& nextJournalPath) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (!fData) return MakeDBError(kDBErr_NoDataFile);
  if (snapshotPath.empty() || FileExists(snapshotPath)) return MakeDBError(kDBErr_CannotCreateFile);
  VError err;
  // Read before the copy: a journal whose file is gone fails the backup without copying the whole
  // data file for nothing.
  const std::string path = fJournal ? fJournal->GetPath() : std::string();
  DBQzJournalHeader header;
  if (fJournal && (err = DBQzReadJournalHeader(path, header)) != VE_OK) return err;
  // A data file journaling without an identity (its journal of the first format) takes one before
  // the copy, which keeps it, and the next journal names it: a restored copy is then told apart.
  DBQzUUID identity;
  if (fJournal && (err = DBQzDataJournalWriter(*this, identity)) != VE_OK) return err;
  sqlite3_stmt* stmt = fData->Prepare("VACUUM INTO ?1", err);
  if (!stmt) return err;
  BindString(stmt, 1, snapshotPath);
  if ((err = StepDone(stmt)) != VE_OK) return err;
  const sLONG8 operation = GetOperationCount();
  if (outOperation) *outOperation = operation;
  if (!fJournal) return VE_OK;
  fJournal->Close();
  const std::vector<DBQzUUID> writers = DBQzDataJournalWriters(*this);
  if (std::rename(path.c_str(), asidePath.c_str()) != 0) {
    fJournal->Open(path, this, &writers);
    return MakeDBError(kDBErr_CannotCreateFile);
  }
  header.operationCount = operation;
  if (header.writer.IsNull()) header.writer = identity;
  // Never over another file: a next journal that exists already is not taken.
  const std::string next = nextJournalPath.empty() || FileExists(nextJournalPath) ? path : nextJournalPath;
  err = DBQzWriteJournalHeader(next, header);
  // Named before it is opened: the writer opens the journal with this data file as its writer.
  if (err == VE_OK && next != path) err = DBQzSetDataJournal(*this, next, header.dataLink);
  if (err == VE_OK) err = fJournal->Open(next, this, &writers);
  if (err != VE_OK) {
    // Back to the journal as it was: no write may go unjournaled.
    fJournal->Close();
    if (next != path) std::remove(next.c_str());
    std::rename(asidePath.c_str(), path.c_str());
    if (next != path) DBQzSetDataJournal(*this, path, header.dataLink);
    fJournal->Open(path, this, &writers);
  }
  return err;
}

VError CDBQzBase::RevertBackupSwitch(const std::string& asidePath, const std::string& journalPath) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (!fJournal || !fJournal->IsOpen() || !FileExists(asidePath)) return MakeDBError(kDBErr_JournalNotFound);
  const std::string current = fJournal->GetPath();
  const std::vector<DBQzUUID> writers = DBQzDataJournalWriters(*this);
  std::vector<DBQzJournalRecord> records;
  DBQzJournalHeader header;
  VError err = DBQzReadJournalRecords(current, &records, nullptr, nullptr);
  if (err == VE_OK) err = DBQzReadJournalHeader(asidePath, header);
  if (err != VE_OK) return err;
  fJournal->Close();
  // The set-aside journal takes the new one's records while it is still aside: a crash meanwhile
  // leaves the new journal in use and the old one beside it, as a crashed backup does.
  DBQzJournalWriter aside;
  err = aside.Open(asidePath, this, &writers);
  for (size_t i = 0; err == VE_OK && i < records.size(); ++i) {
    if (records[i].operation <= aside.GetLastOperation()) continue;
    err = aside.Append(records[i].kind, records[i].operation, records[i].payload.data(), records[i].payload.size());
  }
  aside.Close();
  if (err == VE_OK && std::rename(asidePath.c_str(), journalPath.c_str()) != 0) err = MakeDBError(kDBErr_CannotCreateFile);
  if (err != VE_OK) {
    fJournal->Open(current, this, &writers);
    return err;
  }
  if (current != journalPath) {
    DBQzSetDataJournal(*this, journalPath, header.dataLink);
    std::remove(current.c_str());
  }
  return fJournal->Open(journalPath, this, &writers);
}

VError CDBQzBase::IntegrateJournal(const std::string& path, sLONG8 first, sLONG8 last, sLONG8* outCount,
                                   sLONG8 lastChanges, VProgressIndicator* progress) {
  if (!progress) return IntegrateJournalRecords(path, first, last, outCount, lastChanges, nullptr);
  // Half the thermometer for reading the file, half for applying its records.
  progress->BeginSession(200, VString("Integrating journal"));
  const VError err = IntegrateJournalRecords(path, first, last, outCount, lastChanges, progress);
  progress->EndSession();
  return err;
}

VError CDBQzBase::IntegrateJournalRecords(const std::string& path, sLONG8 first, sLONG8 last, sLONG8* outCount,
                                          sLONG8 lastChanges, VProgressIndicator* progress) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (outCount) *outCount = 0;
  DBQzSetJournalProblem(std::string());
  if (!fData) return MakeDBError(kDBErr_NoDataFile);
  if (!fDataWritable) return MakeDBError(kDBErr_DataReadOnly);
  // Stopping before any row of a record is stopping after the record before it: the data file
  // then counts as holding none of that record, and a later integration applies all of it.
  if (lastChanges == 0 && last > 0) {
    --last;
    lastChanges = -1;
    if (last == 0) return VE_OK;
  }
  // Every record is read and checked before any is applied: a damaged journal changes nothing.
  std::vector<DBQzJournalRecord> records;
  DBQzJournalDamage damage;
  sLONG shown = 0;
  auto show = [progress, &shown](sLONG percent) {
    if (!progress || percent == shown) return true;
    shown = percent;
    return progress->Progress(percent);
  };
  auto reading = [&show](sLONG8 read, sLONG8 size) { return show(sLONG(size > 0 ? read * 100 / size : 100)); };
  if (VError err = DBQzReadJournalRecords(path, &records, nullptr, nullptr, &damage, progress ? DBQzJournalReadProgress(reading) : nullptr);
      err != VE_OK) {
    if (IsDBError(err, kDBErr_JournalDamaged)) DBQzSetJournalProblem(damage.Describe(path));
    return err;
  }
  // One transaction for the whole journal: the data file takes all of it or none.
  VError err = fData->Exec("BEGIN IMMEDIATE");
  if (err != VE_OK) return err;
  sLONG8 count = 0, held = GetOperationCount();
  size_t index = 0;
  for (; index < records.size(); ++index) {
    const DBQzJournalRecord& record = records[index];
    if (!show(100 + sLONG(sLONG8(index) * 100 / sLONG8(records.size())))) {
      err = VE_USER_ABORTED;
      break;
    }
    // What the data file already holds is skipped: integrating twice adds nothing.
    if (record.operation <= held || (first > 0 && record.operation < first)) continue;
    if (last > 0 && record.operation > last) break;
    // Operations missing in between (a later journal given before an earlier one): replaying
    // these would build rows on changes the data file never had.
    if (record.operation != held + 1) {
      err = MakeDBError(kDBErr_JournalAhead);
      DBQzSetJournalProblem("the journal " + path + " goes on from operation " + std::to_string(record.operation) +
                            " where the data file holds " + std::to_string(held) + ": nothing of it was applied");
      break;
    }
    held = record.operation;
    DBQzJournalStamp stamp;
    std::vector<uBYTE> changes;
    if (!DBQzSplitJournalRecord(record, stamp, changes)) {
      // A stamped record whose stamp does not read holds changes all the same: never skipped.
      if (record.kind == kDBQzJournalStampedChangeset) {
        err = MakeDBError(kDBErr_JournalDamaged);
        break;
      }
      continue;
    }
    if (lastChanges >= 0 && last > 0 && record.operation == last) {
      std::vector<uBYTE> kept;
      if (!DBQzKeepFirstChanges(changes, lastChanges, kept)) {
        err = MakeDBError(kDBErr_JournalDamaged);
        break;
      }
      changes.swap(kept);
    }
    err = DBQzApplyChanges(fData->Get(), changes);
    if (err == VE_OK) err = SetOperationCount(*fData, record.operation);
    if (err != VE_OK) break;
    ++count;
  }
  // The damage found inside a record read whole is named as well, by the record's place in the
  // file as the reading names it (its operation number goes on from the journals before it).
  if (IsDBError(err, kDBErr_JournalDamaged)) DBQzSetJournalProblem(DBQzJournalDamage{sLONG8(index) + 1, 0}.Describe(path));
  if (err == VE_OK) err = fData->Exec("COMMIT");
  if (err != VE_OK) {
    fData->Exec("ROLLBACK");
    count = 0;
  }
  if (outCount) *outCount = count;
  fSequences.clear();
  ResetTableSequencesLocked();
  VError loaded = LoadSequences();
  return err != VE_OK ? err : loaded;
}

}  // namespace nexa
