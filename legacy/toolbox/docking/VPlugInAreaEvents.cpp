// How a plug-in view answers the events of its host's area.
#include <cstring>

#include "forms/objects/controls/PluginAreaEvents.h"
#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/docking/VAreaHostBridge.h"
#include "legacy/toolbox/docking/VPlugIn.h"
#include "legacy/toolbox/dragdrop/VCursor.h"
#include "legacy/toolbox/dragdrop/VDragDropDragger.h"
#include "legacy/toolbox/dragdrop/VScrap.h"
#include "legacy/toolbox/dragdrop/VTip.h"
#include "legacy/toolbox/events/VShortcut.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VFocusMgr.h"
#include "legacy/toolbox/views/VMouseTracker.h"
#include "legacy/toolbox/views/VWindow.h"
#include "platform/vuzorere/Events.h"
#include "platform/vuzorere/PortDevices.h"
#include "platform/vuzorere/Windows.h"

namespace oldbox {

namespace {

void UserActed() {
  if (VTip* tip = VTip::GetProcessTip()) tip->SetUserActed(true);
}

uLONG Now() { return VMouseTracker::Get().GetTicks(); }

sLONG HostVersion() {
  VEngine* engine = VEngine::Get();
  return engine ? uWORD(engine->GetHostVersion()) : 0;
}

// The toolbox key of a key event's character: the control characters of the Mac keyboard are
// keys that type nothing.
VKeySwitch KeyOf(const VAreaEvent& event, UniChar character) {
  sWORD code = 0;
  switch (character) {
    case 1: code = kKeyHome; break;
    case 3: code = kKeyEnter; break;
    case 4: code = kKeyEnd; break;
    case 5: code = kKeyHelp; break;
    case 8: code = kKeyBackspace; break;
    case 9: code = kKeyTab; break;
    case 11: code = kKeyPageUp; break;
    case 12: code = kKeyPageDown; break;
    case 13: code = kKeyReturn; break;
    // A function key, which has no key of the toolbox's: it types nothing.
    case 16: code = 16; break;
    case 27: code = kKeyEscape; break;
    case 28: code = kKeyLeft; break;
    case 29: code = kKeyRight; break;
    case 30: code = kKeyUp; break;
    case 31: code = kKeyDown; break;
    case 127: code = kKeyForwardDelete; break;
    default: break;
  }
  const bool types = code == 0 || code == kKeyTab || code == kKeyReturn;
  // A key made from an event has its character as its code, a letter's capital (shortcuts
  // name capitals).
  if (code == 0) code = sWORD(character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character);
  VKeySwitch key(types ? character : UniChar(0), code, event.modifiers & vuzorere::cmdKey,
                 event.modifiers & vuzorere::optionKey, event.modifiers & vuzorere::shiftKey);
  if (event.modifiers & vuzorere::controlKey) key.SetModifiers(uBYTE(key.GetModifiers() | kAreaKeyControlBit));
  return key;
}

// The current port and its clip box, kept for the length of one event.
class StAreaEventFrame {
 public:
  explicit StAreaEventFrame(VRect& clipRect) : fClipRect(clipRect), fSavedClip(clipRect) {
    vuzorere::GetPort(&fPort);
    if (fPort && fPort->clipRgn) {
      const vuzorere::QDRect box = vuzorere::GetRgnBounds(fPort->clipRgn);
      clipRect.SetOrigin(box.left, box.top);
      clipRect.SetSize(box.right - box.left, box.bottom - box.top);
    }
  }
  ~StAreaEventFrame() {
    fClipRect.SetOrigin(fSavedClip.GetLeft(), fSavedClip.GetTop());
    fClipRect.SetSize(fSavedClip.GetWidth(), fSavedClip.GetHeight());
    vuzorere::SetPort(fPort);
  }
  StAreaEventFrame(const StAreaEventFrame&) = delete;
  StAreaEventFrame& operator=(const StAreaEventFrame&) = delete;
  vuzorere::GrafPtr GetPort() const { return fPort; }

