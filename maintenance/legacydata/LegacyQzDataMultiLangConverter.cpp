#include "maintenance/legacydata/LegacyQzDataMultiLangConverter.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "legacy/compat/MacCharset.h"
#include "maintenance/legacydata/LegacyDataBytes.h"
#include "platform/fundus/VFile.h"

using namespace nexa;

namespace {

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool ParseDecimal(const std::string& text, sLONG& out) {
  const std::string part = Trim(text);
  if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != std::string::npos) return false;
  out = sLONG(std::strtol(part.c_str(), nullptr, 10));
  return true;
}

}  // namespace

CharSet LegacyCharSetOfLanguage(sLONG language) {
  // The primary language of the code names the script its texts were written in.
  switch (language & 0x3FF) {
    case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F:  // Bulgarian, Russian, Ukrainian, ...
      return VTC_MAC_CYRILLIC;
    case 0x1A:  // Croatian and Serbian: Cyrillic only for Serbian in Cyrillic
      return language == 0x0C1A ? VTC_MAC_CYRILLIC : VTC_MAC_CENTRAL_EUROPE;
    case 0x08: return VTC_MAC_GREEK;
    case 0x1F: return VTC_MAC_TURKISH;
    case 0x05: case 0x0E: case 0x15: case 0x1B: case 0x24: case 0x25: case 0x26: case 0x27:
      return VTC_MAC_CENTRAL_EUROPE;
    case 0x11: return VTC_SHIFT_JIS;
    case 0x03: case 0x06: case 0x07: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0F: case 0x10:
    case 0x13: case 0x14: case 0x16: case 0x1D: case 0x21: case 0x2D: case 0x36: case 0x38:
      return VTC_MAC_ROMAN;
    default: return VTC_UNKNOWN;
  }
}

VString LegacyBytesToString(const void* bytes, sLONG count, CharSet charSet) {
  VString out;
  if (count <= 0) return out;
  if (charSet == VTC_UNKNOWN) {
    if (!MacStringToVString(bytes, count, out)) out.Clear();
    return out;
  }
  VRefPtr<VToUnicodeConverter> converter =
      VRefPtr<VToUnicodeConverter>::Adopt(VTextConverters::Get()->RetainToUnicodeConverter(charSet));
  if (!converter || !converter->IsValid() || !converter->ConvertString(bytes, VSize(count), nullptr, out)) out.Clear();
  return out;
}

LegacyQzDataMultiLangConverter::LegacyQzDataMultiLangConverter(const VFilePath& folder) {
  if (folder.IsEmpty()) return;
  VFilePath path = folder;
  if (!path.ToSubFile(VString("multilang.txt"))) return;
  std::vector<uBYTE> bytes;
  if (VFile(path).GetContent(bytes) != VE_OK) return;
  VString text = LegacyBytesToString(bytes.data(), sLONG(bytes.size()), VTC_UTF_8);
  ReadTable(text.ToUTF8());
}

void LegacyQzDataMultiLangConverter::ReadTable(const std::string& text) {
  std::string line;
  std::vector<std::string> lines;
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '\n';
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  for (const std::string& raw : lines) {
    const std::vector<std::string> parts = SplitLegacyText(Trim(raw), ';');
    if (parts.size() != 3 && parts.size() != 4) continue;
    std::vector<sLONG> numbers(parts.size());
    bool valid = true;
    for (size_t i = 0; i < parts.size() && valid; ++i) valid = ParseDecimal(parts[i], numbers[i]);
    if (!valid || numbers[0] > 255 || numbers[1] > 255) continue;
    const sLONG language = numbers.back();
    CharSet charSet = LegacyCharSetOfLanguage(language);
    if (charSet == VTC_UNKNOWN) charSet = LegacyCharSetOfLanguage((language & 0x3FF) | 0x400);
    if (charSet == VTC_UNKNOWN) continue;
    const sLONG key = parts.size() == 3 ? numbers[0] : numbers[0] | numbers[1] << 16;
    const sLONG field = parts.size() == 3 ? numbers[1] : numbers[2];
    auto& inner = fTable[key];
    if (inner.count(field)) continue;  // the first line for a field wins
    inner[field] = charSet;
    ++fCount;
  }
}

void LegacyQzDataMultiLangConverter::Select(sLONG key) {
  fKey = key;
  const auto found = fTable.find(key);
  fCurrent = found == fTable.end() || found->second.empty() ? nullptr : &found->second;
}

sLONG LegacyQzDataMultiLangConverter::SelectTable(sLONG table) {
  const sLONG previous = fKey;
  Select(table);
  return previous;
}

sLONG LegacyQzDataMultiLangConverter::EnterSubtableField(sLONG field) {
  const sLONG previous = fKey;
  Select(fKey | field << 16);
  return previous;
}

CharSet LegacyQzDataMultiLangConverter::GetConverter(sLONG field) const {
  if (fCurrent) {
    const auto found = fCurrent->find(field);
    if (found != fCurrent->end()) return found->second;
  }
  return VTC_UNKNOWN;
}

bool LegacyQzDataMultiLangConverter::HasFieldEntry(sLONG field) const { return fCurrent && fCurrent->count(field); }
