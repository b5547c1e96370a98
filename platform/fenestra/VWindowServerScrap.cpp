#include "platform/fenestra/VWindowServerScrap.h"

#include <algorithm>
#include <cstring>

namespace nexa {

namespace {
constexpr const char* kTextMime = "text/plain;charset=utf-8";
// Kinds of design objects ("com.qz.private-editor-form"...) and the MIME types that carry them.
constexpr const char* kPrivateObjectPrefix = "com.qz.private-";
constexpr const char* kPrivateMimePrefix = "application/x-";
}

VWindowServerScrap::VWindowServerScrap() = default;
VWindowServerScrap::~VWindowServerScrap() = default;

std::string VWindowServerScrap::MimeTypeOfKind(ScrapKind kind) {
  if (kind == kScrapCodeText) return kTextMime;
  VString identifier;
  if (!VScrapKindManager::Get()->GetIdentifier(kind, identifier)) return std::string();
  std::string name = identifier.ToUTF8();
  // The design objects another program can paste are offered under MIME types of their own, so
  // they show among the clipboard's targets.
  if (name.rfind(kPrivateObjectPrefix, 0) == 0) return kPrivateMimePrefix + name;
  return name;
}

ScrapKind VWindowServerScrap::KindOfMimeType(const std::string& mimeType) {
  if (mimeType == kTextMime) return kScrapCodeText;
  const size_t prefix = std::strlen(kPrivateMimePrefix);
  if (mimeType.rfind(kPrivateMimePrefix, 0) == 0 && mimeType.compare(prefix, std::strlen(kPrivateObjectPrefix), kPrivateObjectPrefix) == 0)
    return VScrapKindManager::Get()->GetCode(VString(mimeType.substr(prefix).c_str()));
  return VScrapKindManager::Get()->GetCode(VString(mimeType.c_str()));
}

bool VWindowServerScrap::Clear() {
  fItems.clear();
  IWindowServer* server = GetWindowServer();
  return server ? server->SetClipboard(fItems) : VScrap::Clear();
}

bool VWindowServerScrap::PutData(ScrapKind kind, const void* bytes, VSize size) {
  IWindowServer* server = GetWindowServer();
  if (!server) return VScrap::PutData(kind, bytes, size);
  const std::string mime = MimeTypeOfKind(kind);
  if (kind == 0 || mime.empty()) return false;
  // Once another program took the clipboard, what we put before is no longer there.
  std::vector<std::string> held, ours;
  server->GetClipboardTypes(held);
  for (const WSClipboardItem& item : fItems) ours.push_back(item.mimeType);
  if (held != ours) fItems.clear();
  const auto* p = static_cast<const uint8_t*>(bytes);
  std::vector<uint8_t> data(p, p + size);
  auto it = std::find_if(fItems.begin(), fItems.end(), [&mime](const WSClipboardItem& i) { return i.mimeType == mime; });
  if (it != fItems.end())
    it->data = std::move(data);
  else
    fItems.push_back({mime, std::move(data)});
  return server->SetClipboard(fItems);
}

bool VWindowServerScrap::GetData(ScrapKind kind, std::vector<uint8_t>& out) const {
  IWindowServer* server = GetWindowServer();
  if (!server) return VScrap::GetData(kind, out);
  const std::string mime = MimeTypeOfKind(kind);
  out.clear();
  return !mime.empty() && server->GetClipboard(mime, out);
}

sLONG8 VWindowServerScrap::GetDataSize(ScrapKind kind) const {
  std::vector<uint8_t> data;
  return GetData(kind, data) ? sLONG8(data.size()) : -1;
}

void VWindowServerScrap::GetAllAvailableKinds(std::vector<ScrapKind>& out) const {
  IWindowServer* server = GetWindowServer();
  if (!server) return VScrap::GetAllAvailableKinds(out);
  out.clear();
  std::vector<std::string> types;
  server->GetClipboardTypes(types);
  for (const std::string& type : types)
    if (ScrapKind kind = KindOfMimeType(type)) out.push_back(kind);
}

}  // namespace nexa
