#include "platform/fenestra/VScrap.h"

#include <unistd.h>

#include <cstring>

#include <algorithm>
#include <mutex>

namespace nexa {

const char* const kScrapKindText = "public.utf8-plain-text";
const char* const kScrapKindPicture = "com.qz.picture";
const char* const kScrapKindFileURL = "com.qz.private.file.url";

namespace {

std::mutex& KindMutex() {
  static std::mutex mutex;
  return mutex;
}

VRefPtr<VScrap>& PublicScrap() {
  static VRefPtr<VScrap> scrap;
  return scrap;
}

VRefPtr<VScrap>& DragScrap() {
  static VRefPtr<VScrap> scrap;
  return scrap;
}

}  // namespace

VScrapKindManager* VScrapKindManager::Get() {
  static VScrapKindManager manager;
  return &manager;
}

VScrapKindManager::VScrapKindManager() {
  fIdentifiers[kScrapCodeText] = VString(kScrapKindText);
  fIdentifiers[kScrapCodePicture] = VString(kScrapKindPicture);
  fIdentifiers[kScrapCodeFileURL] = VString(kScrapKindFileURL);
}

ScrapKind VScrapKindManager::GetCode(const VString& identifier, bool add) {
  if (identifier.IsEmpty()) return 0;
  std::lock_guard<std::mutex> lock(KindMutex());
  for (const auto& [code, known] : fIdentifiers)
    if (known.EqualToStringRaw(identifier)) return code;
  if (!add || fNext == 0xFFFF) return 0;
  ScrapKind code = fNext++;
  fIdentifiers[code] = identifier;
  return code;
}

bool VScrapKindManager::GetIdentifier(ScrapKind code, VString& out) const {
  std::lock_guard<std::mutex> lock(KindMutex());
  auto it = fIdentifiers.find(code);
  if (it == fIdentifiers.end()) return false;
  out = it->second;
  return true;
}

bool VScrapKindManager::GetClipboardFormatName(ScrapKind code, VString& out) const {
  switch (code) {
    case kScrapCodeText: out = VString("UTF8_STRING"); return true;
    case kScrapCodePicture: out = VString("image/png"); return true;
    case kScrapCodeFileURL: out = VString("text/uri-list"); return true;
    default: return GetIdentifier(code, out);
  }
}

VScrap::VScrap() = default;
VScrap::~VScrap() = default;

bool VScrap::Clear() {
  fData.clear();
  return true;
}

bool VScrap::PutData(ScrapKind kind, const void* bytes, VSize size) {
  if (kind == 0) return false;
  const auto* p = static_cast<const uint8_t*>(bytes);
  std::vector<uint8_t> data(p, p + size);
  for (auto& [k, existing] : fData) {
    if (k == kind) {
      existing = std::move(data);
      return true;
    }
  }
  fData.emplace_back(kind, std::move(data));
  return true;
}

bool VScrap::GetData(ScrapKind kind, std::vector<uint8_t>& out) const {
  out.clear();
  for (const auto& [k, data] : fData) {
    if (k == kind) {
      out = data;
      return true;
    }
  }
  return false;
}

sLONG8 VScrap::GetDataSize(ScrapKind kind) const {
  for (const auto& [k, data] : fData)
    if (k == kind) return sLONG8(data.size());
  return -1;
}

void VScrap::GetAllAvailableKinds(std::vector<ScrapKind>& out) const {
  out.clear();
  for (const auto& entry : fData) out.push_back(entry.first);
}

bool VScrap::GetText(VString& out) const {
  std::vector<uint8_t> bytes;
  out.Clear();
  if (!GetData(kScrapCodeText, bytes)) return false;
  out.FromUTF8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return true;
}

bool VScrap::PutText(const VString& text, sLONG mode) {
  VString all;
  if (mode != 2) GetText(all);
  all.AppendString(text);
  std::string utf8 = all.ToUTF8();
  return PutData(kScrapCodeText, utf8.data(), utf8.size());
}

void VScrap::GetFilePaths(std::vector<VString>& out) const {
  out.clear();
  std::vector<uint8_t> bytes;
  if (!GetData(kScrapCodeFileURL, bytes)) return;
  VString all;
  all.FromUTF8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  all.GetSubStrings(u'\n', out);
}

bool VScrap::PutFilePaths(const std::vector<VString>& paths) {
  std::string all;
  for (const VString& path : paths) {
    if (!all.empty()) all += '\n';
    all += path.ToUTF8();
  }
  return PutData(kScrapCodeFileURL, all.data(), all.size());
}

sLONG VScrap::CountFilePaths() const {
  std::vector<VString> paths;
  GetFilePaths(paths);
  return sLONG(paths.size());
}

bool VScrap::GetFilePath(sLONG index, VFilePath& out) const {
  std::vector<VString> paths;
  GetFilePaths(paths);
  if (index < 1 || index > sLONG(paths.size())) return false;
  out = VFilePath(paths[size_t(index - 1)]);
  return !out.IsEmpty();
}

bool VScrap::PutFilePath(const VFilePath& path) {
  if (path.IsEmpty()) return false;
  return PutFilePaths({path.GetPath()});
}

bool VScrap::AppendFilePath(const VFilePath& path) {
  if (path.IsEmpty()) return false;
  std::vector<VString> paths;
  GetFilePaths(paths);
  paths.push_back(path.GetPath());
  return PutFilePaths(paths);
}

VScrap* VScrap::GetPublicScrap() {
  VRefPtr<VScrap>& scrap = PublicScrap();
  if (!scrap) scrap = VRefPtr<VScrap>::Adopt(new VScrap);
  return scrap.Get();
}

void VScrap::SetPublicScrap(VScrap* scrap) { PublicScrap().Set(scrap); }

namespace {
ScrapKind PIDKind() { return VScrapKindManager::Get()->GetCode(VString("dyn.private.qz.scrap.pid")); }
}  // namespace

bool VScrap::PutPID() {
  const sLONG pid = sLONG(::getpid());
  return PutData(PIDKind(), &pid, sizeof pid);
}

bool VScrap::SamePID() const {
  std::vector<uint8_t> data;
  if (!GetData(PIDKind(), data) || data.size() != sizeof(sLONG)) return false;
  sLONG pid = 0;
  std::memcpy(&pid, data.data(), sizeof pid);
  return pid == sLONG(::getpid());
}

VPrivateScrap::VPrivateScrap() = default;
VPrivateScrap::~VPrivateScrap() = default;

VScrap* VDragAndDrop::GetScrap() { return DragScrap().Get(); }

void VDragAndDrop::SetScrap(VScrap* scrap) { DragScrap().Set(scrap); }

}  // namespace nexa
