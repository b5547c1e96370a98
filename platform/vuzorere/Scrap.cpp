#include "platform/vuzorere/Scrap.h"

#include <algorithm>
#include <cstring>

#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "platform/vuzorere/quickdraw/QDPicture.h"
#include "platform/winsys/WindowServer.h"
#include "platform/fundus/UTF8Append.h"

namespace vuzorere {

namespace {

constexpr const char* kTextKind = "text/plain;charset=utf-8";
constexpr const char* kPictureKind = "application/x-qz-pict";
constexpr const char* kPngKind = "image/png";

// What this program put since the last ZeroScrap, by type, in the order put.
struct PutItem {
  uint32_t type;
  std::vector<uint8_t> data;
};
std::vector<PutItem>& PutItems() {
  static auto* items = new std::vector<PutItem>;
  return *items;
}

std::vector<nexa::WSClipboardItem> ClipboardItems() {
  std::vector<nexa::WSClipboardItem> out;
  auto add = [&](const std::string& kind, std::vector<uint8_t> data) {
    for (const nexa::WSClipboardItem& item : out)
      if (item.mimeType == kind) return;  // the first of two text types wins: 'utxt' loses nothing
    nexa::WSClipboardItem item;
    item.mimeType = kind;
    item.data = std::move(data);
    out.push_back(std::move(item));
  };
  // Unicode text first, so that a Mac Roman copy of it never stands for it.
  for (const PutItem& put : PutItems())
    if (put.type == kScrapUnicodeText) {
      const std::string utf8 = UTF16ToUTF8(reinterpret_cast<const uint16_t*>(put.data.data()), put.data.size() / 2);
      add(kTextKind, std::vector<uint8_t>(utf8.begin(), utf8.end()));
    }
  for (const PutItem& put : PutItems()) {
    if (put.type == kScrapUnicodeText) continue;
    if (put.type == kScrapText) {
      const std::string utf8 = MacRomanToUTF8(put.data.data(), put.data.size());
      add(kTextKind, std::vector<uint8_t>(utf8.begin(), utf8.end()));
    } else if (put.type == kScrapPicture) {
      add(kPictureKind, put.data);
      QDPicture picture;
      if (picture.Parse(put.data.data(), put.data.size())) {
        const std::string png = QDCairoEncodePNG(picture);
        if (!png.empty()) add(kPngKind, std::vector<uint8_t>(png.begin(), png.end()));
      }
    } else {
      add(ScrapMimeType(put.type), put.data);
    }
  }
  return out;
}

bool ReadKind(nexa::IWindowServer& server, const std::string& kind, std::vector<uint8_t>& out) {
  if (server.GetClipboard(kind, out)) return true;
  // Other programs offer plain text under the older names too.
  if (kind == kTextKind)
    for (const char* other : {"UTF8_STRING", "text/plain", "STRING"})
      if (server.GetClipboard(other, out)) return true;
  return false;
}

// The type's data as the clipboard has it, converted to the type's own form.
bool ReadType(uint32_t type, std::vector<uint8_t>& out) {
  nexa::IWindowServer* server = nexa::GetWindowServer();
  if (!server) return false;
  std::vector<uint8_t> raw;
  if (!ReadKind(*server, ScrapMimeType(type), raw)) return false;
  if (type == kScrapUnicodeText) {
    const std::vector<uint16_t> units = UTF8ToUTF16(std::string(raw.begin(), raw.end()));
    out.resize(units.size() * 2);
    if (!units.empty()) std::memcpy(out.data(), units.data(), out.size());
  } else if (type == kScrapText) {
    const std::string mac = UTF8ToMacRoman(std::string(raw.begin(), raw.end()));
    out.assign(mac.begin(), mac.end());
  } else {
    out = std::move(raw);
  }
  return true;
}

}  // namespace

std::string ScrapMimeType(uint32_t type) {
  if (type == kScrapText || type == kScrapUnicodeText) return kTextKind;
  if (type == kScrapRTF) return "text/rtf";
  if (type == kScrapPicture) return kPictureKind;
  std::string kind = "application/x-qz-legacy-";
  for (int shift = 24; shift >= 0; shift -= 8) {
    const unsigned char c = static_cast<unsigned char>(type >> shift);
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

OSErr ZeroScrap() {
  PutItems().clear();
  nexa::IWindowServer* server = nexa::GetWindowServer();
  if (!server) return noTypeErr;
  return server->SetClipboard({}) ? noErr : noTypeErr;
}

int32_t GetScrap(Handle destination, uint32_t type) {
  std::vector<uint8_t> data;
  if (!ReadType(type, data)) return noTypeErr;
  if (data.size() > size_t(kMaxHandleSize)) return memFullErr;
  if (destination) {
    SetHandleSize(destination, Size(data.size()));
    if (MemError() != noErr) return MemError();
    if (!data.empty()) std::memcpy(*destination, data.data(), data.size());
  }
  return int32_t(data.size());
}

bool HasScrap(uint32_t type) {
  nexa::IWindowServer* server = nexa::GetWindowServer();
  std::vector<uint8_t> ignored;
  return server && ReadKind(*server, ScrapMimeType(type), ignored);
}

OSErr PutScrap(int32_t length, uint32_t type, const void* data) {
  nexa::IWindowServer* server = nexa::GetWindowServer();
  if (!server || length < 0 || (length > 0 && !data)) return noTypeErr;
  // Another program may have taken the clipboard since: what this one put before is offered
  // again only while the clipboard still holds it as it was put, never over the newer copy.
  if (!PutItems().empty()) {
    const std::vector<nexa::WSClipboardItem> ours = ClipboardItems();
    std::vector<uint8_t> held;
    if (ours.empty() || !server->GetClipboard(ours.front().mimeType, held) || held != ours.front().data)
      PutItems().clear();
  }
  auto& items = PutItems();
  items.erase(std::remove_if(items.begin(), items.end(), [&](const PutItem& i) { return i.type == type; }), items.end());
  const auto* bytes = static_cast<const uint8_t*>(data);
  items.push_back(PutItem{type, std::vector<uint8_t>(bytes, bytes + length)});
  return server->SetClipboard(ClipboardItems()) ? noErr : noTypeErr;
}

std::string UTF16ToUTF8(const uint16_t* units, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    nexa::AppendUTF8(out, c);
  }
  return out;
}

std::vector<uint16_t> UTF8ToUTF16(const std::string& utf8) {
  std::vector<uint16_t> out;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  for (size_t i = 0; i < n;) {
    uint32_t c = s[i];
    size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
    if (extra == 9 || i + extra >= n + (extra ? 0 : 1)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (extra) c &= 0x3F >> extra;
    bool bad = false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) bad = true;
      c = (c << 6) | (s[i + k] & 0x3F);
    }
    if (bad) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    i += extra + 1;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(uint16_t(0xD800 + (c >> 10)));
      out.push_back(uint16_t(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(uint16_t(c));
    }
  }
  return out;
}

}  // namespace vuzorere
