#include "legacy/toolbox/docking/VPlugIn.h"

#include <algorithm>
#include <cstring>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/docking/VAreaHostBridge.h"
#include "legacy/toolbox/docking/VPlugInAreaHost.h"
#include "legacy/toolbox/docking/VToolBar.h"
#include "legacy/toolbox/dragdrop/VScrap.h"
#include "legacy/toolbox/events/VShortcut.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/resources/VShortcutResources.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VFocusMgr.h"
#include "legacy/toolbox/views/VMouseTracker.h"
#include "legacy/toolbox/views/VRedrawNowParam.h"
#include "legacy/toolbox/views/VWindow.h"
#include "platform/vuzorere/PortDevices.h"
#include "platform/vuzorere/Windows.h"

namespace oldbox {

namespace {

constexpr sLONG kMsgFocusFirst = -2000, kMsgFocusLast = -1989;

// The toolbox window whose port is the current one, null when the current port is no window's.
vuzorere::WindowPtr WindowOfCurrentPort() {
  vuzorere::GrafPtr port = nullptr;
  vuzorere::GetPort(&port);
  if (!port) return nullptr;
  // The toolbox's own windows first (shown or not), then the layer's shown ones.
  for (sLONG i = 1; i <= VWindow::CountWindows(); ++i)
    if (vuzorere::WindowPtr w = VWindow::GetWindow(i)->GetToolboxWindow(); w && &w->port == port) return w;
  for (vuzorere::WindowPtr w = vuzorere::FrontWindow(); w; w = w->nextWindow)
    if (&w->port == port) return w;
  return nullptr;
}

}  // namespace

VPlugIn::VPlugIn(VObject* owner, const VString& className, VAreaRecord* area) : VDockView(nullptr) {
  SetID(0);
  fOwner = owner;
  fStandalone = owner ? 0 : 1;
  fClassName.AssignValue(className);
  fFocusMgr = new VFocusMgr(nullptr);
  if (VEngine* engine = VEngine::Get()) fEngineValue = sWORD(engine->GetCurrentProcess());
  if (!area || !area->event) {
    fNoArea = 1;
    VDockView::SetPosition(0, 0, 0);
    VFrame::SetSize(200, 200, 0);
    return;
  }
  fNoArea = 0;
  if (vuzorere::WindowPtr record = WindowOfCurrentPort()) {
    fWindow = VWindow::FindWindow(&record->native);
    if (!fWindow) {
      fWindow = new VWindow(this, record);
      fOwnsWindow = 1;
    }
  }
  if (area->reference) {
    fAreaReference = *area->reference;
    *area->reference = sLONG(GetID());
  }
  if (fWindow) SetParent(fWindow);
  const VAreaEvent& event = *area->event;
  if (event.what == kAreaInit) {
    std::memcpy(&fAreaFlag, reinterpret_cast<const uBYTE*>(&event) + 10, 1);
    const sWORD kind = sWORD(event.when & 0xFFFF);
    fKindValue = kind == -1 ? 0 : kind;
    fPageValue = event.h;
  } else if (const auto* host = static_cast<const uBYTE*>(area->messageData)) {
    std::memcpy(&fKindValue, host + 28, 2);
    std::memcpy(&fPageValue, host + 26, 2);
  }
  if (area->name) fAreaName.SetPString(area->name, kCharSetMac);
  if (const sWORD* b = area->bounds) {
    SetPosition(b[1], b[0], 1);
    SetSize(b[3] - b[1], b[2] - b[0] + (fKindValue < 0 ? 1 : 0), 1);
  }
}

VPlugIn::~VPlugIn() {
  if (fFocusMgr->GetUserCount() <= 1) {
    // Frames still in the tree tell it they go; it must not be used by then.
    VFocusMgr* focus = fFocusMgr;
    focus->Deactivate();
    while (!fChildren.empty()) delete fChildren.back();
    fFocusMgr = nullptr;
    delete focus;
  } else {
    fFocusMgr->HandleNotify(this, kMsgFocusUsers, MessageData(0));
  }
  for (VObject* object : fObjects) delete object;
  fObjects.clear();
  for (VShortcut* shortcut : fShortcuts) delete shortcut;
  fShortcuts.clear();
  delete fPainter;
  fPainter = nullptr;
  if (fWindow) {
    VWindow* window = fWindow;
    window->Notify(this, kMsgFrameGoes, nullptr);
    window->ForgetSupervisor(this);
    SetParentQuietly(nullptr);
    fWindow = nullptr;
    if (void* native = window->GetNativeWindow()) SetNativeAreaValid(native, nullptr, true);
    if (window->CountChildren() == 0 && fOwnsWindow) delete window;
  }
  if (fLayoutPackage) VMemoryMgr::Get()->DisposeHandle(fLayoutPackage);
  fLayoutPackage = nullptr;
}

// ---- Commands and shortcuts

VShortcut* VPlugIn::FindShortcutForKey(const VKeySwitch& key) {
  for (VShortcut* shortcut : fShortcuts)
    if (shortcut->Matches(key)) return shortcut;
  return nullptr;
}

VShortcut* VPlugIn::FindShortcut(sLONG number) { return FindCommandShortcut(fShortcuts, number); }

VCommand* VPlugIn::AddCommand(sLONG number, const char* name) {
  if (number <= 0 || fCommands.GetCommand(number)) return nullptr;
  return fCommands.AddCommand(number, name);
}

void VPlugIn::RemoveCommand(sLONG number) {
  if (number >= 1 && number <= kCommandCapacity) fCommands.RemoveCommand(number);
}

bool VPlugIn::HasEditActions(VFrame*) const { return false; }

void VPlugIn::GetEditFlags(uLONG& flags, uLONG& targetFlags) {
  flags = targetFlags = 0;
  VFrame* frame = fFocused ? fFocusMgr->GetFocus() : fFocusMgr->GetDefaultFocus();
  VFrame* target = nullptr;
  if (frame) {
    flags = frame->GetEditState();
    if (flags & 0x10) {
      flags &= ~uLONG(0x10);
      if (VClipScrap* scrap = VClipScrap::GetProcessScrap()) {
        for (sLONG i = scrap->CountAvailableTypes(); i >= 1; --i)
          if (frame->AcceptsScrapType(scrap->GetAvailableType(i))) {
            flags |= 0x10;
            break;
          }
      }
    }
    if (HasEditActions(frame)) {
      target = frame;
      targetFlags = flags;
    }
  }
  if (!target && frame != this && HasEditActions(this)) targetFlags = GetEditState();
  flags = (flags & ~uLONG(3)) | (targetFlags & 3);
}

void VPlugIn::RefreshEditCommands(bool force, uLONG* outFlags, uLONG* outTargetFlags) {
  uLONG flags = 0, targetFlags = 0;
  GetEditFlags(flags, targetFlags);
  if (outFlags) *outFlags = flags;
  if (outTargetFlags) *outTargetFlags = targetFlags;
  VResourceFile* file = GetHostResourceFile();
  VStr<255> undo, redo;
  if (file) {
    file->GetIndString(undo, 9002, (targetFlags & 1) ? 1 : 3);
    file->GetIndString(redo, 9002, (targetFlags & 2) ? 2 : 4);
  }
  fCommands.UpdateEditCommands(flags & 0x7F, undo, redo, force ? 1 : 0);
}

void VPlugIn::EditCommand(sLONG number) {
  VCommand* command = fCommands.GetCommand(number);
  if (!command || !command->IsEnabled()) return;
  VFrame* focus = fFocusMgr->GetFocus();
  VFrame* target = nullptr;
  if (number >= 3) target = focus;
  else if (focus && HasEditActions(focus)) target = focus;
  else if (HasEditActions(this)) target = this;
  if (!target) return;
  IdleAll(true);
  target->Notify(this, number, nullptr);
  ScheduleFlush();
}

// ---- Geometry and drawing

void VPlugIn::SetPosition(sLONG x, sLONG y, sLONG mode) {
  if (x == fWindowX && y == fWindowY) return;
  fX = fWindowX = x;
  fY = fWindowY = y;
  UpdateGlobalPosition(false);
  Invalidate(mode);
}

bool VPlugIn::ContainsInParent(sLONG x, sLONG y) const {
  return x >= fWindowX && x < fWindowX + fWidth && y >= fWindowY && y < fWindowY + fHeight;
}

void VPlugIn::Draw(VPainter& painter) {
  if (GetDrawMode() != 0) return;
  if (fDrawsBackground) {
    DrawLook(painter, 0, 0, VRect(0, 0, fWidth, fHeight), nullptr, nullptr);
  } else {
    painter.SetBackColor(0);
    painter.EraseRect(0, 0, fWidth, fHeight);
  }
}

void VPlugIn::ScheduleFlush() { fFlushDeadline = VMouseTracker::Get().GetTicks() + uLONG(fFlushDelay); }

void VPlugIn::InvalidateLaterRect(const VRect& rect) {
  fPendingRegion.Union(rect);
  ScheduleFlush();
}

void VPlugIn::InvalidateLater(VFrame* frame) {
  if (!frame) return;
  sLONG x = 0, y = 0;
  frame->GetWindowPosition(x, y);
  InvalidateLaterRect(VRect(x, y, frame->GetWidth(), frame->GetHeight()));
}

void VPlugIn::GetVisibleRegion(VRegion& region) {
  // Outside an event there is no clip box: the plug-in's own rectangle.
  if (fClipRect.IsEmpty()) region.Set(VRect(fWindowX, fWindowY, fWidth, fHeight));
  else region.Set(fClipRect);
}

VPainter* VPlugIn::GetPainter() {
  if (fPainter && fPainterOpen) return nullptr;
  win32::HDC dc = nullptr;
  if (fWindow && (!fPainter || fPainterStandIn)) {
    vuzorere::GrafPtr saved = nullptr;
    vuzorere::GetPort(&saved);
    auto* port = static_cast<vuzorere::GrafPtr>(fWindow->GetPort());
    if (port) vuzorere::SetPort(port);
    dc = port ? vuzorere::GetPortDC(port) : nullptr;
    vuzorere::SetPort(saved);
  }
  // A window not drawn yet has no device: what is built meanwhile (bars loaded with the layout)
  // still measures its titles, with a painter of its own, which must not outlive the wait.
  if (fPainter && fPainterStandIn && dc) {
    delete fPainter;
    fPainter = nullptr;
  }
  if (fPainter) {
    fPainter->Reset();
  } else {
    fPainterStandIn = dc ? 0 : 1;
    if (dc) fPainter = new VScreenPainter(dc);
    else fPainter = new VOffscreenPainter(16, 16, 32);
  }
  fPainterOpen = 1;
  fPainter->SetLook(fLookKind);
  fPainter->PushOrigin(fWindowX, fWindowY);
  return fPainter;
}

void VPlugIn::ReleasePainter() {
  if (!fPainterOpen) return;
  fPainter->EndDrawing();
  if (fWindow) {
    vuzorere::GrafPtr saved = nullptr;
    vuzorere::GetPort(&saved);
    if (auto* port = static_cast<vuzorere::GrafPtr>(fWindow->GetPort())) {
      vuzorere::SetPort(port);
      vuzorere::EndPortDrawing(port);
    }
    vuzorere::SetPort(saved);
  }
  fPainterOpen = 0;
  if (fKindValue < 0) {
    fPainter->Reset();
  } else {
    delete fPainter;
    fPainter = nullptr;
  }
}

// ---- Focus and activity

bool VPlugIn::IsActive() const { return fWindow ? fWindow->IsActive() : false; }

void VPlugIn::LoseFocus(VFrame*) {
  fFocusMgr->Deactivate();
  fFocused = false;
  for (VToolBar* bar : GetBars(kDockFloating)) bar->SetVisible(false);
}

void VPlugIn::TakeFocus() {
  fFocused = true;
  fFocusMgr->Activate();
  UpdateEditCommands(2);
  for (VToolBar* bar : GetBars(kDockFloating)) bar->SetVisible(bar->IsDisplayed());
}

bool VPlugIn::CanLoseFocus() { return fFocusMgr->CanLoseFocus(); }

// ---- Clicks, drags and targets

bool VPlugIn::AcceptsDrag(VDragger& dragger, sLONG, sLONG) {
  return VAreaHostBridge::AcceptsDrag(fAreaReference, &dragger);
}

VFrame* VPlugIn::FindClickTarget(sLONG x, sLONG y, bool clickableOnly) {
  return VDockView::FindClickTarget(x, y, clickableOnly);
}

bool VPlugIn::DispatchClick(VClic& click) {
  if (!click.fButtonUp) {
    VFrame* focus = fFocusMgr->GetFocus();
    if (focus && focus != this) {
      sLONG fx = 0, fy = 0;
      focus->GetWindowPosition(fx, fy);
      const sLONG wx = click.GetX() + fWindowX, wy = click.GetY() + fWindowY;
      const bool outside = focus->GetPort() != GetPort() || wx < fx || wx >= fx + focus->GetWidth() || wy < fy ||
                           wy >= fy + focus->GetHeight();
      if (outside && !focus->CanLoseFocus()) return true;
    }
  }
  return VDockView::DispatchClick(click);
}

// Only to the topmost child under the wheel: never to the plug-in's own MouseWheel.
void VPlugIn::DispatchWheel(VClic& click) {
  for (VFrame* child : fChildren)
    if (child->IsVisible() && child->ContainsInParent(click.GetX(), click.GetY())) {
      VDockView::DispatchWheel(click);
      return;
    }
}

// ---- Notifications

intptr_t VPlugIn::Notify(VFrame* sender, sLONG message, void* data) {
  if (message >= kMsgFocusFirst && message <= kMsgFocusLast) return fFocusMgr->HandleNotify(sender, message, data);
  if (message >= 1 && message <= 7) {
    VFrame* focus = fFocusMgr->GetFocus();
    return focus && focus != this ? focus->Notify(sender, message, data) : 0;
  }
  switch (message) {
    case kCommandToolbarsDialog:
      return VDockView::Notify(sender, message, data);
    case kMsgFrameGoes:
      if (sender == fTextFrame) fTextFrame = nullptr;
      if (sender == fHoveredFrame) fHoveredFrame = nullptr;
      return fFocusMgr->HandleNotify(sender, message, data);
    case kMsgDeactivate:
      if (IsVisible()) {
        LoseFocus(nullptr);
        ActivateAll(false);
        Invalidate(2);
      }
      return 1;
    case kMsgActivate:
      if (IsVisible()) {
        ActivateAll(true);
        TakeFocus();
        Invalidate(2);
      }
      return 1;
    case -996:
      if (!fFocused && !fNoArea && fKindValue >= 0) {
        VAreaHostBridge::SelectArea(fAreaName, fAreaFlag ? 2 : 1);
      }
      return fFocused ? 1 : 0;
    case kMsgIsWindowActive:
      return IsActive() ? 1 : 0;
    case kMsgCloseRequest:
      return DoCommand(sender, message, data) ? 1 : 0;
    case -993:
      IdleAll(true);
      return 1;
    case kMsgHoveredFrame:
      if (data) *static_cast<VFrame**>(data) = fHoveredFrame;
      return 1;
    case kMsgDrawSizeBox:
      if (fKindValue < 0 && fWindow) return fWindow->Notify(sender, message, data);
      return 1;
    case kMsgTextFrameActive:
      fTextFrame = sender;
      return 1;
    case kMsgTextFrameInactive:
      fTextFrame = nullptr;
      return 1;
    case kMsgGetTextFrame:
      if (data) *static_cast<VFrame**>(data) = fTextFrame;
      return 1;
    case -961:
      VAreaHostBridge::PassAreaReference(fAreaReference);
      return 1;
    case kMsgRedrawNow: {
      const auto* param = static_cast<const VRedrawNowParam*>(data);
      VAreaHostBridge::RedrawArea(fAreaReference, param ? param->GetValue() : 0, param ? param->GetRect() : nullptr);
      return 1;
    }
    case -959:
      return 1;
    default:
      break;
  }
  if (message < 1) return 0;
  if (fOwner) return OwnerCommand(sender, message, data) ? 1 : 0;
  return DoCommand(sender, message, data) ? 1 : 0;
}

UniChar VPlugIn::GetNativeCharacter() const { return VPlugInAreaHost::GetKeyCharacter(); }

bool VPlugIn::OwnerCommand(VFrame* sender, sLONG message, void* data) { return DoCommand(sender, message, data); }

}  // namespace oldbox
