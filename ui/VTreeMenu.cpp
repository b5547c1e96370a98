#include "ui/VTreeMenu.h"

#include <algorithm>
#include <vector>

#include "lists/PropertyBagUtilities.h"
#include "platform/fundus/VValue.h"
#include "ui/VTreeMenuManager.h"

using nexa::sLONG;
using nexa::VString;
using nexa::VValueBag;

namespace {

sLONG gChangeCounter = 0;
sLONG gItemCounter = 0;

const VString kMenuItem("MenuItem");
const VString kCustomData("CustomData");
const VString kMenu("Menu");

struct StyleToken {
  const char* token;
  sLONG bit;
};
constexpr StyleToken kStyleTokens[] = {{"<B", 1}, {"<I", 2}, {"<U", 4}, {"<O", 8}, {"<S", 16}, {"<C", 32}, {"<E", 64}};

// Removes the first occurrence of a token; whether there was one.
bool TakeToken(std::u16string& text, std::u16string_view token) {
  const size_t at = text.find(token);
  if (at == std::u16string::npos) return false;
  text.erase(at, token.size());
  return true;
}

// The menus a walk down the submenus is inside. A menu may hold itself (a method can append a
// menu to itself), directly or further down: a walk that meets a menu already on its path goes
// no deeper there, so it ends.
std::vector<const VTreeMenu*>& WalkPath() {
  static thread_local std::vector<const VTreeMenu*> path;
  return path;
}

bool IsOnWalkPath(const VTreeMenu* menu) {
  const auto& path = WalkPath();
  return std::find(path.begin(), path.end(), menu) != path.end();
}

class StWalk {
 public:
  explicit StWalk(const VTreeMenu* menu) : fEntered(!IsOnWalkPath(menu)) {
    if (fEntered) WalkPath().push_back(menu);
  }
  ~StWalk() {
    if (fEntered) WalkPath().pop_back();
  }
  StWalk(const StWalk&) = delete;
  StWalk& operator=(const StWalk&) = delete;
  bool Entered() const { return fEntered; }

 private:
  bool fEntered;
};

}  // namespace

sLONG VTreeMenu::NextStamp() { return ++gChangeCounter; }

// ---- items

sLONG VTreeMenuItem::TakeNewReference() { return ++gItemCounter; }

VTreeMenuItem::VTreeMenuItem(VQzDatabase* database) : fDatabase(database) {
  fReference = TakeNewReference();
  fChanged = true;
  fStamp = 0;
  fProperties.SetLong(VString("Qz_separator"), 0);
  fStamp = VTreeMenu::NextStamp();
  SetEnabled(true);
  SetCheckable(true);
  SetChecked(0);
  SetStyle(0);
}

VTreeMenuItem::~VTreeMenuItem() {
  if (fSubMenu) fSubMenu->Release();
}

void VTreeMenuItem::Touch() {
  fChanged = true;
  fStamp = VTreeMenu::NextStamp();
}

VString VTreeMenuItem::GetTextProperty(const char* key) const {
  VString out;
  fProperties.GetString(VString(key), out);
  return out;
}

sLONG VTreeMenuItem::GetLongProperty(const char* key, sLONG absent) const {
  sLONG out = 0;
  return GetLongFromBag(fProperties, VString(key), out) ? out : absent;
}

void VTreeMenuItem::SetLongIfChanged(const char* key, sLONG value, sLONG absent) {
  const sLONG before = GetLongProperty(key, absent);
  fProperties.SetLong(VString(key), value);
  if (before != value) Touch();
}

void VTreeMenuItem::SetTextIfChanged(const char* key, const VString& value) {
  const VString before = GetTextProperty(key);
  fProperties.SetString(VString(key), value);
  if (!(before == value)) Touch();
}

void VTreeMenuItem::SetMethodName(const VString& name) {
  fProperties.SetString(VString("Qz_proc_name"), name);
  Touch();
}

void VTreeMenuItem::SetItemRef(const VString& ref) {
  fProperties.SetString(VString("Qz_item_ref"), ref);
  Touch();
}

void VTreeMenuItem::SetItemIconReference(const VString& reference) {
  if (reference == GetItemIconReference()) return;
  fProperties.SetString(VString("Qz_ItemIcon"), reference);
  Touch();
}

void VTreeMenuItem::SetMarkText(const VString& mark) { SetTextIfChanged("Qz_checkedStr", mark); }

void VTreeMenuItem::SetSeparator(bool separator) {
  fProperties.SetLong(VString("Qz_separator"), separator ? 1 : 0);
  Touch();
}

VString VTreeMenuItem::GetKeyString() const {
  VString key = GetTextProperty("Qz_key_string");
  const sLONG code = GetLongProperty("Qz_key", 0);
  if (key.IsEmpty() && code != 0) {
    const nexa::UniChar c = nexa::UniChar(code);
    key = VString(&c, 1);
  }
  return key;
}

