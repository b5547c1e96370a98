#include "design/search/StructureOpener.h"

#include <cctype>
#include <cstdio>
#include <system_error>
#include <utility>

#include "database/DatabaseFileHelpers.h"
#include "database/VQzDatabase.h"
#include "design/search/StructureExport.h"
#include "platform/fundus/VFilePath.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/DBQzBag.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzFileDialog.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

StructureReopener& Reopener() {
  static StructureReopener reopen;
  return reopen;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

}  // namespace

VString OpenerDataFilePath(const fs::path& dataFile, const fs::path& openerFolder) {
  const std::string data = dataFile.string();
  std::string folder = openerFolder.string();
  // The folder's whole name only: "/apps/shop" is not the start of "/apps/shopping/...".
  if (!folder.empty() && folder.back() != '/') folder += '/';
  if (folder.size() > 1 && StartsWithNoCase(data, folder)) return VString(("\\" + data.substr(folder.size())).c_str());
  return VString(data.c_str());
}

bool WriteStructureOpener(VQzDatabase* database, const fs::path& file, std::vector<std::string>* problems) {
  VRefPtr<DBQzBag> definition = RetainStructureDefinition(database, false);
  if (!definition) {
    if (problems) problems->push_back("the structure definition cannot be read");
    return false;
  }
  std::error_code error;
  if (fs::exists(file, error)) {
    if (problems) problems->push_back(file.string() + ": already exists");
    return false;
  }
  // The opener's own information is all it needs beyond the definition.
  definition->RemoveElements("base_extra");
  auto info = DBQzBag::New();
  info->SetString("data_file_path", OpenerDataFilePath(database->GetDataFilePath(), file.parent_path()));
  info->SetBool("structure_opener", true);
  if (!CreateStructureFromDefinition(file.string(), definition.Get(), problems)) return false;
  VRefPtr<CDBQzManager> manager = CDBQzManager::RetainManager();
  VError err = VE_OK;
  VRefPtr<CDBQzBase> base = manager ? manager->OpenBase(file.string(), true, err) : nullptr;
  const bool stored = base && base->SetStructureInfo(*info) == VE_OK;
  if (base) base->Close();
  if (!stored) {
    if (problems) problems->push_back(file.string() + ": the data file's path cannot be stored");
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::remove((file.string() + suffix).c_str());
  }
  return stored;
}

void SetStructureReopener(StructureReopener reopen) { Reopener() = std::move(reopen); }

void CreateStructureOpener(VQzDatabase* database) {
  if (!database) return;
  const fs::path data = database->GetDataFilePath();
  const std::string proposed = data.stem().string() + "_opener" + data.extension().string();
  std::vector<VFilePath> chosen;
  if (!ShowFileDialog(VFilePath(VString((data.parent_path().string() + "/").c_str())), VString(proposed.c_str()),
                      VString(), VString("Create the structure file opener"), kFileDialogSave, chosen, 0) ||
      chosen.empty())
    return;
  // Whatever the name typed ends with (the data file's extension is proposed), a structure file.
  fs::path file(chosen.front().GetPath().ToUTF8());
  file.replace_extension(".QZB");
  std::vector<std::string> problems;
  if (!WriteStructureOpener(database, file, &problems)) {
    std::string text = "The structure file opener could not be created";
    for (const std::string& problem : problems) text += "\r" + problem;
    ShowAlert(VString(text.c_str()), 0);
    return;
  }
  if (Reopener() && AskConfirmation(0, VString("Do you want to open now the structure opener?")))
    Reopener()(VString(file.string().c_str()), database->GetDataFile());
}
