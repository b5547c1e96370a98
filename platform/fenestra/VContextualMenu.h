#pragma once
// A contextual menu: a menu made from a definition found by name (the application registers
// its menu definitions) or given whole, shown at a point or at a mouse event in a window. Items
// with a tag show only when the tag was added; commands may be left out, checked or disabled by
// identifier. After Show, the item chosen and its command identifier.
#include <functional>
#include <set>

#include "platform/fenestra/VMenu.h"

namespace nexa {

class VMouseEvent;
class VWindow;

class VContextualMenu : public VRefCountable {
 public:
  explicit VContextualMenu(VMenu* menu);
  // An empty menu when no definition has the name.
  explicit VContextualMenu(const VString& name);

  // What builds the menu of a name (a new menu each time; owned by the caller).
  using Builder = std::function<VMenu*()>;
  static void RegisterDefinition(const VString& name, Builder builder);
  static void UnregisterDefinition(const VString& name);

  VMenu* GetMenu() const { return fMenu.Get(); }
  void AddTag(const VString& tag) { fTags.insert(tag.ToUTF8()); }
  void RemoveTag(const VString& tag) { fTags.erase(tag.ToUTF8()); }
  bool HasTag(const VString& tag) const { return fTags.count(tag.ToUTF8()) != 0; }
  void ExcludeCommand(const VString& id, bool exclude = true);
  void CheckCommand(const VString& id, bool checked) { fMenu->CheckCommand(id, checked); }
  void EnableCommand(const VString& id, bool enabled) { fMenu->EnableCommand(id, enabled); }
  // The item whose command identifier (or title) is the name gets the menu as its sub-menu;
  // false when none has it.
  bool AttachSubMenu(const VString& name, VMenu* menu);

  // Shows it with its corner at a point of the window's content; true when an item was chosen.
  bool Show(const VWindow& window, const VPoint& local);
  bool ShowAtEvent(const VWindow& window, const VMouseEvent* event);
  VMenuItem* GetChosenItem() const { return fChosen.Get(); }
  VString GetChosenCommandID() const { return fChosen ? fChosen->GetCommandID() : VString(); }

 protected:
  ~VContextualMenu() override;

 private:
  void ApplyVisibility(VMenu* menu) const;
  VRefPtr<VMenu> fMenu;
  std::set<std::string> fTags;
  std::set<std::string> fExcluded;
  VRefPtr<VMenuItem> fChosen;
};

}  // namespace nexa
