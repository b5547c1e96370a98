#include "legacy/toolbox/docking/VMenuToolBar.h"

#include <algorithm>

#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/controls/VControlRecord.h"
#include "legacy/toolbox/controls/VMenuChooser.h"
#include "legacy/toolbox/controls/VPushButton.h"
#include "legacy/toolbox/docking/VBarItems.h"
#include "legacy/toolbox/docking/VDockView.h"
#include "legacy/toolbox/dragdrop/VTip.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/menus/VMenu.h"
#include "legacy/toolbox/menus/VMenuBar.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/resources/VToolboxResources.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VMouseTracker.h"

namespace oldbox {

namespace {

constexpr uLONG kTypeMenuBar = 0x584D4241;  // 'XMBA'
constexpr sWORD kOverflowButtonResource = 9054;
constexpr sLONG kOverflowCommand = 20;

VMenuToolBar* gTracking = nullptr;

}  // namespace

VMenuToolBar::VMenuToolBar(VDockView* dock, VPainter* painter, VResourceFile* file, sWORD number)
    : VToolBar(static_cast<VView*>(dock), CurrentEngineProcess()) {
  fResourceID = number;
  SetID(number);
  fStretch = 1;
  VControlRecord record;
  if (record.Read(file, kTypeMenuBar, number, 108)) {
    fHasOverflowButton = (record.Byte(1) & 0x10) ? 1 : 0;
    VStr<255> text;
    record.Title(text, 42, 32);
    if (text.GetLength() > 0) fMenuBarName.AssignValue(text);
    record.Title(text, 74, 32);
    if (text.GetLength() > 0) fMenuBarText.AssignValue(text);
  }
  ReadRecord(dock, painter, file, kTypeMenuBar, number, 106, true);
  if (fHasOverflowButton) SetOverflowButton(true);
}

VMenuToolBar::VMenuToolBar(VView* parent, VPainter* painter, VMenuToolBar* model, sLONG ownerProcess)
    : VToolBar(parent, ownerProcess) {
  fDrawMode = 255;
  CopyFrom(parent, model, painter);
  fDrawMode = 0;
  Layout();
}

VMenuToolBar::~VMenuToolBar() {
  if (gTracking == this) gTracking = nullptr;
  RemoveMenuBar();
}

VFrame* VMenuToolBar::Clone(VView* parent, VPainter* painter) {
  return new VMenuToolBar(parent, painter, this, fOwnerProcess);
}

VToolBar* VMenuToolBar::NewFloatingCopy(VView* parent, VPainter* painter, sLONG process) {
  return new VMenuToolBar(parent, painter, this, process);
}

void VMenuToolBar::CopyFrom(VView* parent, VFrame* source, VPainter* painter) {
  auto* model = dynamic_cast<VMenuToolBar*>(source);
  if (!model) return;
  fOverflowPending = true;
  VToolBar::CopyFrom(parent, source, painter);
  fOverflowPending = false;
  fOverflowButton = model->fOverflowButton && !fChildren.empty() ? dynamic_cast<VPushButton*>(fChildren.back()) : nullptr;
  fHasOverflowButton = model->fHasOverflowButton;
  fMenuBarName.AssignValue(model->fMenuBarName);
  fMenuBarText.AssignValue(model->fMenuBarText);
}

VFrame* VMenuToolBar::GetOverflowButton() const { return fOverflowPending ? nullptr : fOverflowButton; }

void VMenuToolBar::RemoveChild(VFrame* frame) {
  VToolBar::RemoveChild(frame);
  if (frame == fOverflowButton) fOverflowButton = nullptr;
  if (frame == fLastOpenedButton) fLastOpenedButton = nullptr;
}

void VMenuToolBar::SetOverflowButton(bool on) {
  if (on == (fOverflowButton != nullptr)) return;
  if (on) {
    const uBYTE mode = fDrawMode;
    fDrawMode = 1;
    VResourceFile* file = GetToolboxResources();
    fOverflowButton = new VPushButton(this, nullptr, file, kOverflowButtonResource, kOverflowCommand);
    fOverflowButton->SetHoverLook(true);
    // Without the toolbox's button record: a plain 16-pixel button.
    if (!file || !file->ResourceExists(MakeFourCharCode('X', 'B', 'U', 'T'), kOverflowButtonResource))
      fOverflowButton->SetSize(16, 16, 0);
    fDrawMode = mode;
  } else {
    VPushButton* button = fOverflowButton;
    fOverflowButton = nullptr;
    delete button;
  }
  if (fDrawMode == 0) Layout();
}

void VMenuToolBar::SetDockSide(uBYTE side) {
  VToolBar::SetDockSide(side);
  if (fChildren.empty() || !fParent) return;
  const sLONG width = fWidth;
  const bool row = side == kDockTop || side == kDockBottom;
  if (fOverflowButton) fOverflowButton->SetVisible(row);
  fWidth = row ? fParent->GetWidth() : MaxItemWidth();
  for (VFrame* child : fChildren)
    if (child->GetKind() == kKindMenuButton && child->IsVisible()) static_cast<VMenuButton*>(child)->SetMenuSide(side);
  fWidth = width;
}

void VMenuToolBar::SaveToResource(VResourceFile* file) { SaveToRecord(file, kTypeMenuBar); }

void VMenuToolBar::Layout() {
  VToolBar::Layout();
  if (fOverflowButton && !fOverflowPending)
    fOverflowButton->SetPosition(fWidth - fOverflowButton->GetWidth() - 4, 3, 0);
}

bool VMenuToolBar::DispatchClick(VClic& click) {
  if (!click.fButtonUp && !click.fRightButton) {
    TrackMenus(click);
    return true;
  }
  return VToolBar::DispatchClick(click);
}

// ---- Menu tracking

VMenuToolBar* VMenuToolBar::GetTracking() { return gTracking; }

VMenuButton* VMenuToolBar::FindSwitchTarget(sLONG x, sLONG y) const {
  for (VMenuButton* button : fTrackingList)
    if (button->IsVisible() && button->ContainsInParent(x, y)) return button;
  return nullptr;
}

bool VMenuToolBar::RequestSwitchAt(sLONG screenX, sLONG screenY) {
  VMenuToolBar* bar = gTracking;
  if (!bar) return false;
  sLONG sx = 0, sy = 0;
  bar->GetScreenPosition(sx, sy);
  VMenuButton* target = bar->FindSwitchTarget(screenX - sx, screenY - sy);
  if (!target) return false;
  bar->fSwitchTo = target;
  return true;
}

void VMenuToolBar::GetMenuPoint(const VFrame* button, sLONG& x, sLONG& y) const {
  button->GetScreenPosition(x, y);
  if (fDockSide == kDockTop || fDockSide == kDockBottom) y += button->GetHeight() - 1;
  else x += button->GetWidth() - 1;
}

void VMenuToolBar::TrackMenus(VClic& click) {
  VFrame* lastOpened = fLastOpenedButton;
  fLastOpenedButton = nullptr;
  VMenuButton* pressed = nullptr;
  fTrackingList.clear();
  for (VFrame* child : fChildren) {
    const bool inside = child->ContainsInParent(click.GetX(), click.GetY());
    if (child->GetKind() != kKindMenuButton) {
      if (inside && child->IsVisible() && child->IsEnabled()) {
        click.Offset(-child->GetX(), -child->GetY());
        child->DispatchClick(click);
        fTrackingList.clear();
        return;
      }
      continue;
    }
    auto* button = static_cast<VMenuButton*>(child);
    if (inside) pressed = button;
  }
  if (!pressed) {
    VToolBar::DispatchClick(click);
    return;
  }
  if (pressed == lastOpened) return;
  // Each pass opens one menu; a switch onto another button of the bar opens that one next.
  while (pressed) {
    fTrackingList.clear();
    for (VFrame* child : fChildren)
      if (child->GetKind() == kKindMenuButton && child != pressed) fTrackingList.push_back(static_cast<VMenuButton*>(child));
    fPressed = pressed;
    fSwitchTo = nullptr;
    gTracking = this;
    VCommand* command = pressed->GetCommand();
    if (command) command->SetLongValue(pressed, -100, 1);
    pressed->Invalidate(2);
    if (VMenu* menu = pressed->GetMenu()) {
      sLONG x = 0, y = 0;
      GetMenuPoint(pressed, x, y);
      menu->PopUp(x, y, false);
    }
    gTracking = nullptr;
    if (command) command->SetLongValue(pressed, 0, 1);
    pressed->Invalidate(2);
    VMenuButton* next = fSwitchTo;
    if (!next && VMouseTracker::Get().IsButtonDown()) {
      sLONG mx = 0, my = 0;
      pressed->GetMousePosition(mx, my);
      if (pressed->ContainsLocal(mx, my)) fLastOpenedButton = pressed;
    }
    pressed = next;
  }
  fPressed = nullptr;
  fSwitchTo = nullptr;
  fTrackingList.clear();
  if (VTip* tip = VTip::GetProcessTip()) tip->SetUserActed(true);
  VFrame* hovered = nullptr;
  if (fParent) fParent->Notify(this, kMsgHoveredFrame, &hovered);
  if (hovered) hovered->MouseLeave();
}

// ---- The main window's menu bar

VMenuBar* VMenuToolBar::InstallMenuBar() {
  if (fMenuBar) return fMenuBar;
  fMenuBar = new VMenuBar(this, nullptr, 0);
  fMenuBar->SetBarName(fMenuBarName);
  fMenuBar->SetBarText(fMenuBarText);
  std::vector<VMenuButton*> buttons;
  sLONG others = 0;
  for (VFrame* child : fChildren) {
    if (!child->IsVisible() || !child->IsControl()) continue;
    if (child->GetKind() == kKindMenuButton) buttons.push_back(static_cast<VMenuButton*>(child));
    else if (child != reinterpret_cast<VFrame*>(GetGrip()) && child != fOverflowButton) ++others;
  }
  if (others) {
    if (fOverflowButton) fOverflowButton->SetVisible(false);
    fHiddenMenuButtons = std::make_unique<std::vector<VFrame*>>();
  } else {
    VView::SetVisible(false);
  }
  std::stable_sort(buttons.begin(), buttons.end(), [](const VFrame* a, const VFrame* b) {
    return a->GetY() != b->GetY() ? a->GetY() < b->GetY() : a->GetX() < b->GetX();
  });
  for (VMenuButton* button : buttons) {
    if (others) {
      fHiddenMenuButtons->push_back(button);
      button->SetVisible(false);
    }
    if (VMenu* menu = button->GetMenu()) {
      menu->SetFontKind(0);
      fMenuBar->AddMenu(menu, false);
    }
  }
  fMenuBar->InstallSaving();
  return fMenuBar;
}

void VMenuToolBar::RemoveMenuBar() {
  if (!fMenuBar) return;
  fMenuBar->Restore();
  delete fMenuBar;
  fMenuBar = nullptr;
  if (fHiddenMenuButtons) {
    for (VFrame* button : *fHiddenMenuButtons) button->SetVisible(true);
    fHiddenMenuButtons.reset();
    if (fOverflowButton) fOverflowButton->SetVisible(true);
  } else {
    VView::SetVisible(true);
  }
  for (VFrame* child : fChildren)
    if (child->GetKind() == kKindMenuButton)
      if (VMenu* menu = static_cast<VMenuButton*>(child)->GetMenu()) {
        menu->SetFontKind(1);
        menu->DisposeNativeMenu(false);
      }
}

}  // namespace oldbox
