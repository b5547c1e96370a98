#pragma once
// The application's menus as trees: a menu is an ordered list of items, an item may hold a
// submenu. Each item has its text and font attributes, and everything else as named properties
// in its property bag ("Qz_proc_name", "Qz_enable", "Qz_key_string"...). Menus bars stored in the
// structure, menus made by methods, pop-up and contextual menus all are tree menus. A menu is
// stored as a value bag ("MenuItem" elements, each with its "CustomData" and its submenu "Menu").
//
// Every change gives the menu or item a new stamp from one counter, so that what was built from
// a menu (a displayed bar) knows whether it is out of date (GetMaxStamp).
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VValueBag.h"

class VQzDatabase;
class VTreeMenu;
class VTreeMenuContextualResults;
namespace nexa {
class VPoint;
class VWindow;
}  // namespace nexa

// Style bits of an item.
enum : nexa::sLONG {
  kMenuStyleBold = 1,
  kMenuStyleItalic = 2,
  kMenuStyleUnderline = 4,
  kMenuStyleOutline = 8,
  kMenuStyleShadow = 16,
  kMenuStyleCondensed = 32,
  kMenuStyleExtended = 64
};

// Modifiers of a shortcut.
enum : nexa::sLONG { kMenuModShift = 1, kMenuModAlt = 2, kMenuModCommand = 4, kMenuModControl = 8 };

class VTreeMenuItem : public nexa::VRefCountable {
 public:
  explicit VTreeMenuItem(VQzDatabase* database = nullptr);

  // The item's raw text; SetText with parse reads the meta-characters ("<B" bold... "(" disabled,
  // "(-" separator, "!X" checked, "/Q" shortcut; a first character of code 1 keeps the rest as is).
  nexa::VString GetText() const { return fText; }
  void SetText(const nexa::VString& text, bool parse);
  // A reference number unique in the run.
  nexa::sLONG GetReference() const { return fReference; }
  // A reference number no item of the run has or will be given.
  static nexa::sLONG TakeNewReference();

