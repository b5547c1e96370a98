#pragma once
// Keyboard layouts on an X display follow the language through the XKB groups the user set up
// (setxkbmap -layout us,fr): the group whose layout is the language's is locked. Layouts are
// never loaded or changed here.
#include <string>
#include <vector>

namespace nexa {

// The layouts of the display's groups, in group order ("us", "fr"); empty without a display or
// without the XKB rules property.
std::vector<std::string> GetKeyboardGroupLayouts();
// The group (from 0) whose layout is that of the Windows language code (0x40C: "fr"), -1 when
// none of the layouts is.
int FindKeyboardGroupForLanguage(const std::vector<std::string>& layouts, unsigned language);
// The Windows language of a layout named by its country ("us": 0x409, "be": 0x813) or, for a
// longer name, by its language ("ara"); 0 when the name is neither. `outName` gets the language
// in English ("English (United States)").
unsigned GetKeyboardLayoutLanguage(const std::string& layout, std::string* outName = nullptr);
// Locks that group on the display named by DISPLAY; false when there is no display, no such
// group, or the server refused.
bool LockKeyboardGroupForLanguage(unsigned language);
// The display's locked group, -1 without a display.
int GetLockedKeyboardGroup();

}  // namespace nexa
