#include "platform/fenestra/VWindow.h"

#include <map>

#include "platform/fenestra/IDropable.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VView.h"
#include "platform/pictor/VGraphicContext.h"

namespace nexa {

struct VWindowData {
  WindowID id = 0;
  VRefPtr<VContentView> content;
  VRegion invalid;
  std::function<void(VWindow&)> closeHandler;
  VRefPtr<VFrame> focus;
  VRefPtr<VFrame> tracking;
  VRefPtr<VFrame> mouse;
  sWORD icon = VWindow::kDefaultWindowIcon;
  VTaskID maker = 0;
};

namespace {

sWORD gNextWindowIcon = 0;  // 0: the usual icon

std::map<WindowID, std::unique_ptr<VWindowData>>& Windows() {
  static std::map<WindowID, std::unique_ptr<VWindowData>> windows;
  return windows;
}

}  // namespace

VWindowData* VWindow::Data() const {
  auto it = Windows().find(fID);
  return it == Windows().end() ? nullptr : it->second.get();
}

VWindow VWindow::Create(EWindowKind kind, const VRect& globalBounds, const VString& title) {
  return Create(kind, globalBounds, title, VWindow());
}

VWindow VWindow::Create(EWindowKind kind, const VRect& globalBounds, const VString& title, const VWindow& parent) {
  IWindowServer* server = GetWindowServer();
  if (!server) return VWindow();
  const WindowID id = server->CreateWindow(kind, globalBounds, title, parent.fID);
  if (!id) return VWindow();
  auto data = std::make_unique<VWindowData>();
  data->id = id;
  data->maker = VTask::GetCurrentID();
  // Menus and tips opened meanwhile leave the icon to the window it was set for.
  if ((kind == EWindowKind::Document || kind == EWindowKind::Dialog) && gNextWindowIcon != 0) {
    data->icon = gNextWindowIcon;
    gNextWindowIcon = 0;
  }
  Windows()[id] = std::move(data);
  VWindow window(id);
  window.AttachContentView(VRefPtr<VContentView>::Adopt(new VContentView()).Get());
  return window;
}

void VWindow::SetNextWindowIcon(sWORD icon) { gNextWindowIcon = icon; }

sWORD VWindow::GetIconNumber() const { return Data() ? Data()->icon : 0; }
VTaskID VWindow::GetMakerTask() const { return Data() ? Data()->maker : 0; }

VWindow VWindow::FindByNativeWindow(WindowID window) {
  return Windows().count(window) ? VWindow(window) : VWindow();
}

bool VWindow::IsNull() const { return Data() == nullptr; }
WindowID VWindow::GetNativeWindow() const { return Data() ? fID : 0; }

EWindowKind VWindow::GetKind() const {
  IWindowServer* server = GetWindowServer();
  return server && Data() ? server->GetWindowKind(fID) : EWindowKind::Document;
}

void VWindow::Close() {
  if (IsNull()) return;
  VWindowMgr::Get()->NotifyClosing(*this);
  auto it = Windows().find(fID);
  if (it == Windows().end()) return;
  // Its drop locator goes with it: a window given the same number later must not find it.
  IDropableLocator::Unregister(*this);
  // Taken out first: frames that hear of it find the window gone.
  std::unique_ptr<VWindowData> data = std::move(it->second);
  Windows().erase(it);
  if (data->content) data->content->fWindow = 0;
  if (IWindowServer* server = GetWindowServer()) server->DestroyWindow(fID);
  // A modal loop of another process may wait for this window to go.
  VApplication::WakeModalLoops();
}

bool VWindow::IsVisible() const {
  IWindowServer* server = GetWindowServer();
  return server && Data() && server->IsWindowVisible(fID);
}

void VWindow::Show() {
  IWindowServer* server = GetWindowServer();
  if (!server || !Data() || server->IsWindowVisible(fID)) return;
  Invalidate();
  // Painted before it appears, so that the first look is the finished one.
  Update();
  server->ShowWindow(fID, true);
  server->Present(fID);
  VWindowMgr::Get()->NotifyShown(*this);
}

void VWindow::Hide() {
  if (IWindowServer* server = GetWindowServer(); server && Data()) server->ShowWindow(fID, false);
}

void VWindow::Raise() {
  if (IWindowServer* server = GetWindowServer(); server && Data()) server->RaiseWindow(fID);
}

void VWindow::SetTitle(const VString& title) {
  if (IWindowServer* server = GetWindowServer(); server && Data()) server->SetWindowTitle(fID, title);
}

VString VWindow::GetTitle() const {
  IWindowServer* server = GetWindowServer();
  return server && Data() ? server->GetWindowTitle(fID) : VString();
}

VRect VWindow::GetBounds() const {
  IWindowServer* server = GetWindowServer();
  return server && Data() ? server->GetWindowBounds(fID) : VRect();
}

void VWindow::SetBounds(const VRect& globalBounds) {
  IWindowServer* server = GetWindowServer();
  VWindowData* data = Data();
  if (!server || !data) return;
  const VRect before = server->GetWindowBounds(fID);
  server->SetWindowBounds(fID, globalBounds);
  const VRect after = server->GetWindowBounds(fID);
  if (after.GetWidth() != before.GetWidth() || after.GetHeight() != before.GetHeight()) {
    if (data->content) data->content->SetBounds(VRect(0, 0, after.GetWidth(), after.GetHeight()));
    Invalidate();
  }
}

VPoint VWindow::GetPos() const { return GetBounds().GetTopLeft(); }

void VWindow::SetPos(const VPoint& global) {
  VRect bounds = GetBounds();
  bounds.SetPosTo(global.GetX(), global.GetY());
  SetBounds(bounds);
}

VRect VWindow::GetContentRect() const {
  const VRect bounds = GetBounds();
  return VRect(0, 0, bounds.GetWidth(), bounds.GetHeight());
}

void VWindow::GlobalToLocal(VPoint& point) const {
  const VRect bounds = GetBounds();
  point.Offset(-bounds.GetX(), -bounds.GetY());
}

void VWindow::LocalToGlobal(VPoint& point) const {
  const VRect bounds = GetBounds();
  point.Offset(bounds.GetX(), bounds.GetY());
}

void VWindow::AttachContentView(VContentView* view) {
  VWindowData* data = Data();
  if (!data) return;
  if (data->content) data->content->fWindow = 0;
  data->content = VRefPtr<VContentView>(view);
  data->focus = nullptr;
  data->tracking = nullptr;
  data->mouse = nullptr;
  if (view) {
    view->fWindow = fID;
    view->SetBounds(GetContentRect());
  }
  Invalidate();
}

VContentView* VWindow::GetContentView() const {
  VWindowData* data = Data();
  return data ? data->content.Get() : nullptr;
}

void VWindow::Invalidate() { InvalidateRegion(VRegion(GetContentRect())); }

void VWindow::InvalidateRegion(const VRegion& windowRegion) {
  if (VWindowData* data = Data()) {
    data->invalid.Union(windowRegion);
    data->invalid.Intersect(GetContentRect());
  }
}

const VRegion& VWindow::GetInvalidRegion() const {
  static const VRegion kNone;
  VWindowData* data = Data();
  return data ? data->invalid : kNone;
}

bool VWindow::Update() {
  IWindowServer* server = GetWindowServer();
  VWindowData* data = Data();
  if (!server || !data || data->invalid.IsEmpty()) return false;
  VDrawSurface* surface = server->GetBackSurface(fID);
  if (!surface) return false;
  const VRegion region = data->invalid;
  data->invalid.SetEmpty();
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface));
  if (!gc) return false;
  gc->BeginUsingContext();
  gc->SaveContext();
  gc->ClipRegion(region);
  // Kept alive while it draws, whatever the drawing does to the window.
  VRefPtr<VContentView> content = data->content;
  if (content) content->Draw(gc.Get(), region);
  gc->RestoreContext();
  gc->EndUsingContext();
  surface->AddDamage(region);
  server->Present(fID);
  return true;
}

