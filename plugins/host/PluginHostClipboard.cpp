#include "plugins/host/PluginHostClipboard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/fenestra/VScrap.h"

using namespace nexa;

namespace {

constexpr int16_t kClipboardNoSuchKind = 1, kClipboardRefused = -1;
constexpr uint8_t kClipboardPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG images under the name other programs know them by (the window layer offers a kind under
// its identifier).
ScrapKind PngKind() { return VScrapKindManager::Get()->GetCode(VString("image/png")); }

// The scrap kind of a four-character kind; 0 for kinds the clipboard does not carry.
ScrapKind ClipboardKindOf(int32_t kind) {
  switch (uint32_t(kind)) {
    case uint32_t(QZ_CLIPBOARD_KIND('T', 'E', 'X', 'T')): return kScrapCodeText;
    case uint32_t(QZ_CLIPBOARD_KIND('P', 'N', 'G', 'f')): return PngKind();
    // RTF under the name other programs offer and ask for it by.
    case uint32_t(QZ_CLIPBOARD_KIND('R', 'T', 'F', ' ')): return VScrapKindManager::Get()->GetCode(VString("text/rtf"));
    case uint32_t(QZ_CLIPBOARD_KIND('P', 'I', 'C', 'T')):
      return VScrapKindManager::Get()->GetCode(VString("com.qz.plugin.picture"));
    case uint32_t(QZ_CLIPBOARD_KIND('s', 't', 'y', 'l')):
      return VScrapKindManager::Get()->GetCode(VString("com.qz.plugin.styled-text"));
    default: return 0;
  }
}

// The length of the PNG image the bytes start with (through its IEND chunk), 0 when they do not.
size_t ClipboardPngLength(const uint8_t* data, size_t size) {
  if (size < 8 || std::memcmp(data, kClipboardPngSignature, 8) != 0) return 0;
  size_t at = 8;
  while (at + 12 <= size) {
    const uint32_t length = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
    if (length > size - at - 12) return 0;
    const bool end = std::memcmp(data + at + 4, "IEND", 4) == 0;
    at += 12 + length;
    if (end) return at;
  }
  return 0;
}

// Some programs answer any kind asked for with the bytes they hold: their text would read as RTF.
// RTF comes only from a clipboard that lists it.
bool Offers(const VScrap& scrap, int32_t kind, ScrapKind scrapKind) {
  if (kind != QZ_CLIPBOARD_KIND('R', 'T', 'F', ' ')) return true;
  std::vector<ScrapKind> kinds;
  scrap.GetAllAvailableKinds(kinds);
  return std::find(kinds.begin(), kinds.end(), scrapKind) != kinds.end();
}

}  // namespace

void AnswerPluginClipboard(QzHostCallBlock& b) {
  VScrap* scrap = VScrap::GetPublicScrap();
  if (!scrap) {
    b.error = kClipboardRefused;
    return;
  }
  auto* block = static_cast<QzBlock*>(b.handle);
  switch (b.param1) {
    case QZ_CLIPBOARD_CLEAR:
      b.error = scrap->Clear() ? 0 : kClipboardRefused;
      return;
    case QZ_CLIPBOARD_PUT: {
      const ScrapKind kind = ClipboardKindOf(b.long1);
      if (!kind || !block || block->size < 0 || (block->size > 0 && !block->data)) {
        b.error = kClipboardRefused;
        return;
      }
      const auto* data = static_cast<const uint8_t*>(block->data);
      const size_t size = size_t(block->size);
      bool ok = scrap->PutData(kind, data, size);
      if (ok && b.long1 == QZ_CLIPBOARD_KIND('P', 'I', 'C', 'T'))
        if (const size_t png = ClipboardPngLength(data, size)) ok = scrap->PutData(PngKind(), data, png);
      b.error = ok ? 0 : kClipboardRefused;
      return;
    }
    case QZ_CLIPBOARD_GET: {
      const ScrapKind kind = ClipboardKindOf(b.long1);
      std::vector<uint8_t> data;
      if (!kind || !block) {
        b.error = kClipboardRefused;
        return;
      }
      if (!Offers(*scrap, b.long1, kind) || !scrap->GetData(kind, data)) {
        b.error = kClipboardNoSuchKind;
        return;
      }
      block->data = data.empty() ? nullptr : std::malloc(data.size());
      if (!data.empty() && !block->data) {
        block->size = 0;
        b.error = kClipboardRefused;
        return;
      }
      if (!data.empty()) std::memcpy(block->data, data.data(), data.size());
      block->size = int64_t(data.size());
      b.error = 0;
      return;
    }
    default: b.error = kClipboardRefused; return;
  }
}
