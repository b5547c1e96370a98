#include "forms/objects/controls/PictureMenuPopup.h"

#include "forms/objects/controls/PictureCells.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/winsys/WindowServerKeys.h"

using namespace nexa;

namespace {

class PictureMenuView : public VFrame {
 public:
  PictureMenuView(const VRect& bounds, const VPictureButtonInfoBlock& info, sLONG marked)
      : VFrame(bounds), fInfo(info), fMarked(marked) {}
  void DoDraw(VGraphicContext* gc, const VRect&) override { DrawPictureMenu(fInfo, gc, fMarked, fHovered); }
  void SetHovered(sLONG cell) {
    if (cell == fHovered) return;
    fHovered = cell;
    Invalidate();
  }

 private:
  const VPictureButtonInfoBlock& fInfo;
  sLONG fMarked;
  sLONG fHovered = 0;
};

// Takes every event while the grid shows.
class PictureMenuTracker : public IEventDispatcher {
 public:
  PictureMenuTracker(const VPictureButtonInfoBlock& info, VWindow window, PictureMenuView* view)
      : fInfo(info), fWindow(window), fView(view) {}

  bool DispatchEvent(VEvent* event) override {
    if (auto* key = dynamic_cast<VKeyEvent*>(event)) {
      if (key->GetKeyCode() == kKeyEscape) fDone = true;
      return true;
    }
    auto* mouse = dynamic_cast<VMouseEvent*>(event);
    if (!mouse) return false;
    const VPoint global = mouse->GetGlobalPosition();
    const bool inside = fWindow.GetBounds().HitTest(global);
    VPoint local = global;
    fWindow.GlobalToLocal(local);
    const sLONG cell = inside ? FindPictureMenuCellAt(fInfo, local) : 0;
    switch (mouse->GetKind()) {
      case kEventMouseMoved: fView->SetHovered(cell); break;
      case kEventMouseDown:
        fFirstRelease = false;
        if (!inside) fDone = true;
        break;
      case kEventMouseUp: {
        // The release of the press that opened the grid, outside it, leaves it open.
        const bool first = fFirstRelease;
        fFirstRelease = false;
        if (cell > 0) {
          fChosen = cell;
          fDone = true;
        } else if (!inside && !first) {
          fDone = true;
        }
        break;
      }
      default: break;
    }
    return true;
  }

  const VPictureButtonInfoBlock& fInfo;
  VWindow fWindow;
  PictureMenuView* fView;
  bool fDone = false;
  bool fFirstRelease = true;
  sLONG fChosen = 0;
};

}  // namespace

sLONG TrackPictureMenu(const VPictureButtonInfoBlock& info, const VPoint& global, WindowID owner, sLONG marked) {
  IWindowServer* server = GetWindowServer();
  const VRect size = GetPictureMenuBounds(info);
  if (!server || !info.picture || size.IsEmpty()) return 0;
  const VRect bounds(global.GetX(), global.GetY(), size.GetWidth(), size.GetHeight());
  VWindow window = VWindow::Create(EWindowKind::Popup, bounds, VString("pictures"), VWindow::FindByNativeWindow(owner));
  if (window.IsNull()) return 0;
  auto view = VRefPtr<PictureMenuView>::Adopt(new PictureMenuView(size, info, marked));
  window.GetContentView()->AddChild(view.Get());
  window.Show();
  server->CaptureMouse(window.GetNativeWindow());
  PictureMenuTracker tracker(info, window, view.Get());
  VApplication::RunModalWhileSomeoneActs([&tracker] { return tracker.fDone; }, nullptr, &tracker);
  if (server->GetMouseCapture() == window.GetNativeWindow()) server->ReleaseMouse();
  window.Close();
  return tracker.fChosen;
}
