#include "maintenance/VJournalFileSelection.h"

#include "database/VQzDatabase.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzJournal.h"

using namespace nexa;

namespace {

constexpr const char* kElement = "journal_file";
constexpr const char* kNextPath = "next_filepath";

const DBQzBag* JournalElement(const VRefPtr<DBQzBag>& info) { return info ? info->FindElement(kElement) : nullptr; }

}  // namespace

bool GetNextJournalPath(const CDBQzBase& engine, std::string& outPath) {
  outPath.clear();
  if (!engine.HasDataFile()) return false;
  VRefPtr<DBQzBag> info = engine.RetainDataInfo();
  const DBQzBag* element = JournalElement(info);
  VString path;
  if (!element || !element->GetString(kNextPath, path) || path.IsEmpty()) return false;
  outPath = path.ToUTF8();
  return true;
}

bool GetNextJournalPath(VQzDatabase* database, VString& outPath) {
  outPath.Clear();
  CDBQzBase* engine = database ? database->GetEngineDatabase() : nullptr;
  std::string path;
  if (!engine || !GetNextJournalPath(*engine, path)) return false;
  outPath = VString(path.c_str());
  return true;
}

void SetNextJournalPath(VQzDatabase& database, const VString& path) {
  CDBQzBase* engine = database.GetEngineDatabase();
  VRefPtr<DBQzBag> info = engine && engine->HasDataFile() ? engine->RetainDataInfo() : nullptr;
  if (!info) return;
  DBQzBag* element = info->FindElement(kElement);
  if (!element) element = info->AddElement(kElement);
  element->SetString(kNextPath, path);
  engine->SetDataInfo(*info);
}

void ClearNextJournalPath(CDBQzBase& engine) {
  VRefPtr<DBQzBag> info = engine.HasDataFile() ? engine.RetainDataInfo() : nullptr;
  DBQzBag* element = info ? info->FindElement(kElement) : nullptr;
  // Stored only when there was something to remove: a backup of a read-only data file goes on.
  if (element && element->RemoveAttribute(kNextPath)) engine.SetDataInfo(*info);
}

void ClearNextJournalPath(VQzDatabase& database) {
  if (CDBQzBase* engine = database.GetEngineDatabase()) ClearNextJournalPath(*engine);
}

void ChooseNextJournalPath(VQzDatabase* database, const VString& path) {
  if (!database) return;
  if (path.IsEmpty()) return ClearNextJournalPath(*database);
  CDBQzBase* engine = database->GetEngineDatabase();
  const std::string current = engine ? engine->GetJournalPath() : std::string();
  VString recorded;
  if (path.ToUTF8() != current || GetNextJournalPath(database, recorded)) SetNextJournalPath(*database, path);
}

void GetJournalPathAndKind(VQzDatabase* database, VString& outPath, sLONG& outKind) {
  outPath.Clear();
  outKind = -1;
  if (!database) return;
  if (GetNextJournalPath(database, outPath)) {
    outKind = 1;
    return;
  }
  CDBQzBase* engine = database->GetEngineDatabase();
  const std::string current = engine ? engine->GetJournalPath() : std::string();
  if (current.empty()) return;
  outPath = VString(current.c_str());
  outKind = 0;
}

bool GetJournalSequenceNumber(const CDBQzBase& engine, sLONG& outNumber) {
  outNumber = 0;
  if (!engine.HasDataFile()) return false;
  VRefPtr<DBQzBag> info = engine.RetainDataInfo();
  const DBQzBag* element = JournalElement(info);
  if (element && element->GetLong("sequence_number", outNumber)) return true;
  outNumber = 0;
  return false;
}

bool GetJournalSequenceNumber(VQzDatabase* database, sLONG& outNumber) {
  outNumber = 0;
  CDBQzBase* engine = database ? database->GetEngineDatabase() : nullptr;
  return engine && GetJournalSequenceNumber(*engine, outNumber);
}

VError StopJournal(VQzDatabase& database) {
  CDBQzBase* engine = database.GetEngineDatabase();
  VError err = engine ? DBQzSetDataJournal(*engine, std::string(), DBQzUUID()) : VE_OK;
  database.SetJournalEnabled(false);
  return err;
}
