#pragma once
// A row or column of controls docked at a side of a dock view, or floating in a window of its
// own: it builds its items from an 'XBAR' record, lays them out by its side (wrapping into rows
// while it floats), draws a grip by which the user drags it, offers its pop-up menu on a right
// click and writes its side, position and visibility back into its record.
#include <utility>

#include "legacy/toolbox/views/VView.h"

namespace oldbox {

class VDockView;
class VDragArea;
class VResourceFile;
class VToolBarWindow;

// Dock sides: 0 floating, 1 left, 2 top, 3 right, 4 bottom.
enum : uBYTE { kDockFloating = 0, kDockLeft = 1, kDockTop = 2, kDockRight = 3, kDockBottom = 4 };

enum : sLONG {
  kMsgBarsChanged = -970,
  kCommandHideBar = 31,
  kCommandDockBar = 32,
  kCommandToolbarsDialog = 33,
};

// A message a floating window leaves for its bar's idle time.
struct VBarMessage {
  VFrame* sender = nullptr;
  sLONG message = 0;
  void* data = nullptr;
  intptr_t answer = 0;
  bool answered = false;
  // A window of another task waits for the answer (and deletes the message).
  bool waited = false;
};

class VToolBar : public VView {
 public:
  // From the 'XBAR' record of that number, then docked by the dock view as the record says;
  // without the record an empty bar that is not docked.
  VToolBar(VDockView* dock, VPainter* painter, VResourceFile* file, sWORD number);
  // A copy of the model under the parent (a floating window), laid out.
  VToolBar(VView* parent, VPainter* painter, VToolBar* model, sLONG ownerProcess);
  ~VToolBar() override;

  void SetPosition(sLONG x, sLONG y, sLONG mode) override;
  void SetSize(sLONG width, sLONG height, sLONG mode) override;
  void Draw(VPainter& painter) override;
  void SetVisible(bool flag) override;
  bool IsVisible() const override;
  bool ContextClick(VClic& click) override;
  intptr_t Notify(VFrame* sender, sLONG message, void* data) override;
  void Idle(bool mouseDown) override;
  bool TracksStillDown() const override { return fHasGrip != 0; }
  void MouseStillDown(VClic& click) override { (void)click; }
  void Close() override;
  void IdleAll(bool mouseDown) override;
  bool DispatchClick(VClic& click) override;
  void DispatchWheel(VClic& click) override { (void)click; }
  VFrame* Clone(VView* parent, VPainter* painter) override;
  void CopyFrom(VView* parent, VFrame* model, VPainter* painter) override;
  void AddChild(VFrame* frame) override;

  virtual bool IsMenuToolBar() const { return false; }
  virtual void SetDockSide(uBYTE side);
  virtual void SaveToResource(VResourceFile* file);
  sWORD GetResourceID() const { return fResourceID; }
  virtual void Layout();
  // The menu tool bar's overflow button, which some measures leave out.
  virtual VFrame* GetOverflowButton() const { return nullptr; }

  uBYTE GetDockSide() const { return fDockSide; }
  uBYTE GetPreviousSide() const { return fPreviousSide; }
  void GetPreviousPosition(sLONG& x, sLONG& y) const {
    x = fPreviousX;
    y = fPreviousY;
  }
  bool HasGrip() const { return fHasGrip != 0; }
  bool IsStretching() const { return fStretch != 0; }
  void SetMenuEnabled(bool flag) { fMenuEnabled = flag ? 1 : 0; }
  bool GetMenuEnabled() const { return fMenuEnabled != 0; }
  void SetDrawMode(uBYTE mode);
  uBYTE GetDrawMode() const { return fDrawMode; }
  VDragArea* GetGrip() const;
  VToolBarWindow* GetFloatingWindow() const { return fFloatingWindow; }
  sLONG GetOwnerProcess() const { return fOwnerProcess; }

  void CreateItems(VPainter* painter, VResourceFile* file, const std::vector<std::pair<uLONG, sWORD>>& items);
  void PositionGrip();
  sLONG RowLength();
  sLONG ColumnLength();
  sLONG MaxItemWidth();
  sLONG MaxItemHeight();
  sLONG HeightForWidth(sLONG width);
  sLONG WidthForHeight(sLONG height);
  void RowWidthForWrap(sLONG width, sLONG& outWidth, sLONG& outHeight);
  void BestFloatingShape(sLONG& outWidth, sLONG& outHeight);

  // Floating at a screen point in a window of the dock view's floater task.
  void Float(sLONG x, sLONG y);
  void CloseFloatingWindow();
  // The floating window's side of an exchange: waits for the bar's idle time to answer.
  intptr_t ExchangeMessage(VFrame* sender, sLONG message, void* data);
  // The same from the bar's own process: left for the bar's idle time, nobody waits.
  intptr_t PostMessage(VFrame* sender, sLONG message, void* data);
  bool HasPendingMessage() const { return fPendingMessage != nullptr; }

 protected:
  // The bare bar a subclass fills itself.
  VToolBar(VView* parent, sLONG ownerProcess);
  // The record's fields common to 'XBAR' and 'XMBA'; the items' list starts at itemsAt.
  bool ReadRecord(VDockView* dock, VPainter* painter, VResourceFile* file, uLONG type, sWORD number, sLONG itemsAt,
                  bool menuBar);
  // Writes the side, position and visibility into the record of that type.
  void SaveToRecord(VResourceFile* file, uLONG type);
  VDockView* GetDock() const;
  // The items that the measures walk: every child but the grip.
  struct Item {
    VFrame* frame;
    bool spacer;
  };
  std::vector<Item> Items(bool skipOverflow) const;
  sLONG Length(bool heights);
  sLONG Wrapped(sLONG limit, bool rows);
  void LayoutFloating(const std::vector<Item>& items);
  // The copy a floating window shows.
  virtual VToolBar* NewFloatingCopy(VView* parent, VPainter* painter, sLONG process);

  VToolBarWindow* fFloatingWindow = nullptr;
  // The first child once made; the marker while items are made or copied is fGripPending.
  VDragArea* fGrip = nullptr;
  bool fGripPending = false;
  sLONG fOwnerProcess = -1;
  VBarMessage* fPendingMessage = nullptr;
  uBYTE fBusyCount = 0;
  uBYTE fHasGrip = 0;
  uBYTE fResourceFlag6 = 0;
  uBYTE fStretch = 0;
  uBYTE fMenuEnabled = 1;
  uBYTE fDockSide = 0;
  uBYTE fPreviousSide = 0;
  sLONG fPreviousX = 0, fPreviousY = 0;
  uBYTE fDrawMode = 0;
  sWORD fResourceID = 0;
};

}  // namespace oldbox
