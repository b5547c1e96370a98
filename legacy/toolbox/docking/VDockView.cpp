#include "legacy/toolbox/docking/VDockView.h"

#include <algorithm>
#include <memory>

#include "legacy/toolbox/controls/VControlRecord.h"
#include "legacy/toolbox/docking/VAreaHostBridge.h"
#include "legacy/toolbox/docking/VBarItems.h"
#include "legacy/toolbox/docking/VMenuToolBar.h"
#include "legacy/toolbox/docking/VStatusBar.h"
#include "legacy/toolbox/docking/VToolBar.h"
#include "legacy/toolbox/docking/VToolbarDragger.h"
#include "legacy/toolbox/docking/VToolbarsUserDialog.h"
#include "legacy/toolbox/engine/VTask.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VWindow.h"
#include "platform/pictor/VRect.h"

namespace oldbox {

namespace {

constexpr sLONG kTitleHeight = 14;

// Touching edges count as overlapping.
bool Intersects(const VFrame* a, const VFrame* b) {
  return a->GetX() <= b->GetX() + b->GetWidth() && b->GetX() <= a->GetX() + a->GetWidth() &&
         a->GetY() <= b->GetY() + b->GetHeight() && b->GetY() <= a->GetY() + a->GetHeight();
}

void Erase(std::vector<VToolBar*>& list, const VFrame* bar) {
  list.erase(std::remove(list.begin(), list.end(), bar), list.end());
}

}  // namespace

VDockView::VDockView(VView* parent) : VView(parent, 0, 0, 0, 0) {}

VDockView::~VDockView() {
  StopFloaterTask();
  fTopBars.clear(), fBottomBars.clear(), fLeftBars.clear(), fRightBars.clear(), fFloatingBars.clear();
  // The view deletes its children, the status bar and the content view among them.
  while (!fChildren.empty()) delete fChildren.back();
  fStatusBar = nullptr;
  fContentView = nullptr;
}

std::vector<VToolBar*>* VDockView::ListOf(uBYTE side) {
  switch (side) {
    case kDockFloating: return &fFloatingBars;
    case kDockLeft: return &fLeftBars;
    case kDockTop: return &fTopBars;
    case kDockRight: return &fRightBars;
    case kDockBottom: return &fBottomBars;
    default: return nullptr;
  }
}

const std::vector<VToolBar*>& VDockView::GetBars(uBYTE side) const {
  static const std::vector<VToolBar*> kNone;
  const std::vector<VToolBar*>* list = const_cast<VDockView*>(this)->ListOf(side);
  return list ? *list : kNone;
}

// ---- Layout

void VDockView::LayoutBars() {
  if (!IsVisible()) {
    fLayoutPending = 1;
    return;
  }
  const sLONG width = fWidth, height = fHeight;
  VWindow* window = GetWindowFrame();
  sLONG gripMargin = window && window->IsResizable() ? 17 : 0;
  fStatusHeight = fTopBand = fBottomBand = fLeftBand = fRightBand = 0;
  auto takeOut = [this](VFrame* frame) { fChildren.erase(std::remove(fChildren.begin(), fChildren.end(), frame), fChildren.end()); };

  if (fStatusBar && fStatusBar->IsVisible()) {
    fStatusHeight = fStatusBar->GetHeight();
    fStatusBar->SetPosition(0, height - fStatusHeight, 1);
    fStatusBar->SetSize(width, fStatusHeight, 1);
    gripMargin = 0;
  }
  if (fStatusBar) takeOut(fStatusBar);

  {
    sLONG rowTop = 0, nextRowTop = 0, cursor = 0;
    for (VToolBar* bar : fTopBars) {
      takeOut(bar);
      if (!bar->IsVisible()) continue;
      if (bar->IsStretching()) {
        rowTop = nextRowTop;
        cursor = 0;
        bar->SetPosition(0, rowTop, 1);
        rowTop = nextRowTop = bar->GetY() + bar->GetHeight();
      } else {
        if (cursor + bar->GetWidth() < width) {
          bar->SetPosition(cursor, rowTop, 1);
        } else {
          rowTop = nextRowTop;
          bar->SetPosition(0, rowTop, 1);
        }
        cursor = bar->GetX() + bar->GetWidth() + 1;
        nextRowTop = std::max(nextRowTop, bar->GetY() + bar->GetHeight());
      }
      fTopBand = std::max(fTopBand, bar->GetY() + bar->GetHeight());
    }
  }
  {
    fBottomBand = fStatusHeight;
    sLONG rowBase = height, nextRowBase = height, cursor = 0;
    for (VToolBar* bar : fBottomBars) {
      takeOut(bar);
      if (!bar->IsVisible()) continue;
      if (bar->IsStretching()) {
        rowBase = nextRowBase;
        cursor = 0;
        const sLONG y = rowBase - bar->GetHeight() - fStatusHeight;
        bar->SetPosition(0, y, 1);
        rowBase = nextRowBase = y + fStatusHeight;
      } else {
        sLONG x = cursor;
        if (cursor + bar->GetWidth() >= width) {
          rowBase = nextRowBase;
          x = 0;
        }
        cursor = x + bar->GetWidth() + 1;
        const sLONG y = rowBase - bar->GetHeight() - fStatusHeight;
        bar->SetPosition(x, y, 1);
        nextRowBase = std::min(nextRowBase, y + fStatusHeight);
      }
      fBottomBand = std::max(fBottomBand, height - bar->GetY());
    }
  }
  // Side bars keep their own y, kept clear of the bands; an earlier bar that overlaps pushes a
  // bar below it when they overlap by less than 16 pixels, else beside it.
  auto clampSide = [&](VToolBar* bar) {
    if (bar->GetY() > height - fBottomBand - 30) bar->SetPosition(bar->GetX(), height - fBottomBand - 30, 1);
    if (bar->GetY() < fTopBand) bar->SetPosition(bar->GetX(), fTopBand, 1);
  };
  // Beside an earlier bar means right of it on the left side, left of it on the right side.
  auto placeSide = [&](VToolBar* bar, std::vector<VToolBar*>& placed, bool left) {
    clampSide(bar);
    for (VToolBar* earlier : placed) {
      if (!Intersects(earlier, bar)) continue;
      if (earlier->GetY() + earlier->GetHeight() - bar->GetY() < 16)
        bar->SetPosition(bar->GetX(), earlier->GetY() + earlier->GetHeight() + 1, 1);
      else if (left)
        bar->SetPosition(earlier->GetX() + earlier->GetWidth(), bar->GetY(), 1);
      else
        bar->SetPosition(earlier->GetX() - bar->GetWidth(), bar->GetY(), 1);
    }
    placed.push_back(bar);
  };
  {
    sLONG column = 0;
    std::vector<VToolBar*> placed;
    for (VToolBar* bar : fLeftBars) {
      takeOut(bar);
      if (!bar->IsVisible()) continue;
      bar->SetPosition(column, bar->GetY(), 1);
      placeSide(bar, placed, true);
      fLeftBand = std::max(fLeftBand, bar->GetX() + bar->GetWidth());
      column = std::max(column, bar->GetX());
    }
  }
  {
    sLONG inset = 0;
    std::vector<VToolBar*> placed;
    for (VToolBar* bar : fRightBars) {
      takeOut(bar);
      if (!bar->IsVisible()) continue;
      bar->SetPosition(width - inset - bar->GetWidth(), bar->GetY(), 1);
      if (gripMargin != 0 && fBottomBand == 0 && bar->GetY() + bar->GetHeight() > height - gripMargin)
        bar->SetPosition(bar->GetX(), height - gripMargin - bar->GetHeight(), 1);
      placeSide(bar, placed, false);
      fRightBand = std::max(fRightBand, width - bar->GetX());
      inset = std::max(inset, width - bar->GetX() - bar->GetWidth());
    }
  }
  for (const std::vector<VToolBar*>* list : {&fLeftBars, &fRightBars, &fTopBars, &fBottomBars})
    fChildren.insert(fChildren.end(), list->begin(), list->end());
  if (fStatusBar) fChildren.push_back(fStatusBar);
  fLayoutNeeded = 0;
  LayoutContent();
  Invalidate(1);
}

void VDockView::LayoutContent() {
  if (!fContentView) return;
  if (HasDockedItems()) {
    VView* c = fContentView;
    InvalidateRect(c->GetX() - 2, c->GetY() - 2, c->GetWidth() + 4, c->GetHeight() + 4, 1);
    c->SetPosition(fLeftBand, fTopBand, 1);
    c->SetSize(fWidth - fLeftBand - fRightBand, fHeight - fTopBand - fBottomBand, 1);
    InvalidateRect(c->GetX() - 2, c->GetY() - 2, c->GetWidth() + 4, c->GetHeight() + 4, 1);
  } else {
    fContentView->SetPosition(0, 0, 1);
    fContentView->SetSize(fWidth, fHeight, 1);
  }
}

sLONG VDockView::HasDockedItems() const {
  return sLONG(fTopBars.size() + fBottomBars.size() + fLeftBars.size() + fRightBars.size() + fFloatingBars.size()) +
         (fStatusBar ? 1 : 0);
}

// ---- Bars

void VDockView::AddBar(VToolBar* bar, uBYTE side, sLONG x, sLONG y, bool relayout) {
  if (!bar || !ListOf(side)) return;
  if (side != kDockFloating) {
    bar->SetDockSide(side);
    bar->SetSize(0, 0, 1);
  }
  std::vector<VToolBar*>& list = *ListOf(side);
  if (side == kDockFloating) {
    bar->Float(x, y);
    list.push_back(bar);
  } else if (x == kNoPosition && y == kNoPosition) {
    bar->SetPosition(0, 0, 1);
    list.push_back(bar);
  } else {
    bar->SetPosition(x, y, 1);
    const sLONG w = bar->GetWidth(), h = bar->GetHeight();
    auto before = std::find_if(list.begin(), list.end(), [&](const VToolBar* other) {
      switch (side) {
        case kDockLeft: return other->GetX() > x;
        case kDockTop: return other->GetY() > y;
        case kDockRight: return other->GetX() + other->GetWidth() < x + w;
        default: return other->GetY() + other->GetHeight() < y + h;
      }
    });
    list.insert(before, bar);
  }
  if (relayout) LayoutBars();
  else fLayoutNeeded = 1;
}

void VDockView::RemoveBar(VToolBar* bar, bool relayout) {
  if (!bar) return;
  bar->Invalidate(1);
  if (bar->GetDockSide() == kDockFloating) bar->CloseFloatingWindow();
  for (uBYTE side = kDockFloating; side <= kDockBottom; ++side) Erase(*ListOf(side), bar);
  if (relayout) LayoutBars();
  else fLayoutNeeded = 1;
}

void VDockView::DragBar(VToolBar* bar, const VClic& click) {
  if (!bar) return;
  VClic start(click);
  start.Offset(bar->GetX(), bar->GetY());
  sLONG fw = 0, fh = 0;
  bar->BestFloatingShape(fw, fh);
  const sLONG maxWidth = bar->MaxItemWidth(), maxHeight = bar->MaxItemHeight();
  const sLONG rowLength = std::min(bar->RowLength(), fWidth - fLeftBand - fRightBand);
  const sLONG columnLength = std::min(bar->ColumnLength(), fHeight - fTopBand - fBottomBand);
  IdleAll(true);
  VToolbarDragger dragger(this, start, bar);
  dragger.SetOutlines(VRect(0, 0, fw, fh + kTitleHeight), VRect(0, 0, rowLength, maxHeight),
                      VRect(0, 0, maxWidth, columnLength));
  dragger.AddZone(VRect(0, fTopBand, fLeftBand + maxWidth, fHeight - fTopBand - fBottomBand));
  dragger.AddZone(VRect(0, 0, fWidth, fTopBand + maxHeight));
  dragger.AddZone(VRect(fWidth - fRightBand - maxWidth, fTopBand, fRightBand + maxWidth, fHeight - fTopBand - fBottomBand));
  dragger.AddZone(VRect(0, fHeight - fBottomBand - maxHeight, fWidth, fBottomBand + maxHeight));
  dragger.Run(bar->GetDockSide());
  sLONG x = 0, y = 0;
  const uBYTE side = dragger.GetResult(x, y);
  DropBar(bar, side, x, y);
}

void VDockView::DropBar(VToolBar* bar, uBYTE side, sLONG x, sLONG y) {
  if (side != kDockFloating) {
    if (x == bar->GetX() && y == bar->GetY() && side == bar->GetDockSide()) return;
  } else {
    sLONG fw = 0, fh = 0;
    bar->BestFloatingShape(fw, fh);
    y += kTitleHeight;
    sLONG flag = 0, value = 0;
    VAreaHostBridge::GetScreenInfo(flag, value);
    sLONG sx = 0, sy = 0;
    GetScreenPosition(sx, sy);
    nexa::VRect bounds;
    if (!VSystem::GetScreenBoundsOf(VSystem::FindScreenAt(sx, sy), bounds)) VSystem::GetMainScreenRect(bounds);
    const sLONG right = sLONG(bounds.GetX() + bounds.GetWidth()), bottom = sLONG(bounds.GetY() + bounds.GetHeight());
    if (x < 0) x = 5;
    if (y < 0) y = flag ? 2 * kTitleHeight + 46 : 2 * kTitleHeight;
    if (x > right) x = right - fw;
    if (y > bottom) y = flag ? bottom - fh + 2 * kTitleHeight : bottom - fh + kTitleHeight;
  }
  RemoveBar(bar, side != bar->GetDockSide());
  // A floating bar lands where it was clamped to.
  const sLONG inset = side == kDockFloating ? 0 : 2;
  AddBar(bar, side, x - inset, y - inset, true);
}

sLONG VDockView::LoadBars(VPainter* painter, VResourceFile* file, sWORD id) {
  SetID(id);
  VControlRecord record;
  if (!record.Read(file, kTypeDockList, id, 6)) return 0;
  const auto entry = [&](sLONG i) { return sWORD(uWORD(record.Word(2 * i))); };
  if (entry(0) != 0) fMenuToolBar = new VMenuToolBar(this, painter, file, entry(0));
  if (entry(1) != 0) new VStatusBar(this, painter, file, entry(1));
  const sLONG count = uWORD(record.Word(4));
  for (sLONG i = 0; i < count && record.Has(2 * (3 + i), 2); ++i) new VToolBar(this, painter, file, entry(3 + i));
  LayoutBars();
  return 1;
}

VToolBar* VDockView::FindBar(sLONG id) const {
  for (const std::vector<VToolBar*>* list : {&fTopBars, &fBottomBars, &fLeftBars, &fRightBars, &fFloatingBars})
    for (VToolBar* bar : *list)
      if (sWORD(bar->GetID()) == sWORD(id)) return bar;
  return nullptr;
}

bool VDockView::IsBarDisplayed(sLONG id) const {
  VToolBar* bar = FindBar(id);
  return bar && bar->IsDisplayed();
}

// The view held closed and deleted (forgotten first, as its going tells the dock view).
template <class T>
void ReplaceView(T*& held, T* view) {
  if (held && held != view) {
    T* old = held;
    held = nullptr;
    old->Close();
    delete old;
  }
  held = view;
}

void VDockView::SetContentView(VView* view) {
  ReplaceView(fContentView, view);
  LayoutContent();
}

void VDockView::SetStatusBar(VStatusBar* bar) {
  ReplaceView(fStatusBar, bar);
  LayoutBars();
}

void VDockView::RemoveChild(VFrame* frame) {
  VView::RemoveChild(frame);
  // A bar, status bar or content view deleted elsewhere is forgotten, never used again.
  if (frame == fStatusBar) fStatusBar = nullptr;
  if (frame == fContentView) fContentView = nullptr;
  if (frame == reinterpret_cast<VFrame*>(fMenuToolBar)) fMenuToolBar = nullptr;
  for (uBYTE side = kDockFloating; side <= kDockBottom; ++side) Erase(*ListOf(side), frame);
}

void VDockView::SetDrawMode(uBYTE mode) {
  fDrawMode = mode;
  for (VFrame* child : fChildren) {
    if (child == fContentView) continue;
    if (child == fStatusBar) fStatusBar->SetDrawMode(mode);
    else if (auto* bar = dynamic_cast<VToolBar*>(child)) bar->SetDrawMode(mode);
  }
}

// ---- Floater task

VFloaterTask* VDockView::GetFloaterTask() {
  if (!fFloaterTask) {
    VStr<255> name;
    if (VString* title = GetTitle()) name.AssignValue(*title);
    fFloaterTask = new VFloaterTask(this, name);
    fFloaterTask->Start();
  }
  return fFloaterTask;
}

void VDockView::StopFloaterTask() {
  if (!fFloaterTask) return;
  VFloaterTask* task = fFloaterTask;
  task->Stop();
  // What the windows left for the bars goes to the dock view's parent, closing requests aside.
  while (VMessage* message = task->PopMessage()) {
    if (message->GetCommand() != kMsgCloseRequest && fParent)
      fParent->Notify(dynamic_cast<VFrame*>(message->GetSender()), message->GetCommand(),
                      reinterpret_cast<void*>(message->GetParameter()));
    delete message;
  }
  fFloaterTask = nullptr;
  delete task;
}

// ---- Overrides

void VDockView::SetSize(sLONG width, sLONG height, sLONG mode) {
  VView::SetSize(width, height, 0);
  LayoutBars();
  Invalidate(mode);
}

void VDockView::Draw(VPainter& painter) {
  if (fDrawMode != 0) return;
  const VRect whole(0, 0, fWidth, fHeight);
  DrawLook(painter, 0, 0, whole, nullptr, nullptr);
  DrawLook(painter, 17, 0, whole, nullptr, nullptr);
  if (HasDockedItems())
    DrawLook(painter, 4, 0,
             VRect(fLeftBand, fTopBand, fWidth - fLeftBand - fRightBand, fHeight - fTopBand - fBottomBand), nullptr,
             nullptr);
  if (fBottomBand != fStatusHeight)
    DrawLook(painter, 1, 0, VRect(-2, fHeight - fStatusHeight, fWidth + 4, 0), nullptr, nullptr);
}

void VDockView::SetVisible(bool flag) {
  if (flag == fShown) return;
  if (fFloaterTask) fFloaterTask->ShowWindows(flag);
  VView::SetVisible(flag);
  if (fLayoutPending) {
    fLayoutPending = 0;
    LayoutBars();
  }
}

intptr_t VDockView::Notify(VFrame* sender, sLONG message, void* data) {
  if (message == kCommandToolbarsDialog) {
    OpenToolbarsDialog();
    return 1;
  }
  return VView::Notify(sender, message, data);
}

void VDockView::Idle(bool) {
  if (fFloaterTask && fFloaterTask->CountWindows() == 0) StopFloaterTask();
}

void VDockView::IdleAll(bool mouseDown) {
  VView::IdleAll(mouseDown);
  if (fLayoutNeeded) LayoutBars();
}

bool VDockView::RunToolbarsDialog(std::vector<bool>& shown, const std::vector<const VString*>& names) {
  return VToolbarsUserDialog::Run(shown, names);
}

VFrame* VDockView::CreateBarItem(VToolBar*, VPainter*, VResourceFile*, uLONG, sWORD) { return nullptr; }

// ---- The tool bars dialog

void VDockView::OpenToolbarsDialog() {
  std::vector<VToolBar*> bars;
  std::vector<std::unique_ptr<VStr<255>>> names;
  std::vector<bool> shown;
  for (const std::vector<VToolBar*>* list : {&fTopBars, &fLeftBars, &fRightBars, &fBottomBars, &fFloatingBars})
    for (VToolBar* bar : *list) {
      if (!bar->GetMenuEnabled()) continue;
      bars.push_back(bar);
      auto name = std::make_unique<VStr<255>>();
      if (const VString* title = bar->GetTitle(); title && title->GetLength() > 0) name->AssignValue(*title);
      else name->FromLong(bar->GetID());
      names.push_back(std::move(name));
      shown.push_back(bar->IsDisplayed());
    }
  std::vector<const VString*> nameRefs;
  for (const auto& name : names) nameRefs.push_back(name.get());
  if (!RunToolbarsDialog(shown, nameRefs)) return;
  for (size_t i = 0; i < bars.size(); ++i) {
    bars[i]->SetVisible(shown[i]);
    bars[i]->SetDisplayed(shown[i]);
  }
  LayoutBars();
  Notify(this, kMsgBarsChanged, nullptr);
}

}  // namespace oldbox
