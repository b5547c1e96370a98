#include "legacy/toolbox/resources/VWinResFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <system_error>
#include <vector>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/files/VPath.h"
#include "legacy/toolbox/resources/VResourceName.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

namespace {

namespace fs = std::filesystem;

constexpr sLONG kWinResNameLimit = 30;
constexpr size_t kWinResListedNameLimit = 31;

bool IsAllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A name reaches no other folder: no separator, and not one of the two names of folders.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string AnsiName(const VString& name) {
  char text[kWinResNameLimit + 1];
  name.ToCString(text, sizeof text, kCharSetAnsi);
  return text;
}

}  // namespace

VWinResFile::VWinResFile(const VString& modulePath) {
  std::string module = PathTextToUtf8(modulePath);
  if (module.empty()) {
    std::error_code error;
    module = fs::read_symlink("/proc/self/exe", error).string();
  }
  if (module.empty()) return;
  fs::path path(module);
  fFolder = (path.parent_path() / (path.stem().string() + ".resources")).string();
  std::error_code error;
  fOpen = fs::is_directory(fFolder, error);
}

VWinResFile::~VWinResFile() {
  // Records a caller never gave back go with the file.
  for (auto& [record, entry] : fRecords) {
    if (entry.data) VMemoryMgr::Get()->DisposeHandle(entry.data);
    VMemoryMgr::Get()->DisposeHandle(record);
  }
}

std::string VWinResFile::TypeFolderName(uLONG type) {
  std::string name;
  if (type >= 0x30000000u && type <= 0x39FFFFFFu) name += '_';
  for (int shift = 24; shift >= 0; shift -= 8) name += char((type >> shift) & 0xFF);
  return name;
}

uLONG VWinResFile::TypeOfFolderName(const std::string& name) {
  if (IsAllDigits(name)) return uLONG(sLONG(sWORD(std::stoi(name.substr(0, 6)))));
  const size_t start = name[0] == '_' ? 1 : 0;
  if (name.size() - start < 4) return 0;
  uLONG type = 0;
  for (size_t i = start; i < start + 4; ++i) type = (type << 8) | uBYTE(name[i]);
  return type;
}

std::vector<std::string> VWinResFile::NamesOf(uLONG type) const {
  std::vector<std::string> names;
  std::error_code error;
  const fs::path folder = fs::path(fFolder) / TypeFolderName(type);
  if (fFolder.empty() || !IsPlainName(TypeFolderName(type))) return names;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file(error)) names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

VHandle VWinResFile::MakeRecord(uLONG type, const std::string& name) {
  const std::string typeName = TypeFolderName(type);
  if (fFolder.empty() || !IsPlainName(name) || !IsPlainName(typeName)) return nullptr;
  const fs::path path = fs::path(fFolder) / typeName / name;
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error || !fs::is_regular_file(path, error) || size > 0x7FFFFFF0u) return nullptr;
  VHandle record = VMemoryMgr::Get()->NewClearedHandle(sLONG(sizeof(sLONG)), 0);
  if (!record) return nullptr;
  const sLONG bytes = sLONG(size);
  std::memcpy(*record, &bytes, sizeof bytes);
  fRecords[record] = VRecord{path.string(), bytes, nullptr};
  return record;
}

VHandle VWinResFile::GetNamedResource(uLONG type, const char* name, bool* outCopy) {
  return GetNamedResource(type, VResourceName(name, kCharSetAnsi), outCopy);
}

// A counted name is in the file's own character set, the module's (ANSI), as a C string is.
VHandle VWinResFile::GetNamedResource(uLONG type, const uBYTE* pname, bool* outCopy) {
  return GetNamedResource(type, VResourceName(pname, GetCharSet()), outCopy);
}

VHandle VWinResFile::GetNamedResource(uLONG type, const VString& name, bool* outCopy) {
  if (outCopy) *outCopy = true;
  std::string text = AnsiName(name);
  // "#12" names the resource numbered 12, as the names are listed.
  if (text.size() > 1 && text[0] == '#' && IsAllDigits(text.substr(1))) text.erase(0, 1);
  return MakeRecord(type, text);
}

VHandle VWinResFile::GetResource(uLONG, sWORD, bool*) { return nullptr; }

VArrayLong* VWinResFile::GetResourceTypes() {
  if (!fOpen) return nullptr;
  std::vector<std::string> folders;
  std::error_code error;
  for (fs::directory_iterator it(fFolder, error), end; !error && it != end; it.increment(error))
    if (it->is_directory(error)) folders.push_back(it->path().filename().string());
  if (error) return nullptr;
  std::sort(folders.begin(), folders.end());
  std::vector<sLONG> types;
  for (const std::string& folder : folders)
    if (const uLONG type = TypeOfFolderName(folder)) types.push_back(sLONG(type));
  auto* array = new (std::nothrow) VArrayLong;
  if (array) array->SetFromBuffer(types.data(), sLONG(types.size()));
  return array;
}

VArrayString* VWinResFile::GetResourceNames(uLONG type) {
  if (!fOpen) return nullptr;
  auto* array = new (std::nothrow) VArrayString;
  if (!array) return nullptr;
  for (const std::string& name : NamesOf(type)) {
    auto* text = new (std::nothrow) VText;
    if (!text) continue;
    const std::string listed = IsAllDigits(name) ? "#" + std::to_string(std::stol(name.substr(0, 9)))
                                                 : name.substr(0, kWinResListedNameLimit);
    text->SetCString(listed.c_str(), kCharSetAnsi);
    array->AppendStringPtr(text, false);
  }
  return array;
}

void VWinResFile::ReleaseResource(VHandle resource) {
  const auto it = fRecords.find(resource);
  if (it == fRecords.end()) return;
  ForgetStringListHandle(resource);
  if (it->second.data) VMemoryMgr::Get()->DisposeHandle(it->second.data);
  VMemoryMgr::Get()->DisposeHandle(resource);
  fRecords.erase(it);
}

VHandle VWinResFile::GetIndResource(uLONG type, sWORD index, bool*) {
  const std::vector<std::string> names = NamesOf(type);
  if (index < 1 || size_t(index) > names.size()) return nullptr;
  return MakeRecord(type, names[size_t(index - 1)]);
}

sWORD VWinResFile::CountResources(uLONG type) { return sWORD(std::min<size_t>(NamesOf(type).size(), 32767)); }

char* VWinResFile::LockResource(VHandle resource) {
  const auto it = fRecords.find(resource);
  if (it == fRecords.end()) return nullptr;
  VRecord& record = it->second;
  if (!record.data) {
    std::ifstream in(record.path, std::ios::binary);
    if (!in) return nullptr;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    record.data = VMemoryMgr::Get()->NewHandleFromData(bytes.data(), sLONG(bytes.size()));
    if (!record.data) return nullptr;
    record.size = sLONG(bytes.size());
    VMemoryMgr::Get()->LockHandle(record.data);
  }
  return *record.data;
}

sLONG VWinResFile::GetResourceSize(VHandle resource) {
  const auto it = fRecords.find(resource);
  return it == fRecords.end() ? 0 : it->second.size;
}

VHandle VWinResFile::DetachResource(VHandle resource) {
  const char* data = LockResource(resource);
  if (!data) return nullptr;
  return VMemoryMgr::Get()->NewHandleFromData(data, GetResourceSize(resource));
}

}  // namespace oldbox
