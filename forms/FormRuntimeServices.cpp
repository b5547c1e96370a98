#include "forms/FormRuntimeServices.h"

#include <filesystem>

#include "platform/fundus/VFile.h"
#include "platform/fundus/VFolder.h"

using namespace nexa;

void GetExecutablePath(VString& out) {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  out = VString(std::string_view(ec ? std::string() : path.string()));
}

VFolder* RetainLogsFolder(const VFile* file, bool create) {
  if (!file) return nullptr;
  VRefPtr<VFolder> parent = VRefPtr<VFolder>::Adopt(file->RetainParentFolder());
  if (!parent) return nullptr;
  VFilePath path = parent->GetPath();
  if (!path.ToSubFolder(VString("Logs"))) return nullptr;
  auto* logs = new VFolder(path);
  if (logs->Exists()) return logs;
  // A folder that cannot be made is no error of the caller's: it answers null.
  if (!create || logs->CreateRecursive() != VE_OK) {
    logs->Release();
    return nullptr;
  }
  return logs;
}
