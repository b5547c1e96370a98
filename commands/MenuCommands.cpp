// The menu commands. A menu is named by a menu reference (a text) or by its number in a
// process's menu bars; the process is the last numeric parameter (-1, the current one, when left
// out). Commands on a menu or item that cannot be found do nothing and answer 0 or an empty text;
// only installing a menu bar reports an error.
#include <algorithm>
#include <string>
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "database/VQzDatabase.h"
#include "forms/input/InputForms.h"
#include "forms/objects/controls/VFormObject_BevelButton.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "forms/objects/static/PictureReferences.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VReal.h"
#include "platform/fenestra/VWindow.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzLegacyGlobals.h"
#include "ui/ApplicationMenuBar.h"
#include "ui/ExecuteMenuItem.h"
#include "ui/VMenuList.h"
#include "ui/VTreeMenu.h"
#include "ui/VTreeMenuContextualResults.h"
#include "ui/VTreeMenuManager.h"

using nexa::sLONG;
using nexa::VRefPtr;
using nexa::VString;

namespace {

constexpr nexa::sWORD kMenuBarError = 31;
constexpr nexa::UniChar kCheckMarkChar = 18;

bool IsText(const CommandCall& call, sLONG n) { return n <= call.parameterCount && IsTextValueType(GetParameterType(call, n)); }
bool IsNumber(const CommandCall& call, sLONG n) {
  return n <= call.parameterCount && !IsStarParameter(call, n) && !IsText(call, n);
}

// Parameter n as a process number when it is numeric; the current process otherwise.
sLONG ProcessParameter(const CommandCall& call, sLONG n) { return IsNumber(call, n) ? GetLongParameter(call, n) : -1; }

// The menu parameter 1 names, retained (null when none); outItem gets the bar item that holds it.
VRefPtr<VTreeMenu> MenuParameter(const CommandCall& call, sLONG process, VRefPtr<VTreeMenuItem>* outItem = nullptr) {
  VString reference;
  sLONG number = -1;
  if (IsText(call, 1))
    GetTextParameter(call, 1, reference);
  else
    number = GetLongParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return {};
  VTreeMenuItem* holder = nullptr;
  VTreeMenu* menu = GetTreeMenuManager()->ResolveMenu(reference, number, process, &holder);
  if (outItem) *outItem = VRefPtr<VTreeMenuItem>::Adopt(holder);
  else if (holder) holder->Release();
  return VRefPtr<VTreeMenu>::Adopt(menu);
}

// The item parameter 2 names in the menu; null outside 1..count.
VTreeMenuItem* ItemParameter(const CommandCall& call, const VTreeMenu* menu) {
  if (!menu) return nullptr;
  const sLONG n = VTreeMenuManager::ResolveItemNumber(menu, GetLongParameter(call, 2));
  return menu->GetMenuItemAt(n);
}

// The item of (menu; item; ...; process at processParameter), null when none.
VTreeMenuItem* TargetItem(const CommandCall& call, sLONG processParameter, VRefPtr<VTreeMenu>& holder) {
  holder = MenuParameter(call, ProcessParameter(call, processParameter));
  return ItemParameter(call, holder.Get());
}

// Changes to the installed bars show in the window.
void MenusChanged() { GetTreeMenuManager()->RefreshShownBars(-1); }

void SetEnabledDeep(VTreeMenu& menu, bool enabled, std::vector<const VTreeMenu*>& open) {
  for (const VTreeMenu* m : open)
    if (m == &menu) return;
  open.push_back(&menu);
  for (sLONG i = 1; i <= menu.GetItemCount(); ++i) {
    VTreeMenuItem* item = menu.GetMenuItemAt(i);
    item->SetEnabled(enabled);
    if (VTreeMenu* sub = item->GetSubMenu()) SetEnabledDeep(*sub, enabled, open);
  }
  open.pop_back();
}

// Items from a text: cut at ";" (and carriage returns when asked), each parsed for its
// meta-characters; empty parts make none. Literal: the whole text is one item.
void InsertItems(VTreeMenu& menu, sLONG after, const VString& text, bool literal, const VString& subMenu,
                 bool splitReturns) {
  std::vector<VString> parts;
  if (literal) {
    parts.push_back(text);
  } else {
    std::u16string all = text.ToU16(), part;
    for (char16_t c : all) {
      if (c == u';' || (splitReturns && c == u'\r')) {
        parts.emplace_back(std::u16string_view(part));
        part.clear();
      } else {
        part += c;
      }
    }
    parts.emplace_back(std::u16string_view(part));
  }
  VTreeMenu* sub = subMenu.IsEmpty() ? nullptr : GetTreeMenuManager()->FindMenu(subMenu);
  bool first = true;
  for (const VString& part : parts) {
    if (part.IsEmpty()) continue;
    VTreeMenuItem* item = menu.NewMenuItemWithText(part, ++after + 0, !literal);
    if (first && sub) item->SetSubMenu(sub);
    first = false;
    item->Release();
  }
}

// A pop-up's items from its text, cut at ";" and carriage returns and parsed for their
// meta-characters; or, when the character 1 cuts the text in more parts, cut there and taken as
// they are (a name of the user's own that may hold marks or ";").
void InsertPopUpItems(VTreeMenu& menu, const VString& text) {
  const std::u16string given = text.ToU16();
  const auto count = [&given](char16_t c) { return std::count(given.begin(), given.end(), c); };
  if (count(u'\x01') <= count(u';') + count(u'\r')) {
    InsertItems(menu, menu.GetItemCount(), text, false, VString(), true);
    return;
  }
  sLONG after = menu.GetItemCount();
  size_t from = 0;
  for (size_t at = 0; at <= given.size(); ++at) {
    if (at < given.size() && given[at] != u'\x01') continue;
    const VString part(std::u16string_view(given).substr(from, at - from));
    InsertItems(menu, after, part, true, VString(), false);
    after = menu.GetItemCount();
    from = at + 1;
  }
}

// The bar a number (of the structure's bars) or a text (a reference, else a bar's name) names,
// as a new menu of the database; empty when none.
VString NewMenuFromBar(const CommandCall& call, sLONG n, bool keep, bool* outMade = nullptr) {
  if (outMade) *outMade = false;
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  VMenuList* list = database ? database->GetMenuList() : nullptr;
  VString reference;
  if (IsText(call, n)) {
    VString text;
    GetTextParameter(call, n, text);
    if (GetTreeMenuManager()->HasMenu(text)) {
      if (!keep) return text;
      return GetTreeMenuManager()->NewMenu(text, database, false, true);
    }
    if (list) reference = list->FindMenuRefByName(text);
  } else if (list) {
    reference = list->FindMenuRefById(GetLongParameter(call, n));
  }
  if (reference.IsEmpty() || !list) return VString();
  VTreeMenu* instance = list->NewInstanceOfBar(reference);
  if (!instance) return VString();
  GetTreeMenuManager()->KeepMenu(instance);
  instance->Release();
  if (outMade) *outMade = true;
  return instance->GetReference();
}

// Shows the menu at the mouse (or the point given, in the window's coordinates or the screen's) in
// the front window; the item chosen, null when none.
VRefPtr<VTreeMenuItem> PopUp(VTreeMenu& menu, sLONG defaultItem, const nexa::VPoint* at, bool atOnScreen = false) {
  // Nobody to choose (headless without a script): the menu is not even shown.
  if (!IsFormUserPresent()) return {};
  nexa::VWindow window = nexa::VWindowMgr::Get()->GetFrontWindow();
  if (window.IsNull()) window = GetApplicationMenuBarWindow();
  if (window.IsNull()) return {};
  // Without a point, under the mouse's place in the window.
  nexa::VPoint where = at ? *at : nexa::VPoint(20, 40);
  if (at && atOnScreen) window.GlobalToLocal(where);
  const VTreeMenuContextualResults results = menu.ShowContextual(window, where, defaultItem);
  return VRefPtr<VTreeMenuItem>::Adopt(results.RetainItem());
}

}  // namespace

