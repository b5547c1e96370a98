#pragma once
// The compound editors of the property list's value cells: a shortcut shown
// with a "..." button, a drop-down or an entry with a "..." button beside it,
// an entry with a pixels/lines switch, and the method editor's entry with its
// button. Each is one legacy control holding one or two inner controls laid out
// inside its own rectangle; the buttons and the switch carry commands of their
// own. A missing description leaves the control without inner controls.
#include "legacy/toolbox/controls/VControl.h"

namespace oldbox {
class VEditBox;
class VPushButton;
class VResourceFile;
class VSwitchButton;
class VTextDropDown;
}  // namespace oldbox

// What a description resource gives, read through the design resource file
// (host order).
struct CompoundEditorDescription {
  oldbox::sLONG buttonCommand = 0;  // or the switch's
  oldbox::sLONG innerCommand = 0;   // 'XDRE' only: the drop-down's
  oldbox::sWORD innerTemplate = 0;
};
// False when the resource is missing or too short.
bool ReadCompoundEditorDescription(oldbox::VResourceFile* file, oldbox::uLONG type, oldbox::sWORD id,
                                   CompoundEditorDescription& out);

class VCompoundPropertyControl : public oldbox::VControl {
 public:
  VCompoundPropertyControl(oldbox::VView* parent, oldbox::sLONG command) : VControl(parent, command) {}
  void SetSize(oldbox::sLONG width, oldbox::sLONG height, oldbox::sLONG mode) override;
  // Reports to the inner controls, never as itself.
  bool MouseDown(oldbox::VClic&) override { return false; }
  void SetActive(bool flag, oldbox::sLONG mode) override;
  oldbox::VControl* GetFirstPart() const { return fFirst; }
  oldbox::VControl* GetSecondPart() const { return fSecond; }
  // Switches the inner controls' tool tips off.
  void DisablePartTips();

 protected:
  // Places the parts for the control's size.
  virtual void Layout() = 0;
  oldbox::VControl* fFirst = nullptr;
  oldbox::VControl* fSecond = nullptr;
};

// The "..." button of a compound editor: titled "...", small font.
oldbox::VPushButton* NewEllipsisButton(oldbox::VView* parent, oldbox::VPainter* painter, oldbox::sLONG command);

class KeySwitchEditor : public VCompoundPropertyControl {
 public:
  KeySwitchEditor(oldbox::VView* parent, oldbox::VPainter* painter, oldbox::sLONG command, oldbox::sLONG buttonCommand);
  void SetPosition(oldbox::sLONG x, oldbox::sLONG y, oldbox::sLONG mode) override;
  void Draw(oldbox::VPainter&) override {}

 protected:
  void Layout() override;
};

class DropDownEditor : public VCompoundPropertyControl {
 public:
  DropDownEditor(oldbox::VView* parent, oldbox::VPainter* painter, oldbox::VResourceFile* file, oldbox::sWORD number,
                 oldbox::sLONG command);
  void EnsureCommandValue() override;
  void GetCommandValue(oldbox::VString& target) override;

 protected:
  void Layout() override;
};

class VEditBoxButtonControl : public VCompoundPropertyControl {
 public:
  VEditBoxButtonControl(oldbox::VView* parent, oldbox::VPainter* painter, oldbox::VResourceFile* file,
                        oldbox::sWORD number, oldbox::sLONG command);
  void EnsureCommandValue() override;
  void GetCommandValue(oldbox::VString& target) override;

 protected:
  VEditBoxButtonControl(oldbox::VView* parent, oldbox::sLONG command) : VCompoundPropertyControl(parent, command) {}
  void Layout() override;
};

// The method editor's entry: an edit box from 'XEDT' 2000 with command 241, a
// button 521.
class ScriptEditorControl : public VEditBoxButtonControl {
 public:
  ScriptEditorControl(oldbox::VView* parent, oldbox::VPainter* painter, oldbox::VResourceFile* file,
                      oldbox::sWORD ignored, oldbox::sLONG command);
};

class VEditBoxSwitchControl : public VCompoundPropertyControl {
 public:
  VEditBoxSwitchControl(oldbox::VView* parent, oldbox::VPainter* painter, oldbox::VResourceFile* file,
                        oldbox::sWORD number, oldbox::sLONG command);
  void Draw(oldbox::VPainter& painter) override;
  oldbox::sLONG GetSecondaryCommandID() const override;
  void EnsureCommandValue() override;
  // The value read as a number with its low 12 bits kept.
  void GetCommandValue(oldbox::VString& target) override;
  oldbox::sLONG GetUnitValue() const;

 protected:
  void Layout() override;
};
