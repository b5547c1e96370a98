#include "platform/winsys/WindowServerKeys.h"

#include <strings.h>

#include <cstring>

#include "platform/fundus/VString.h"
#include "platform/winsys/WindowServer.h"

namespace nexa {

namespace {

struct KeyName {
  const char* name;
  uLONG code;
};

// The first name of a code is the one it is written with.
constexpr KeyName kKeyNames[] = {
    {"Backspace", kKeyBackspace}, {"Tab", kKeyTab},         {"Return", kKeyReturn},     {"Enter", kKeyEnter},
    {"Escape", kKeyEscape},       {"Esc", kKeyEscape},      {"Space", kKeySpace},       {"PageUp", kKeyPageUp},
    {"PageDown", kKeyPageDown},   {"End", kKeyEnd},         {"Home", kKeyHome},         {"Left", kKeyLeft},
    {"Up", kKeyUp},               {"Right", kKeyRight},     {"Down", kKeyDown},         {"Insert", kKeyInsert},
    {"Delete", kKeyDelete},       {"Del", kKeyDelete},      {"Help", kKeyHelp},         {"+", kKeyAdd},
    {"Plus", kKeyAdd},            {"-", kKeySubtract},      {"Minus", kKeySubtract},
};

}  // namespace

uLONG KeyCodeFromName(const std::string& name) {
  for (const KeyName& k : kKeyNames)
    if (::strcasecmp(k.name, name.c_str()) == 0) return k.code;
  if ((name[0] == 'F' || name[0] == 'f') && name.size() >= 2 && name.size() <= 3) {
    int n = 0;
    for (size_t i = 1; i < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9') return 0;
      n = n * 10 + (name[i] - '0');
    }
    return n >= 1 && n <= 15 ? kKeyF1 + uLONG(n - 1) : 0;
  }
  if (name.size() == 1) return KeyCodeForCharacter(char32_t(uint8_t(name[0])));
  return 0;
}

std::string KeyNameFromCode(uLONG keyCode) {
  for (const KeyName& k : kKeyNames)
    if (k.code == keyCode) return k.name;
  if (keyCode >= kKeyF1 && keyCode <= kKeyF15) return "F" + std::to_string(keyCode - kKeyF1 + 1);
  if ((keyCode >= kKeyA && keyCode < kKeyA + 26) || (keyCode >= kKey0 && keyCode < kKey0 + 10))
    return std::string(1, char(keyCode));
  return {};
}

uLONG KeyCodeForCharacter(char32_t c) {
  if (c >= 'a' && c <= 'z') return kKeyA + uLONG(c - 'a');
  if (c >= 'A' && c <= 'Z') return kKeyA + uLONG(c - 'A');
  if (c >= '0' && c <= '9') return kKey0 + uLONG(c - '0');
  if (c == ' ') return kKeySpace;
  return 0;
}

uLONG ModifierFromName(const std::string& name) {
  if (::strcasecmp(name.c_str(), "shift") == 0) return kWSModShift;
  if (::strcasecmp(name.c_str(), "ctrl") == 0 || ::strcasecmp(name.c_str(), "control") == 0) return kWSModControl;
  if (::strcasecmp(name.c_str(), "alt") == 0 || ::strcasecmp(name.c_str(), "option") == 0) return kWSModAlt;
  if (::strcasecmp(name.c_str(), "meta") == 0 || ::strcasecmp(name.c_str(), "command") == 0) return kWSModMeta;
  return 0;
}

std::string UTF8FromCodePoint(char32_t c) {
  std::u16string units;
  if (c >= 0x10000 && c < 0x110000) {
    units += char16_t(0xD800 + ((c - 0x10000) >> 10));
    units += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else if (c < 0xD800 || (c >= 0xE000 && c < 0x10000)) {
    units += char16_t(c);
  }
  return VString(std::u16string_view(units)).ToUTF8();
}

std::u32string CodePointsFromUTF8(const std::string& utf8) {
  // Bad bytes come back as U+FFFD from the string layer; they are left out.
  VString text;
  text.FromUTF8(utf8);
  const std::u16string_view units = text.View();
  std::u32string out;
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    if (c != 0xFFFD) out += c;
  }
  return out;
}

}  // namespace nexa