void DoCreateMenu(CommandCall& call, sLONG) {
  VString reference;
  if (call.parameterCount >= 1)
    reference = NewMenuFromBar(call, 1, true);
  else
    reference = GetTreeMenuManager()->NewMenu(VString(), VQzDatabase::GetCurrentDatabase(), false, false);
  SetTextResult(call, reference);
}

void DoReleaseMenu(CommandCall& call, sLONG) {
  VString reference;
  GetTextParameter(call, 1, reference);
  GetTreeMenuManager()->ReleaseMenu(reference);
}

namespace {

// Append and insert: after the item text, a text is the submenu, a number the process, `*` reads
// the text literally.
void AddItems(CommandCall& call, sLONG textParameter, bool append) {
  VString text, subMenu;
  GetTextParameter(call, textParameter, text);
  sLONG process = -1;
  bool literal = false;
  for (sLONG n = textParameter + 1; n <= call.parameterCount; ++n) {
    if (IsStarParameter(call, n))
      literal = true;
    else if (IsText(call, n))
      GetTextParameter(call, n, subMenu);
    else
      process = GetLongParameter(call, n);
  }
  if (GetPendingLanguageErrorCode() != 0) return;
  VRefPtr<VTreeMenu> menu = MenuParameter(call, process);
  if (!menu) return;
  sLONG after = menu->GetItemCount();
  if (!append) {
    after = GetLongParameter(call, 2);
    if (after < 0 || after > menu->GetItemCount()) after = menu->GetItemCount();
  }
  InsertItems(*menu, after, text, literal, subMenu, false);
  MenusChanged();
}

}  // namespace

