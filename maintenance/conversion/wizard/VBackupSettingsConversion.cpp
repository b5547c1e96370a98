// The resource files a structure of the previous format kept beside it join the files its backup
// saves.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "database/VDatabaseStartupParameters.h"
#include "maintenance/conversion/VDatabaseConversion.h"
#include "maintenance/conversion/wizard/VLegacyStructureConversion.h"
#include "platform/fundus/VFile.h"
#include "platform/tagwork/VPreferences.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

constexpr const char* kIncludedFiles = "PreferencesQz/Backup/Settings/General/IncludesFiles";

// The settings file whatever the case of its name, as the platform's file system matches it.
fs::path FindBackupSettingsFile(const fs::path& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::string name = entry.path().filename().string();
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (name == "backup.xml" && entry.is_regular_file(ec)) return entry.path();
  }
  return fs::path();
}

}  // namespace

bool ConvertBackupSettings(const VDatabaseStartupParameters& parameters, VConversionUndo* undo) {
  const fs::path structure(parameters.fStructureFile.ToUTF8());
  if (structure.empty() || structure.parent_path().empty()) return true;
  const fs::path file = FindBackupSettingsFile(structure.parent_path() / "Preferences" / "Backup");
  if (file.empty()) return true;
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto settings = VRefPtr<VPreferences>::Adopt(new VPreferences);
  if (!in || settings->LoadFromXML(VString(text.str().c_str())) != VE_OK) return true;

  VString value;
  sLONG count = 0;
  if (settings->GetStringPref(kIncludedFiles, "count", value)) count = sLONG(std::atol(value.ToUTF8().c_str()));
  bool added = false;
  std::error_code ec;
  for (const char* extension : {".qzr", ".rsr"}) {
    const std::string name = structure.stem().string() + extension;
    if (!fs::exists(structure.parent_path() / name, ec)) continue;
    ++count;
    settings->SetStringPref(kIncludedFiles, ("f" + std::to_string(count)).c_str(), VString(("./" + name).c_str()));
    added = true;
  }
  if (!added) return true;
  settings->SetStringPref(kIncludedFiles, "count", VString(std::to_string(count).c_str()));
  VString xml;
  if (settings->SaveToXML(xml) != VE_OK) return false;
  const std::string bytes = xml.ToUTF8();
  if (undo) undo->NoteRewritten(file);
  return ReplaceFileContent(VFilePath(VString(file.string().c_str())), bytes.data(), bytes.size()) == VE_OK;
}
