#pragma once
// A view that docks tool bars along its four edges and a status bar along its bottom, keeps
// floating bars in windows of a floater task, and gives what remains to one content view. Every
// plug-in view is one; message 33 opens the tool bars dialog.
#include <vector>

#include "legacy/toolbox/views/VView.h"

namespace oldbox {

class VClic;
class VFloaterTask;
class VMenuToolBar;
class VResourceFile;
class VStatusBar;
class VToolBar;

class VDockView : public VView {
 public:
  static constexpr sLONG kNoPosition = -10000;

  explicit VDockView(VView* parent);
  ~VDockView() override;

  void LayoutBars();
  void AddBar(VToolBar* bar, uBYTE side, sLONG x, sLONG y, bool relayout);
  void RemoveBar(VToolBar* bar, bool relayout);
  void DragBar(VToolBar* bar, const VClic& click);
  // Where a bar dragged to that side and outline position lands (what DragBar does with the
  // dragger's answer); the screen gives the floating position's bounds.
  void DropBar(VToolBar* bar, uBYTE side, sLONG x, sLONG y);
  // 0 without the 'XDOK' resource.
  sLONG LoadBars(VPainter* painter, VResourceFile* file, sWORD id);
  VToolBar* FindBar(sLONG id) const;
  bool IsBarDisplayed(sLONG id) const;
  void SetContentView(VView* view);
  void LayoutContent();
  sLONG HasDockedItems() const;
  void SetStatusBar(VStatusBar* bar);
  VStatusBar* GetStatusBar() const { return fStatusBar; }
  VMenuToolBar* GetMenuToolBar() const { return fMenuToolBar; }
  VView* GetContentView() const { return fContentView; }
  VFloaterTask* GetFloaterTask();
  void StopFloaterTask();
  void SetDrawMode(uBYTE mode);
  uBYTE GetDrawMode() const { return fDrawMode; }
  // The bars of a side (0 the floating ones), in placement order.
  const std::vector<VToolBar*>& GetBars(uBYTE side) const;
  void GetBands(sLONG& top, sLONG& left, sLONG& bottom, sLONG& right) const {
    top = fTopBand, left = fLeftBand, bottom = fBottomBand, right = fRightBand;
  }
  bool IsLayoutNeeded() const { return fLayoutNeeded != 0; }

  void SetSize(sLONG width, sLONG height, sLONG mode) override;
  void Draw(VPainter& painter) override;
  void SetVisible(bool flag) override;
  intptr_t Notify(VFrame* sender, sLONG message, void* data) override;
  void Idle(bool mouseDown) override;
  void IdleAll(bool mouseDown) override;
  void RemoveChild(VFrame* frame) override;

  // A tool bar's item of a kind it does not know; a subclass makes its own kinds here.
  virtual VFrame* CreateBarItem(VToolBar* bar, VPainter* painter, VResourceFile* file, uLONG kind, sWORD number);
  VFloaterTask* GetFloaterTaskRef() const { return fFloaterTask; }
  // The tool bars dialog on the bars' shown flags and names: true when the user confirmed.
  virtual bool RunToolbarsDialog(std::vector<bool>& shown, const std::vector<const VString*>& names);

 protected:
  std::vector<VToolBar*>* ListOf(uBYTE side);
  void OpenToolbarsDialog();

  VFloaterTask* fFloaterTask = nullptr;
  std::vector<VToolBar*> fTopBars, fBottomBars, fLeftBars, fRightBars, fFloatingBars;
  sLONG fStatusHeight = 0;
  sLONG fTopBand = 0, fBottomBand = 0, fLeftBand = 0, fRightBand = 0;
  VMenuToolBar* fMenuToolBar = nullptr;
  VStatusBar* fStatusBar = nullptr;
  VView* fContentView = nullptr;
  uBYTE fDrawMode = 0;
  uBYTE fLayoutNeeded = 0;
  uBYTE fLayoutPending = 0;
};

}  // namespace oldbox
