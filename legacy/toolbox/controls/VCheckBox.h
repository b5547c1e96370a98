#pragma once
// Check boxes and radio buttons: a box or dot with the title, drawn by the look; a click tracks
// the mouse and, released inside, moves the command's value to the next state (0 off, 1 on,
// 2 mixed) and reports it by the command number. Radio groups are made by the commands.
#include "legacy/toolbox/controls/VControl.h"

namespace oldbox {

class VResourceFile;

class VCheckRadioButton : public VControl {
 public:
  explicit VCheckRadioButton(VView* parent);
  // From the 'XCHK' record of that number when a file and a number are given.
  VCheckRadioButton(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command);

  void Draw(VPainter& painter) override;
  bool MouseDown(VClic& click) override;
  void CopyFrom(VView* newParent, const VControl& source, VPainter* painter) override;
  void EnsureCommandValue() override;
  virtual bool StaysCheckedOnClick() const = 0;

  void SetTriState(bool flag) { fTriState = flag; }
  bool IsTriState() const { return fTriState; }
  sLONG GetLookPart() const { return fLookKind; }
  // The value a click released inside gives, from the current one.
  sLONG NextValue(sLONG current) const;

 protected:
  static constexpr sLONG kNoTrackState = -1000;
  bool fTriState = false;
  sLONG fLookKind = 13;
  // The state shown while a click is tracked.
  sLONG fTrackState = kNoTrackState;
};

class VCheckBox : public VCheckRadioButton {
 public:
  explicit VCheckBox(VView* parent) : VCheckRadioButton(parent) { fLookKind = 13; }
  VCheckBox(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command)
      : VCheckRadioButton(parent, painter, file, number, command) {
    fLookKind = 13;
  }
  VControl* Clone(VView* newParent, VPainter* painter) override;
  bool StaysCheckedOnClick() const override { return false; }
};

class VRadioButton : public VCheckRadioButton {
 public:
  explicit VRadioButton(VView* parent) : VCheckRadioButton(parent) { fLookKind = 12; }
  VRadioButton(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command)
      : VCheckRadioButton(parent, painter, file, number, command) {
    fLookKind = 12;
  }
  VControl* Clone(VView* newParent, VPainter* painter) override;
  bool StaysCheckedOnClick() const override { return true; }
};

}  // namespace oldbox
