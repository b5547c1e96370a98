#pragma once
// The editing part of the edit boxes and editable drop-downs: a frame inside the control that
// owns the text engine, hands keys, clicks and the whole text to an input filter when one is
// attached, and answers the seven edit commands with the mask of those that apply.
#include "legacy/toolbox/views/VFrame.h"

namespace oldbox {

class VControl;
class VLineTextEdit;
class VInputFilter;

class VNatifEditFrame : public VFrame {
 public:
  // In the control, at the rectangle (x, y, width, height of the control); background colour
  // components are ignored (the field is drawn on white).
  VNatifEditFrame(VControl* control, sLONG x, sLONG y, sLONG width, sLONG height);
  ~VNatifEditFrame() override;

  void Draw(VPainter& painter) override;
  bool MouseDown(VClic& click) override;
  bool MouseUp(VClic& click) override;
  sLONG KeyDown(VKeySwitch& key) override;
  void ContentChanged() override { SetModifiedFlag(true); }
  void LoseFocus(VFrame* next) override;
  void TakeFocus() override;
  intptr_t Notify(VFrame* sender, sLONG message, void* data) override;
  void ActivateAll(bool flag) override;
  void DispatchWheel(VClic&) override {}
  bool AcceptsScrapType(uLONG type) override;
  uLONG GetEditState() override;

  void SetInputFilter(VInputFilter* filter, bool owned);
  VInputFilter* GetInputFilter() const { return fFilter; }
  // True when the key was not handled (it goes on).
  bool DefaultKeyDown(VKeySwitch& key);
  void GetSelection(sLONG& start, sLONG& end) const;
  sLONG GetSelectionStart() const;
  void SetSelection(sLONG start, sLONG end);
  void SelectAll();
  bool IsModified() const;
  void SetModifiedFlag(bool flag);
  void SetText(const VString& text);
  void SetRawText(const VString& text);
  void GetText(VString& text) const;
  void GetRawText(VString& text) const;
  void Revert();
  // The plain mouse-down of the frame: the caret goes where the click is.
  void DefaultMouseDown(VClic& click);
  void SetAcceptsReturn(bool flag) { fAcceptsReturn = flag; }
  void SetSelectAllOnDoubleClick(bool flag) { fSelectAllOnDoubleClick = flag; }
  VLineTextEdit& GetTextFrame() { return *fTextFrame; }

 private:
  bool IsLive() const { return fFocused && fShown && !fHidden; }

  VControl* fControl;
  VLineTextEdit* fTextFrame;
  bool fModified = false;
  bool fAcceptsReturn = false;
  bool fOwnsFilter = false;
  bool fSelectAllOnDoubleClick = false;
  VInputFilter* fFilter = nullptr;
};

}  // namespace oldbox