void DoInsertMenuItem(CommandCall& call, sLONG) { AddItems(call, 3, false); }
void DoAppendMenuItem(CommandCall& call, sLONG) { AddItems(call, 2, true); }

void DoDeleteMenuItem(CommandCall& call, sLONG) {
  VRefPtr<VTreeMenu> menu = MenuParameter(call, ProcessParameter(call, 3));
  if (!menu) return;
  const sLONG n = VTreeMenuManager::ResolveItemNumber(menu.Get(), GetLongParameter(call, 2));
  if (n < 1 || n > menu->GetItemCount()) return;
  menu->RemoveMenuItemAt(n);
  MenusChanged();
}

void DoCountMenuItems(CommandCall& call, sLONG) {
  VRefPtr<VTreeMenu> menu = MenuParameter(call, ProcessParameter(call, 2));
  SetLongResult(call, menu ? menu->GetItemCount() : 0);
}

void DoCountMenus(CommandCall& call, sLONG) {
  VProcessMenuBars* bars = GetTreeMenuManager()->GetProcessMenuBars(ProcessParameter(call, 1));
  sLONG count = 0;
  if (bars && bars->main.GetMenu()) count += bars->main.GetMenu()->GetItemCount();
  if (bars && bars->second.GetMenu()) count += bars->second.GetMenu()->GetItemCount();
  SetLongResult(call, count);
}

void DoGetMenuTitle(CommandCall& call, sLONG) {
  VRefPtr<VTreeMenuItem> holder;
  VRefPtr<VTreeMenu> menu = MenuParameter(call, ProcessParameter(call, 2), &holder);
  if (!menu) return SetTextResult(call, VString());
  SetTextResult(call, holder ? holder->GetText() : menu->GetDistantName());
}

void DoGetMenuItem(CommandCall& call, sLONG) {
  VRefPtr<VTreeMenu> menu;
  VTreeMenuItem* item = TargetItem(call, 3, menu);
  SetTextResult(call, item ? item->GetText() : VString());
}

void DoSetMenuItem(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 3, text);
  const bool literal = call.parameterCount >= 4 && IsStarParameter(call, call.parameterCount);
  VRefPtr<VTreeMenu> menu;
  VTreeMenuItem* item = TargetItem(call, 4, menu);
  if (!item || GetPendingLanguageErrorCode() != 0) return;
  item->SetText(text, !literal);
  MenusChanged();
}

void DoGetMenuItemStyle(CommandCall& call, sLONG) {
  VRefPtr<VTreeMenu> menu;
  VTreeMenuItem* item = TargetItem(call, 3, menu);
  SetLongResult(call, item ? item->GetStyle() : 0);
}

void DoSetMenuItemStyle(CommandCall& call, sLONG) {
  const sLONG style = GetLongParameter(call, 3);
  VRefPtr<VTreeMenu> menu;
  if (VTreeMenuItem* item = TargetItem(call, 4, menu)) {
    item->SetStyle(style);
    MenusChanged();
  }
}

