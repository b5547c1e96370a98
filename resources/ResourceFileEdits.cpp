#include "resources/ResourceFileEdits.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "legacy/compat/MacCharset.h"
#include "resources/VLegacyResourceFile.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

constexpr sLONG kResEditNoResourceFile = 72;
constexpr OsType kResEditStringList = MakeOsType('S', 'T', 'R', '#');
constexpr OsType kResEditIcon = MakeOsType('i', 'c', 'n', 's');

std::string ResEditLower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The length-prefixed form of a text, at most 255 bytes.
std::vector<uBYTE> ResEditPString(const VString& text) {
  uBYTE pstring[256] = {0};
  VStringToMacString(text, pstring, 256);
  return std::vector<uBYTE>(pstring, pstring + 1 + pstring[0]);
}

// An open resource file's edit, the current file restored after.
struct StResEditFile {
  explicit StResEditFile(sWORD ref) : before(VLegacyResourceFile::CurResFile()), file(VLegacyResourceFile::FromRefNum(ref)) {
    if (file) VLegacyResourceFile::UseResFile(ref);
  }
  ~StResEditFile() { VLegacyResourceFile::UseResFile(before); }
  sWORD before;
  VLegacyResourceFile* file;
};

// Opens, edits, writes and closes; 72 when it does not open.
template <typename Edit>
sLONG ResEditOnFile(const std::string& path, Edit edit) {
  const sWORD ref = OpenResourceFileOf(path, 3);
  if (ref == -1) return kResEditNoResourceFile;
  edit(ref);
  if (VLegacyResourceFile* file = VLegacyResourceFile::FromRefNum(ref)) file->Update();
  VLegacyResourceFile::CloseRef(ref);
  return 0;
}

}  // namespace

sWORD OpenResourceFileOf(const std::string& path, sWORD permission) {
  for (const fs::path& candidate : {fs::path(path), fs::path(path).replace_extension(".RSR")}) {
    VRefPtr<VLegacyResourceFile> file;
    if (VLegacyResourceFile::Open(candidate.string(), file) != 0 || !file) continue;
    file->SetReadOnly(permission != 3 && permission != 2);
    const sWORD ref = VLegacyResourceFile::OpenRef(file.Get());
    if (ref != -1 && ref != 0) return ref;
  }
  return -1;
}

sLONG SetStringListItem(sWORD index, sWORD refNum, sWORD listID, const VString& text) {
  StResEditFile edit(refNum);
  if (!edit.file || index < 1) return 0;
  std::vector<uBYTE> list;
  VString name;
  if (!edit.file->GetResource(kResEditStringList, listID, list, &name) || list.size() < 2) return 0;
  const sLONG count = (sLONG(list[0]) << 8) | list[1];
  if (index > count) return 0;
  size_t at = 2;
  for (sLONG i = 1; i < index; ++i) {
    if (at >= list.size()) return 0;
    at += 1 + size_t(list[at]);
  }
  if (at >= list.size() || at + 1 + list[at] > list.size()) return 0;
  const std::vector<uBYTE> item = ResEditPString(text);
  list.erase(list.begin() + long(at), list.begin() + long(at + 1 + list[at]));
  list.insert(list.begin() + long(at), item.begin(), item.end());
  edit.file->AddResource(kResEditStringList, listID, name, list.data(), list.size());
  return 0;
}

sLONG SetFileStringListItem(const std::string& path, sWORD listID, sWORD index, const VString& text) {
  return ResEditOnFile(path, [&](sWORD ref) { SetStringListItem(index, ref, listID, text); });
}

sLONG SetResourceString(sWORD refNum, OsType type, sWORD id, const VString& text) {
  StResEditFile edit(refNum);
  if (!edit.file) return 0;
  const std::vector<uBYTE> pstring = ResEditPString(text);
  VString name;
  edit.file->GetResourceInfo(type, id, &name, nullptr);
  edit.file->AddResource(type, id, name, pstring.data(), pstring.size());
  return 0;
}

sLONG SetFileResourceString(const std::string& path, OsType type, sWORD id, const VString& text) {
  return ResEditOnFile(path, [&](sWORD ref) { SetResourceString(ref, type, id, text); });
}

sLONG CopyFileIntoIconResource(const std::string& source, const std::string& target, sWORD id) {
  return ResEditOnFile(target, [&](sWORD ref) {
    std::ifstream in(source, std::ios::binary);
    if (!in) return;
    const std::vector<uBYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    StResEditFile edit(ref);
    std::vector<uBYTE> present;
    VString name;
    if (!edit.file || !edit.file->GetResource(kResEditIcon, id, present, &name)) return;
    edit.file->AddResource(kResEditIcon, id, name, bytes.data(), bytes.size());
  });
}

sLONG CopyIconFileIntoResource(const std::string& icon, const std::string& target, sWORD id) {
  return CopyFileIntoIconResource(icon, target, id);
}

bool FindEngineResourceFile(const std::string& engine, std::string& outPath) {
  const fs::path file(engine);
  const std::string name = file.stem().string() + ".rsr";
  std::error_code ec;
  for (const fs::path& candidate : {file.parent_path() / "Resources" / name, file.parent_path() / name}) {
    if (fs::is_regular_file(candidate, ec)) {
      outPath = candidate.string();
      return true;
    }
  }
  outPath.clear();
  return false;
}

namespace {

bool ResEditFindFile(const std::string& folder, std::string& outPath, const std::string& name, const std::string& extension) {
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return false;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  const std::string wanted = ResEditLower("." + extension);
  for (const fs::path& file : files) {
    if (ResEditLower(file.extension().string()) != wanted) continue;
    if (!name.empty() && ResEditLower(file.stem().string()) != ResEditLower(name)) continue;
    outPath = file.string();
    return true;
  }
  return false;
}

}  // namespace

sLONG FindFileByNameAndExtension(const std::string& folder, std::string& outPath, const std::string& name,
                                 const std::string& extension) {
  ResEditFindFile(folder, outPath, name, extension);
  return 0;
}

sLONG FindFileByExtension(const std::string& folder, std::string& outPath, const std::string& extension) {
  return ResEditFindFile(folder, outPath, std::string(), extension) ? 0 : -43;
}

sLONG FindEngineFile(const std::string& folder, std::string& outPath) { return FindFileByExtension(folder, outPath, "qze"); }
sLONG FindExeFile(const std::string& folder, std::string& outPath) { return FindFileByExtension(folder, outPath, "exe"); }
sLONG FindIcoFile(const std::string& folder, std::string& outPath) { return FindFileByExtension(folder, outPath, "ico"); }
sLONG FindRsrFile(const std::string& folder, std::string& outPath) { return FindFileByExtension(folder, outPath, "rsr"); }
sLONG FindNamedRsrFile(const std::string& folder, const std::string& name, std::string& outPath) {
  return FindFileByNameAndExtension(folder, outPath, name, "rsr");
}

void ClearReadOnly(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return;
  ::chmod(path.c_str(), st.st_mode | S_IWUSR);
}
