#pragma once
// The legacy push button: a button face with an optional icon and title that tracks the mouse
// while held and reports the press by its command number. Auto-repeat reports at once and then
// at every pass once the double-click time is over; a toggle flips its command between 0 and 1;
// buttons chained in a group share a group command whose value is the selected button's number.
// The switch button cycles through its texts, keeping the 1-based index in its command.
#include "legacy/toolbox/controls/VControl.h"

namespace oldbox {

class VArrayString;
class VIcon;
class VResourceFile;

class VPushButton : public VControl {
 public:
  explicit VPushButton(VView* parent);
  // From the 'XBUT' resource of that number (nothing more without a file or a number).
  VPushButton(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command);
  // Takes the icon.
  VPushButton(VView* parent, VPainter* painter, VIcon* icon, const VString& title, sLONG command);
  ~VPushButton() override;

  void SetHoverLook(bool flag) { fHoverLook = flag; }
  void SetPreviousInGroup(VPushButton* button) { fPrevious = button; }
  void SetNextInGroup(VPushButton* button) { fNext = button; }
  void SetAutoRepeat(bool flag) { fAutoRepeat = flag; }
  bool IsAutoRepeat() const { return fAutoRepeat; }
  void SetToggle(bool flag) { fToggle = flag; }
  bool IsToggle() const { return fToggle; }
  bool HasGroupCommand() const { return fGroupCommand != nullptr; }
  void SetGroupCommand(sLONG number);
  sLONG GetGroupCommandID() const;
  void SetSecondFont(bool flag);
  bool IsSecondFont() const { return fSecondFont; }
  bool IsHot() const { return fHot; }
  // The look state Draw passes to the look (before the icon choice).
  sLONG GetDrawState() const;

  void Draw(VPainter& painter) override;
  bool MouseDown(VClic& click) override;
  void UpdateCursor(VClic& click) override;
  void MouseLeave() override;
  sLONG GetCursorID(VClic& click) override { (void)click; return 0; }
  VControl* Clone(VView* newParent, VPainter* painter) override;
  void CopyFrom(VView* newParent, const VControl& source, VPainter* painter) override;
  void EnsureCommandValue() override;
  void CommandChanged(sLONG mode) override;

  virtual bool TrackPress(VClic& click);
  virtual bool TrackGroup(VClic& click);
  virtual bool TrackToggle(VClic& click);

 protected:
  // Follows a press until the button goes up, the button shown pressed while the mouse is inside;
  // `eachPass` runs each pass with whether it is. Whether the mouse went up inside (not when the
  // quit ended the press).
  template <class Pass>
  bool FollowPress(Pass eachPass);
  void ReadResource(VPainter* painter, VResourceFile* file, sWORD number, sLONG command);
  // Writes a tracking state into the command's value without telling anyone, and redraws.
  void ShowState(sLONG value);

  VCommand* fGroupCommand = nullptr;
  VPushButton* fPrevious = nullptr;
  VPushButton* fNext = nullptr;
  VIcon* fIcon = nullptr;
  bool fOwnsIcons = false;
  bool fSecondFont = false;
  bool fAutoRepeat = false;
  bool fToggle = false;
  bool fNoFace = false;
  bool fHot = false;
  bool fPressedWhileOn = false;
  bool fHoverLook = false;
  VIcon* fIconOn = nullptr;
  VIcon* fIconMixed = nullptr;
  VIcon* fIconDisabled = nullptr;

 private:
  // A title not empty becomes the button's, widening it (and heightening it to a line) when a
  // painter measures it.
  void TakeTitle(const VString& title, VPainter* painter, sLONG& width, sLONG& height);
};

class VSwitchButton : public VPushButton {
 public:
  explicit VSwitchButton(VView* parent);
  VSwitchButton(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command);
  VSwitchButton(VView* parent, VPainter* painter, VIcon* icon, const VString& title, sLONG command);
  ~VSwitchButton() override;

  void AddText(const VString& text);
  void SetIndex(sLONG index);
  void SyncWithCommand();
  sLONG GetIndex() const;
  sLONG CountTexts() const;

  bool MouseDown(VClic& click) override;
  // A switch button with the same texts.
  VControl* Clone(VView* newParent, VPainter* painter) override;
  void CopyFrom(VView* newParent, const VControl& source, VPainter* painter) override;

 private:
  VArrayString* fTexts;
};

}  // namespace oldbox
