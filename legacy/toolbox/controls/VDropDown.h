#pragma once
// Drop-downs: a field with an arrow that opens a list of choices in a pop-up window beside
// itself and runs it in a modal loop until a choice is made, the list is left or Escape is
// pressed. The text drop-down's command holds the field's text and the list of choices; an
// editable one is a combo box whose typed text is validated as an edit box's.
#include <memory>

#include "legacy/toolbox/controls/VDropDownList.h"

namespace oldbox {

class VInputFilter;
class VNatifEditFrame;
class VResourceFile;
class VRect;

class VDropDown : public VListControl {
 public:
  VDropDown(VView* parent, sLONG command);
  ~VDropDown() override;

  void Draw(VPainter& painter) override;
  bool MouseDown(VClic& click) override;
  void MouseWheel(VClic&) override {}
  void ContentChanged() override;
  void LoseFocus(VFrame* newFocus) override;
  void TakeFocus() override;
  intptr_t Notify(VFrame* sender, sLONG message, void* data) override;
  void Activate(bool flag) override;
  void Close() override;
  bool AcceptsScrapType(uLONG type) override;
  uLONG GetEditState() override;

  virtual bool HasChoices() const { return false; }
  bool IsEditable() const { return fEditable; }
  virtual sLONG GetListHeight(sLONG available) const { (void)available; return 70; }
  virtual sLONG GetListWidth(sLONG available) const { (void)available; return fWidth - 4; }
  virtual void DrawValue(VPainter& painter, const VRect& rect) { (void)painter, (void)rect; }
  void GetArrowRect(VRect& rect) const;
  void GetEditRect(VRect& rect) const;
  // Runs the open list until it closes: false when the control itself went meanwhile (its window
  // closed under the list), which nothing may touch then.
  virtual bool OpenList(VClic& click);
  virtual void CreateList(VWindow& window) = 0;
  virtual void DestroyList() = 0;
  virtual void DropList(VClic& click) = 0;
  virtual VNatifEditFrame* CreateEditor() = 0;
  virtual void ApplySelection() = 0;

  bool IsListOpen() const { return fListOpen; }
  // Ends the open list as Escape does: nothing chosen, the value kept.
  void CancelList() {
    if (!fListOpen) return;
    fClosedByOutside = true;
    fListOpen = false;
  }
  // Every open list ends as Escape ends it. A list whose loop runs in another process is waited
  // for: that process has its turns until it left the loop. False when a list stays open in a
  // loop of the calling process, which ends only once the caller has returned to it.
  static bool EndOpenLists();
  bool WasClosedByOutside() const { return fClosedByOutside; }
  VDropWindow* GetDropWindow() const { return fDropWindow; }

 protected:
  sLONG ArrowWidth() const;

  VDropWindow* fDropWindow = nullptr;
  VNatifEditFrame* fEditor = nullptr;
  bool fEditable = false;
  bool fListOpen = false;
  bool fClosedByOutside = false;
  bool fValidated = false;
  uBYTE fPumpDepth = 0;
  // The process whose loop runs the open list.
  sLONG fLoopProcess = -1;
  // False once the control is destroyed: the list's loop, which lets the host run, learns so.
  std::shared_ptr<bool> fAlive = std::make_shared<bool>(true);
};

class VTextDropDown : public VDropDown {
 public:
  explicit VTextDropDown(VView* parent);
  // From the 'XDRP' record of that number when a file and a number are given.
  VTextDropDown(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command);
  ~VTextDropDown() override;

  void MouseWheel(VClic& click) override;
  sLONG KeyDown(VKeySwitch& key) override;
  void TakeFocus() override;
  bool CanLoseFocus() override { return fClosedByOutside || Validate(); }
  intptr_t Notify(VFrame* sender, sLONG message, void* data) override;
  sLONG GetCursorID(VClic& click) override;
  VControl* Clone(VView* newParent, VPainter* painter) override;
  bool HasEditActions() const;
  void EnsureCommandValue() override;
  bool HasChoices() const override;
  sLONG GetListHeight(sLONG available) const override;
  void DrawValue(VPainter& painter, const VRect& rect) override;
  void CreateList(VWindow& window) override;
  void DestroyList() override;
  void DropList(VClic& click) override;
  VNatifEditFrame* CreateEditor() override;
  void ApplySelection() override;
  void SetInputFilter(VInputFilter* filter);
  bool Validate();

  void SetMaxRows(sWORD rows) { fMaxRows = rows > 0 ? rows : 5; }
  sWORD GetRowHeight() const { return fRowHeight; }
  VTextDropDownList* GetList() const { return fList; }

 private:
  void ReadResource(VResourceFile* file, sWORD number, sLONG command);

  VViewScroller* fScroller = nullptr;
  VTextDropDownList* fList = nullptr;
  VInputFilter* fFilter = nullptr;
  sWORD fMaxRows = 5;
  sWORD fRowHeight;
  bool fFontList = false;
  bool fValidateAfterList = false;
};

}  // namespace oldbox