  nexa::VString GetMethodName() const { return GetTextProperty("Qz_proc_name"); }
  void SetMethodName(const nexa::VString& name);
  nexa::sLONG GetStandardAction() const { return GetLongProperty("Qz_standard_action", 0); }
  void SetStandardAction(nexa::sLONG action) { fProperties.SetLong(nexa::VString("Qz_standard_action"), action); }
  bool GetStartNewProcess() const { return GetLongProperty("Qz_start_new_process", 0) != 0; }
  void SetStartNewProcess(bool start) { fProperties.SetLong(nexa::VString("Qz_start_new_process"), start ? 1 : 0); }
  bool GetExecuteWithoutValidating() const { return GetLongProperty("Qz_execute_without_validating", 0) != 0; }
  void SetExecuteWithoutValidating(bool on) { fProperties.SetLong(nexa::VString("Qz_execute_without_validating"), on ? 1 : 0); }
  nexa::VString GetItemRef() const { return GetTextProperty("Qz_item_ref"); }
  void SetItemRef(const nexa::VString& ref);
  // The icon by its picture reference ("Qz_ItemIcon"); the same reference changes nothing.
  nexa::VString GetItemIconReference() const { return GetTextProperty("Qz_ItemIcon"); }
  void SetItemIconReference(const nexa::VString& reference);
  bool IsEnabled() const { return GetLongProperty("Qz_enable", 1) == 1; }
  void SetEnabled(bool enabled) { SetLongIfChanged("Qz_enable", enabled ? 1 : 0, 1); }
  bool IsCheckable() const { return GetLongProperty("Qz_checkable", 0) == 1; }
  void SetCheckable(bool checkable) { SetLongIfChanged("Qz_checkable", checkable ? 1 : 0, 0); }
  // 0 no mark, 1 checked, 2 the other mark.
  nexa::sLONG GetChecked() const { return GetLongProperty("Qz_checked", 0); }
  void SetChecked(nexa::sLONG checked) { SetLongIfChanged("Qz_checked", checked, 0); }
  nexa::VString GetMarkText() const { return GetTextProperty("Qz_checkedStr"); }
  void SetMarkText(const nexa::VString& mark);
  nexa::sLONG GetStyle() const { return GetLongProperty("Qz_style", 0); }
  void SetStyle(nexa::sLONG style) { SetLongIfChanged("Qz_style", style, 0); }
  bool IsSeparator() const { return GetLongProperty("Qz_separator", 0) == 1; }
  void SetSeparator(bool separator);
  // The shortcut's text (the older character code when there is none).
  nexa::VString GetKeyString() const;
  void SetKeyString(const nexa::VString& key);
  nexa::sLONG GetModifiers() const { return GetLongProperty("Qz_modifiers", 0); }
  void SetModifiers(nexa::sLONG modifiers) { fProperties.SetLong(nexa::VString("Qz_modifiers"), modifiers); }
  nexa::sLONG GetToolbarIconId() const { return fToolbarIcon; }
  void SetToolbarIconId(nexa::sLONG id);
  bool IsSystemFont() const { return GetLongProperty("Qz_system_font", 0) == 1; }
  void SetSystemFont(bool on);
  nexa::VString GetFontName() const { return GetTextProperty("Qz_font"); }
  void SetFontName(const nexa::VString& name);
  nexa::sLONG GetCustomDataLong() const { return GetLongProperty("Qz_custom_data_long", 0); }
  void SetCustomDataLong(nexa::sLONG value);
  nexa::sLONG GetAccessGroup() const { return GetLongProperty("Qz_access_group", 0); }
  void SetAccessGroup(nexa::sLONG group) { fProperties.SetLong(nexa::VString("Qz_access_group"), group); }
  nexa::sLONG GetOwner() const { return GetLongProperty("Qz_owner", 0); }
  void SetOwner(nexa::sLONG owner) { fProperties.SetLong(nexa::VString("Qz_owner"), owner); }
  nexa::sLONG GetDistantChildrenId() const { return GetLongProperty("DistantChildrenID", 0); }
  void SetDistantChildrenId(nexa::sLONG id) { fProperties.SetLong(nexa::VString("DistantChildrenID"), id); }
  // Any property as a boolean, long, real or text value; other kinds are ignored.
  bool GetAttribute(const nexa::VString& key, nexa::VValueSingle& out) const { return fProperties.GetAttribute(key, out); }
  void SetAttribute(const nexa::VString& key, const nexa::VValueSingle& value);
  const nexa::VValueBag& GetProperties() const { return fProperties; }

  // Font attributes of the item's text (-1: no font of its own).
  nexa::sLONG GetFont() const { return fFont; }
  nexa::sLONG GetFontSize() const { return fFontSize; }
  nexa::sLONG GetFontStyle() const { return fFontStyle; }
  void SetFontAttributes(nexa::sLONG font, nexa::sLONG size, nexa::sLONG style);

  bool HasSubMenu() const;
  // The submenu, retained; null when none.
  VTreeMenu* RetainSubMenu() const;
  VTreeMenu* GetSubMenu() const { return fSubMenu; }
  void SetSubMenu(VTreeMenu* menu);

  bool IsChanged() const;
  void SetChanged(bool changed) { fChanged = changed; }
  nexa::sLONG GetStamp() const { return fStamp; }
  nexa::sLONG GetMaxStamp() const;

  void SaveToBag(nexa::VValueBag& bag) const;
  void LoadFromBag(const nexa::VValueBag& bag, bool loadSubMenus);

  // A copy: new reference, stamp 0; deep copies the submenu too when asked.
  VTreeMenuItem* NewCopy(bool copySubMenus) const;

 protected:
  ~VTreeMenuItem() override;

 private:
  friend class VTreeMenu;
  nexa::VString GetTextProperty(const char* key) const;
  nexa::sLONG GetLongProperty(const char* key, nexa::sLONG absent) const;
  void SetLongIfChanged(const char* key, nexa::sLONG value, nexa::sLONG absent);
  void SetTextIfChanged(const char* key, const nexa::VString& value);
  void Touch();

  VQzDatabase* fDatabase;
  nexa::VString fText;
  nexa::sLONG fReference = 0;
  nexa::sLONG fFont = -1, fFontSize = 0, fFontStyle = 0, fSelectedIcon = 0;
  nexa::sLONG fToolbarIcon = 0;
  nexa::VValueBag fProperties;
  VTreeMenu* fSubMenu = nullptr;  // retained
  bool fChanged = false;
  nexa::sLONG fStamp = 0;
};

