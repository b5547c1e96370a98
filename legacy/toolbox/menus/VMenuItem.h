#pragma once
// The items of the legacy menus: what every native item's data may stand for (a menu object),
// the items of text menus with their kinds, and the one owner-drawn item that stands for a whole
// self-drawn menu. Items measure and draw themselves for owner drawing, show their marks and
// carry their commands.
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

class VCommand;
class VCustomMenu;
class VIcon;
class VMenu;
class VPainter;
class VResourceFile;
class VTextMenu;
class VValue;

// Mark codes.
enum : sWORD { kMarkNone = 0, kMarkCheck = 48, kMarkBullet = 49, kMarkMixed = 50 };

class VMenuObject : public VObject {
 public:
  explicit VMenuObject(VMenu* menu) : fMenu(menu) {}
  virtual bool IsItem() const { return false; }
  VMenu* GetMenu() const { return fMenu; }
  // Width: the menu's item width; height: the item's.
  void GetItemSize(sWORD& width, sWORD& height) const;

 protected:
  VMenu* fMenu;
};

// The single owner-drawn item of a self-drawn menu.
class VMenuFull : public VMenuObject {
 public:
  explicit VMenuFull(VCustomMenu* menu);
  void MeasureFull(VPainter& painter, sWORD& width, sWORD& height);
  void DrawFull(VPainter& painter, sWORD width, sWORD height);
};

class VMenuItem : public VMenuObject {
 public:
  // Enters the menu's list at the end (position 0 or less) or at the position.
  VMenuItem(VMenu* menu, sLONG command, sLONG position);
  ~VMenuItem() override;
  VMenuItem(const VMenuItem&) = delete;
  VMenuItem& operator=(const VMenuItem&) = delete;

  bool IsItem() const override { return true; }
  virtual bool HasSubMenu() const { return false; }
  virtual bool IsSeparator() const { return false; }
  virtual bool HasIcon() const { return false; }
  virtual bool HasText() const { return false; }
  // The item's height.
  virtual sWORD Measure(VPainter& painter, sWORD baseHeight, sWORD& checkWidth, sWORD& textWidth,
                        sWORD& modifierWidth, sWORD& keyWidth);
  virtual void Draw(VPainter& painter, bool highlighted, sWORD width, sWORD checkColumn, sWORD textColumn,
                    sWORD modifierColumn, sWORD keyColumn) {
    (void)painter, (void)highlighted, (void)width, (void)checkColumn, (void)textColumn, (void)modifierColumn, (void)keyColumn;
  }
  virtual void GetText(VString& target) const { target.Clear(); }
  virtual void SetLook(sWORD look) { fLook = look; }

  void SetEnabled(bool flag) { fEnabled = flag; }
  bool IsEnabled() const { return fEnabled; }
  sWORD GetHeight() const { return fHeight; }
  VCommand* GetCommandObject() const { return fCommand; }
  sLONG GetCommandNumber() const;
  void SetFontKind(uBYTE kind) { fFontKind = kind; }
  uBYTE GetFontKind() const { return fFontKind; }
  bool IsToggle() const { return fToggle; }
  sLONG GetTag() const { return fTag; }
  void SetTag(sLONG tag) { fTag = tag; }
  // The menu forgets the item without the item removing itself again.
  void ForgetMenu() { fMenu = nullptr; }
  // The item's command is being deleted: the item stays, bound to nothing.
  void ForgetCommand(const VCommand* command) {
    if (fCommand == command) fCommand = nullptr;
  }

 protected:
  VCommand* fCommand = nullptr;
  sWORD fHeight = 0;
  bool fEnabled = true;
  bool fToggle = false;
  uBYTE fFontKind = 0;
  sWORD fLook = -1;
  sLONG fTag = 0;
};

class VMenuItemLine : public VMenuItem {
 public:
  VMenuItemLine(VMenu* menu, VPainter* painter, sLONG position = 0);
  bool IsSeparator() const override { return true; }
  sWORD Measure(VPainter& painter, sWORD baseHeight, sWORD& checkWidth, sWORD& textWidth, sWORD& modifierWidth,
                sWORD& keyWidth) override;
  void Draw(VPainter& painter, bool highlighted, sWORD width, sWORD checkColumn, sWORD textColumn,
            sWORD modifierColumn, sWORD keyColumn) override;
};