 private:
  VRect& fClipRect;
  VRect fSavedClip;
  vuzorere::GrafPtr fPort = nullptr;
};

}  // namespace

void VPlugIn::Answer(VAreaEvent& event, uLONG answer) {
  event.message = answer;
  if (answer == kAreaHandled) fTrackState = fNextTrackState;
}

VClic VPlugIn::ClickOf(const VAreaEvent& event) const {
  VClic click(event.h, event.v, event.what == kAreaMouseUp, 1);
  sLONG sx = 0, sy = 0;
  if (fWindow) fWindow->GetScreenPosition(sx, sy);
  click.fScreenX = sx + event.h;
  click.fScreenY = sy + event.v;
  click.fTicks = event.when;
  click.fCommand = event.modifiers & vuzorere::cmdKey;
  click.fOption = event.modifiers & vuzorere::optionKey;
  click.fShift = event.modifiers & vuzorere::shiftKey;
  click.fContext = (event.modifiers & vuzorere::controlKey) != 0;
  click.fRightButton = (event.modifiers & QZ_AREA_CMD_MOD_RIGHT_BUTTON) != 0;
  return click;
}

bool VPlugIn::FollowBounds(const sWORD* bounds) {
  if (!bounds) return false;
  const sLONG top = bounds[0], left = bounds[1], bottom = bounds[2], right = bounds[3];
  const sLONG extra = fKindValue < 0 && IsHosted() && !GetStatusBar() ? 1 : 0;
  if (left == fWindowX && top == fWindowY && right + extra - left == fWidth && bottom + extra - top == fHeight)
    return false;
  SetPosition(left, top, 1);
  SetSize(right + extra - left, bottom + extra - top, 1);
  return true;
}

void VPlugIn::HandleAreaEvent(VAreaRecord& area) {
  if (!area.event) return;
  VAreaEvent& event = *area.event;
  StAreaEventFrame frame(fClipRect);
  switch (event.what) {
    case kAreaIdle:
      AreaIdle(event);
      break;
    case kAreaMouseDown:
      AreaMouseDown(event);
      break;
    case kAreaMouseUp:
      AreaMouseUp(event);
      break;
    case kAreaKeyDown:
    case kAreaAutoKey:
      AreaKeyDown(event);
      break;
    case kAreaKeyUp:
      fKeyHeld = 0;
      if (VFrame* focus = fFocusMgr->GetFocus()) focus->FocusIdle();
      break;
    case kAreaUpdate:
      AreaUpdate(area, event);
      break;
    case kAreaInit:
      SetLookKind(fOwner || fStandalone ? 3 : sWORD(VEngine::GetHostLook()));
      fNoArea = 0;
      InitArea(0, 0);
      if (area.reference) *area.reference = fAreaReference;
      ActivateAll(true);
      ScheduleFlush();
      break;
    case kAreaDeinit: {
      IdleAll(true);
      UserActed();
      fFocusMgr->Deactivate();
      const bool forced = event.message == kAreaDeinitForced;
      if (CanDeinit(!forced) || forced) {
        DeinitArea();
        Close();
        fDeinitDone = 1;
      } else {
        Answer(event, kAreaDeinitRefused);
      }
      break;
    }
    case kAreaCursor:
      AreaCursor(event);
      break;
    case kAreaSelectRequest:
      Answer(event, kAreaSelectable | (fEnabled ? 0x65u : 0u));
      break;
    case kAreaActivate:
      IdleAll(true);
      UserActed();
      if (event.when == 1) ActivateAll(true);
      if (!fFocused) {
        if (IsEnabled()) TakeFocus();
        else Answer(event, kAreaNotHandled);
      }
      break;
    case kAreaDeactivate:
      IdleAll(true);
      UserActed();
      if (event.when == 1) ActivateAll(false);
      if (CanLoseFocus()) {
        if (event.message == 1) SuspendArea();
        else LoseFocus(nullptr);
      } else {
        Answer(event, kAreaFocusRefused);
      }
      break;
    case kAreaBounds:
      if (fWindow) fWindow->UpdateGlobalPosition(false);
      FollowBounds(area.bounds);
      break;
    case kAreaUndo: EditCommand(1); break;
    case kAreaRedo: EditCommand(2); break;
    case kAreaCut: EditCommand(3); break;
    case kAreaCopy: EditCommand(4); break;
    case kAreaPaste: EditCommand(5); break;
    case kAreaClear: EditCommand(6); break;
    case kAreaSelectAll: EditCommand(7); break;
    case kAreaFocusRequest:
      if (event.modifiers == 1) TakeFocus();
      else if (CanLoseFocus()) LoseFocus(nullptr);
      else Answer(event, kAreaFocusRefused);
      break;
    case kAreaWheel: {
      VClic click = ClickOf(event);
      click.fWheel = sWORD(event.message & 0xFFFF);
      IdleAll(true);
      click.Offset(-fWindowX, -fWindowY);
      DispatchWheel(click);
      ScheduleFlush();
      break;
    }
    case kAreaEditState: {
      uLONG flags = 0, target = 0;
      RefreshEditCommands(false, &flags, &target);
      event.when = flags;
      break;
    }
    case kAreaContentChanged:
      if (VFrame* focus = fFocusMgr->GetFocus()) focus->ContentChanged();
      break;
    case kAreaPageChange:
      if (fPageValue >= 0) {
        if (fPageValue != 0) {
          SetVisible(true);
        } else {
          const sLONG low = sLONG(event.when & 0xFFFF);
          if (low == 0 && event.h > 0) SetVisible(false);
          else if (low > 0 && event.h == 0) SetVisible(true);
        }
      }
      break;
    case kAreaQuery:
      event.modifiers = HandleAreaQuery(event.when, event.message) ? 1 : 0;
      break;
    case kAreaDragOver:
    case kAreaDrop:
    case kAreaDragFrom:
    case kAreaDragEnded:
      AreaDrag(area, event);
      break;
    case 81:
      break;
    default:
      Answer(event, kAreaNotHandled);
      break;
  }
}

void VPlugIn::AreaIdle(VAreaEvent&) {
  if (fKeyHeld) {
    ScheduleFlush();
    fKeyHeld = VSystem::IsAnyKeyDown(true) ? 1 : 0;
    if (!fKeyHeld)
      if (VFrame* focus = fFocusMgr->GetFocus()) focus->FocusIdle();
  }
  if (fKeyHeld) return;
  if (fHoveredFrame && fWindow) {
    sLONG x = 0, y = 0;
    fWindow->GetMousePosition(x, y);
    if (x < fWindowX || x > fWindowX + fWidth || y < fWindowY || y > fWindowY + fHeight) {
      fLastMouseX = fLastMouseY = -1;
      VFrame* hovered = fHoveredFrame;
      fHoveredFrame = nullptr;
      hovered->MouseLeave();
      if (VCursor* cursor = VCursor::GetProcessCursor()) cursor->Set(-1, false);
    }
  }
  if (IsActive() && fFocused) fFocusMgr->Idle();
  IdleAll(false);
  if (fFlushDeadline != 0 && Now() >= fFlushDeadline) {
    if (fFocused) UpdateEditCommands(1);
    if (!fPendingRegion.IsEmpty() && fWindow) {
      SetNativeAreaValid(fWindow->GetNativeWindow(), &fPendingRegion, false);
      fPendingRegion.SetEmpty();
    }
    fFlushDeadline = 0;
  }
}

void VPlugIn::AreaMouseDown(VAreaEvent& event) {
  VClic click = ClickOf(event);
  IdleAll(true);
  UserActed();
  fMouseDown = 1;
  click.Offset(-fWindowX, -fWindowY);
  fTextFrame = nullptr;
  DispatchClick(click);
  ScheduleFlush();
  if (fTrackState != 2 && fTrackState != 3) Answer(event, kAreaHandled);
}

void VPlugIn::AreaMouseUp(VAreaEvent& event) {
  IdleAll(true);
  UserActed();
  fMouseDown = 0;
  VClic click = ClickOf(event);
  VFrame* target = fTextFrame;
  if (!target && fWindow) fWindow->Notify(this, kMsgGetTextFrame, &target);
  if (target && target != this) {
    sLONG tx = 0, ty = 0;
    target->GetWindowPosition(tx, ty);
    click.Offset(-tx, -ty);
    target->DispatchClick(click);
  } else {
    click.Offset(-fWindowX, -fWindowY);
    DispatchClick(click);
  }
  fMouseDown = VMouseTracker::Get().IsButtonDown() ? 1 : 0;
  ScheduleFlush();
}

void VPlugIn::AreaKeyDown(VAreaEvent& event) {
  UniChar character = UniChar(event.message & 0xFF);
  fLastKey = KeyOf(event, character);
  fKeyHeld = 1;
  if (event.message == 0) return;
  // A comma stays a comma whatever the keyboard's native event says.
  if (character != 44) {
    if (const UniChar native = GetNativeCharacter()) {
      character = native;
      fLastKey.SetCharacter(native);
    }
  }
  IdleAll(true);
  UserActed();
  sLONG r = fFocusMgr->DispatchKey(fLastKey, fTabFlag != 0);
  if (r == 1 && fFocusMgr->GetFocus() != this) r = KeyDown(fLastKey);
  if (r == 1) {
    if (VShortcut* shortcut = FindShortcutForKey(fLastKey)) {
      r = 0;
      const sLONG number = shortcut->GetCommandID();
      VCommand* command = FindCommand(number);
      if (command && command->IsEnabled()) {
        // A toggling shortcut flips its command's value first.
        if (shortcut->GetFlag() != 0) command->SetLongValue(nullptr, command->GetLongValue() == 0 ? 1 : 0, 1);
        Notify(this, number, nullptr);
      }
      else if (VAreaHostBridge::PassesShortcuts() && PassShortcut(number)) r = 1;
    }
  }
  switch (r) {
    case 1: Answer(event, kAreaNotHandled); break;
    case 2: Answer(event, kAreaTabForward); break;
    case 3: Answer(event, kAreaTabBackward); break;
    default:
      if (fTrackState != 2 && fTrackState != 4) Answer(event, kAreaHandled);
      break;
  }
  ScheduleFlush();
}

void VPlugIn::AreaUpdate(VAreaRecord& area, VAreaEvent& event) {
  ++fUpdateDepth;
  if (event.when != 0) {
    Answer(event, kAreaNotHandled);
    --fUpdateDepth;
    return;
  }
  vuzorere::GrafPtr port = nullptr;
  vuzorere::GetPort(&port);
  if (fWindow) fWindow->UpdateGlobalPosition(false);
  if (FollowBounds(area.bounds)) {
    if (fWindow) SetNativeAreaValid(fWindow->GetNativeWindow(), nullptr, true);
    vuzorere::SetPort(port);
    fPendingRegion.SetEmpty();
  }
  win32::HDC dc = port ? vuzorere::GetPortDC(port) : nullptr;
  if (dc) {
    VRegion clip;
    if (port->clipRgn) {
      const vuzorere::QDRect box = vuzorere::GetRgnBounds(port->clipRgn);
      clip.Set(box.left, box.top, box.right - box.left, box.bottom - box.top);
    } else {
      clip.Set(VRect(fWindowX, fWindowY, fWidth, fHeight));
    }
    VScreenPainter painter(dc);
    painter.SaveClip(false);
    painter.SetClipRegionDevice(clip, false);
    fPendingRegion.Subtract(clip);
    painter.SetLook(fLookKind);
    painter.PushOrigin(fWindowX, fWindowY);
    Update(painter);
    if (fKindValue < 0 && IsHosted()) Notify(this, kMsgDrawSizeBox, &painter);
    painter.RestoreClip();
  }
  vuzorere::SetPort(port);
  if (port) vuzorere::EndPortDrawing(port);
  --fUpdateDepth;
}

void VPlugIn::AreaCursor(VAreaEvent& event) {
  if (event.h == fLastMouseX && event.v == fLastMouseY) return;
  VClic click = ClickOf(event);
  fMouseDown = VMouseTracker::Get().IsButtonDown() ? 1 : 0;
  if (fMouseDown && fHoveredFrame && fHoveredFrame->TracksStillDown()) {
    VClic still(click);
    sLONG hx = 0, hy = 0;
    fHoveredFrame->GetWindowPosition(hx, hy);
    still.Offset(-hx, -hy);
    IdleAll(true);
    fHoveredFrame->DispatchStillDown(still);
  }
  fLastMouseX = click.GetX();
  fLastMouseY = click.GetY();
  VFrame* target = ContainsInParent(click.GetX(), click.GetY())
                       ? VDockView::FindClickTarget(click.GetX() - fWindowX, click.GetY() - fWindowY, false)
                       : nullptr;
  if (target) {
    sLONG tx = 0, ty = 0;
    target->GetWindowPosition(tx, ty);
    click.Offset(-tx, -ty);
    if (target == fHoveredFrame) {
      target->MouseOver(click, false);
    } else {
      if (fHoveredFrame) fHoveredFrame->MouseLeave();
      fHoveredFrame = target;
      target->MouseOver(click, true);
    }
  } else {
    if (fHoveredFrame) fHoveredFrame->MouseLeave();
    fHoveredFrame = nullptr;
  }
  if (fTrackState == 1) Answer(event, kAreaHandled);
}

void VPlugIn::AreaDrag(VAreaRecord& area, VAreaEvent& event) {
  const sLONG version = HostVersion();
  void* record = area.messageData;
  if (!record) return;
  sLONG sx = 0, sy = 0;
  GetScreenPosition(sx, sy);
  // The host's drag record starts with the drag's reference.
  sLONG reference = 0;
  std::memcpy(&reference, record, 4);
  // A drag the host does not carry has no scrap of the host's: its text goes in the dragger's own.
  const auto withText = [&area, reference](VDragDropDragger& dragger) {
    if (reference != 0 || !area.dragText || area.dragTextLength <= 0) return;
    VText text;
    text.FromBlockInCharSet(area.dragText, 0, area.dragTextLength, kCharSetUTF8, nullptr);
    dragger.GetScrap()->PutText(text);
  };
  const auto word = [record](sLONG at) {
    sWORD v = 0;
    std::memcpy(&v, static_cast<const uBYTE*>(record) + at, 2);
    return sLONG(v);
  };
  switch (event.what) {
    case kAreaDragOver: {
      if (version < 1649) return;
      VDragDropDragger dragger(reference);
      withText(dragger);
      event.modifiers = AcceptsDrag(dragger, event.h - sx, event.v - sy) ? kAreaDragAccepted : kAreaDragRefused;
      break;
    }
    case kAreaDrop: {
      if (version < 1792) return;
      VDragDropDragger dragger(reference);
      withText(dragger);
      DragDropInfo info(0, false);
      PrepareDrop(dragger, record);
      Drop(dragger, word(kAreaDragPointH) - sx, word(kAreaDragPointV) - sy, &info);
      break;
    }
    case kAreaDragFrom:
      if (version < 1792) return;
      event.modifiers = kAreaDragAccepted;
      break;
    default: {
      if (version <= 2303) return;
      VDragDropDragger dragger(reference);
      DragEnded(dragger);
      break;
    }
  }
}

}  // namespace oldbox
