#include "resources/VResourceChain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "legacy/compat/MacCharset.h"

using namespace nexa;

namespace {

// The file already exists: the caller opens it instead.
constexpr sWORD kErrDuplicateFile = -48;

// Every lookup leaves the current resource file as it found it.
class StCurrentResourceFile {
 public:
  StCurrentResourceFile() : fSaved(VLegacyResourceFile::CurResFile()) {}
  ~StCurrentResourceFile() { VLegacyResourceFile::UseResFile(fSaved); }
  StCurrentResourceFile(const StCurrentResourceFile&) = delete;
  StCurrentResourceFile& operator=(const StCurrentResourceFile&) = delete;

 private:
  sWORD fSaved;
};

constexpr OsType kStringList = MakeOsType('S', 'T', 'R', '#');

}  // namespace

VResourceChain::~VResourceChain() {
  for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it) {
    if (VLegacyResourceFile* file = VLegacyResourceFile::FromRefNum(it->ref)) file->Update();
    if (it->closesAtEnd) VLegacyResourceFile::CloseRef(it->ref);
  }
}

void VResourceChain::AddResourceFile(sWORD ref, bool closesAtEnd) {
  if (ref == -1 || FindResourceFile(ref)) return;
  fEntries.push_back({ref, closesAtEnd});
}

void VResourceChain::AddResourceFile(VLegacyResourceFile* file) {
  if (!file) return;
  const bool open = file->GetRefNum() != -1;
  AddResourceFile(VLegacyResourceFile::OpenRef(file), !open);
}

sWORD VResourceChain::RemoveResourceFile(sWORD ref) {
  auto it = std::find_if(fEntries.begin(), fEntries.end(), [ref](const Entry& e) { return e.ref == ref; });
  if (it == fEntries.end()) return 0;
  // A change that cannot be written keeps the file open, so that nothing is lost silently.
  if (VLegacyResourceFile* file = VLegacyResourceFile::FromRefNum(ref))
    if (const sWORD error = file->Update(); error != 0) return error;
  if (it->closesAtEnd) VLegacyResourceFile::CloseRef(ref);
  fEntries.erase(it);
  return 0;
}

bool VResourceChain::FindResourceFile(sWORD ref, bool* outClosesAtEnd) const {
  for (const Entry& e : fEntries)
    if (e.ref == ref) {
      if (outClosesAtEnd) *outClosesAtEnd = e.closesAtEnd;
      return true;
    }
  return false;
}

VLegacyResourceFile* VResourceChain::FileOf(sWORD ref) const {
  if (ref == -1 && !fEntries.empty()) ref = fEntries.back().ref;
  return FindResourceFile(ref) ? VLegacyResourceFile::FromRefNum(ref) : nullptr;
}

bool VResourceChain::GetResource(OsType type, sLONG id, std::vector<uBYTE>& out, VString* outName) const {
  StCurrentResourceFile current;
  for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it) {
    VLegacyResourceFile::UseResFile(it->ref);
    VLegacyResourceFile* file = VLegacyResourceFile::FromRefNum(it->ref);
    if (file && file->GetResource(type, id, out, outName)) return true;
  }
  out.clear();
  return false;
}

bool VResourceChain::GetNamedResource(OsType type, const VString& name, std::vector<uBYTE>& out, sWORD* outID) const {
  StCurrentResourceFile current;
  for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it) {
    VLegacyResourceFile::UseResFile(it->ref);
    VLegacyResourceFile* file = VLegacyResourceFile::FromRefNum(it->ref);
    if (file && file->GetNamedResource(type, name, out, outID)) return true;
  }
  out.clear();
  return false;
}

sWORD VResourceChain::CountResources(OsType type) const {
  StCurrentResourceFile current;
  sLONG total = 0;
  for (const Entry& e : fEntries) {
    VLegacyResourceFile::UseResFile(e.ref);
    if (VLegacyResourceFile* file = VLegacyResourceFile::FromRefNum(e.ref)) total += file->CountResources(type);
  }
  return sWORD(std::min<sLONG>(total, 0x7FFF));
}

bool VResourceChain::GetIndexedResource(OsType type, sLONG index, std::vector<uBYTE>& out, sWORD* outID) const {
  out.clear();
  if (index < 1) return false;
  StCurrentResourceFile current;
  sLONG before = 0;
  for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it) {
    VLegacyResourceFile::UseResFile(it->ref);
    VLegacyResourceFile* file = VLegacyResourceFile::FromRefNum(it->ref);
    const sLONG count = file ? file->CountResources(type) : 0;
    if (before + count >= index) return file->GetIndexedResource(type, index - before, out, outID);
    before += count;
  }
  return false;
}

