#include "platform/winsys/XkbKeyboardGroups.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace nexa {

namespace {

// The display of DISPLAY, closed with the object; null when there is none to open.
struct StXkbDisplay {
  StXkbDisplay() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return;
    int major = XkbMajorVersion, minor = XkbMinorVersion, event = 0, error = 0, reason = 0;
    display = XkbOpenDisplay(const_cast<char*>(name), &event, &error, &major, &minor, &reason);
  }
  ~StXkbDisplay() {
    if (display) XCloseDisplay(display);
  }
  StXkbDisplay(const StXkbDisplay&) = delete;
  StXkbDisplay& operator=(const StXkbDisplay&) = delete;
  Display* display = nullptr;
};

std::vector<std::string> LayoutsOf(Display* display) {
  std::vector<std::string> out;
  const Atom rules = XInternAtom(display, "_XKB_RULES_NAMES", True);
  if (rules == None) return out;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, DefaultRootWindow(display), rules, 0, 1024, False, XA_STRING, &type, &format,
                         &items, &after, &data) != Success || !data)
    return out;
  // Rules, model, layouts, variants, options: zero-terminated strings one after the other.
  const char* text = reinterpret_cast<const char*>(data);
  size_t at = 0;
  for (int field = 0; field < 2 && at < items; ++field) at += std::strlen(text + at) + 1;
  if (at < items) {
    const std::string layouts(text + at, strnlen(text + at, items - at));
    size_t start = 0;
    while (start <= layouts.size()) {
      const size_t comma = layouts.find(',', start);
      out.push_back(layouts.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  XFree(data);
  return out;
}

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::vector<std::string> GetKeyboardGroupLayouts() {
  StXkbDisplay x;
  return x.display ? LayoutsOf(x.display) : std::vector<std::string>();
}

int FindKeyboardGroupForLanguage(const std::vector<std::string>& layouts, unsigned language) {
  char locale[64] = {};
  UErrorCode status = U_ZERO_ERROR;
  if (language == 0 || uloc_getLocaleForLCID(language & 0xFFFF, locale, sizeof locale, &status) <= 0 ||
      U_FAILURE(status))
    return -1;
  char code[16] = {}, country[16] = {};
  status = U_ZERO_ERROR;
  uloc_getLanguage(locale, code, sizeof code, &status);
  status = U_ZERO_ERROR;
  uloc_getCountry(locale, country, sizeof country, &status);
  // A layout is named by the language ("fr", "de") or by the country ("us", "gb", "jp").
  const std::string byLanguage = Lower(code), byCountry = Lower(country);
  for (size_t i = 0; i < layouts.size(); ++i)
    if (!layouts[i].empty() && (layouts[i] == byLanguage || layouts[i] == byCountry)) return int(i);
  // Else a layout of the same language in another country ("ara" for Arabic, "ch" for German).
  for (size_t i = 0; i < layouts.size(); ++i)
    if (const unsigned of = GetKeyboardLayoutLanguage(layouts[i]); of != 0 && (of & 0x3FF) == (language & 0x3FF))
      return int(i);
  return -1;
}

unsigned GetKeyboardLayoutLanguage(const std::string& layout, std::string* outName) {
  if (outName) outName->clear();
  if (layout.size() < 2 || layout.size() > 8) return 0;
  for (char c : layout)
    if (!std::isalpha(static_cast<unsigned char>(c))) return 0;
  const bool byCountry = layout.size() == 2;
  std::string asked = byCountry ? "und_" : "";
  for (char c : layout) {
    const auto letter = static_cast<unsigned char>(c);
    asked += char(byCountry ? std::toupper(letter) : std::tolower(letter));
  }
  char likely[64] = {}, code[16] = {}, country[16] = {};
  UErrorCode status = U_ZERO_ERROR;
  uloc_addLikelySubtags(asked.c_str(), likely, sizeof likely, &status);
  if (U_FAILURE(status)) return 0;
  status = U_ZERO_ERROR;
  uloc_getLanguage(likely, code, sizeof code, &status);
  status = U_ZERO_ERROR;
  uloc_getCountry(likely, country, sizeof country, &status);
  // A country ICU does not know comes back with the default language: not this one's.
  if (!*code || !*country || (byCountry && asked.compare(4, std::string::npos, country) != 0)) return 0;
  const std::string locale = std::string(code) + "_" + country;
  const unsigned language = uloc_getLCID(locale.c_str());
  // Only a language of a country (a neutral one has no sublanguage).
  if (language < 0x400) return 0;
  if (outName) {
    UChar name[128] = {};
    status = U_ZERO_ERROR;
    const int32_t length = uloc_getDisplayName(locale.c_str(), "en", name, 127, &status);
    char utf8[512] = {};
    int32_t bytes = 0;
    if (U_SUCCESS(status)) u_strToUTF8(utf8, sizeof utf8 - 1, &bytes, name, length, &status);
    if (U_SUCCESS(status)) outName->assign(utf8, size_t(bytes));
  }
  return language;
}

bool LockKeyboardGroupForLanguage(unsigned language) {
  StXkbDisplay x;
  if (!x.display) return false;
  const int group = FindKeyboardGroupForLanguage(LayoutsOf(x.display), language);
  if (group < 0 || group >= XkbNumKbdGroups) return false;
  const bool sent = XkbLockGroup(x.display, XkbUseCoreKbd, unsigned(group));
  XSync(x.display, False);
  return sent;
}

int GetLockedKeyboardGroup() {
  StXkbDisplay x;
  if (!x.display) return -1;
  XkbStateRec state{};
  if (XkbGetState(x.display, XkbUseCoreKbd, &state) != Success) return -1;
  return state.locked_group;
}

}  // namespace nexa