void VTreeMenuItem::SetKeyString(const VString& key) {
  const VString before = GetKeyString();
  fProperties.SetString(VString("Qz_key_string"), key);
  fProperties.SetLong(VString("Qz_key"), 0);
  if (!(before == key)) Touch();
}

void VTreeMenuItem::SetToolbarIconId(sLONG id) {
  fToolbarIcon = id;
  SetLongIfChanged("Qz_ToolbarIconID", id, 0);
}

void VTreeMenuItem::SetSystemFont(bool on) {
  fProperties.SetLong(VString("Qz_system_font"), on ? 1 : 0);
  Touch();
}

void VTreeMenuItem::SetFontName(const VString& name) {
  fProperties.SetString(VString("Qz_font"), name);
  Touch();
}

void VTreeMenuItem::SetCustomDataLong(sLONG value) {
  fProperties.SetLong(VString("Qz_custom_data_long"), value);
  Touch();
}

void VTreeMenuItem::SetAttribute(const VString& key, const nexa::VValueSingle& value) {
  switch (value.GetValueKind()) {
    case nexa::VK_BOOLEAN:
    case nexa::VK_LONG:
    case nexa::VK_REAL:
    case nexa::VK_STRING:
      fProperties.SetAttribute(key, value);
      Touch();
      break;
    default:
      break;
  }
}

void VTreeMenuItem::SetFontAttributes(sLONG font, sLONG size, sLONG style) {
  fFont = font;
  fFontSize = size;
  fFontStyle = style;
}

void VTreeMenuItem::SetText(const VString& text, bool parse) {
  const VString old = fText;
  if (!parse) {
    fText = text;
  } else {
    std::u16string t = text.ToU16();
    if (!t.empty() && t[0] == 1) {
      fText = VString(std::u16string_view(t).substr(1));
    } else {
      sLONG style = 0;
      for (const StyleToken& s : kStyleTokens)
        if (TakeToken(t, VString(s.token).ToU16())) style |= s.bit;
      bool separator = !t.empty() && t[0] == u'-';
      bool disabled = false;
      if (TakeToken(t, u"(-"))
        separator = true;
      else if (TakeToken(t, u"("))
        disabled = true;
      bool checked = false;
      if (size_t bang = t.find(u'!'); bang != std::u16string::npos) {
        // A "!" that ends the text has no mark after it: it goes alone.
        if (bang + 1 < t.size()) {
          t.erase(bang, 2);
          checked = true;
        } else {
          t.erase(bang, 1);
        }
      }
      VString key;
      if (size_t slash = t.find(u'/'); slash != std::u16string::npos && slash + 1 < t.size()) {
        key = VString(std::u16string_view(t).substr(slash + 1, 1));
        t.erase(slash, 2);
      }
      fText = VString(std::u16string_view(t));
      if (style) SetStyle(style);
      if (separator) SetSeparator(true);
      if (disabled) SetEnabled(false);
      if (checked) {
        SetCheckable(true);
        SetChecked(1);
      }
      if (!key.IsEmpty()) SetKeyString(key);
    }
  }
  fChanged = true;
  if (!(old == fText)) fStamp = VTreeMenu::NextStamp();
}

bool VTreeMenuItem::HasSubMenu() const {
  return (fSubMenu && fSubMenu->GetItemCount() > 0) || GetDistantChildrenId() > 0;
}

VTreeMenu* VTreeMenuItem::RetainSubMenu() const {
  if (!fSubMenu && GetDistantChildrenId() > 0) {
    // A shared menu named by its id.
    VTreeMenu* shared = GetTreeMenuManager()->FindMenuByDistantId(GetDistantChildrenId());
    if (!shared) return nullptr;
    const_cast<VTreeMenuItem*>(this)->SetSubMenu(shared);
    const_cast<VTreeMenuItem*>(this)->Touch();
    return shared;
  }
  if (fSubMenu) fSubMenu->Retain();
  return fSubMenu;
}

void VTreeMenuItem::SetSubMenu(VTreeMenu* menu) {
  if (menu == fSubMenu) return;
  if (menu) menu->Retain();
  if (fSubMenu) fSubMenu->Release();
  fSubMenu = menu;
}

bool VTreeMenuItem::IsChanged() const { return fChanged || (fSubMenu && fSubMenu->IsChanged()); }

sLONG VTreeMenuItem::GetMaxStamp() const {
  const sLONG own = std::max<sLONG>(fStamp, 0);
  return fSubMenu ? std::max(own, fSubMenu->GetMaxStamp()) : own;
}