sWORD VResourceChain::CountTypes() const {
  StCurrentResourceFile current;
  sLONG total = 0;
  for (const Entry& e : fEntries) {
    VLegacyResourceFile::UseResFile(e.ref);
    if (VLegacyResourceFile* file = VLegacyResourceFile::FromRefNum(e.ref)) total += file->CountTypes();
  }
  return sWORD(std::min<sLONG>(total, 0x7FFF));
}

void VResourceChain::GetIndType(OsType& outType, sLONG index) const {
  if (index < 1) return;
  StCurrentResourceFile current;
  sLONG before = 0;
  for (const Entry& e : fEntries) {
    VLegacyResourceFile::UseResFile(e.ref);
    VLegacyResourceFile* file = VLegacyResourceFile::FromRefNum(e.ref);
    const sLONG count = file ? file->CountTypes() : 0;
    if (before + count >= index) {
      file->GetIndType(index - before, outType);
      return;
    }
    before += count;
  }
}

void VResourceChain::GetIndString(VString& out, sLONG listID, sLONG index) const {
  std::vector<uBYTE> list;
  if (!GetResource(kStringList, listID, list) || !GetIndexedStringFromList(list, index, out)) out.Clear();
}

bool VResourceChain::GetListString(sLONG listID, sLONG index, VString& out) const {
  GetIndString(out, listID, index);
  return !out.IsEmpty();
}

bool VResourceChain::GetListStrings(sLONG listID, std::vector<VString>& out) const {
  out.clear();
  std::vector<uBYTE> list;
  return GetResource(kStringList, listID, list) && ReadStringList(list, out);
}

std::vector<sWORD> VResourceChain::GetResourceFileRefs() const {
  std::vector<sWORD> refs;
  for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it) refs.push_back(it->ref);
  return refs;
}

sWORD VResourceChain::FindFileOfResource(OsType type, sLONG id) const {
  for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it) {
    VLegacyResourceFile* file = VLegacyResourceFile::FromRefNum(it->ref);
    if (file && id >= -32768 && id <= 32767 && file->GetResourceInfo(type, sWORD(id), nullptr, nullptr)) return it->ref;
  }
  return -1;
}

bool VResourceChain::GetResourceInFile(sWORD ref, OsType type, sLONG id, std::vector<uBYTE>& out) const {
  if (!FindResourceFile(ref)) return GetResource(type, id, out);
  return GetResourceOfFile(ref, type, id, out);
}

bool VResourceChain::GetIndexedResourceInFile(sWORD ref, OsType type, sLONG index, std::vector<uBYTE>& out,
                                              sWORD* outID) const {
  if (!FindResourceFile(ref)) return GetIndexedResource(type, index, out, outID);
  StCurrentResourceFile current;
  VLegacyResourceFile::UseResFile(ref);
  VLegacyResourceFile* file = VLegacyResourceFile::FromRefNum(ref);
  out.clear();
  return file && file->GetIndexedResource(type, index, out, outID);
}

sWORD VResourceChain::CountResourcesInFile(sWORD ref, OsType type) const {
  if (!FindResourceFile(ref)) return CountResources(type);
  VLegacyResourceFile* file = VLegacyResourceFile::FromRefNum(ref);
  return file ? file->CountResources(type) : 0;
}

sWORD VResourceChain::CountTypesInFile(sWORD ref) const {
  if (!FindResourceFile(ref)) return CountTypes();
  VLegacyResourceFile* file = VLegacyResourceFile::FromRefNum(ref);
  return file ? file->CountTypes() : 0;
}

void VResourceChain::GetIndTypeInFile(sWORD ref, OsType& outType, sLONG index) const {
  if (!FindResourceFile(ref)) return GetIndType(outType, index);
  if (VLegacyResourceFile* file = VLegacyResourceFile::FromRefNum(ref)) file->GetIndType(index, outType);
}

bool VResourceChain::GetResourceOfFile(sWORD ref, OsType type, sLONG id, std::vector<uBYTE>& out) const {
  out.clear();
  VLegacyResourceFile* file = FileOf(ref);
  if (!file) return false;
  StCurrentResourceFile current;
  VLegacyResourceFile::UseResFile(file->GetRefNum());
  return file->GetResource(type, id, out);
}