void DoGetMenuItemMark(CommandCall& call, sLONG) {
  VRefPtr<VTreeMenu> menu;
  VTreeMenuItem* item = TargetItem(call, 3, menu);
  const sLONG mark = item ? item->GetChecked() : 0;
  if (mark == 0) return SetTextResult(call, VString());
  if (mark == 1) return SetTextResult(call, VString(&kCheckMarkChar, 1));
  SetTextResult(call, VString("-"));
}

void DoSetMenuItemMark(CommandCall& call, sLONG) {
  VString mark;
  GetTextParameter(call, 3, mark);
  VRefPtr<VTreeMenu> menu;
  VTreeMenuItem* item = TargetItem(call, 4, menu);
  if (!item) return;
  if (mark.IsEmpty()) {
    item->SetChecked(0);
  } else {
    item->SetCheckable(true);
    item->SetChecked(mark == VString("-") ? 2 : 1);
  }
  MenusChanged();
}

void DoEnableMenuItem(CommandCall& call, sLONG) {
  VRefPtr<VTreeMenu> menu;
  VTreeMenuItem* item = TargetItem(call, 3, menu);
  if (!item) return;
  item->SetEnabled(true);
  std::vector<const VTreeMenu*> open{menu.Get()};
  if (VTreeMenu* sub = item->GetSubMenu()) SetEnabledDeep(*sub, true, open);
  MenusChanged();
}

void DoDisableMenuItem(CommandCall& call, sLONG) {
  VRefPtr<VTreeMenu> menu;
  VTreeMenuItem* item = TargetItem(call, 3, menu);
  if (!item) return;
  // An item with a submenu stays enabled, so that the submenu still opens; its items do not.
  std::vector<const VTreeMenu*> open{menu.Get()};
  if (VTreeMenu* sub = item->GetSubMenu())
    SetEnabledDeep(*sub, false, open);
  else
    item->SetEnabled(false);
  MenusChanged();
}

namespace {
// The item's method name and parameter: read as the result, or written from parameter 3.
void GetItemText(CommandCall& call, VString (VTreeMenuItem::*get)() const) {
  VRefPtr<VTreeMenu> menu;
  VTreeMenuItem* item = TargetItem(call, 3, menu);
  SetTextResult(call, item ? (item->*get)() : VString());
}

void SetItemText(CommandCall& call, void (VTreeMenuItem::*set)(const VString&)) {
  VString text;
  GetTextParameter(call, 3, text);
  VRefPtr<VTreeMenu> menu;
  if (VTreeMenuItem* item = TargetItem(call, 4, menu)) {
    (item->*set)(text);
    MenusChanged();
  }
}
}  // namespace

void DoGetMenuItemMethod(CommandCall& call, sLONG) { GetItemText(call, &VTreeMenuItem::GetMethodName); }
void DoSetMenuItemMethod(CommandCall& call, sLONG) { SetItemText(call, &VTreeMenuItem::SetMethodName); }
void DoGetMenuItemParameter(CommandCall& call, sLONG) { GetItemText(call, &VTreeMenuItem::GetItemRef); }
void DoSetMenuItemParameter(CommandCall& call, sLONG) { SetItemText(call, &VTreeMenuItem::SetItemRef); }

namespace {

bool IsSpecialKeyName(const VString& key) {
  static const char* const kNames[] = {
      "[F1]", "[F2]", "[F3]", "[F4]", "[F5]", "[F6]", "[F7]", "[F8]", "[F9]", "[F10]", "[F11]", "[F12]", "[F13]",
      "[F14]", "[F15]", "[Return]", "[Enter]", "[Backspace]", "[Tab]", "[Esc]", "[Del]", "[Home]", "[End]", "[Help]",
      "[Page up]", "[Page down]", "[left arrow]", "[right arrow]", "[up arrow]", "[down arrow]"};
  const std::string text = key.ToUTF8();
  for (const char* name : kNames)
    if (text == name) return true;
  return false;
}

// The language's modifier flags and the items' modifier bits.
constexpr struct {
  sLONG flag, bit;
} kModifiers[] = {{0x100, kMenuModCommand}, {0x200, kMenuModShift}, {0x800, kMenuModAlt}, {0x1000, kMenuModControl}};

}  // namespace

void DoGetMenuItemKey(CommandCall& call, sLONG) {
  VRefPtr<VTreeMenu> menu;
  VTreeMenuItem* item = TargetItem(call, 3, menu);
  const VString key = item ? item->GetKeyString() : VString();
  if (key.IsEmpty() || IsSpecialKeyName(key)) return SetLongResult(call, 0);
  SetLongResult(call, sLONG(key.ToU16()[0]));
}

