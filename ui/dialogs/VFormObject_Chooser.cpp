#include "ui/dialogs/VFormObject_Chooser.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "forms/objects/controls/ControlFactory.h"
#include "forms/objects/static/PictureReferences.h"
#include "forms/records/VFormRecords.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "forms/saisierec.h"
#include "platform/fenestra/IDropable.h"
#include "platform/fenestra/VToolTipsManager.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VRect;
using nexa::VString;

namespace {

constexpr sWORD kDefaultCell = 64;
constexpr sWORD kPlainCells = 2, kPictureCells = 3;

// The format's parts as numbers and texts, padded or cut to 5 parts for plain cells and to 17
// for picture cells; false when the format holds no part at all.
bool SplitConfiguration(const VString& format, std::vector<std::string>& outParts) {
  const std::string text = format.ToUTF8();
  if (text.empty()) return false;
  outParts.clear();
  for (size_t at = 0;;) {
    const size_t end = text.find(';', at);
    outParts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  outParts.resize(std::atol(outParts[0].c_str()) == 1 ? 17 : 5);
  return true;
}

sLONG Number(const std::vector<std::string>& parts, size_t index) {
  return index < parts.size() ? sLONG(std::atol(parts[index].c_str())) : 0;
}

}  // namespace

// --- the scroller ----------------------------------------------------------------------------

VAdvancedChooserScroller::VAdvancedChooserScroller()
    : fChooser(new VAdvancedChooser(kDefaultCell, kDefaultCell, &fItems, false)) {}

VAdvancedChooserScroller::~VAdvancedChooserScroller() {
  fChooser->SetItems(nullptr);
  fChooser->Release();
  for (VAdvancedChooserItem* item : fItems) delete item;
}

void VAdvancedChooserScroller::AddItem(VAdvancedChooserItem* item) {
  fItems.push_back(item);
  fChooser->UpdateVirtualSize();
}

void VAdvancedChooserScroller::DeleteItems() {
  std::vector<VAdvancedChooserItem*> items;
  items.swap(fItems);
  fChooser->SetItems(&fItems);
  for (VAdvancedChooserItem* item : items) delete item;
}

void VAdvancedChooserScroller::SetBounds(const VRect& bounds) {
  fBounds = bounds;
  // The chooser stands where the object does: its drawing is in the form's window coordinates.
  fChooser->SetPosition(bounds.GetX(), bounds.GetY());
  fChooser->SetFrameSize(sLONG(bounds.GetWidth()), sLONG(bounds.GetHeight()));
  if (fChooser->GetDisplayMode() == 1) fChooser->SetDisplayMode(1);
}

void VAdvancedChooserScroller::Draw(nexa::VGraphicContext* context, bool) {
  if (!context) return;
  fChooser->SetShown(true);
  fChooser->DoDraw(context, fBounds);
}

void VAdvancedChooserScroller::MouseDown(const VFormMouseEvent& event) {
  fChooser->Click(sLONG(event.where.h - fBounds.GetX()), sLONG(event.where.v - fBounds.GetY()), event.shiftKey,
                  event.controlKey);
}

void VAdvancedChooserScroller::MouseMoved(const VFormPoint& point) {
  fChooser->MouseMoved(sLONG(point.h - fBounds.GetX()), sLONG(point.v - fBounds.GetY()));
}

bool VAdvancedChooserScroller::ScrollWheel(const VFormWheelEvent& event) {
  // One notch moves one cell; the grid never scrolls past its end.
  const sLONG maxX = std::max<sLONG>(0, fChooser->GetVirtualWidth() - sLONG(fBounds.GetWidth()));
  const sLONG maxY = std::max<sLONG>(0, fChooser->GetVirtualHeight() - sLONG(fBounds.GetHeight()));
  const sLONG x = std::clamp<sLONG>(fChooser->GetVirtualX() + sLONG(std::lround(event.deltaX * fChooser->GetCellWidth())), 0, maxX);
  const sLONG y = std::clamp<sLONG>(fChooser->GetVirtualY() + sLONG(std::lround(event.deltaY * fChooser->GetCellHeight())), 0, maxY);
  if (x == fChooser->GetVirtualX() && y == fChooser->GetVirtualY()) return false;
  fChooser->ScrollToVirtual(x, y);
  return true;
}

bool VAdvancedChooserScroller::KeyDown(const VFormKeyEvent& event) {
  return fChooser->KeyDown(nexa::uLONG(event.keyCode), event.shiftKey);
}

// --- the form object -------------------------------------------------------------------------

VFormObject_Chooser::VFormObject_Chooser(VFormContext* context, VObjectRecord* record, sLONG page, VDataSource* source)
    : VFormFrame_Base(context, record, page, source) {}

void VFormObject_Chooser::CreateView() {
  if (GetFrame()) return;
  fScroller = new VAdvancedChooserScroller();
  fChooser = fScroller->GetChooser();
  SetFrame(fScroller);
  GetWindowBounds(fPlacedBounds);
  fScroller->SetBounds(fPlacedBounds);
  fChooser->SetDefaultCellSize(kDefaultCell, kDefaultCell);
  fChooser->SetDisplayMode(kPlainCells);
  fChooser->SetAttached(false);
}

void VFormObject_Chooser::PlaceView() {
  if (!fScroller) return;
  GetWindowBounds(fPlacedBounds);
  fScroller->SetBounds(fPlacedBounds);
}

void VFormObject_Chooser::ApplyConfiguration() {
  if (!fChooser || !fConfigurationPending) return;
  VString format;
  GetFormat(format, 0);
  std::vector<std::string> parts;
  if (!SplitConfiguration(format, parts)) return;
  const sWORD width = sWORD(Number(parts, 1)), height = sWORD(Number(parts, 2));
  fChooser->SetDefaultCellSize(width, height);
  fChooser->SetCellSize(width, height);
  fChooser->SetSpacing(Number(parts, 3));
  fChooser->SetFlag(Number(parts, 4) != 0);
  if (Number(parts, 0) == 1) {
    nexa::VPicture pictures[2];
    for (size_t i = 0; i < 2; ++i) {
      VString reference(parts[5 + i].c_str());
      if (reference.IsEmpty()) continue;
      if (!IsPictureReference(reference)) reference = MakePictureReference(2, reference);
      LoadPictureReference(GetFormContext(), reference, pictures[i]);
    }
    auto rect = [&](size_t first) {
      VRect r;
      const sLONG left = Number(parts, first), top = Number(parts, first + 1);
      r.SetPosTo(left, top);
      r.SetSizeTo(std::max<sLONG>(0, Number(parts, first + 2) - left), std::max<sLONG>(0, Number(parts, first + 3) - top));
      return r;
    };
    fChooser->SetPictureCells(width, height, pictures[0], pictures[1], rect(7), rect(11), sWORD(Number(parts, 15)),
                              sWORD(Number(parts, 16)));
  } else {
    fChooser->SetDisplayMode(kPlainCells);
  }
  fConfigurationPending = false;
}

bool VFormObject_Chooser::GetBackColor(nexa::VColor& outColor) const {
  outColor = nexa::VColor(255, 255, 255);
  VActiveObjectRecord* r = GetActiveRecord();
  if (!r || IsTransparent()) return true;
  const VQzColor& back = r->drawing.fillColor;
  outColor = GCVI_Handler::ResolveColor(back.GetPaletteIndex() == -2 ? VQzColor(255, 255, 255) : back);
  return false;
}

void VFormObject_Chooser::ApplyColors() {
  if (!fScroller) return;
  nexa::VColor color;
  const bool transparent = GetBackColor(color);
  fChooser->SetBackground(transparent, color);
}

void VFormObject_Chooser::SetFormat(const VString& text, sLONG mode) {
  VFormFrame_Base::SetFormat(text, mode);
  fConfigurationPending = true;
  ApplyConfiguration();
  MarkForRedraw(true);
}

void VFormObject_Chooser::SetScrollBars(sLONG horizontal, sLONG vertical, sLONG mode) {
  VFormFrame_Base::SetScrollBars(horizontal, vertical, mode);
  MarkForRedraw(false);
}

// --- edit commands ---------------------------------------------------------------------------

bool VFormObject_Chooser::Cut() { return fChooser ? fChooser->DoCut(0) : VFormFrame_Base::Cut(); }

bool VFormObject_Chooser::Copy() { return fChooser && fChooser->DoCopy(0); }

bool VFormObject_Chooser::Paste() { return fChooser ? fChooser->DoPaste(0) : VFormFrame_Base::Paste(); }

bool VFormObject_Chooser::Clear() { return fChooser ? fChooser->DoClear() : VFormFrame_Base::Clear(); }

bool VFormObject_Chooser::SelectAll() {
  if (!fChooser || !fChooser->DoSelectAll()) return false;
  MarkForRedraw(false);
  return true;
}

void VFormObject_Chooser::GetEditCommandStates(uint8_t* states, bool* outUseDefaults) {
  nexa::uLONG bits = 0;
  if (!fChooser || !IsControllerCurrentObject() || !fChooser->GetEditCommandFlags(bits)) {
    if (outUseDefaults) *outUseDefaults = true;
    return;
  }
  // Positions 1 to 7: undo, redo, cut, copy, paste, clear, select all; bit n for position n + 1.
  for (sLONG i = 0; i < 7; ++i) states[i + 1] = (bits >> i) & 1 ? 1 : 0;
  if (outUseDefaults) *outUseDefaults = false;
}

// --- the user ----------------------------------------------------------------------------------

void VFormObject_Chooser::Idle() {
  if (!fChooser) return;
  fChooser->Idle(nexa::VSystem::GetCurrentTicks());
  ShowIdleTip();
}

void VFormObject_Chooser::ShowIdleTip() {
  const nexa::VString& tip = fChooser->GetShownTip();
  if (tip == fTipShown) return;
  // Only the tip this object opened: another object's may be showing.
  if (!fTipShown.IsEmpty() && nexa::VToolTipsManager::IsTipShown() && nexa::VToolTipsManager::GetTipText() == fTipShown)
    nexa::VToolTipsManager::CloseTip();
  fTipShown = tip;
  if (tip.IsEmpty()) return;
  saisierec* controller = GetInputController();
  nexa::VWindow window =
      nexa::VWindow::FindByNativeWindow(nexa::WindowID(controller ? controller->GetNativeWindow() : 0));
  if (window.IsNull()) return;
  VRect area;
  GetWindowBounds(area);
  nexa::VToolTipsManager::CreateTip(window, tip, area, true, 0, 0);
}

void VFormObject_Chooser::MouseDown(const VFormMouseEvent& event) {
  VFormFrame_Base::MouseDown(event);
  MarkForRedraw(false);
  RaiseClick(event.clickCount >= 2 ? kFormEventDoubleClick : kFormEventClick);
  if (fChooser && fChooser->HasSelectionChanged()) RaiseEvent(kFormEventSelectionChange, 0, true, true);
}

bool VFormObject_Chooser::MouseWheel(const VFormWheelEvent& event) {
  if (!fScroller || !VFormFrame_Base::MouseWheel(event)) return false;
  MarkForRedraw(false);
  return true;
}

bool VFormObject_Chooser::KeyDown(const VFormKeyEvent& event) {
  if (!fChooser) return VFormFrame_Base::KeyDown(event);
  const bool handled = fChooser->KeyDown(nexa::uLONG(event.keyCode), event.shiftKey);
  if (handled) MarkForRedraw(false);
  return handled;
}

sLONG VFormObject_Chooser::GotFocus(sLONG cause) {
  if (fScroller) fScroller->SwitchFocus(true);
  return VFormFrame_Base::GotFocus(cause);
}

// --- life in the window ------------------------------------------------------------------------

void VFormObject_Chooser::Attach(sLONG mode) {
  fWantsIdle = true;
  if (!GetFrame()) CreateView();
  if (fChooser) fChooser->SetAttached(true);
  ApplyColors();
  if (fScroller) {
    PlaceView();
    VActiveObjectRecord* r = GetActiveRecord();
    if (r && r->entryAttributes) VFormFrame_Base::SetScrollBars(r->entryAttributes->byte36, r->entryAttributes->flag7, 0);
  }
  ApplyConfiguration();
  VFormFrame_Base::Attach(mode);
}

void VFormObject_Chooser::Detach(sLONG mode) {
  fWantsIdle = false;
  if (fChooser) fChooser->SetAttached(false);
  VFormFrame_Base::Detach(mode);
}

bool VFormObject_Chooser::Update(bool force) {
  const bool changed = DataSourceChanged(true);
  if (changed || fConfigurationPending) {
    ApplyColors();
    ApplyConfiguration();
  }
  if (!force && !changed && !fConfigurationPending) return false;
  Invalidate(true, false);
  return true;
}

void VFormObject_Chooser::BoundsChanged(const VRect& before, const VRect& after) {
  VFormFrame_Base::BoundsChanged(before, after);
  PlaceView();
  MarkForRedraw(false);
}

void VFormObject_Chooser::DrawFocus(nexa::VGraphicContext* context) {
  if (GetBorderStyle() == 0 && !IsDropHighlighted()) return;
  DrawFrameFocus(context, kDrawFrame);
}

// --- drops -------------------------------------------------------------------------------------

sLONG VFormObject_Chooser::ReducedEffect(sLONG allowed) {
  if (allowed & nexa::kDragEffectMove) return nexa::kDragEffectMove;
  if (allowed & nexa::kDragEffectCopy) return nexa::kDragEffectCopy;
  return nexa::kDragEffectNone;
}

bool VFormObject_Chooser::DoCanAcceptDrag(nexa::VScrap* drag, bool fromSameProcess) {
  IChooserDragDelegate* handler = DropHandler();
  if (!handler) return VFormFrame_Base::DoCanAcceptDrag(drag, fromSameProcess);
  return handler->AcceptsDrop(fChooser, drag);
}

void VFormObject_Chooser::DoDragEnter(nexa::VScrap* drag, sLONG* ioAnswer) {
  IChooserDragDelegate* handler = DropHandler();
  if (!handler) return VFormFrame_Base::DoDragEnter(drag, ioAnswer);
  if (ioAnswer) *ioAnswer = handler->AcceptsDrop(fChooser, drag) ? ReducedEffect(*ioAnswer) : 0;
}

void VFormObject_Chooser::DoDragOver(nexa::VScrap* drag, sLONG* ioAnswer) { DoDragEnter(drag, ioAnswer); }

void VFormObject_Chooser::DoReceiveDrag(nexa::VScrap* drag, sLONG* ioAnswer) {
  IChooserDragDelegate* handler = DropHandler();
  if (!handler) return VFormFrame_Base::DoReceiveDrag(drag, ioAnswer);
  const sLONG effect = handler->AcceptsDrop(fChooser, drag) && ioAnswer ? ReducedEffect(*ioAnswer) : 0;
  if (ioAnswer) *ioAnswer = effect;
  if (effect == 0) return;
  handler->Drop(fChooser, drag);
  MarkForRedraw(false);
}

// --- the factory's hook ------------------------------------------------------------------------

namespace {

VFormObject_Control* NewChooserObject(VFormContext* context, VObjectRecord* record, sLONG page, VDataSource* source) {
  return new VFormObject_Chooser(context, record, page, source);
}

}  // namespace

void InstallChooserObjects() { SetChooserObjectMaker(&NewChooserObject); }
