#include "forms/objects/controls/VFormObject_PictureMenuButtonBase.h"

#include "forms/objects/controls/PictureMenuPopup.h"

#include "forms/VFormContext.h"
#include "forms/objects/VDuplicateFromObjectParam.h"
#include "forms/objects/static/PictureReferences.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "language/values/VDataSource.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::sLONG;
using nexa::VRect;
using nexa::VString;

VFormObject_PictureMenuButtonBase::VFormObject_PictureMenuButtonBase(VFormContext* context, VObjectRecord* record,
                                                                     sLONG page, VDataSource* source)
    : VFormObject_Control(context, record, page, source) {}

VFormObject_PictureMenuButtonBase::~VFormObject_PictureMenuButtonBase() { delete fGreyPicture; }

void VFormObject_PictureMenuButtonBase::LoadFormat(bool menuLayout) {
  VString format;
  GetFormat(format, 0);
  ParsePictureButtonFormat(format, menuLayout, fBlock, fReference);
  // A variable's name is a reference to that variable.
  if (!fReference.IsEmpty() && !IsPictureReference(fReference)) fReference = MakePictureReference(2, fReference);
  // The input form resets a button whose options ask for it once its click ran.
  if (VActiveObjectRecord* r = GetActiveRecord()) r->pictureOption = nexa::uBYTE(fBlock.options);
  fPicturePending = true;
}

void VFormObject_PictureMenuButtonBase::CopyBlockFrom(const VFormObject_PictureMenuButtonBase& other) {
  CopyStateFrom(other);
  fBlock = other.fBlock;
  fReference = other.fReference;
  fPicture = other.fPicture;
  fBlock.picture = fPicture.IsEmpty() ? nullptr : &fPicture;
  fBlock.alternate = nullptr;
  fPicturePending = other.fPicturePending;
}

bool VFormObject_PictureMenuButtonBase::RefreshPicture(bool force) {
  if (!force && !fPicturePending && fReference.IsEmpty()) return false;
  nexa::VPicture picture;
  if (!fReference.IsEmpty()) LoadPictureReference(GetFormContext(), fReference, picture);
  const bool changed = !picture.IsSamePictData(&fPicture) || fPicture.IsEmpty() != picture.IsEmpty();
  fPicturePending = false;
  if (!changed) return false;
  fPicture = picture;
  fBlock.picture = fPicture.IsEmpty() ? nullptr : &fPicture;
  delete fGreyPicture;
  fGreyPicture = nullptr;
  fBlock.alternate = nullptr;
  return true;
}

sLONG VFormObject_PictureMenuButtonBase::GetDrawnCell(bool* outGrey) const {
  const sLONG value = fTrackedValue >= 0 ? fTrackedValue : GetValueAsLong();
  const sLONG offset = IsButton() ? 1 : 0;
  return ChoosePictureControlCell(fBlock, IsReadOnly() || !IsEnabled(), IsHot() ? 1 : -1, fTrackedValue >= 0, value,
                                  offset, outGrey);
}

void VFormObject_PictureMenuButtonBase::SetFormat(const VString& text, sLONG mode) {
  VFormObject_Control::SetFormat(text, mode);
  LoadFormat();
  RefreshPicture(true);
}

void VFormObject_PictureMenuButtonBase::Loaded(sLONG mode) {
  VFormObject_Control::Loaded(mode);
  LoadFormat();
}

void VFormObject_PictureMenuButtonBase::Attach(sLONG) { RefreshPicture(true); }

void VFormObject_PictureMenuButtonBase::Detach(sLONG) { fWantsIdle = false; }

void VFormObject_PictureMenuButtonBase::Draw(nexa::VGraphicContext* context, sLONG) {
  if (!context || IsHidden()) return;
  if (fPicturePending) RefreshPicture(true);
  VRect bounds;
  GetWindowBounds(bounds);
  bool grey = false;
  const sLONG cell = GetDrawnCell(&grey);
  if (grey && !fGreyPicture && !fPicture.IsEmpty()) {
    fGreyPicture = fPicture.CreateGrayPicture();
    fBlock.alternate = fGreyPicture;
  }
  DrawPictureCell(fBlock, context, bounds, cell, grey);
  DrawFocus(context);
}

bool VFormObject_PictureMenuButtonBase::DrawForPrint(nexa::VGraphicContext* context) {
  RefreshPicture(true);
  Draw(context, 1);
  return true;
}

bool VFormObject_PictureMenuButtonBase::Update(bool force) {
  (void)force;  // force alone does not redraw
  const bool valueChanged = DataSourceChanged(true);
  const bool pictureChanged = RefreshPicture(false);
  if (!valueChanged && !pictureChanged) return false;
  Invalidate(true, false);
  return true;
}

// --- picture buttons ---------------------------------------------------------------------------

void VFormObject_PictureButton::SetFormat(const VString& text, sLONG mode) {
  VFormObject_PictureMenuButtonBase::SetFormat(text, mode);
  if (fBlock.frameInterval != 0) fWantsIdle = true;
}

void VFormObject_PictureButton::Attach(sLONG mode) {
  VFormObject_PictureMenuButtonBase::Attach(mode);
  if (fBlock.frameInterval != 0) {
    fWantsIdle = true;
    fLastStep = nexa::VSystem::GetCurrentTicks();
  }
}

void VFormObject_PictureButton::SetButtonStyle(sLONG style) {
  if (VActiveObjectRecord* r = GetActiveRecord()) r->actionCode = nexa::uBYTE(style >= 0 && style < 42 ? style : 0);
}