VDrawSurface* VWindow::GetBackSurface() const {
  IWindowServer* server = GetWindowServer();
  return server && Data() ? server->GetBackSurface(fID) : nullptr;
}

void VWindow::SetCloseHandler(std::function<void(VWindow&)> handler) {
  if (VWindowData* data = Data()) data->closeHandler = std::move(handler);
}

void VWindow::HandleCloseRequest() {
  VWindowData* data = Data();
  if (!data) return;
  if (data->closeHandler) {
    auto handler = data->closeHandler;  // the handler may close the window and its data
    handler(*this);
  } else {
    Close();
  }
}

VFrame* VWindow::GetFocusFrame() const {
  VWindowData* data = Data();
  return data ? data->focus.Get() : nullptr;
}

void VWindow::SetFocusFrame(VFrame* frame) {
  VWindowData* data = Data();
  if (!data || data->focus.Get() == frame) return;
  VRefPtr<VFrame> old = data->focus;
  data->focus = VRefPtr<VFrame>(frame);
  if (old) old->DoFocusChanged(false);
  if (frame) frame->DoFocusChanged(true);
}

VFrame* VWindow::GetTrackingFrame() const {
  VWindowData* data = Data();
  return data ? data->tracking.Get() : nullptr;
}

void VWindow::SetTrackingFrame(VFrame* frame) {
  if (VWindowData* data = Data()) data->tracking = VRefPtr<VFrame>(frame);
}