class VTreeMenu : public nexa::VRefCountable {
 public:
  explicit VTreeMenu(VQzDatabase* database = nullptr);

  // Positions are from 1; 0, a negative position or one past the end appends.
  void InsertMenuItem(VTreeMenuItem* item, nexa::sLONG position);
  VTreeMenuItem* NewMenuItemAt(nexa::sLONG position);                    // retained
  VTreeMenuItem* NewMenuItemWithText(const nexa::VString& text, nexa::sLONG position, bool parse);  // retained
  void RemoveMenuItemAt(nexa::sLONG position);
  // Retained; null outside 1..count.
  VTreeMenuItem* RetainMenuItemAt(nexa::sLONG position) const;
  VTreeMenuItem* GetMenuItemAt(nexa::sLONG position) const;
  nexa::sLONG GetItemCount() const { return nexa::sLONG(fItems.size()); }
  // From 1; 0 when not an item of the menu.
  nexa::sLONG IndexOfItem(const VTreeMenuItem* item) const;

  VQzDatabase* GetDatabase() const { return fDatabase; }
  // The text under which the menu is known (a new one each reset).
  const nexa::VString& GetReference() const { return fReference; }
  const nexa::VString& GetSourceReference() const { return fSourceReference; }

  nexa::sLONG GetIdProperty() const { return GetLong("Qz_id"); }
  void SetIdProperty(nexa::sLONG id) { fListProperties.SetLong(nexa::VString("Qz_id"), id); }
  nexa::sLONG GetResourceId() const { return GetLong("Qz_resource_id"); }
  void SetResourceId(nexa::sLONG id) { fListProperties.SetLong(nexa::VString("Qz_resource_id"), id); }
  nexa::sLONG GetDistantId() const { return GetLong("DistantID"); }
  void SetDistantId(nexa::sLONG id) { fListProperties.SetLong(nexa::VString("DistantID"), id); }
  nexa::VString GetDistantName() const;
  void SetDistantName(const nexa::VString& name) { fListProperties.SetString(nexa::VString("DistantName"), name); }
  nexa::sLONG GetCustomDataLong() const { return fCustomDataLong; }
  void SetCustomDataLong(nexa::sLONG value) { fCustomDataLong = value; }

  VTreeMenuItem* RetainLastAddedItem() const;
  void SetLastAddedItem(VTreeMenuItem* item);

  bool IsChanged() const;
  void SetChangedDeep(bool changed);
  nexa::sLONG GetMaxStamp() const;

  void SaveToBag(nexa::VValueBag& bag) const;
  void LoadFromBag(const nexa::VValueBag& bag, bool loadSubMenus);

  // Shows the menu as a pop-up at a point of the window (the default item, from 1, under it) and
  // waits for the user's choice (VTreeMenuContextualResults.h).
  VTreeMenuContextualResults ShowContextual(const nexa::VWindow& window, const nexa::VPoint& local,
                                            nexa::sLONG defaultItem) const;

  // A copy of a menu: its items shared (the same objects) or copied, with their submenus when
  // asked. Retained.
  static VTreeMenu* NewCopy(const VTreeMenu& source, bool shareItems, bool copySubMenus);

  // The counters of all menus: each change's stamp, each item's reference.
  static nexa::sLONG NextStamp();

 protected:
  ~VTreeMenu() override;

 private:
  nexa::sLONG GetLong(const char* key) const;
  void Touch();
  void Reset();

  VQzDatabase* fDatabase;
  nexa::VString fReference, fSourceReference;
  std::vector<VTreeMenuItem*> fItems;  // each retained
  nexa::VValueBag fListProperties;
  nexa::sLONG fCustomDataLong = 0;
  VTreeMenuItem* fLastAdded = nullptr;  // retained
  bool fChanged = true;
  nexa::sLONG fStamp = 0;
};

// A new, empty menu of the database (null: of none) in the holder, which takes its one reference;
// whatever the holder held is released.
nexa::VRefPtr<VTreeMenu>& NewTreeMenu(nexa::VRefPtr<VTreeMenu>& holder, VQzDatabase* database);