void DoSetMenuItemShortcut(CommandCall& call, sLONG) {
  VString key;
  sLONG modifiers = -1;  // unchanged
  sLONG processParameter = 4;
  if (IsText(call, 3)) {
    GetTextParameter(call, 3, key);
    const sLONG flags = call.parameterCount >= 4 ? GetLongParameter(call, 4) : 0;
    modifiers = 0;
    for (const auto& m : kModifiers)
      if (flags & m.flag) modifiers |= m.bit;
    processParameter = 5;
  } else {
    const nexa::UniChar c = nexa::UniChar(GetLongParameter(call, 3));
    if (c != 0) key = VString(&c, 1);
  }
  if (GetPendingLanguageErrorCode() != 0) return;
  VRefPtr<VTreeMenu> menu = MenuParameter(call, ProcessParameter(call, processParameter));
  if (!menu) return;
  auto apply = [&](VTreeMenuItem* item) {
    item->SetKeyString(key);
    if (modifiers >= 0) item->SetModifiers(modifiers);
  };
  if (GetLongParameter(call, 2) == 0) {
    for (sLONG i = 1; i <= menu->GetItemCount(); ++i) apply(menu->GetMenuItemAt(i));
  } else if (VTreeMenuItem* item = ItemParameter(call, menu.Get())) {
    apply(item);
  }
  MenusChanged();
}

void DoGetMenuItemModifiers(CommandCall& call, sLONG) {
  VRefPtr<VTreeMenu> menu;
  VTreeMenuItem* item = TargetItem(call, 3, menu);
  if (!item) return SetLongResult(call, 0);
  const sLONG bits = item->GetModifiers();
  sLONG flags = 0;
  if (bits & kMenuModShift) flags |= 0x200;
  if (bits & kMenuModAlt) flags |= 0x800;
  // The command key goes with every shortcut of a character; only a named key reports it.
  if ((bits & kMenuModCommand) && IsSpecialKeyName(item->GetKeyString())) flags |= 0x100;
  SetLongResult(call, flags);
}

namespace {

// The item of parameter 5, the name of its property in parameter 3 and the type of the value in
// parameter 4.
struct ItemProperty {
  VString name;
  VRefPtr<VTreeMenu> menu;
  VTreeMenuItem* item = nullptr;
  uint8_t type = 0;
};

// False when a parameter raised an error.
bool ReadItemProperty(CommandCall& call, ItemProperty& out) {
  GetTextParameter(call, 3, out.name);
  out.item = TargetItem(call, 5, out.menu);
  if (!out.item || GetPendingLanguageErrorCode() != 0) return false;
  out.type = GetParameterType(call, 4);
  return true;
}

}  // namespace

void DoGetMenuItemProperty(CommandCall& call, sLONG) {
  ItemProperty target;
  if (!ReadItemProperty(call, target)) return;
  if (IsTextValueType(target.type)) {
    nexa::VString value;
    target.item->GetProperties().GetString(target.name, value);
    SetTextParameter(call, 4, value);
  } else if (target.type == VT_BOOLEAN) {
    sLONG value = 0;
    target.item->GetProperties().GetLong(target.name, value);
    SetBooleanParameter(call, 4, value != 0);
  } else if (target.type == VT_REAL) {
    double value = 0;
    target.item->GetProperties().GetReal(target.name, value);
    SetRealParameter(call, 4, value);
  } else {
    sLONG value = 0;
    target.item->GetProperties().GetLong(target.name, value);
    SetLongParameter(call, 4, value);
  }
}

void DoSetMenuItemProperty(CommandCall& call, sLONG) {
  ItemProperty target;
  if (!ReadItemProperty(call, target)) return;
  if (IsTextValueType(target.type)) {
    VString value;
    GetTextParameter(call, 4, value);
    target.item->SetAttribute(target.name, value);
  } else if (target.type == VT_BOOLEAN) {
    target.item->SetAttribute(target.name, nexa::VLong(GetBooleanParameter(call, 4) ? 1 : 0));
  } else if (target.type == VT_REAL) {
    target.item->SetAttribute(target.name, nexa::VReal(GetRealParameter(call, 4)));
  } else {
    target.item->SetAttribute(target.name, nexa::VLong(GetLongParameter(call, 4)));
  }
  MenusChanged();
}

