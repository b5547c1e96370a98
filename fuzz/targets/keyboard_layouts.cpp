// The keyboard layouts an X server names (its XKB rules property, "us,fr"): each name gives a
// language of a country or none, and a layout that gives one is found again for it.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "platform/winsys/XkbKeyboardGroups.h"

QZ_FUZZ_TARGET(keyboard_layouts) {
  if (size > 1 << 12) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> layouts;
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
    layouts.push_back(text.substr(start, comma - start));
  layouts.push_back(text.substr(start));
  for (const std::string& layout : layouts) {
    std::string name;
    const unsigned language = nexa::GetKeyboardLayoutLanguage(layout, &name);
    if (language == 0 && !name.empty()) std::abort();
    if (language != 0 && (language < 0x400 || name.empty())) std::abort();
    if (language != 0 && nexa::FindKeyboardGroupForLanguage(layouts, language) < 0) std::abort();
  }
  return 0;
}
