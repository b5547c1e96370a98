#pragma once
// The method editor's commands: four-character codes (the first character in the most
// significant byte), and the items of its menu bar they stand for.
#include <string>
#include <vector>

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

// The application command that runs a project method as the toolbar's run choice says: 1 as it
// is, 2 in the debugger, 3 in a new process, 4 in a new process in the debugger; 0 for none.
nexa::uLONG GetMethodEditorRunCommand(nexa::sLONG choice);

// The code area's contextual menu "ContextualMenuMethodEditor" and the state its items follow.
constexpr const char* kMethodEditorMenuName = "ContextualMenuMethodEditor";
struct MethodMenuState {
  bool editable = true;
  bool selectionEmpty = true;
  bool canPaste = false;       // the public clipboard holds a text
  bool macrosInMenu = false;   // a macro not hidden from the menu
  bool clipboardTexts = false;  // a history entry (when editable) or a user clipboard to list
  bool tokenAtCaret = false;
  bool definition = false;     // the word at the caret can be followed
  bool renamable = false;      // a variable (not a parameter)
};
// The identifiers of the items the state hides.
std::vector<std::string> HiddenMethodMenuItems(const MethodMenuState& state);
// The menu's definition, made once.
void RegisterMethodEditorMenu();