class VMenuItemText : public VMenuItem {
 public:
  // The record is the 48-byte item of a menu resource (its text a string reference), or null.
  VMenuItemText(VMenu* menu, VPainter* painter, sLONG command, VResourceFile* file, const uBYTE* record, sWORD iconId,
                bool toggle, sLONG position = 0);
  // Appended, with a copy of the text; the icon is adopted.
  VMenuItemText(VMenu* menu, sLONG command, const VString& text, VIcon* icon);
  ~VMenuItemText() override;

  bool HasIcon() const override { return fIcon != nullptr; }
  bool HasText() const override { return true; }
  sWORD Measure(VPainter& painter, sWORD baseHeight, sWORD& checkWidth, sWORD& textWidth, sWORD& modifierWidth,
                sWORD& keyWidth) override;
  void Draw(VPainter& painter, bool highlighted, sWORD width, sWORD checkColumn, sWORD textColumn,
            sWORD modifierColumn, sWORD keyColumn) override;
  void GetText(VString& target) const override { target.AssignValue(fText); }
  virtual sWORD MeasureContent(VPainter& painter) { (void)painter; return 0; }
  virtual void DrawContent(VPainter& painter, bool highlighted, sWORD width, sWORD c1, sWORD c2, sWORD c3, sWORD c4) {
    (void)painter, (void)highlighted, (void)width, (void)c1, (void)c2, (void)c3, (void)c4;
  }
  // The mark for the command's value and its group's value (null when there is none).
  virtual sWORD GetMarkKind(const VValue* value, const VValue* groupValue, sLONG commandNumber) const;
  VIcon* GetIcon() const { return fIcon; }

 protected:
  VStr<255> fText;
  VIcon* fIcon = nullptr;
};

class VMenuItemName : public VMenuItemText {
 public:
  using VMenuItemText::VMenuItemText;
  void GetText(VString& target) const override;
};

class VMenuItemSub : public VMenuItemText {
 public:
  VMenuItemSub(VMenu* menu, VPainter* painter, sLONG command, VResourceFile* file, const uBYTE* record, sWORD iconId);
  ~VMenuItemSub() override;
  bool HasSubMenu() const override { return true; }
  void SetLook(sWORD look) override;
  virtual VMenu* GetSubMenu(VPainter* painter) = 0;
  virtual void DisposeSubMenu(bool flag);
  VMenu* PeekSubMenu() const { return fSubMenu; }
  void SetSubMenu(VMenu* menu);

 protected:
  VMenu* fSubMenu = nullptr;
};

class VMenuItemSubColor : public VMenuItemSub {
 public:
  using VMenuItemSub::VMenuItemSub;
  VMenu* GetSubMenu(VPainter* painter) override;
};

class VMenuItemSubPattern : public VMenuItemSub {
 public:
  using VMenuItemSub::VMenuItemSub;
  VMenu* GetSubMenu(VPainter* painter) override;
};

class VMenuItemSubFont : public VMenuItemSub {
 public:
  VMenuItemSubFont(VMenu* menu, VPainter* painter, sLONG command, VResourceFile* file, const uBYTE* record, sWORD iconId,
                   uBYTE listKind);
  VMenu* GetSubMenu(VPainter* painter) override;

 private:
  uBYTE fListKind;
};

class VMenuItemSubText : public VMenuItemSub {
 public:
  VMenuItemSubText(VMenu* menu, VPainter* painter, sLONG command, VResourceFile* file, sWORD subMenuId, sWORD iconId);
  // Adopts a ready sub-menu and takes its title.
  VMenuItemSubText(VMenu* menu, VPainter* painter, sLONG command, VMenu* subMenu);
  void GetText(VString& target) const override;
  VMenu* GetSubMenu(VPainter* painter) override { (void)painter; return fSubMenu; }
};

// The three mark icons, loaded by name from the engine's resource file on first use.
VIcon* GetMarkIcon(sWORD mark);
void FreeMarkIcons();

}  // namespace oldbox