void VFormObject_PictureButton::Idle() {
  if (fBlock.frameInterval == 0) return;
  // The rollover cell holds still while the mouse is over the button.
  if ((fBlock.options & kPictureCellAlternateState) && IsHot()) return;
  const nexa::uLONG now = nexa::VSystem::GetCurrentTicks();
  if (now - fLastStep <= nexa::uLONG(fBlock.frameInterval)) return;
  sLONG cells = fBlock.columns * fBlock.rows;
  if (fBlock.options & kPictureCellLastIsDisabled) --cells;
  if (fBlock.options & kPictureCellAlternateState) --cells;
  cells = std::max<sLONG>(cells, 1);
  SetLongValue((GetValueAsLong() + 1) % cells);
  fLastStep = now;
  Invalidate(false, false);
}

void VFormObject_PictureButton::MouseDown(const VFormMouseEvent& event) {
  if (event.rightButton && ShowContextMenu(event.where, 0)) return;
  if (IsReadOnly() || !IsEnabled()) return;
  if (saisierec* controller = GetInputController()) controller->lastClickDouble = event.clickCount == 2;
  fPressValue = GetValueAsLong();
  // The press counts as entering: the button shows its next cell while held.
  fInside = true;
  fTrackedValue = fBlock.frameInterval != 0 ? fPressValue : StepPictureButtonValue(fBlock, fPressValue, event.shiftKey);
  MarkForRedraw(false);
  if (saisierec* controller = GetInputController()) controller->SetTrackingObject(this);
}

void VFormObject_PictureButton::TrackMouse(const VFormPoint& point) {
  if (fTrackedValue < 0) return;
  const bool inside = HitTest(point, -1);
  if (inside == fInside) return;
  fInside = inside;
  // Leaving shows the cell of the press again; coming back steps once more.
  fTrackedValue = !inside || fBlock.frameInterval != 0 ? fPressValue : StepPictureButtonValue(fBlock, fPressValue, false);
  MarkForRedraw(false);
}

void VFormObject_PictureButton::MouseUp(const VFormMouseEvent& event) {
  StopTracking();
  if (fTrackedValue < 0) return;
  TrackMouse(event.where);
  const sLONG value = fTrackedValue;
  fTrackedValue = -1;
  MarkForRedraw(false);
  if (!fInside) return;
  // An animated button steps on its own: its click leaves the value as the animation set it.
  if (fBlock.frameInterval == 0) SetLongValue(value);
  RaiseClick(event.clickCount == 2 ? kFormEventDoubleClick : kFormEventClick);
}

VFormObject* VFormObject_PictureButton::Duplicate(VDuplicateFromObjectParam& parameters) {
  if (VDataSource* source = parameters.GetDataSource()) {
    const uint8_t type = source->GetValueType(nullptr);
    if (EntryValueType(type) != type) return nullptr;
    if (type != VT_REAL && type != VT_INTEGER && type != VT_LONGINT && type != VT_LONG8 && type != VT_UNDEFINED)
      return nullptr;
  }
  VObjectRecord* record = DuplicateRecord(parameters);
  if (!record) return nullptr;
  auto* copy = new VFormObject_PictureButton(GetFormContext(), record, GetPage(), parameters.GetDataSource());
  record->object = copy;
  copy->CopyBlockFrom(*this);
  return copy;
}

// --- picture menus -----------------------------------------------------------------------------

void VFormObject_PictureMenu::SetButtonStyle(sLONG style) {
  if (VActiveObjectRecord* r = GetActiveRecord()) r->actionCode = nexa::uBYTE(style == 15 ? 15 : 0);
}

void VFormObject_PictureMenu::ChooseCell(sLONG cell, sLONG code) {
  if (cell != GetValueAsLong()) SetLongValue(cell);
  Invalidate(false, false);
  RaiseClick(code);
}

bool VFormObject_PictureMenu::PopUpCells(sLONG code) {
  if (fPicturePending) RefreshPicture(true);
  if (!fBlock.picture || IsReadOnly() || !IsEnabled()) return false;
  saisierec* controller = GetInputController();
  nexa::VWindow window =
      controller ? nexa::VWindow::FindByNativeWindow(nexa::WindowID(controller->GetNativeWindow())) : nexa::VWindow();
  if (window.IsNull()) return false;
  fBlock.valueBeforePopup = GetValueAsLong();
  // The whole picture pops up below the menu, the current cell framed.
  VRect bounds;
  GetWindowBounds(bounds);
  nexa::VPoint where(bounds.GetX(), bounds.GetBottom());
  window.LocalToGlobal(where);
  const sLONG chosen = TrackPictureMenu(fBlock, where, window.GetNativeWindow(), fBlock.valueBeforePopup);
  if (chosen <= 0) return false;
  ChooseCell(chosen, code);
  return true;
}

void VFormObject_PictureMenu::MouseDown(const VFormMouseEvent& event) {
  if (event.rightButton && ShowContextMenu(event.where, 0)) return;
  if (saisierec* controller = GetInputController()) controller->lastClickDouble = event.clickCount == 2;
  PopUpCells(event.clickCount == 2 ? kFormEventDoubleClick : kFormEventClick);
}

VFormObject* VFormObject_PictureMenu::Duplicate(VDuplicateFromObjectParam& parameters) {
  if (VDataSource* source = parameters.GetDataSource())
    if (source->GetValueType(nullptr) != VT_ARRAY_PICTURE) return nullptr;
  VObjectRecord* record = DuplicateRecord(parameters);
  if (!record) return nullptr;
  auto* copy = new VFormObject_PictureMenu(GetFormContext(), record, GetPage(), parameters.GetDataSource());
  record->object = copy;
  copy->CopyBlockFrom(*this);
  return copy;
}
