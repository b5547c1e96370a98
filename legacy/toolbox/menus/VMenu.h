#pragma once
// The root of the legacy menus: a menu owns a native menu built on demand, belongs to one owner
// (a frame, a parent menu or a menu bar), may be bound to a command of the owner's, and carries
// out a choice by setting command values and telling its owner. Native item identifiers map back
// to (menu, item) through one process-wide table.
#include <vector>

#include "legacy/toolbox/strings/VUniString.h"
#include "platform/win32/Menus.h"

namespace oldbox {

class VArrayValue;
class VCommand;
class VFrame;
class VMenu;
class VMenuBar;
class VMenuFull;
class VMenuItem;
class VPainter;
class VShortcut;

// One entry of the identifier table. Identifiers start at 1 and are reused once their entry
// goes; a table holding every 16-bit identifier makes entries with identifier 0, which name no
// item.
class WinMenuLine : public VObject {
 public:
  WinMenuLine(VMenu* menu, sWORD item);
  ~WinMenuLine() override;
  WinMenuLine(const WinMenuLine&) = delete;
  WinMenuLine& operator=(const WinMenuLine&) = delete;

  VMenu* GetMenu() const { return fMenu; }
  sWORD GetItem() const { return fItem; }
  sWORD GetID() const { return fID; }

  // Null for identifiers below 1 or not in use.
  static WinMenuLine* Find(sLONG id);
  static void RemoveLinesOf(VMenu* menu);
  static sLONG CountLines();
  // The most identifiers the table hands out (the 16-bit item identifiers).
  static constexpr sLONG kMaxIdentifiers = 32767;

 private:
  VMenu* fMenu;
  sWORD fItem;
  sWORD fID = 0;
};

// Start-up and shutdown of the menu globals.
void InitMenuLines();
void ShutdownMenus();
// The check image of items in the mixed state (made on first use).
void* GetMixedStateBitmap();
// The screen height menus lay their columns out on: the main screen's, unless a test sets one
// (0 gives the main screen's again).
sLONG GetMenuScreenHeight();
void SetMenuScreenHeight(sLONG height);
// Rows in a column of a menu of that many items (all of them when they fit).
sLONG MenuRowsPerColumn(sLONG count);

// The menu a choice notification comes from, for the length of the notification (frames are
// told with no sender frame).
class StMenuNotifier {
 public:
  explicit StMenuNotifier(VMenu* menu);
  ~StMenuNotifier();
  StMenuNotifier(const StMenuNotifier&) = delete;
  StMenuNotifier& operator=(const StMenuNotifier&) = delete;
  static VMenu* Current();

 private:
  VMenu* fBefore;
};

// Choosing, measuring, drawing and tracking, as a menu that draws itself does them; declared at
// once in its class.
#define QZ_DRAWN_MENU_OVERRIDES                                                                                        \
  void ChooseItem(sLONG item) override;                                                                                \
  void MeasureMenu(VPainter& painter, sWORD& width, sWORD& height) override;                                           \
  void DrawMenu(VPainter& painter, sWORD width, sWORD height) override;                                                \
  sWORD TrackMouse(VPainter& painter, sWORD width, sWORD height, sWORD x, sWORD y, sWORD hot, sWORD* outItem) override

class VMenu : public VObject {
 public:
  VMenu(VFrame* owner, sLONG command);
  VMenu(VMenu* parent, sLONG command);
  VMenu(VMenuBar* bar, sLONG command);
  ~VMenu() override;
  VMenu(const VMenu&) = delete;
  VMenu& operator=(const VMenu&) = delete;