sWORD VResourceChain::AddResourceToFile(sWORD ref, const void* data, size_t size, OsType type, sWORD id,
                                        const VString& name) {
  VLegacyResourceFile* file = FileOf(ref);
  if (!file) return VLegacyResourceFile::kErrFileNotFound;
  StCurrentResourceFile current;
  VLegacyResourceFile::UseResFile(file->GetRefNum());
  return file->AddResource(type, id, name, data, size);
}

sWORD VResourceChain::RemoveResourceFromFile(sWORD ref, OsType type, sWORD id) {
  VLegacyResourceFile* file = FileOf(ref);
  if (!file) return VLegacyResourceFile::kErrFileNotFound;
  StCurrentResourceFile current;
  VLegacyResourceFile::UseResFile(file->GetRefNum());
  return file->RemoveResource(type, id);
}

sWORD VResourceChain::UpdateResourceFile(sWORD ref) {
  VLegacyResourceFile* file = FileOf(ref);
  return file ? file->Update() : sWORD(VLegacyResourceFile::kErrFileNotFound);
}

sWORD OpenResourceFileOfFile(const std::string& path, bool readOnly, sWORD& outRef, bool* outAlreadyOpen) {
  outRef = -1;
  if (outAlreadyOpen) *outAlreadyOpen = false;
  if (path.empty()) return VLegacyResourceFile::kErrNoMap;
  if (sWORD open = VLegacyResourceFile::FindOpenPath(path); open != -1) {
    outRef = open;
    if (outAlreadyOpen) *outAlreadyOpen = true;
    return 0;
  }
  VRefPtr<VLegacyResourceFile> file;
  if (VLegacyResourceFile::Open(path, file) != 0) return VLegacyResourceFile::kErrNoMap;
  // A file its owner write-protected stays so, even in a folder where a new one could replace it.
  struct stat st {};
  const bool protectedFile =
      ::access(path.c_str(), W_OK) != 0 || (::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0);
  file->SetReadOnly(readOnly || protectedFile);
  outRef = VLegacyResourceFile::OpenRef(file.Get());
  return outRef == -1 ? VLegacyResourceFile::kErrNoMap : 0;
}

sWORD CreateLegacyResourceFile(const std::string& path) {
  if (path.empty()) return 0;
  // Claim the path exclusively first: a file that appears meanwhile is opened, never replaced.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? kErrDuplicateFile : -36;
  ::close(fd);
  if (VLegacyResourceFile::CreateEmpty(path)) return 0;
  ::unlink(path.c_str());
  return -36;
}

bool ReadStringList(const std::vector<uBYTE>& list, std::vector<VString>& out) {
  out.clear();
  if (list.size() < 2) return false;
  const size_t count = size_t(list[0]) << 8 | list[1];
  size_t at = 2;
  for (size_t i = 0; i < count; ++i) {
    // A length beyond the bytes present spoils the whole list.
    if (at >= list.size() || at + 1 + list[at] > list.size()) {
      out.clear();
      return false;
    }
    VString text;
    if (list[at] > 0 && !MacStringToVString(&list[at + 1], list[at], text)) {
      out.clear();
      return false;
    }
    out.push_back(text);
    at += 1 + size_t(list[at]);
  }
  return true;
}

std::vector<uBYTE> MakeStringList(const std::vector<VString>& strings) {
  std::vector<uBYTE> list{uBYTE(strings.size() >> 8), uBYTE(strings.size())};
  for (const VString& text : strings) {
    uint8_t pstring[256] = {0};
    VStringToMacString(text, pstring, 256);
    list.insert(list.end(), pstring, pstring + 1 + pstring[0]);
  }
  return list;
}

bool GetIndexedStringFromList(const std::vector<uBYTE>& list, sLONG index, VString& out) {
  out.Clear();
  if (list.size() < 2 || index < 1) return false;
  // The count is the big-endian word the string list was stored with.
  const sLONG count = sLONG(list[0]) << 8 | list[1];
  if (index > count) return false;
  size_t at = 2;
  for (sLONG i = 1; i < index; ++i) {
    if (at >= list.size()) return false;
    at += 1 + size_t(list[at]);
  }
  if (at >= list.size() || at + 1 + list[at] > list.size()) return false;
  return list[at] > 0 && MacStringToVString(&list[at + 1], list[at], out);
}
