#pragma once
// Menus of the toolbox: items (commands, separators, sub-menus) with a title, a command
// identifier, a value, a check mark, a shortcut and a tag. A menu shows as a pop-up window
// (VMenuTracker) from a menu bar (VMenuBar), as a contextual menu (VContextualMenu) or at a
// point; the item chosen is answered and its delegate told.
#include <memory>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/fundus/VValue.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPoint.h"
#include "platform/pictor/VRect.h"
#include "platform/winsys/WindowServer.h"

namespace nexa {

class VGraphicContext;
class VMenu;
class VMenuItem;

// Told of the item chosen (the owner of the commands).
class IMenuDelegate {
 public:
  virtual ~IMenuDelegate() = default;
  virtual void DoMenuItemChosen(VMenuItem* item) = 0;
  // Before the menu shows: the owner enables and checks its items here.
  virtual void DoMenuWillShow(VMenu* /*menu*/) {}
};

// An item that measures and draws itself (the legacy menus' owner-drawn items), told of the
// pointer at every idle round of the menu loop while it shows.
class IMenuItemOwnerDraw {
 public:
  virtual ~IMenuItemOwnerDraw() = default;
  virtual void Measure(GReal& width, GReal& height) = 0;
  virtual void Draw(VGraphicContext* gc, const VRect& rect, bool highlighted) = 0;
  // The pointer relative to the item's top-left corner; true when the item is to be drawn again.
  virtual bool Idle(const VPoint& local, const VRect& rect, bool inside) {
    (void)local, (void)rect, (void)inside;
    return false;
  }
};

enum EMenuItemKind : sLONG { kMenuItemCommand = 0, kMenuItemSeparator = 1, kMenuItemSubMenu = 7 };

class VMenuItem : public VRefCountable {
 public:
  VMenuItem(EMenuItemKind kind, const VString& title, const VString& commandID = VString(),
            IMenuDelegate* delegate = nullptr);

  EMenuItemKind GetKind() const { return fKind; }
  bool IsSeparator() const { return fKind == kMenuItemSeparator; }
  const VString& GetTitle() const { return fTitle; }
  void SetTitle(const VString& title) { fTitle = title; }
  const VString& GetCommandID() const { return fCommandID; }
  void SetCommandID(const VString& id) { fCommandID = id; }
  // A value of the owner's (owned; null for none).
  const VValue* GetValue() const { return fValue.get(); }
  void SetValue(const VValue& value) { fValue.reset(value.Clone()); }
  IMenuDelegate* GetDelegate() const { return fDelegate; }
  void SetDelegate(IMenuDelegate* delegate) { fDelegate = delegate; }
  bool IsEnabled() const { return fEnabled; }
  void SetEnabled(bool enabled) { fEnabled = enabled; }
  bool IsChecked() const { return fChecked; }
  void SetChecked(bool checked) { fChecked = checked; }
  // A key (toolbox key code, a letter's capital code) with kWSMod... modifiers; 0 for none.
  void SetShortcut(uLONG keyCode, uLONG modifiers) { fShortcutKey = keyCode; fShortcutModifiers = modifiers; }
  uLONG GetShortcutKey() const { return fShortcutKey; }
  uLONG GetShortcutModifiers() const { return fShortcutModifiers; }
  // An item with a tag shows only where its menu is shown with that tag (contextual menus).
  const VString& GetTag() const { return fTag; }
  void SetTag(const VString& tag) { fTag = tag; }
  // Left out of the menu while it shows.
  bool IsHidden() const { return fHidden; }
  void SetHidden(bool hidden) { fHidden = hidden; }
  VMenu* GetSubMenu() const { return fSubMenu.Get(); }
  void SetSubMenu(VMenu* menu);
  // A font of its own for the title (null: the menu's).
  VFont* GetFont() const { return fFont.Get(); }
  void SetFont(VFont* font) { fFont = VRefPtr<VFont>(font); }
  // A small picture shown before the title (null: none).
  const VPicture* GetIcon() const { return fIcon.get(); }
  void SetIcon(const VPicture* picture) { fIcon.reset(picture && !picture->IsEmpty() ? new VPicture(*picture) : nullptr); }
  // Borrowed; null for an item the menu draws.
  IMenuItemOwnerDraw* GetOwnerDraw() const { return fOwnerDraw; }
  void SetOwnerDraw(IMenuItemOwnerDraw* drawer) { fOwnerDraw = drawer; }
  // Whether a user may choose it (or open its sub-menu).
  bool IsSelectable() const { return !IsSeparator() && fEnabled && !fHidden; }

 protected:
  ~VMenuItem() override;

 private:
  EMenuItemKind fKind;
  VString fTitle, fCommandID, fTag;
  std::unique_ptr<VValue> fValue;
  IMenuDelegate* fDelegate;
  bool fEnabled = true, fChecked = false, fHidden = false;
  uLONG fShortcutKey = 0, fShortcutModifiers = 0;
  VRefPtr<VMenu> fSubMenu;
  VRefPtr<VFont> fFont;
  std::unique_ptr<VPicture> fIcon;
  IMenuItemOwnerDraw* fOwnerDraw = nullptr;
};

class VMenu : public VRefCountable {
 public:
  VMenu();
  explicit VMenu(const VString& title);

  const VString& GetTitle() const { return fTitle; }
  void SetTitle(const VString& title) { fTitle = title; }
  sLONG CountItems() const { return sLONG(fItems.size()); }
  VMenuItem* GetItem(sLONG index) const;  // from 0
  // Each answers the item added (owned by the menu).
  VMenuItem* AppendItem(const VString& title, const VString& commandID = VString(), IMenuDelegate* delegate = nullptr);
  VMenuItem* AppendSeparator();
  VMenuItem* AppendSubMenu(const VString& title, VMenu* subMenu);
  VMenuItem* InsertItem(sLONG index, VMenuItem* item);
  void RemoveItem(sLONG index);
  void RemoveAllItems();
  sLONG IndexOf(const VMenuItem* item) const;
  // The first item with this identifier, in sub-menus too.
  VMenuItem* FindItemByCommandID(const VString& id) const;
  // The item with this title, here only; -1 when none.
  sLONG FindItemByTitle(const VString& title) const;
  // The item with this shortcut, in sub-menus too; null when none is enabled.
  VMenuItem* FindItemByShortcut(uLONG keyCode, uLONG modifiers) const;
  // For every item with the identifier, sub-menus included.
  void EnableCommand(const VString& id, bool enabled);
  void CheckCommand(const VString& id, bool checked);

  // Shows the menu in a pop-up window with its top-left corner at a global point and lets the
  // user choose (a modal loop). Answers the item chosen (retained), null when dismissed; the
  // item's delegate has been told. mouseHeld: the press that opened it is still down.
  VRefPtr<VMenuItem> TrackPopup(const VPoint& global, WindowID owner, bool mouseHeld = false);

 protected:
  ~VMenu() override;

 private:
  VString fTitle;
  std::vector<VRefPtr<VMenuItem>> fItems;
};

}  // namespace nexa
