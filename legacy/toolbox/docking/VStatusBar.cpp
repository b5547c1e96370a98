#include "legacy/toolbox/docking/VStatusBar.h"

#include <algorithm>

#include "legacy/toolbox/controls/VControl.h"
#include "legacy/toolbox/controls/VControlRecord.h"
#include "legacy/toolbox/controls/VStaticControls.h"
#include "legacy/toolbox/docking/VBarItems.h"
#include "legacy/toolbox/docking/VDockView.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/views/VWindow.h"

namespace oldbox {

namespace {

// Halving rounded towards minus infinity.
sLONG HalfDown(sLONG v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

VStatusBar::VStatusBar(VDockView* dock, VPainter* painter, VResourceFile* file, sWORD number)
    : VView(dock, 0, 0, 0, 0) {
  SetID(number);
  sLONG maxHeight = 0;
  VControlRecord record;
  if (record.Read(file, kTypeBar, number, 44)) {
    bool right = false;
    for (const auto& [kind, item] : ReadBarItems(record, 42)) {
      if (kind == kKindTab) {
        right = true;
        continue;
      }
      VFrame* frame = NewBarItem(this, painter, file, kind, item, false);
      if (!frame) continue;
      maxHeight = std::max(maxHeight, frame->GetHeight());
      (right ? fRightItems : fLeftItems).push_back(frame);
    }
    SetVisible((record.Byte(1) & 0x80) != 0);
  } else {
    maxHeight = 21;
  }
  SetSize(dock ? dock->GetWidth() : 0, maxHeight + 5, 1);
  if (dock) dock->SetStatusBar(this);
}

VStatusBar::~VStatusBar() {
  fLeftItems.clear();
  fRightItems.clear();
  fProgress = nullptr;
}

void VStatusBar::LayoutItems() {
  sLONG right = fWidth - 4;
  if (VWindow* window = GetWindowFrame(); window && window->IsResizable()) {
    sLONG wx = 0, wy = 0;
    GetWindowPosition(wx, wy);
    const sLONG dx = window->GetWidth() - (wx + fWidth), dy = window->GetHeight() - (wy + fHeight);
    if (dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2) right = fWidth - 20;
  }
  sLONG maxHeight = 0;
  for (const std::vector<VFrame*>* list : {&fLeftItems, &fRightItems})
    for (VFrame* item : *list) maxHeight = std::max(maxHeight, item->GetHeight());
  for (VFrame* item : fRightItems) {
    right -= item->GetWidth();
    if (right < 4) break;
    item->SetPosition(right, 3 + HalfDown(maxHeight - item->GetHeight()), 1);
    right -= 4;
  }
  sLONG left = 4;
  for (VFrame* item : fLeftItems) {
    if (left + item->GetWidth() > right) break;
    item->SetPosition(left, 3 + HalfDown(maxHeight - item->GetHeight()), 1);
    left += item->GetWidth() + 4;
  }
}

void VStatusBar::SetDrawMode(uBYTE mode) {
  fDrawMode = mode;
  for (const std::vector<VFrame*>* list : {&fLeftItems, &fRightItems})
    for (VFrame* item : *list)
      if (item->IsControl()) static_cast<VControl*>(item)->SetDrawMode(mode);
}

void VStatusBar::ShowProgress(VResourceFile* file, sWORD listId, sWORD index, sLONG maximum) {
  HideProgress();
  VPainter* painter = GetPainter();
  if (!painter) return;
  for (VFrame* item : fLeftItems) item->SetVisible(false);
  auto* progress = new VProgressIndicator(this, painter, file, listId, index, maximum);
  ReleasePainter();
  fProgress = progress;
  fLeftItems.insert(fLeftItems.begin(), progress);
  LayoutItems();
}

void VStatusBar::HideProgress() {
  if (!fProgress) return;
  VProgressIndicator* progress = fProgress;
  progress->SetComplete();
  for (VFrame* item : fLeftItems)
    if (item != progress) item->SetVisible(true);
  fLeftItems.erase(std::remove(fLeftItems.begin(), fLeftItems.end(), progress), fLeftItems.end());
  fProgress = nullptr;
  delete progress;
  LayoutItems();
  Invalidate(1);
}

void VStatusBar::AddProgress(sLONG delta) {
  if (fProgress) fProgress->AddProgress(delta);
}

void VStatusBar::SetSize(sLONG width, sLONG height, sLONG mode) {
  VView::SetSize(width, height, 0);
  LayoutItems();
  Invalidate(mode);
}

void VStatusBar::Draw(VPainter& painter) {
  DrawLook(painter, 0, 0, VRect(0, 0, fWidth, fHeight), nullptr, nullptr);
  painter.SetLineColor(21);
  painter.DrawLine(-1, 0, fWidth + 1, 0);
}

void VStatusBar::RemoveChild(VFrame* frame) {
  VView::RemoveChild(frame);
  fLeftItems.erase(std::remove(fLeftItems.begin(), fLeftItems.end(), frame), fLeftItems.end());
  fRightItems.erase(std::remove(fRightItems.begin(), fRightItems.end(), frame), fRightItems.end());
  if (frame == fProgress) fProgress = nullptr;
}

void VStatusBar::SaveToResource(VResourceFile* file) {
  if (!file) return;
  bool copy = false;
  VHandle handle = file->GetResource(kTypeBar, sWORD(GetID()), &copy);
  if (!handle) return;
  if (file->GetResourceSize(handle) >= 2) {
    if (char* data = file->LockResource(handle)) {
      auto* bytes = reinterpret_cast<uBYTE*>(data);
      bytes[1] = uBYTE((bytes[1] & 0x7F) | (fShown ? 0x80 : 0));
      file->UnlockResource(handle);
    }
    file->ChangedResource(handle);
  }
  file->ReleaseResource(handle);
}

}  // namespace oldbox
