#include "plugins/host/PluginHostCharsets.h"

#include <cstring>
#include <string>
#include <vector>

#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VTextConverters.h"
#include "plugins/host/PluginHostRecords.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr int16_t kCsRefused = -1;
constexpr int32_t kCsUTF16Tag = 0x55543136;  // 'UT16': the text side is UTF-16, else Mac characters

// The result, when the plug-in takes that many bytes.
void CsAnswer(QzHostCallBlock& b, const void* bytes, size_t size) {
  if (b.longValue < 0 || size > size_t(b.longValue)) {
    b.error = kCsRefused;
    return;
  }
  QzBlock* out = NewPluginBlock(bytes, size);
  if (!out) {
    b.error = kCsRefused;
    return;
  }
  b.textHandle = out;
  b.longValue = int32_t(size);
}

void TextToCharset(QzHostCallBlock& b, const uint8_t* data, size_t size, nexa::CharSet charSet) {
  VString text;
  if (b.long3 == kCsUTF16Tag) {
    std::vector<nexa::UniChar> units(size / 2);
    std::memcpy(units.data(), data, units.size() * 2);
    text.FromBlock(units.data(), sLONG(units.size()));
  } else if (!MacStringToVString(data, sLONG(size), text)) {
    b.error = kCsRefused;
    return;
  }
  std::vector<char> bytes;
  if (!nexa::VTextConverters::Get()->ConvertFromVString(text, charSet, bytes)) {
    b.error = kCsRefused;
    return;
  }
  CsAnswer(b, bytes.data(), bytes.size());
}

// The text composed (normal form C) before it is written.
void CharsetToText(QzHostCallBlock& b, const uint8_t* data, size_t size, nexa::CharSet charSet) {
  VString text;
  if (!nexa::VTextConverters::Get()->ConvertToVString(data, size, charSet, text)) {
    b.error = kCsRefused;
    return;
  }
  if (nexa::VIntlMgr* intl = nexa::VIntlMgr::GetCurrentMgr()) intl->NormalizeString(text, nexa::eNormalizeC);
  if (b.long3 == kCsUTF16Tag) {
    CsAnswer(b, text.GetCPointer(), size_t(text.GetLength()) * sizeof(nexa::UniChar));
    return;
  }
  std::string mac;
  if (!VStringToMacBytes(text, mac)) {
    b.error = kCsRefused;
    return;
  }
  CsAnswer(b, mac.data(), mac.size());
}

}  // namespace

bool DispatchCharsetSelector(int16_t s, QzHostCallBlock* block) {
  if (s != 673 && s != 674) return false;
  QzHostCallBlock& b = *block;
  b.textHandle = nullptr;
  const uint8_t* data = nullptr;
  size_t size = 0;
  const auto charSet = nexa::CharSet(b.shortValue);
  if (!ReadPluginBlock(b.handle, data, size) || !nexa::VTextConverters::Get()->IsKnownCharSet(charSet)) {
    b.error = kCsRefused;
    return true;
  }
  if (s == 673) TextToCharset(b, data, size, charSet);
  else CharsetToText(b, data, size, charSet);
  return true;
}
