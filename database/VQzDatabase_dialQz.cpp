#include "database/VQzDatabase_dialQz.h"

#include <cstdlib>
#include <filesystem>

#include "resources/VTipsManager.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {
VQzDatabase* gDialogDatabase = nullptr;
}

VQzDatabase_dialQz::VQzDatabase_dialQz(const std::string& structurePath)
    : VQzDatabase_component(nullptr, 0, structurePath, 0) {}

VQzDatabase_application_impl* VQzDatabase_dialQz::GetApplicationDatabase() {
  VQzDatabase* current = VQzDatabase::GetCurrentDatabase();
  return current && current != this ? current->GetApplicationDatabase() : nullptr;
}

void VQzDatabase_dialQz::GetName(VString& out, bool) const { out = VString("dialQz"); }

void VQzDatabase_dialQz::GetReferenceName(VString& out) const { out = VString("/dialQz"); }

VRefPtr<VQzDatabase_dialQz> CreateDialogDatabase(const std::string& structurePath) {
  if (structurePath.empty() || !fs::exists(structurePath)) return nullptr;
  auto database = VRefPtr<VQzDatabase_dialQz>::Adopt(new VQzDatabase_dialQz(structurePath));
  if (!database->OpenComponent()) return nullptr;
  database->UseResourceFileTips();
  return database;
}

void VQzDatabase_dialQz::UseResourceFileTips() { fTips = std::make_unique<VLegacyTipsManager>(this, GetResourceChain()); }

std::string FindDialogDatabaseFile(const std::string& executableFolder) {
  if (const char* chosen = std::getenv("QZ_DIALOG_DATABASE"); chosen && *chosen)
    return fs::exists(chosen) ? std::string(chosen) : std::string();
  for (const fs::path& candidate : {fs::path(executableFolder) / "dialQz.QZB",
                                    fs::path(executableFolder) / "Resources" / "dialQz.QZB"}) {
    std::error_code error;
    if (fs::exists(candidate, error)) return candidate.string();
  }
  return std::string();
}

VQzDatabase* GetDialogDatabase() { return gDialogDatabase; }
void SetDialogDatabase(VQzDatabase* database) { gDialogDatabase = database; }
