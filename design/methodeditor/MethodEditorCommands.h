#pragma once
// The method editor's commands: four-character codes (the first character in the most
// significant byte), and the items of its menu bar they stand for.
#include "platform/fundus/VString.h"

constexpr nexa::uLONG MethodEditorCode(const char (&code)[5]) {
  return (nexa::uLONG(uint8_t(code[0])) << 24) | (nexa::uLONG(uint8_t(code[1])) << 16) |
         (nexa::uLONG(uint8_t(code[2])) << 8) | nexa::uLONG(uint8_t(code[3]));
}

// The menu of the macros: item n runs the n-th macro shown in it ('mEXM' with n).
constexpr nexa::sLONG kMethodEditorMacroMenu = 46;

// The code of an item of the editor's menu bar, 0 for one the editor leaves to the application
// (which posts the item's own code to the process).
nexa::uLONG GetMethodEditorMenuCommand(nexa::sLONG menu, nexa::sLONG item);