void VTreeMenuItem::SaveToBag(VValueBag& bag) const {
  bag.SetString(VString("String"), fText);
  bag.SetLong(VString("Font"), fFont);
  bag.SetLong(VString("FontSize"), fFontSize);
  bag.SetLong(VString("FontStyle"), fFontStyle);
  bag.SetLong(VString("ToolbarIconID"), fToolbarIcon);
  bag.SetLong(VString("SelectedIconID"), fSelectedIcon);
  const VString icon = GetTextProperty("Qz_ItemIcon");
  if (!icon.IsEmpty()) bag.SetString(VString("ItemIcon"), icon);
  *bag.AddElement(kCustomData) = fProperties;
  // A menu already being written above holds itself: the loop is not written.
  if (fSubMenu && fSubMenu->GetItemCount() > 0 && !IsOnWalkPath(fSubMenu)) fSubMenu->SaveToBag(*bag.AddElement(kMenu));
}

void VTreeMenuItem::LoadFromBag(const VValueBag& bag, bool loadSubMenus) {
  sLONG font = 0, size = 0, style = 0, toolbar = 0, legacyIcon = 0, selected = 0;
  VString text;
  bag.GetString(VString("String"), text);
  bag.GetLong(VString("Font"), font);
  bag.GetLong(VString("FontSize"), size);
  bag.GetLong(VString("FontStyle"), style);
  bag.GetLong(VString("ToolbarIconID"), toolbar);
  bag.GetLong(VString("IconID"), legacyIcon);
  bag.GetLong(VString("SelectedIconID"), selected);
  if (toolbar == 0) toolbar = legacyIcon;
  SetText(text, false);
  SetFontAttributes(font, size, style);
  if (const VValueBag* custom = bag.GetElement(kCustomData)) {
    fProperties = *custom;
    // Groups of the previous numbering move out of the range of today's.
    sLONG group = 0;
    if (fProperties.GetLong(VString("Qz_access_group"), group) && group != 0 && group >= -15000 && group <= 15000)
      fProperties.SetLong(VString("Qz_access_group"), group < 0 ? group - 15000 : group + 15000);
  } else {
    fProperties.Destroy();
  }
  if (loadSubMenus) {
    if (const VValueBag* sub = bag.GetElement(kMenu)) {
      VTreeMenu* menu = fSubMenu;
      if (!menu) {
        menu = new VTreeMenu(fDatabase);
        SetSubMenu(menu);
        menu->Release();
      }
      menu->LoadFromBag(*sub, true);
    }
  }
  SetToolbarIconId(toolbar);
  fSelectedIcon = selected;
}

VTreeMenuItem* VTreeMenuItem::NewCopy(bool copySubMenus) const {
  auto* copy = new VTreeMenuItem(fDatabase);
  const sLONG reference = copy->fReference;
  copy->fText = fText;
  copy->fFont = fFont;
  copy->fFontSize = fFontSize;
  copy->fFontStyle = fFontStyle;
  copy->fSelectedIcon = fSelectedIcon;
  copy->fToolbarIcon = fToolbarIcon;
  copy->fProperties = fProperties;
  copy->fReference = reference;
  copy->fStamp = 0;
  if (copySubMenus && fSubMenu && !IsOnWalkPath(fSubMenu)) {
    VTreeMenu* sub = VTreeMenu::NewCopy(*fSubMenu, false, true);
    copy->SetSubMenu(sub);
    sub->Release();
  }
  return copy;
}

// ---- menus

VTreeMenu::VTreeMenu(VQzDatabase* database) : fDatabase(database) { Reset(); }

VTreeMenu::~VTreeMenu() {
  GetTreeMenuManager()->UnregisterMenu(this);
  for (VTreeMenuItem* item : fItems) item->Release();
  if (fLastAdded) fLastAdded->Release();
}

void VTreeMenu::Reset() {
  if (!fReference.IsEmpty()) GetTreeMenuManager()->UnregisterMenu(this);
  fReference = GetTreeMenuManager()->RegisterMenu(this);
  if (fLastAdded) fLastAdded->Release();
  fLastAdded = nullptr;
  fChanged = true;
  fStamp = 0;
}

void VTreeMenu::Touch() {
  fChanged = true;
  fStamp = NextStamp();
}

sLONG VTreeMenu::GetLong(const char* key) const {
  sLONG out = 0;
  fListProperties.GetLong(VString(key), out);
  return out;
}

VString VTreeMenu::GetDistantName() const {
  VString out;
  fListProperties.GetString(VString("DistantName"), out);
  return out;
}

void VTreeMenu::InsertMenuItem(VTreeMenuItem* item, sLONG position) {
  if (!item) return;
  item->Retain();
  if (position <= 0 || position > sLONG(fItems.size()))
    fItems.push_back(item);
  else
    fItems.insert(fItems.begin() + (position - 1), item);
  Touch();
}

