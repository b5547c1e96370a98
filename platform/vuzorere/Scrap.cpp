#include "platform/vuzorere/Scrap.h"

#include <cstring>
#include <vector>

#include "platform/winsys/WindowServer.h"

namespace vuzorere {

std::string ScrapMimeType(uint32_t type) {
  if (type == 0x54455854) return "text/plain;charset=utf-8";  // 'TEXT'
  if (type == 0x50494354) return "image/x-pict";              // 'PICT'
  std::string kind = "application/x-qz-scrap-";
  for (int shift = 24; shift >= 0; shift -= 8) {
    const unsigned char c = static_cast<unsigned char>(type >> shift);
    // The code's bytes as hexadecimal where they are not letters or digits.
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      kind += char(c);
    } else {
      static const char digits[] = "0123456789abcdef";
      kind += '%';
      kind += digits[c >> 4];
      kind += digits[c & 15];
    }
  }
  return kind;
}

int32_t GetScrap(Handle destination, uint32_t type) {
  nexa::IWindowServer* server = nexa::GetWindowServer();
  std::vector<uint8_t> data;
  if (!server || !server->GetClipboard(ScrapMimeType(type), data)) return noTypeErr;
  if (data.size() > size_t(kMaxHandleSize)) return memFullErr;
  if (destination) {
    SetHandleSize(destination, Size(data.size()));
    if (MemError() != noErr) return MemError();
    if (!data.empty()) std::memcpy(*destination, data.data(), data.size());
  }
  return int32_t(data.size());
}

OSErr PutScrap(int32_t length, uint32_t type, const void* data) {
  nexa::IWindowServer* server = nexa::GetWindowServer();
  if (!server || length < 0 || (length > 0 && !data)) return noTypeErr;
  nexa::WSClipboardItem item;
  item.mimeType = ScrapMimeType(type);
  item.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
  return server->SetClipboard({item}) ? noErr : noTypeErr;
}

}  // namespace vuzorere
