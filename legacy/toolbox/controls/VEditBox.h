#pragma once
// The legacy single-line entry field: the command holds a string. Without the focus the box
// draws the command's text through the look; with it, a native edit frame inside the box edits.
// Typed text becomes the value only when the parents accept it (Return, Enter, or the focus about
// to move); a refusal puts the old text back and keeps the focus.
#include "legacy/toolbox/controls/VControl.h"

namespace oldbox {

class VInputFilter;
class VNatifEditFrame;
class VResourceFile;

class VEditBox : public VControl {
 public:
  // From the 'XEDT' record of that number when a file and a number are given.
  VEditBox(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command);
  ~VEditBox() override;

  void SetInputFilter(VInputFilter* filter);
  VInputFilter* GetInputFilter() const { return fFilter; }
  bool Validate();
  VNatifEditFrame* GetEditor() const { return fEditor; }
  void SetSelectAllOnDoubleClick(bool flag) { fSelectAllOnDoubleClick = flag; }

  void SetSize(sLONG width, sLONG height, sLONG mode) override;
  void Draw(VPainter& painter) override;
  void SetVisible(bool flag) override;
  bool MouseDown(VClic& click) override;
  sLONG KeyDown(VKeySwitch& key) override;
  void ContentChanged() override;
  void LoseFocus(VFrame* newFocus) override;
  void TakeFocus() override;
  bool CanLoseFocus() override { return Validate(); }
  intptr_t Notify(VFrame* sender, sLONG message, void* data) override;
  void Activate(bool flag) override;
  void SetEnabled(bool flag) override;
  void Close() override;
  void DispatchWheel(VClic&) override {}
  VControl* Clone(VView* newParent, VPainter* painter) override;
  bool AcceptsScrapType(uLONG type) override;
  uLONG GetEditState() override;
  bool HasEditActions() const;
  void EnsureCommandValue() override;
  virtual VNatifEditFrame* CreateEditor();

 private:
  void DeleteEditor();
  // The typed text becomes the value when the parents accept it; a refusal puts the old value
  // back, into the frame too and with the focus kept there when asked.
  bool StoreTyped(bool keepFocus);

  VNatifEditFrame* fEditor = nullptr;
  bool fSelectAllOnDoubleClick = false;
  VInputFilter* fFilter = nullptr;
};

}  // namespace oldbox