  virtual void BuildNativeMenu(VPainter* painter, bool popup, bool nested) = 0;
  virtual void DisposeNativeMenu(bool flag);
  virtual VCommand* GetCommand() const { return fCommand; }
  virtual void CommandChanged(VCommand* command) { (void)command; }
  // A command this menu listens to is being deleted (a menu can outlive the frame owning its
  // commands, as when the frame closes while the menu is open): nothing may call it later.
  virtual void ForgetCommand(const VCommand* command) {
    if (fCommand == command) fCommand = nullptr;
  }
  virtual VCommand* FindCommand(sLONG number);
  virtual void ChooseItem(sLONG item);
  virtual void SetFontKind(uBYTE kind) { fFontKind = kind; }
  virtual void MeasureMenu(VPainter& painter, sWORD& width, sWORD& height) { (void)painter, (void)width, (void)height; }
  virtual void DrawMenu(VPainter& painter, sWORD width, sWORD height) { (void)painter, (void)width, (void)height; }
  virtual void DrawItemAt(VPainter& painter, sWORD width, sWORD index, bool highlighted) {
    (void)painter, (void)width, (void)index, (void)highlighted;
  }
  virtual void DrawBackground(VPainter& painter, sWORD width, sWORD height);
  // The new hot item; the item under the point goes to outItem when given.
  virtual sWORD TrackMouse(VPainter& painter, sWORD width, sWORD height, sWORD x, sWORD y, sWORD hot, sWORD* outItem) {
    (void)painter, (void)width, (void)height, (void)x, (void)y, (void)hot, (void)outItem;
    return 0;
  }
  virtual void GetItemBounds(sWORD index, sWORD& x, sWORD& y, sWORD& width, sWORD& height) {
    (void)index, (void)x, (void)y, (void)width, (void)height;
  }
  virtual void SetLook(sBYTE look) { fLook = look; }
  virtual bool IsTextMenu() const { return false; }
  virtual sLONG CountItems() const { return 0; }
  virtual VMenuItem* GetItem(sLONG index) const { (void)index; return nullptr; }
  virtual sWORD GetItemWidth() const { return 0; }
  virtual void DrawItem(VPainter& painter, VMenuItem* item, sWORD width, bool highlighted) {
    (void)painter, (void)item, (void)width, (void)highlighted;
  }
  virtual bool IsCustom() const { return false; }

  // The owner chain: frame, parent menu, menu bar.
  void NotifyChoice(VMenu* sender, sLONG number, sLONG tag);
  VShortcut* FindShortcut(sLONG number);
  VPainter* GetPainter();
  void ReleasePainter();

  // Shows the menu at a screen point and carries out the choice.
  void PopUp(sLONG x, sLONG y, bool rightAlign);
  void ShowPopUp(sLONG x, sLONG y, bool rightAlign);
  // A temporary menu of the list's texts: the 1-based index chosen, 0 for none.
  static sLONG PopUpTextList(sLONG x, sLONG y, const VArrayValue& list);

  void DestroyNativeMenu();
  win32::HMENU GetNativeMenu() const { return fNativeMenu; }
  uBYTE GetFontKind() const { return fFontKind; }
  sBYTE GetLook() const { return fLook; }
  sLONG GetCommandNumber() const;
  void SetCommandNumber(sLONG number);
  const VString& GetTitle() const { return fTitle; }
  void SetTitle(const VString& title) { fTitle.AssignValue(title); }
  sWORD GetHotItem() const { return fHotItem; }
  void SetHotItem(sWORD item) { fHotItem = item; }
  sWORD GetLastChosenItem() const { return fLastChosen; }
  VFrame* GetOwnerFrame() const { return fOwnerFrame; }
  VMenu* GetParentMenu() const { return fParentMenu; }
  VMenuBar* GetOwnerBar() const { return fOwnerBar; }

  // The item last under the mouse in a self-drawn menu while one is tracked (the pop-up chooses
  // its hot cell when tracking ends without a command).
  static VMenuFull* GetLastFullItemUnderMouse();
  // What the tracker's owner calls do, for the pop-up and for a menu bar's menus.
  static win32::IMenuOwner& GetMenuOwner();

 protected:
  VFrame* fOwnerFrame = nullptr;
  VMenu* fParentMenu = nullptr;
  VMenuBar* fOwnerBar = nullptr;
  VCommand* fCommand = nullptr;
  VStr<255> fTitle;
  win32::HMENU fNativeMenu = nullptr;
  sBYTE fLook = -1;
  uBYTE fFontKind = 0;
  sWORD fHotItem = 0;
  sWORD fLastChosen = 0;
};

}  // namespace oldbox
