#include "plugins/host/PluginHostCharsets.h"

#include <cstring>
#include <string>
#include <vector>

#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VTextConverters.h"
#include "platform/fundus/VValueBag.h"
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

// 424: the bytes of the handle's block converted by the kind in long1 into a new block in the
// text handle: 0 UTF-16 to Mac characters, 1 Mac characters to UTF-16, 2 Mac characters to the
// Windows code page, 3 the Windows code page to Mac characters (at most 32000 bytes), 4 and 5
// the bytes unchanged. long2, when not 0, says what the strings of kinds 2 to 4 are (1 counted
// to counted, 2 counted to zero-terminated, 3 zero-terminated to counted, 4 zero-terminated to
// zero-terminated), and makes kind 0 read a 16-bit byte count and UTF-16 characters into a
// counted Mac string, kind 1 a counted Mac string into a 16-bit byte count and at most 127
// UTF-16 characters. The plug-in's own bytes are never written.
constexpr size_t kMostConvertedBytes = 32000;

bool DecodeCodePage(const uint8_t* data, size_t size, VString& text) {
  return nexa::VTextConverters::Get()->ConvertToVString(data, size, nexa::VTC_WINDOWS_1252, text);
}

bool EncodeCodePage(const VString& text, std::string& out) {
  std::vector<char> bytes;
  if (!nexa::VTextConverters::Get()->ConvertFromVString(text, nexa::VTC_WINDOWS_1252, bytes)) return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

VString UnitsOf(const uint8_t* data, size_t size) {
  std::vector<nexa::UniChar> units(size / 2);
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
  VString text;
  text.FromBlock(units.data(), sLONG(units.size()));
  return text;
}

bool ConvertBytes(int32_t kind, int32_t form, const uint8_t* data, size_t size, std::string& out) {
  VString text;
  if (form < 0 || form > 4) return false;
  if (form != 0 && (kind == 0 || kind == 1)) {
    if (kind == 0) {
      uint16_t count = 0;
      if (size < 2) return false;
      std::memcpy(&count, data, 2);
      std::string mac;
      if (!VStringToMacBytes(UnitsOf(data + 2, std::min<size_t>(count, size - 2)), mac, 255)) return false;
      out.assign(1, char(mac.size()));
      out += mac;
      return true;
    }
    if (size < 1 || !MacStringToVString(data + 1, sLONG(std::min<size_t>(data[0], size - 1)), text)) return false;
    text.Truncate(std::min<sLONG>(text.GetLength(), 127));
    const uint16_t count = uint16_t(text.GetLength() * 2);
    out.assign(reinterpret_cast<const char*>(&count), 2);
    out.append(reinterpret_cast<const char*>(text.GetCPointer()), count);
    return true;
  }
  if (form != 0) {
    if (kind < 2 || kind > 4) return false;
    // The source string: counted (forms 1, 2) or up to its zero (3, 4).
    size_t length = 0;
    if (form <= 2) {
      if (size < 1) return false;
      length = std::min<size_t>(data[0], size - 1);
      ++data;
    } else {
      while (length < size && data[length]) ++length;
    }
    std::string converted;
    if (!ConvertBytes(kind, 0, data, length, converted)) return false;
    if (form == 1 || form == 3) {
      converted.resize(std::min<size_t>(converted.size(), 255));
      out.assign(1, char(converted.size()));
      out += converted;
    } else {
      out = converted;
      out.push_back(0);
    }
    return true;
  }
  switch (kind) {
    case 0: return VStringToMacBytes(UnitsOf(data, size), out);
    case 1:
      if (!MacStringToVString(data, sLONG(size), text)) return false;
      out.assign(reinterpret_cast<const char*>(text.GetCPointer()), size_t(text.GetLength()) * 2);
      return true;
    case 2: return MacStringToVString(data, sLONG(size), text) && EncodeCodePage(text, out);
    case 3:
      if (!DecodeCodePage(data, size, text) || !VStringToMacBytes(text, out)) return false;
      out.resize(std::min(out.size(), kMostConvertedBytes));
      return true;
    case 4:
    case 5: out.assign(reinterpret_cast<const char*>(data), size); return true;
    default: return false;
  }
}

void ConvertText(QzHostCallBlock& b) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  std::string out;
  if (!ReadPluginBlock(b.handle, data, size) || !ConvertBytes(b.long1, b.long2, data, size, out)) {
    b.error = kCsRefused;
    return;
  }
  if (!(b.textHandle = NewPluginBlock(out.data(), out.size()))) b.error = kCsRefused;
}

// 657: a value bag stored in the handle's block as its XML text, root "bag", indented: UTF-16
// with a closing zero in a new block in the text handle; none when the bytes are no bag.
void BagToXML(QzHostCallBlock& b) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!ReadPluginBlock(b.handle, data, size) || size == 0) return;
  nexa::VValueBag bag;
  nexa::VConstPtrStream stream(data, nexa::VSize(size));
  bool read = stream.OpenReading() == nexa::VE_OK && bag.ReadFromStream(&stream) == nexa::VE_OK;
  stream.CloseReading();
  VString xml;
  if (!read || bag.DumpXML(xml, VString("bag"), true) != nexa::VE_OK) return;
  std::vector<nexa::UniChar> units(xml.GetCPointer(), xml.GetCPointer() + xml.GetLength());
  units.push_back(0);
  b.textHandle = NewPluginBlock(units.data(), units.size() * sizeof(nexa::UniChar));
}

}  // namespace

bool DispatchCharsetSelector(int16_t s, QzHostCallBlock* block) {
  if (s != 673 && s != 674 && s != 424 && s != 657) return false;
  QzHostCallBlock& b = *block;
  b.textHandle = nullptr;
  if (s == 424 || s == 657) {
    if (s == 424) ConvertText(b);
    else BagToXML(b);
    return true;
  }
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