void DoGetMenuBarReference(CommandCall& call, sLONG) {
  SetTextResult(call, GetTreeMenuManager()->GetProcessMenuBarRef(ProcessParameter(call, 1)));
}

void DoSetMenuBar(CommandCall& call, sLONG) {
  const sLONG process = ProcessParameter(call, 2);
  bool made = false;
  const VString reference = NewMenuFromBar(call, 1, false, &made);
  if (GetPendingLanguageErrorCode() != 0) return;
  const sLONG number = IsText(call, 1) ? 0 : GetLongParameter(call, 1);
  const bool installed = !reference.IsEmpty() && GetTreeMenuManager()->SetMenuBar(reference, number, process);
  // The instance made from a stored bar lives with the process's bar, not in the kept menus.
  if (made) GetTreeMenuManager()->ReleaseMenu(reference);
  if (!installed) RaiseCallError(kMenuBarError, call);
}

void DoShowMenuBar(CommandCall&, sLONG) { ShowApplicationMenuBar(true); }
void DoHideMenuBar(CommandCall&, sLONG) { ShowApplicationMenuBar(false); }

void DoMenuSelected(CommandCall& call, sLONG) {
  const QzMenuChoice& choice = GetLastMenuChoice(CurrentProcessNumber());
  if (call.parameterCount >= 1) SetTextParameter(call, 1, choice.menuRef);
  SetLongResult(call, choice.menuCommand);
}

void DoGetSelectedMenuItemParameter(CommandCall& call, sLONG) {
  SetTextResult(call, GetLastMenuChoice(CurrentProcessNumber()).parameter);
}

void DoGetMenuItems(CommandCall& call, sLONG) {
  VRefPtr<VTreeMenu> menu;
  if (call.parameterCount < 3) {
    VProcessMenuBars* bars = GetTreeMenuManager()->GetProcessMenuBars(-1);
    menu = VRefPtr<VTreeMenu>(bars ? bars->main.GetMenu() : nullptr);
  } else {
    bool made = false;
    const VString reference = NewMenuFromBar(call, 1, false, &made);
    menu = VRefPtr<VTreeMenu>(GetTreeMenuManager()->FindMenu(reference));
    // A bar of the structure is made for the command only.
    if (made) GetTreeMenuManager()->ReleaseMenu(reference);
  }
  std::vector<VString> titles, parameters;
  for (sLONG i = 1; menu && i <= menu->GetItemCount(); ++i) {
    titles.push_back(menu->GetMenuItemAt(i)->GetText());
    parameters.push_back(menu->GetMenuItemAt(i)->GetItemRef());
  }
  const sLONG last = call.parameterCount;
  SetTextArrayParameter(call, last - 1, titles);
  SetTextArrayParameter(call, last, parameters);
}

void DoPopUpMenu(CommandCall& call, sLONG) {
  VString contents;
  GetTextParameter(call, 1, contents);
  const sLONG defaultItem = call.parameterCount >= 2 ? GetLongParameter(call, 2) : 0;
  nexa::VPoint at;
  const bool placed = call.parameterCount >= 4 && IsNumber(call, 3) && IsNumber(call, 4);
  if (placed) at = nexa::VPoint(GetLongParameter(call, 3), GetLongParameter(call, 4));
  if (GetPendingLanguageErrorCode() != 0) return;
  // A text that names a menu shows that menu; any other text gives the items.
  VRefPtr<VTreeMenu> menu(GetTreeMenuManager()->FindMenu(contents));
  if (!menu) {
    NewTreeMenu(menu, VQzDatabase::GetCurrentDatabase());
    InsertPopUpItems(*menu, contents);
  }
  VRefPtr<VTreeMenuItem> chosen = PopUp(*menu, defaultItem, placed ? &at : nullptr);
  SetLongResult(call, chosen ? menu->IndexOfItem(chosen.Get()) : 0);
  // The item chosen does what it would from a menu bar: its method (here or in a new process),
  // else its standard action; the answer is the choice as it was before that ran.
  if (chosen) ExecuteMenuItem(nullptr, chosen.Get());
}