VTreeMenuItem* VTreeMenu::NewMenuItemAt(sLONG position) {
  auto* item = new VTreeMenuItem(fDatabase);
  InsertMenuItem(item, position);
  return item;
}

VTreeMenuItem* VTreeMenu::NewMenuItemWithText(const VString& text, sLONG position, bool parse) {
  auto* item = new VTreeMenuItem(fDatabase);
  item->SetText(text, parse);
  InsertMenuItem(item, position);
  return item;
}

void VTreeMenu::RemoveMenuItemAt(sLONG position) {
  if (position >= 1 && position <= sLONG(fItems.size())) {
    fItems[size_t(position - 1)]->Release();
    fItems.erase(fItems.begin() + (position - 1));
  }
  Touch();
}

VTreeMenuItem* VTreeMenu::GetMenuItemAt(sLONG position) const {
  if (position < 1 || position > sLONG(fItems.size())) return nullptr;
  return fItems[size_t(position - 1)];
}

VTreeMenuItem* VTreeMenu::RetainMenuItemAt(sLONG position) const {
  VTreeMenuItem* item = GetMenuItemAt(position);
  if (item) item->Retain();
  return item;
}

sLONG VTreeMenu::IndexOfItem(const VTreeMenuItem* item) const {
  auto it = std::find(fItems.begin(), fItems.end(), item);
  return it == fItems.end() ? 0 : sLONG(it - fItems.begin()) + 1;
}

VTreeMenuItem* VTreeMenu::RetainLastAddedItem() const {
  if (fLastAdded) fLastAdded->Retain();
  return fLastAdded;
}

void VTreeMenu::SetLastAddedItem(VTreeMenuItem* item) {
  if (item) item->Retain();
  if (fLastAdded) fLastAdded->Release();
  fLastAdded = item;
}

bool VTreeMenu::IsChanged() const {
  if (fChanged) return true;
  const StWalk walk(this);
  if (!walk.Entered()) return false;
  for (const VTreeMenuItem* item : fItems)
    if (item->IsChanged()) return true;
  return false;
}

void VTreeMenu::SetChangedDeep(bool changed) {
  fChanged = changed;
  const StWalk walk(this);
  if (!walk.Entered()) return;
  for (VTreeMenuItem* item : fItems) {
    if (item->fSubMenu) item->fSubMenu->SetChangedDeep(changed);
    item->fChanged = changed;
  }
}

sLONG VTreeMenu::GetMaxStamp() const {
  sLONG out = fStamp;
  const StWalk walk(this);
  if (!walk.Entered()) return out;
  for (const VTreeMenuItem* item : fItems) out = std::max(out, item->GetMaxStamp());
  return out;
}

void VTreeMenu::SaveToBag(VValueBag& bag) const {
  const StWalk walk(this);
  if (!walk.Entered()) return;
  bag.SetLong(VString("CustomDataLong"), fCustomDataLong);
  if (!fListProperties.IsEmpty()) *bag.AddElement(kCustomData) = fListProperties;
  for (const VTreeMenuItem* item : fItems) item->SaveToBag(*bag.AddElement(kMenuItem));
}

void VTreeMenu::LoadFromBag(const VValueBag& bag, bool loadSubMenus) {
  fCustomDataLong = 0;
  bag.GetLong(VString("CustomDataLong"), fCustomDataLong);
  if (const VValueBag* custom = bag.GetElement(kCustomData))
    fListProperties = *custom;
  else
    fListProperties.Destroy();
  for (nexa::VIndex i = 1, n = bag.GetElementsCount(kMenuItem); i <= n; ++i) {
    const VValueBag* one = bag.GetElement(kMenuItem, i);
    if (!one) continue;
    auto* item = new VTreeMenuItem(fDatabase);
    InsertMenuItem(item, 0);
    item->LoadFromBag(*one, loadSubMenus);
    item->Release();
  }
}

VTreeMenu* VTreeMenu::NewCopy(const VTreeMenu& source, bool shareItems, bool copySubMenus) {
  const StWalk walk(&source);
  auto* copy = new VTreeMenu(source.fDatabase);
  copy->fListProperties = source.fListProperties;
  copy->fCustomDataLong = source.fCustomDataLong;
  copy->fSourceReference = source.fReference;
  for (VTreeMenuItem* item : source.fItems) {
    if (shareItems) {
      copy->InsertMenuItem(item, 0);
    } else {
      VTreeMenuItem* one = item->NewCopy(copySubMenus);
      copy->InsertMenuItem(one, 0);
      one->Release();
    }
  }
  copy->Reset();
  return copy;
}

nexa::VRefPtr<VTreeMenu>& NewTreeMenu(nexa::VRefPtr<VTreeMenu>& holder, VQzDatabase* database) {
  holder = nexa::VRefPtr<VTreeMenu>::Adopt(new VTreeMenu(database));
  return holder;
}