VFrame* VWindow::GetMouseFrame() const {
  VWindowData* data = Data();
  return data ? data->mouse.Get() : nullptr;
}

void VWindow::SetMouseFrame(VFrame* frame) {
  if (VWindowData* data = Data()) data->mouse = VRefPtr<VFrame>(frame);
}

void VWindow::ForgetFrame(VFrame* frame) {
  VWindowData* data = Data();
  if (!data || !frame) return;
  auto inside = [frame](const VRefPtr<VFrame>& held) { return held && (held.Get() == frame || frame->IsAncestorOf(held.Get())); };
  if (inside(data->focus)) data->focus = nullptr;
  if (inside(data->tracking)) data->tracking = nullptr;
  if (inside(data->mouse)) data->mouse = nullptr;
}

VWindowMgr* VWindowMgr::Get() {
  static VWindowMgr manager;
  return &manager;
}

VWindow VWindowMgr::FindWindowByHit(const VPoint& global) const {
  std::vector<VWindow> windows;
  GetWindows(windows);
  for (const VWindow& window : windows)
    if (window.GetBounds().HitTest(global)) return window;
  return VWindow();
}

void VWindowMgr::GetWindows(std::vector<VWindow>& out) const {
  out.clear();
  IWindowServer* server = GetWindowServer();
  if (!server) return;
  std::vector<WindowID> ids;
  server->GetWindowsFrontToBack(ids);
  for (WindowID id : ids) {
    VWindow window = VWindow::FindByNativeWindow(id);
    if (!window.IsNull()) out.push_back(window);
  }
}

VWindow VWindowMgr::GetFrontWindow() const {
  std::vector<VWindow> windows;
  GetWindows(windows);
  return windows.empty() ? VWindow() : windows.front();
}

bool VWindowMgr::UpdateAll() {
  std::vector<WindowID> ids;
  for (const auto& [id, data] : Windows()) ids.push_back(id);
  bool painted = false;
  for (WindowID id : ids) painted |= VWindow::FindByNativeWindow(id).Update();
  return painted;
}

void VWindowMgr::CloseAll() {
  std::vector<WindowID> ids;
  for (const auto& [id, data] : Windows()) ids.push_back(id);
  for (WindowID id : ids) VWindow::FindByNativeWindow(id).Close();
}

void VWindowMgr::SetWindowListeners(std::function<void(VWindow&)> shown, std::function<void(VWindow&)> closing) {
  fShown = std::move(shown);
  fClosing = std::move(closing);
}

void VWindowMgr::NotifyShown(VWindow& window) {
  if (fShown) fShown(window);
}

void VWindowMgr::NotifyClosing(VWindow& window) {
  if (fClosing) fClosing(window);
}

}  // namespace nexa