void DoDynamicPopUpMenu(CommandCall& call, sLONG) {
  VString reference, defaultParameter;
  GetTextParameter(call, 1, reference);
  if (call.parameterCount >= 2) {
    if (!IsText(call, 2)) {
      RaiseCommandError(call.block, -2, 2);
      SetOKVariable(call, false);
      return;
    }
    GetTextParameter(call, 2, defaultParameter);
  }
  nexa::VPoint at;
  const bool placed = call.parameterCount >= 4 && IsNumber(call, 3) && IsNumber(call, 4);
  if (placed) at = nexa::VPoint(GetLongParameter(call, 3), GetLongParameter(call, 4));
  // Called by a 3D button with a pop-up part and no point: the menu opens under the button.
  bool onScreen = false;
  if (!placed) {
    VDBLanguageContext* context = call.block ? call.block->GetLanguageContext() : nullptr;
    auto* button = context ? dynamic_cast<VFormObject_BevelButton*>(static_cast<VFormObject*>(context->GetEventFormObject()))
                           : nullptr;
    sLONG x = 0, y = 0;
    if (button && button->GetPopupMenuPosition(&x, &y)) {
      at = nexa::VPoint(x, y);
      onScreen = true;
    }
  }
  VTreeMenu* menu = GetTreeMenuManager()->FindMenu(reference);
  if (!menu) {
    SetOKVariable(call, true);
    return SetTextResult(call, VString());
  }
  // The last item with the parameter asked for opens under the point.
  sLONG defaultItem = 0;
  for (sLONG i = menu->GetItemCount(); i >= 1 && defaultItem == 0 && !defaultParameter.IsEmpty(); --i)
    if (menu->GetMenuItemAt(i)->GetItemRef().EqualToString(defaultParameter, true)) defaultItem = i;
  VRefPtr<VTreeMenuItem> chosen = PopUp(*menu, defaultItem, placed || onScreen ? &at : nullptr, onScreen);
  SetTextResult(call, chosen ? chosen->GetItemRef() : VString());
  if (chosen) ExecuteMenuItem(nullptr, chosen.Get());
  // Set after the item's action: a method of its own that leaves OK at 0 (a cancelled
  // confirmation) is not the command's answer.
  SetOKVariable(call, true);
}

// The icon of an item as a picture reference ("file:...", "var:..."); a number, a picture of the
// application's pictures by number, is kept as its decimal text.
void DoGetMenuItemIcon(CommandCall& call, sLONG) {
  VRefPtr<VTreeMenu> holder;
  VTreeMenuItem* item = TargetItem(call, 4, holder);
  const VString reference = item ? item->GetItemIconReference() : VString();
  if (call.parameterCount < 3) return;
  if (IsText(call, 3)) {
    SetTextParameter(call, 3, reference);
    return;
  }
  const std::string digits = reference.ToUTF8();
  const bool numeric = !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
  SetLongParameter(call, 3, numeric ? sLONG(std::stol(digits.substr(0, 9))) : 0);
}

void DoSetMenuItemIcon(CommandCall& call, sLONG) {
  VRefPtr<VTreeMenu> holder;
  VTreeMenuItem* item = TargetItem(call, 4, holder);
  VString reference;
  if (IsText(call, 3)) {
    GetTextParameter(call, 3, reference);
    // Only a picture file of the application becomes an icon: a variable's picture is no
    // lasting icon, and there is no picture library to look a name up in.
    if (ParsePictureReferencePrefix(reference) != 1) reference.Clear();
  } else {
    const sLONG number = GetLongParameter(call, 3);
    if (number > 0) reference = VString(std::to_string(number).c_str());
  }
  if (!item || GetPendingLanguageErrorCode() != 0) return;
  item->SetItemIconReference(reference);
  MenusChanged();
}

// The about item: its text (";(-" at the end dropped, two spaces for none) and the method it runs.
void DoSetAboutItem(CommandCall& call, sLONG) {
  VString text, method;
  GetTextParameter(call, 1, text);
  GetTextParameter(call, 2, method);
  if (GetPendingLanguageErrorCode() != 0) return;
  std::u16string t = text.ToU16();
  if (t.size() >= 3 && t.compare(t.size() - 3, 3, u";(-") == 0) t.resize(t.size() - 3);
  if (t.empty()) t = u"  ";
  SetApplicationAboutItem(VString(std::u16string_view(t)), method);
}
