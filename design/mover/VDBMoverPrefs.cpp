#include "design/mover/VDBMoverPrefs.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/VQzDatabase.h"
#include "design/mover/VQzObject.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VValueBag.h"
#include "platform/tagwork/VPreferences.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

const char* const kMoverSettingsPath = "general/mover";

namespace {

std::unique_ptr<VDBMoverPrefs> gPrefs;

struct LongKey {
  const char* key;
  sLONG VDBMoverPrefs::*field;
  sLONG defaultValue;
  const char* legacyKey;
};

constexpr LongKey kLongKeys[] = {
    {"lists", &VDBMoverPrefs::fLists, 2, "list_default_action"},
    {"style_sheets", &VDBMoverPrefs::fStyleSheets, 2, "stylesheet_default_action"},
    {"filters", &VDBMoverPrefs::fFilters, 2, "filter_default_action"},
    {"pictures", &VDBMoverPrefs::fPictures, 2, "picture_default_action"},
    {"tips", &VDBMoverPrefs::fTips, 2, "tip_default_action"},
    {"menu_bars", &VDBMoverPrefs::fMenuBars, 2, "menu_default_action"},
    {"tables", &VDBMoverPrefs::fTables, 1, "table_default_action"},
    {"forms", &VDBMoverPrefs::fForms, 2, "form_default_action"},
};

// Stores the value unless the parent level gives it already.
void StoreChange(VPreferences& preferences, const char* key, sLONG value) {
  const VPreferences* parent = preferences.GetParent();
  if (parent && parent->HasPref(kMoverSettingsPath, key) && parent->GetLongPref(kMoverSettingsPath, key, 0) == value)
    return;
  preferences.SetLongPref(kMoverSettingsPath, key, value);
}

}  // namespace

VDBMoverPrefs::VDBMoverPrefs(VQzDatabase* application) : fApplication(application) {
  if (fApplication) fApplication->Retain();
}

VDBMoverPrefs::~VDBMoverPrefs() {
  if (fApplication) fApplication->Release();
}

void VDBMoverPrefs::Load(const VPreferences* preferences) {
  if (!preferences) return;
  for (const LongKey& k : kLongKeys) this->*k.field = preferences->GetLongPref(kMoverSettingsPath, k.key, k.defaultValue);
  fShowDialog = preferences->GetLongPref(kMoverSettingsPath, "always_display_dialog", 0) == 1;
  fLog = preferences->GetBooleanPref(kMoverSettingsPath, "log", false);
}

void VDBMoverPrefs::Reload() { Load(fApplication ? fApplication->GetPreferences() : nullptr); }

void VDBMoverPrefs::ReloadFrom(VPreferences* preferences) {
  Load(preferences);
  if (preferences) preferences->Release();
}

VDBMoverPrefs* CreateMoverPrefs(VQzDatabase* application) {
  if (!gPrefs) {
    gPrefs = std::make_unique<VDBMoverPrefs>(application);
    gPrefs->Reload();
  }
  return gPrefs.get();
}

VDBMoverPrefs* GetMoverPrefs() { return gPrefs.get(); }
void DeleteMoverPrefs() { gPrefs.reset(); }

bool ConvertLegacyMoverSettings(const std::vector<uBYTE>* resource, sLONG structureVersion, VPreferences* preferences) {
  if (structureVersion < 16 || structureVersion > 18 || !resource || resource->empty() || !preferences) return false;
  VValueBag bag;
  if (!DataToBag(*resource, bag)) return false;
  for (const LongKey& k : kLongKeys) {
    sLONG value = 0;
    bag.GetLong(VString(k.legacyKey), value);
    StoreChange(*preferences, k.key, value);
  }
  bool always = false, log = false;
  bag.GetBool(VString("always_show_dialog"), always);
  bag.GetBool(VString("log_actions"), log);
  StoreChange(*preferences, "always_display_dialog", always ? 1 : 2);
  const VPreferences* parent = preferences->GetParent();
  if (!parent || parent->GetBooleanPref(kMoverSettingsPath, "log", false) != log || !parent->HasPref(kMoverSettingsPath, "log"))
    preferences->SetBooleanPref(kMoverSettingsPath, "log", log);
  return true;
}

void GetMoverActionName(sLONG action, VString& out) {
  static const char* const kDefaults[] = {"Use the existing object", "Copy",      "Replace",
                                          "Keep both",               "Use another existing object",
                                          "Use the existing table"};
  out.Clear();
  if (action < 1 || action > 6) return;
  VString key = VString::Printf("MoverDefaultActions_%d", int(action - 1));
  GetLocalizedStringOrDefault(out, key, kDefaults[action - 1]);
}

// --- the move log ---

namespace {

struct MoveLog {
  std::FILE* file = nullptr;
};
MoveLog gLog;

void Put(const std::string& text) {
  if (gLog.file) std::fwrite(text.data(), 1, text.size(), gLog.file);
}

}  // namespace

std::string GetMoveLogPath(VQzDatabase* target) {
  if (!target) return std::string();
  VString structure = target->GetStructureFile();
  if (structure.IsEmpty())
    if (VQzDatabase* host = target->GetHostDatabase()) structure = host->GetStructureFile();
  if (structure.IsEmpty()) return std::string();
  return (std::filesystem::path(structure.ToUTF8()).parent_path() / "Logs" / "DBMoverLog.txt").string();
}

bool OpenMoveLog(VQzDatabase* target) {
  CloseMoveLog();
  const std::string path = GetMoveLogPath(target);
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  gLog.file = std::fopen(path.c_str(), "ab");
  if (!gLog.file) return false;
  VString name;
  target->GetName(name);
  VTime now;
  now.FromSystemTime();
  VString date;
  now.GetRfc822String(date);
  Put("\r\n----------\r\n\r\nDatabase: " + name.ToUTF8() + "\r\nPath\t: " + target->GetStructureFile().ToUTF8() +
      "\r\nDate\t: " + date.ToUTF8() + "\r\n\r\n");
  return true;
}

namespace {

// Names come from another program: a line break or another control character in one would
// write lines of its own into the log, so each becomes a space.
std::string LogText(const VString& text) {
  std::string out = text.ToUTF8();
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

}  // namespace

bool WriteMoveLogLine(const VQzObject& object, const sLONG* idBefore, const VString* nameBefore) {
  // An object used as it is, or left out, was not moved.
  if (!gLog.file || object.fAction == kMoverUseExisting || object.fAction == kMoverSkip) return false;
  VString action;
  object.GetActionName(action);
  Put("\t* Object: " + LogText(object.fName) + " Kind : " + LogText(object.fKind) + " ActionType : " + action.ToUTF8() +
      "\r\n");
  if (idBefore && *idBefore != object.fID)
    Put("\t\tObject ID changed - ID was: " + std::to_string(*idBefore) + "\r\n");
  if (nameBefore && *nameBefore != object.fName)
    Put("\t\tObject has been renamed - Name was: " + LogText(*nameBefore) + "\r\n");
  Put("\r\n");
  return true;
}

bool CloseMoveLog() {
  if (gLog.file) {
    std::fclose(gLog.file);
    gLog.file = nullptr;
  }
  return true;
}

bool IsMoveLogOpen() { return gLog.file != nullptr; }

bool AppendMoveLogNote(VQzDatabase* target, const std::string& note) {
  const std::string path = GetMoveLogPath(target);
  std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "ab");
  if (!file) return false;
  const std::string line = "\t" + LogText(VString(note.c_str())) + "\r\n\r\n";
  const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
  return std::fclose(file) == 0 && written;
}
