#include "design/methodeditor/MethodEditorCommands.h"

#include "platform/fenestra/VContextualMenu.h"
#include "platform/fenestra/VMenu.h"

using nexa::sLONG;
using nexa::uLONG;

uLONG GetMethodEditorMenuCommand(sLONG menu, sLONG item) {
  struct Item {
    sLONG menu, item;
    const char* code;
  };
  static const Item kItems[] = {
      {151, 1, "mFND"},  {151, 2, "mFNT"},  {151, 3, "mFPR"},  {151, 4, "mFSN"},  {151, 5, "mFSP"},
      {151, 6, "mBAL"},  {151, 8, "mREP"},  {151, 9, "mRNX"},  {151, 10, "mRPR"}, {151, 11, "mRAL"},
      {184, 1, "mBMT"},  {184, 2, "mBRA"},  {184, 3, "mNBM"},  {184, 4, "mPBM"},  {186, 1, "mFLD"},
      {186, 2, "mUFL"},  {186, 4, "mFCL"},  {186, 5, "mUFC"},  {186, 7, "mFAL"},  {186, 8, "mUFA"},
      {189, 1, "mVLS"},  {189, 2, "mVLN"},  {189, 3, "mVIN"},  {189, 5, "mBFN"},  {189, 6, "mSFN"},
      {190, 1, "mUPC"},  {190, 2, "mLWC"},  {190, 3, "mcMC"},  {190, 4, "mCMC"},  {300, 1, "mGTD"},
      {300, 2, "mSRF"},  {300, 3, "mSCA"},  {300, 4, "mGLD"},  {300, 6, "mCMT"},  {300, 7, "mSWP"},
      {300, 9, "mSEB"},  {300, 10, "mSOB"}, {300, 11, "mEOB"}, {300, 13, "mLUP"}, {300, 14, "mLDO"},
      {300, 16, "mNXT"}, {300, 17, "mPRV"}, {300, 26, "mSAT"}, {300, 27, "mIMP"}, {300, 28, "mEXP"},
      {300, 30, "mPRP"}, {1400, 6, "CLOS"}, {1400, 8, "SAVE"}, {1400, 10, "REVT"}, {1400, 19, "PGST"}, {1400, 20, "PRNT"},
      {1500, 1, "UNDO"}, {1500, 2, "REDO"}, {1500, 4, "CUT "}, {1500, 5, "COPY"}, {1500, 6, "PAST"},
      {1500, 7, "CLER"}, {1500, 8, "SLAL"},
  };
  if (menu == kMethodEditorMacroMenu && item >= 1) return MethodEditorCode("mEXM");
  for (const Item& entry : kItems)
    if (entry.menu == menu && entry.item == item)
      return (uLONG(uint8_t(entry.code[0])) << 24) | (uLONG(uint8_t(entry.code[1])) << 16) |
             (uLONG(uint8_t(entry.code[2])) << 8) | uLONG(uint8_t(entry.code[3]));
  return 0;
}

uLONG GetMethodEditorRunCommand(sLONG choice) {
  static const uLONG kCodes[] = {MethodEditorCode("EXND"), MethodEditorCode("EXEM"), MethodEditorCode("EXEN"),
                                 MethodEditorCode("EXDN")};
  return choice >= 1 && choice <= 4 ? kCodes[choice - 1] : 0;
}

std::vector<std::string> HiddenMethodMenuItems(const MethodMenuState& state) {
  std::vector<std::string> hidden;
  auto hideIf = [&](bool hide, std::initializer_list<const char*> ids) {
    if (hide) hidden.insert(hidden.end(), ids.begin(), ids.end());
  };
  hideIf(!state.editable || state.selectionEmpty, {"cut"});
  hideIf(state.selectionEmpty, {"copy"});
  hideIf(!state.editable || !state.canPaste, {"past"});
  hideIf(!state.editable, {"comment", "toggle_bookmark"});
  hideIf(!state.editable || state.selectionEmpty, {"upper_case", "lower_case"});
  hideIf(!state.editable || !state.macrosInMenu, {"insert_macro"});
  hideIf(!state.clipboardTexts, {"clipboard_history"});
  hideIf(!state.tokenAtCaret, {"search_references"});
  hideIf(!state.definition, {"goto_definition"});
  hideIf(!state.editable || !state.renamable, {"rename"});
  return hidden;
}

void RegisterMethodEditorMenu() {
  static const bool registered = [] {
    const nexa::VString name(kMethodEditorMenuName);
    nexa::VContextualMenu::RegisterDefinition(name, [name] {
      auto* menu = new nexa::VMenu(name);
      const struct {
        const char* id;
        const char* title;
      } items[] = {{"cut", "Cut"},
                   {"copy", "Copy"},
                   {"past", "Paste"},
                   {"", ""},
                   {"comment", "Comment"},
                   {"upper_case", "Uppercase"},
                   {"lower_case", "Lowercase"},
                   {"insert_macro", "Insert Macro"},
                   {"clipboard_history", "Clipboards"},
                   {"toggle_bookmark", "Toggle Bookmark"},
                   {"", ""},
                   {"goto_definition", "Go to Definition"},
                   {"search_references", "Search References"},
                   {"rename", "Rename"},
                   {"", ""},
                   {"toggle_breakpoint", "Toggle Break Point"}};
      for (const auto& item : items) {
        if (!*item.id)
          menu->AppendSeparator();
        else
          menu->AppendItem(nexa::VString(item.title), nexa::VString(item.id));
      }
      return menu;
    });
    return true;
  }();
  (void)registered;
}
