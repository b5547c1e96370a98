#include "platform/fenestra/VSystemDragAndDrop.h"

#include <cctype>
#include <cmath>
#include <string>

#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VView.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/winsys/WindowServerKeys.h"

namespace nexa {

namespace {

// The drag image in its window.
class VDragImageFrame : public VFrame {
 public:
  VDragImageFrame(const VRect& bounds, VDrawSurface* image) : VFrame(bounds), fImage(image) {}
  void DoDraw(VGraphicContext* gc, const VRect&) override {
    VRefPtr<VGraphicContext> source = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(fImage.Get()));
    const VRect to(0, 0, GetBounds().GetWidth(), GetBounds().GetHeight());
    source->BeginUsingContext();
    source->CopyContentTo(gc, nullptr, &to);
    source->EndUsingContext();
  }

 private:
  VRefPtr<VDrawSurface> fImage;
};

VRefPtr<VSystemDragAndDrop> gOutside;

// "file:///a%20b" to "/a b"; empty for anything but a local file.
std::string PathFromURI(const std::string& uri) {
  std::string rest;
  if (uri.rfind("file://", 0) != 0) return rest;
  rest = uri.substr(7);
  if (!rest.empty() && rest[0] != '/') {
    // file://host/path: only this machine's files.
    const size_t slash = rest.find('/');
    const std::string host = rest.substr(0, slash);
    if (host != "localhost" || slash == std::string::npos) return std::string();
    rest = rest.substr(slash);
  }
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    const auto hex = [](char c) { return std::isdigit(uint8_t(c)) ? c - '0' : (std::tolower(uint8_t(c)) - 'a' + 10); };
    if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(uint8_t(rest[i + 1])) && std::isxdigit(uint8_t(rest[i + 2]))) {
      path += char(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  // A name with a NUL in it names no file.
  return path.find('\0') == std::string::npos ? path : std::string();
}

// "/a b" to "file:///a%20b".
std::string URIFromPath(const std::string& path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += char(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

// What other programs are offered of a scrap: its text and its files.
std::vector<WSClipboardItem> ItemsOfScrap(const VScrap& scrap) {
  std::vector<WSClipboardItem> items;
  VString text;
  if (scrap.HasText() && scrap.GetText(text)) {
    const std::string utf8 = text.ToUTF8();
    items.push_back({"text/plain;charset=utf-8", {utf8.begin(), utf8.end()}});
  }
  std::string uris;
  for (sLONG i = 1, n = scrap.HasFilePaths() ? scrap.CountFilePaths() : 0; i <= n; ++i) {
    VFilePath path;
    if (scrap.GetFilePath(i, path)) uris += URIFromPath(path.GetPath().ToUTF8()) + "\r\n";
  }
  if (!uris.empty()) items.push_back({"text/uri-list", {uris.begin(), uris.end()}});
  return items;
}

}  // namespace

VSystemDragAndDrop* VSystemDragAndDrop::GetOutsideDrag() { return gOutside.Get(); }

void VSystemDragAndDrop::HandleOutsideDrag(const WSEvent& e) {
  IWindowServer* server = GetWindowServer();
  if (!server) return;
  if (e.type == EWSEventType::OutsideDragEnter) {
    gOutside = VRefPtr<VSystemDragAndDrop>::Adopt(new VSystemDragAndDrop());
    gOutside->fAllowed = kDragEffectCopy;
    // Another program's data: not marked as this process's.
    gOutside->fScrap = VRefPtr<VScrap>::Adopt(new VPrivateScrap());
    VScrap* scrap = gOutside->GetScrap();
    for (const WSClipboardItem& item : e.dragItems) {
      const std::string text(item.data.begin(), item.data.end());
      if (item.mimeType == "text/uri-list") {
        bool first = true;
        std::string line;
        for (char c : text + "\n") {
          if (c != '\n' && c != '\r') {
            line += c;
            continue;
          }
          if (!line.empty() && line[0] != '#') {
            const std::string path = PathFromURI(line);
            if (!path.empty()) {
              const VFilePath file{VString(path.c_str())};
              first ? scrap->PutFilePath(file) : scrap->AppendFilePath(file);
              first = false;
            }
          }
          line.clear();
        }
      } else if (item.mimeType.rfind("text/plain", 0) == 0) {
        scrap->PutText(VString(text.c_str()));
      }
    }
  }
  VRefPtr<VSystemDragAndDrop> drag = gOutside;
  if (!drag) {
    // A move or drop without its enter: nothing is known of it.
    if (e.type != EWSEventType::OutsideDragLeave) server->AnswerOutsideDrag(e.window, false, e.type == EWSEventType::OutsideDrop);
    return;
  }
  VPoint local(e.x, e.y);
  VRefPtr<VMouseEvent> at = VRefPtr<VMouseEvent>::Adopt(
      VMouseEvent::Create(kEventMouseMoved, local, VMouseEvent::kMainButton, 0, 0, e.window, e.time));
  at->SetGlobalPosition(VPoint(e.globalX, e.globalY));
  switch (e.type) {
    case EWSEventType::OutsideDragEnter:
    case EWSEventType::OutsideDragOver:
      drag->MoveTo(at.Get());
      server->AnswerOutsideDrag(e.window, drag->fAccepted && drag->fAnswer != kDragEffectNone, false);
      return;
    case EWSEventType::OutsideDragLeave:
      drag->LeaveTarget(at.Get());
      gOutside = VRefPtr<VSystemDragAndDrop>();
      return;
    case EWSEventType::OutsideDrop: {
      drag->MoveTo(at.Get());
      bool dropped = false;
      if (drag->fAccepted && drag->fAnswer != kDragEffectNone) {
        sLONG answer = drag->fAnswer;
        VDragAndDrop::SetScrap(drag->GetScrap());
        drag->fTarget->ReceiveDrag(at.Get(), drag.Get(), answer);
        VDragAndDrop::SetScrap(nullptr);
        dropped = (answer & drag->fAllowed) != 0;
      } else {
        drag->LeaveTarget(at.Get());
      }
      drag->fTarget = nullptr;
      drag->fTargetFrame = VRefPtr<VFrame>();
      gOutside = VRefPtr<VSystemDragAndDrop>();
      server->AnswerOutsideDrag(e.window, dropped, true);
      return;
    }
    default:
      return;
  }
}

VSystemDragAndDrop::VSystemDragAndDrop(sLONG dragType)
    : fType(dragType), fScrap(VRefPtr<VScrap>::Adopt(new VPrivateScrap())) {
  fScrap->PutPID();
}

VSystemDragAndDrop::~VSystemDragAndDrop() = default;

void VSystemDragAndDrop::SetDragImage(VDrawSurface* image, const VPoint& hotSpot) {
  fImage = VRefPtr<VDrawSurface>(image);
  fHotSpot = hotSpot;
}

namespace {
bool gDetectingGesture = false;
}

void VSystemDragAndDrop::SetDetectingGesture(bool detecting) { gDetectingGesture = detecting; }
bool VSystemDragAndDrop::IsDetectingGesture() { return gDetectingGesture; }

bool VSystemDragAndDrop::IsDragGesture(const VPoint& pressed, const VPoint& now) {
  return std::fabs(now.GetX() - pressed.GetX()) >= kDragThreshold || std::fabs(now.GetY() - pressed.GetY()) >= kDragThreshold;
}

IDropable* VSystemDragAndDrop::FindDropTarget(const VPoint& global, const VWindow& except) {
  std::vector<VWindow> windows;
  VWindowMgr::Get()->GetWindows(windows);
  for (const VWindow& window : windows) {
    if (window == except) continue;
    if (window.GetKind() != EWindowKind::Document && window.GetKind() != EWindowKind::Dialog) continue;
    if (!window.GetBounds().HitTest(global)) continue;
    // Only the front window under the mouse is looked at.
    if (IDropableLocator* locator = IDropableLocator::GetLocator(window)) return locator->LocateDropable(global);
    VContentView* content = window.GetContentView();
    if (!content) return nullptr;
    VPoint local = global;
    window.GlobalToLocal(local);
    for (VFrame* f = content->HitTest(local); f; f = f->GetParent())
      if (auto* target = dynamic_cast<IDropable*>(f)) return f->IsEnabled() ? target : nullptr;
    return nullptr;
  }
  return nullptr;
}

VMouseEvent* VSystemDragAndDrop::Relative(VMouseEvent* event, const VPoint& global) const {
  // The position in the window under the mouse, as the target would get it from that window.
  VWindow under;
  std::vector<VWindow> windows;
  VWindowMgr::Get()->GetWindows(windows);
  for (const VWindow& w : windows)
    if (w != fImageWindow && w.GetBounds().HitTest(global)) {
      under = w;
      break;
    }
  VPoint local = global;
  if (!under.IsNull()) under.GlobalToLocal(local);
  VMouseEvent* e = VMouseEvent::Create(event ? event->GetKind() : kEventMouseMoved, local, VMouseEvent::kMainButton,
                                       event ? event->GetModifiers() : 0, 0, under.GetNativeWindow(),
                                       event ? event->GetTime() : 0);
  e->SetGlobalPosition(global);
  return e;
}

sLONG VSystemDragAndDrop::DoDragDrop(VMouseEvent* event, sLONG allowedEffects, IDragSource* source) {
  IWindowServer* server = GetWindowServer();
  if (!server || fDragging) return kDragEffectNone;
  VRefPtr<VSystemDragAndDrop> keep(this);
  fAllowed = allowedEffects;
  fResult = kDragEffectNone;
  fDone = false;
  if (event) fMouse = event->GetGlobalPosition();
  VDragAndDrop::SetScrap(fScrap.Get());
  if (fImage) {
    const VRect size(0, 0, fImage->GetWidth(), fImage->GetHeight());
    fImageWindow = VWindow::Create(EWindowKind::Tooltip,
                                   VRect(fMouse.GetX() - fHotSpot.GetX(), fMouse.GetY() - fHotSpot.GetY(), size.GetWidth(),
                                         size.GetHeight()),
                                   VString("drag"));
    if (!fImageWindow.IsNull()) {
      fImageWindow.GetContentView()->AddChild(VRefPtr<VDragImageFrame>::Adopt(new VDragImageFrame(size, fImage.Get())).Get());
      fImageWindow.Show();
    }
  }
  fDragging = true;
  const WindowID from = event ? event->GetNativeWindow() : 0;
  fFrom = from;
  fOut = fOverOutside = false;
  if (from) server->CaptureMouse(from);
  {
    VRefPtr<VMouseEvent> start = VRefPtr<VMouseEvent>::Adopt(Relative(event, fMouse));
    MoveTo(start.Get());
  }
  VApplication::RunModalLoop([this] { return fDone || !GetWindowServer(); }, this);
  if (GetWindowServer() == server) EndOutside(false);
  fDragging = false;
  if (GetWindowServer() == server && server->GetMouseCapture() == from) server->ReleaseMouse();
  // The release of the press that began the drag was the drag's: nothing tracks that press.
  if (VWindow window = VWindow::FindByNativeWindow(from); !window.IsNull()) window.SetTrackingFrame(nullptr);
  if (!fImageWindow.IsNull()) fImageWindow.Close();
  fImageWindow = VWindow();
  fTarget = nullptr;
  fTargetFrame = VRefPtr<VFrame>();
  VDragAndDrop::SetScrap(nullptr);
  if (source) source->DoDragEnded(this, fResult);
  return fResult;
}

void VSystemDragAndDrop::FollowOutside() {
  IWindowServer* server = GetWindowServer();
  // Only the program's own drags go out; another program's is that program's to offer.
  if (!server || !fDragging) return;
  if (!fOut && !fTarget) {
    const std::vector<WSClipboardItem> items = ItemsOfScrap(*fScrap);
    fOut = !items.empty() && server->BeginDragOut(fFrom, items);
  }
  // Over the program's windows the server answers false (and the other program hears it left).
  if (fOut) fOverOutside = server->MoveDragOut(sLONG(fMouse.GetX()), sLONG(fMouse.GetY()));
}

sLONG VSystemDragAndDrop::EndOutside(bool drop) {
  IWindowServer* server = GetWindowServer();
  if (!fOut || !server) return kDragEffectNone;
  const bool taken = server->EndDragOut(drop && fOverOutside);
  fOut = fOverOutside = false;
  // Another program gets a copy: what it does with it is not told.
  return taken && (fAllowed & kDragEffectCopy) ? kDragEffectCopy : kDragEffectNone;
}

void VSystemDragAndDrop::LeaveTarget(VMouseEvent* event) {
  if (fTarget && fAccepted) fTarget->DragLeave(event, this);
  fTarget = nullptr;
  fTargetFrame = VRefPtr<VFrame>();
  fAccepted = false;
  fAnswer = kDragEffectNone;
}

void VSystemDragAndDrop::MoveTo(VMouseEvent* event) {
  fMouse = event->GetGlobalPosition();
  if (!fImageWindow.IsNull()) fImageWindow.SetPos(VPoint(fMouse.GetX() - fHotSpot.GetX(), fMouse.GetY() - fHotSpot.GetY()));
  IDropable* target = FindDropTarget(fMouse, fImageWindow);
  if (target != fTarget) {
    LeaveTarget(event);
    fTarget = target;
    // A frame target is kept alive for the time it is under the drag.
    fTargetFrame = VRefPtr<VFrame>(dynamic_cast<VFrame*>(target));
    fAccepted = target && target->CanAcceptDrag(event, this);
    if (fAccepted) {
      sLONG answer = fAllowed;
      target->DragEnter(event, this, answer);
    }
  }
  FollowOutside();
  if (!fAccepted) return;
  sLONG answer = fAllowed;
  fTarget->DragOver(event, this, answer);
  // Only an effect the drag allows counts.
  fAnswer = (answer & fAllowed) ? answer : kDragEffectNone;
}

bool VSystemDragAndDrop::DispatchEvent(VEvent* event) {
  if (!fDragging || fDone) return true;
  if (auto* key = dynamic_cast<VKeyEvent*>(event)) {
    if (key->IsKeyDown() && key->GetKeyCode() == kKeyEscape) {
      VRefPtr<VMouseEvent> at = VRefPtr<VMouseEvent>::Adopt(Relative(nullptr, fMouse));
      LeaveTarget(at.Get());
      fDone = true;
    }
    return true;
  }
  auto* mouse = dynamic_cast<VMouseEvent*>(event);
  if (!mouse) return false;
  // A target's code may yield to other fibers, which can let go of the drag meanwhile.
  VRefPtr<VSystemDragAndDrop> keepAlive(this);
  VRefPtr<VMouseEvent> at = VRefPtr<VMouseEvent>::Adopt(Relative(mouse, mouse->GetGlobalPosition()));
  switch (mouse->GetKind()) {
    case kEventMouseMoved:
      MoveTo(at.Get());
      break;
    case kEventMouseUp:
      MoveTo(at.Get());
      if (fAccepted && fAnswer != kDragEffectNone) {
        sLONG answer = fAnswer;
        fTarget->ReceiveDrag(at.Get(), this, answer);
        fResult = (answer & fAllowed) ? answer : kDragEffectNone;
        fTarget = nullptr;
        fTargetFrame = VRefPtr<VFrame>();
        fAccepted = false;
      } else {
        LeaveTarget(at.Get());
        if (fOverOutside) fResult = EndOutside(true);
      }
      fDone = true;
      break;
    default:
      break;
  }
  return true;
}

}  // namespace nexa
