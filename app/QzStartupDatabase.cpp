#include "app/QzStartupDatabase.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "database/VQzDatabase.h"
#include "platform/fundus/VFile.h"
#include "platform/tagwork/VPreferences.h"
#include "ui/dialogs/DataFileDialog.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

const char* const kRecentPath = "general/recent";

VRefPtr<VPreferences> LoadProgramSettingsForStartup(std::string& outPath, bool createFolder) {
  auto settings = VRefPtr<VPreferences>::Adopt(new VPreferences);
  outPath = VQzDatabase::GetProgramSettingsPath(createFolder);
  if (outPath.empty()) return settings;
  if (std::ifstream in(outPath, std::ios::binary); in) {
    std::stringstream text;
    text << in.rdbuf();
    if (!text.str().empty()) settings->LoadFromXML(VString(text.str().c_str()));
  }
  return settings;
}

VString StartupText(const std::string& text) {
  VString out;
  out.FromUTF8(text);
  return out;
}

}  // namespace

sLONG ReadStartupMode() {
  std::string path;
  return LoadProgramSettingsForStartup(path, false)->GetLongPref("general/automatisms", "startup_mode", 4);
}

void RememberLastDatabase(const QzDatabaseFiles& files) {
  if (files.structure.empty()) return;
  std::string path;
  VRefPtr<VPreferences> settings = LoadProgramSettingsForStartup(path, true);
  if (path.empty()) return;
  std::error_code error;
  const std::string structure = fs::absolute(files.structure, error).string();
  const std::string data = files.data.empty() ? std::string() : fs::absolute(files.data, error).string();
  VString oldStructure, oldData;
  settings->GetStringPref(kRecentPath, "last_structure_file", oldStructure);
  settings->GetStringPref(kRecentPath, "last_data_file", oldData);
  if (oldStructure.ToUTF8() == structure && oldData.ToUTF8() == data) return;
  settings->SetStringPref(kRecentPath, "last_structure_file", StartupText(structure));
  settings->SetStringPref(kRecentPath, "last_data_file", StartupText(data));
  VString xml;
  if (settings->SaveToXML(xml) != VE_OK) return;
  const std::string text = xml.ToUTF8();
  ReplaceFileContent(VFilePath(StartupText(path)), text.data(), VSize(text.size()));
}

bool ReadLastDatabase(QzDatabaseFiles& outFiles) {
  std::string path;
  VRefPtr<VPreferences> settings = LoadProgramSettingsForStartup(path, false);
  VString structure, data;
  if (!settings->GetStringPref(kRecentPath, "last_structure_file", structure) || structure.GetLength() == 0)
    return false;
  settings->GetStringPref(kRecentPath, "last_data_file", data);
  std::error_code error;
  if (!fs::is_regular_file(structure.ToUTF8(), error)) return false;
  outFiles.structure = structure.ToUTF8();
  outFiles.data = data.ToUTF8();
  return true;
}

bool ChooseDatabaseToOpen(QzDatabaseFiles& outFiles) {
  // The database opened last is proposed.
  QzDatabaseFiles last;
  ReadLastDatabase(last);
  VString structure, data;
  if (RunOpenDatabaseWindow(StartupText(last.structure), StartupText(last.data), structure, data) != 1) return false;
  outFiles.structure = structure.ToUTF8();
  outFiles.data = data.ToUTF8();
  return true;
}
