#include "plugins/host/PluginHostFolderFiles.h"

#include <filesystem>
#include <string>

#include "database/VQzDatabase.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFilePath.h"
#include "platform/fundus/VString.h"

using nexa::VString;

namespace {

constexpr int16_t kFolderRefused = -1, kErrBadName = -37;

// The file of that bare name in the application's folder; false for any other name.
bool FolderFile(const QzHostCallBlock& b, std::filesystem::path& out) {
  VString name;
  MacStringToVString(b.name + 1, b.name[0], name);
  const std::string utf8 = name.ToUTF8();
  if (utf8.empty() || utf8 == "." || utf8 == ".." || utf8.find('/') != std::string::npos ||
      utf8.find('\0') != std::string::npos)
    return false;
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (!database) return false;
  const std::filesystem::path folder = database->GetStructureFilePath().parent_path();
  if (folder.empty()) return false;
  out = folder / utf8;
  return true;
}

}  // namespace

bool DispatchFolderFileSelector(int16_t selector, QzHostCallBlock* block) {
  if (selector != 101 && selector != 127) return false;
  QzHostCallBlock& b = *block;
  std::filesystem::path path;
  if (!FolderFile(b, path)) {
    b.error = kErrBadName;
    return true;
  }
  if (selector == 127) {
    std::error_code e;
    b.flag = std::filesystem::is_regular_file(path, e);
    return true;
  }
  // 101: the block's bytes as the file, written so that a crash leaves the old file or the new.
  const auto* data = static_cast<const QzBlock*>(b.handle);
  if (!data || data->size < 0 || (data->size > 0 && !data->data)) {
    b.error = kFolderRefused;
    return true;
  }
  const nexa::VFilePath target{VString(path.string().c_str())};
  if (nexa::ReplaceFileContent(target, data->data, nexa::VSize(data->size)) != nexa::VE_OK) b.error = kFolderRefused;
  return true;
}
