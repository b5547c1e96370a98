#pragma once
// The base of the legacy controls: a view bound to a command by number. The command holds the
// value, the enabled state and the text; the control reports a click as the command's number up
// its parent chain, mirrors the enabled state and shows the command's text as a tool tip when the
// mouse rests on it.
#include "legacy/toolbox/views/VView.h"

namespace oldbox {

class VCommand;

class VControl : public VView {
 public:
  VControl(VView* parent, sLONG command);
  ~VControl() override;

  void SetCommand(sLONG number);
  sLONG GetCommandID() const;
  VCommand* GetCommand() const { return fCommand; }
  void SetDrawMode(uBYTE mode) { fDrawMode = mode; }
  uBYTE GetDrawMode() const { return fDrawMode; }
  void SetTipsEnabled(bool flag) { fTipState = flag ? 0 : -1; }
  bool AreTipsEnabled() const { return fTipState != -1; }
  sBYTE GetTipState() const { return fTipState; }
  bool IsActiveControl() const { return fActive; }
  bool HasValueChanged() const { return fValueChanged; }

  void SetVisible(bool flag) override;
  bool MouseDown(VClic& click) override;
  bool IsEnabled() const override;
  void Idle(bool mouseDown) override;
  void UpdateCursor(VClic& click) override;
  void MouseMove(VClic& click) override;
  void MouseLeave() override;
  bool IsControl() const override { return true; }

  // A copy in another parent sharing the source's command; the caller owns it.
  VControl* Clone(VView* newParent, VPainter* painter) override;
  virtual void CopyFrom(VView* newParent, const VControl& source, VPainter* painter);
  virtual sLONG GetSecondaryCommandID() const { return 0; }
  virtual void EnsureCommandValue();
  virtual void GetCommandValue(VString& target);
  // The command's value changed (the command calls it for every control but the sender).
  virtual void CommandChanged(sLONG mode);
  virtual void SetActive(bool flag, sLONG mode);

 protected:
  // The command's value made a 32-bit integer, converted from the one it had.
  void EnsureLongCommandValue();
  // Draws the control at once through the painter (the begin and end hooks around Draw).
  void DrawNow(VPainter& painter);
  // Tracking loops: the pointer in the control's coordinates is inside it.
  bool IsMouseInside();
  void EndTips() {
    if (fTipState != -1) fTipState = 3;
  }

  VCommand* fCommand = nullptr;
  uLONG fTipStart = 0;
  sBYTE fTipState = 0;
  bool fValueChanged = false;
  bool fActive = true;
  uBYTE fDrawMode = 0;
};

}  // namespace oldbox
