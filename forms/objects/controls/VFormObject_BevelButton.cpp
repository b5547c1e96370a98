#include "forms/objects/controls/VFormObject_BevelButton.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "forms/VFormContext.h"
#include "forms/objects/VDuplicateFromObjectParam.h"
#include "forms/objects/static/PictureReferences.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "language/values/VDataSource.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPictureDrawSettings.h"
#include "platform/pictor/VPolygon.h"

using nexa::GReal;
using nexa::sLONG;
using nexa::VRect;
using nexa::VString;

namespace {

constexpr sLONG kFormEventBevelMenu = 38;
constexpr sLONG kFormEventPressAndHold = 39;
constexpr GReal kPictureTitleGap = 4;

std::vector<VString> SplitParameters(const VString& text) {
  std::vector<VString> parts;
  sLONG start = 1;
  for (;;) {
    const sLONG at = text.FindRawString(VString(";"), start);
    if (at <= 0) {
      parts.push_back(text.GetSubString(start, text.GetLength() - start + 1));
      break;
    }
    parts.push_back(text.GetSubString(start, at - start));
    start = at + 1;
  }
  if (text.IsEmpty()) parts.clear();
  return parts;
}

VString JoinParameters(const std::vector<VString>& parts) {
  VString joined;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) joined += VString(";");
    joined += parts[i];
  }
  return joined;
}

sLONG Number(const VString& text, sLONG fallback) { return text.IsEmpty() ? fallback : text.GetLong(); }

}  // namespace

VFormObject_BevelButton::VFormObject_BevelButton(VFormContext* context, VObjectRecord* record, sLONG page,
                                                 VDataSource* source)
    : VFormObject_Control(context, record, page, source) {
  VFormObject_Control::GetFormat(fParameters, 0);
}

VString VFormObject_BevelButton::GetParameter(sLONG position) const {
  std::vector<VString> parts = SplitParameters(fParameters);
  return position >= 1 && position <= sLONG(parts.size()) ? parts[position - 1] : VString();
}

sLONG VFormObject_BevelButton::GetArrangement() const {
  const sLONG arrangement = Number(GetParameter(4), 4);
  return arrangement >= 1 && arrangement <= 5 ? arrangement : 4;
}

sLONG VFormObject_BevelButton::GetStyle() const { return Number(GetParameter(7), 0); }

bool VFormObject_BevelButton::HasPopupPart() const { return Number(GetParameter(11), 0) != 0; }

sLONG VFormObject_BevelButton::GetObjectType() const {
  switch (GetControlKind()) {
    case 18: return 16;
    case 19: return 26;
    case 20: return 23;
    default: return 0;
  }
}

void VFormObject_BevelButton::GetTitle(VString& outText) const { outText = GetParameter(1); }

void VFormObject_BevelButton::StoreParameters(const VString& parameters) {
  fParameters = parameters;
  VFormObject_Control::SetFormat(parameters.GetLength() > 255 ? parameters.GetSubString(1, 255) : parameters, 0);
  fTitle = GetParameter(1);
  RefreshPictures();
  MarkForRedraw(false);
}

void VFormObject_BevelButton::SetTitle(const VString& text, sLONG) {
  std::vector<VString> parts = SplitParameters(fParameters);
  if (parts.empty()) {
    StoreParameters(text);
    return;
  }
  parts[0] = text;
  StoreParameters(JoinParameters(parts));
}

void VFormObject_BevelButton::SetFormat(const VString& text, sLONG) {
  // Each position takes the new part unless it is empty: a parameter changes, never empties.
  std::vector<VString> next = SplitParameters(text), current = SplitParameters(fParameters);
  std::vector<VString> merged(std::max(next.size(), current.size()));
  for (size_t i = 0; i < merged.size(); ++i)
    merged[i] = i < next.size() && !next[i].IsEmpty() ? next[i] : i < current.size() ? current[i] : VString();
  StoreParameters(JoinParameters(merged));
}

bool VFormObject_BevelButton::RefreshPictures() {
  VString reference = GetParameter(2);
  nexa::VPicture picture;
  if (!reference.IsEmpty()) {
    if (!IsPictureReference(reference)) reference = MakePictureReference(2, reference);
    LoadPictureReference(GetFormContext(), reference, picture);
  }
  const bool changed = !reference.EqualToStringRaw(fPictureReference) || !picture.IsSamePictData(&fPicture);
  fPictureReference = reference;
  if (changed) fPicture = picture;
  return changed;
}

void VFormObject_BevelButton::Loaded(sLONG mode) {
  VFormObject_Control::Loaded(mode);
  VFormObject_Control::GetFormat(fParameters, 0);
  fTitle = GetParameter(1);
}

void VFormObject_BevelButton::Attach(sLONG) {
  RefreshPictures();
  fForcedState = -1;
}

bool VFormObject_BevelButton::Update(bool force) {
  const bool pictureChanged = RefreshPictures();
  if (VFormObject_Control::Update(force)) return true;
  if (!pictureChanged) return false;
  Invalidate(false, false);
  return true;
}

sLONG VFormObject_BevelButton::FindPart(const VFormPoint& point) const {
  VRect bounds;
  GetWindowBounds(bounds);
  if (IsHidden() || !bounds.HitTest(nexa::VPoint(point.h, point.v))) return 0;
  return HasPopupPart() && point.h >= bounds.GetRight() - kPopupPartWidth ? 2 : 1;
}

bool VFormObject_BevelButton::HitTest(const VFormPoint& point, sLONG mode) const {
  return GetStyle() != 2020 && VFormObject_Control::HitTest(point, mode);
}

bool VFormObject_BevelButton::GetPopupMenuPosition(sLONG* outX, sLONG* outY) const {
  saisierec* controller = GetInputController();
  nexa::VWindow window =
      controller ? nexa::VWindow::FindByNativeWindow(nexa::WindowID(controller->GetNativeWindow())) : nexa::VWindow();
  if (!HasPopupPart() || window.IsNull()) return false;
  VRect bounds;
  GetDisplayBounds(bounds, 0);
  nexa::VPoint corner(bounds.GetLeft(), bounds.GetBottom());
  window.LocalToGlobal(corner);
  if (outX) *outX = sLONG(corner.GetX());
  if (outY) *outY = sLONG(corner.GetY());
  return true;
}

// --- drawing -----------------------------------------------------------------------------------

void* VFormObject_BevelButton::GetInfoBlock() {
  // The flat look reads the parameters as this object does: an empty "shown" field shows.
  bool iconChanged, backgroundChanged;
  fBlock.Reset();
  fBlock.ParseParameters(fParameters, iconChanged, backgroundChanged);
  fBlock.title = GetParameter(1);
  fBlock.titlePosition = nexa::sWORD(GetArrangement());
  fBlock.titleVisible = Number(GetParameter(5), 1) != 0;
  fBlock.iconVisible = Number(GetParameter(6), 1) != 0;
  fBlock.popupKind = nexa::sWORD(HasPopupPart() ? (fBlock.popupKind == 1 ? 2 : fBlock.popupKind) : 0);
  fBlock.icon = fPicture;
  VRect bounds;
  GetWindowBounds(bounds);
  fBlock.objectRect = bounds;
  if (fBlock.popupKind != 0)
    fBlock.arrowRect = VRect::FromEdges(bounds.GetRight() - kPopupPartWidth, bounds.GetTop(), bounds.GetRight(),
                                        bounds.GetBottom());
  return &fBlock;
}

void VFormObject_BevelButton::FillDrawingState(VIObj& obj) const {
  VFormObject_Control::FillDrawingState(obj);
  // A raised event shows the button (or its pop-up part) held while the method runs.
  if (fForcedState == 1 || fForcedState == 4) obj.trackState = fForcedState == 4 ? kTrackPopupPressed : kTrackPressed;
  else if (GetTracker() && fPressedPart == 2 && obj.trackState == kTrackPressed)
    obj.trackState = kTrackPopupPressed;
}

void VFormObject_BevelButton::Draw(nexa::VGraphicContext* context, sLONG) {
  if (!context || IsHidden()) return;
  VIObj obj;
  FillDrawingState(obj);
  obj.Draw(context);
  DrawFocus(context);
}

bool VFormObject_BevelButton::DrawForPrint(nexa::VGraphicContext* context) {
  Attach(0);
  Draw(context, 0);
  return true;
}

bool VFormObject_BevelButton::GetBestSize(nexa::VGraphicContext* context, GReal* outWidth, GReal* outHeight,
                                          sLONG mode) {
  VRect bounds;
  GetWindowBounds(bounds);
  if (GetStyle() == 1) {
    if (outWidth) *outWidth = bounds.GetWidth();
    if (outHeight) *outHeight = bounds.GetHeight();
    return true;
  }
  GReal width = 0, height = 0;
  const VString title = GetParameter(1);
  const bool showTitle = Number(GetParameter(5), 1) != 0 && !title.IsEmpty();
  const bool showPicture = Number(GetParameter(6), 1) != 0 && !fPicture.IsEmpty();
  if (showTitle && context) {
    width = std::ceil(context->GetTextWidth(title));
    height = 16;
  }
  if (showPicture) {
    const sLONG arrangement = GetArrangement();
    const bool across = arrangement == 1 || arrangement == 2;
    width = across ? width + fPicture.GetWidth() + (showTitle ? kPictureTitleGap : 0)
                   : std::max<GReal>(width, fPicture.GetWidth());
    height = across ? std::max<GReal>(height, fPicture.GetHeight()) : height + fPicture.GetHeight();
  }
  width += 6 + (HasPopupPart() ? kPopupPartWidth : 0);
  height += 6;
  if (mode > 0 && mode < width) width = mode;
  if (outWidth) *outWidth = width;
  if (outHeight) *outHeight = height;
  return true;
}

// --- clicks ------------------------------------------------------------------------------------

void VFormObject_BevelButton::RaiseWithForcedState(sLONG event, sLONG state) {
  fForcedState = state;
  Invalidate(false, false);
  RaiseEvent(event, 0, true, true);
  fForcedState = -1;
  Invalidate(false, false);
}

void VFormObject_BevelButton::MouseDown(const VFormMouseEvent& event) {
  if (event.rightButton && ShowContextMenu(event.where, 0)) return;
  if (GetStyle() == 2020 || IsReadOnly() || !IsEnabled()) return;
  if (saisierec* controller = GetInputController()) controller->lastClickDouble = event.clickCount == 2;
  fPressedPart = FindPart(event.where);
  fInside = fPressedPart != 0;
  MarkForRedraw(false);
  // The painter's tracker shows the press; the part pressed decides what the release does.
  if (!StartTracker(event)) {
    fPressedPart = 0;
    return;
  }
  if (!GetTracker())
    if (saisierec* controller = GetInputController()) controller->SetTrackingObject(this);
}

void VFormObject_BevelButton::TrackMouse(const VFormPoint& point) {
  if (fPressedPart == 0) return;
  VFormObject_Control::TrackMouse(point);
  if (fPressedPart == 0) return;  // held: the long press ended the tracking
  const bool inside = FindPart(point) == fPressedPart;
  if (inside == fInside) return;
  fInside = inside;
  MarkForRedraw(false);
}

void VFormObject_BevelButton::TrackingDone(const VFormPoint&) {
  if (fPressedPart == 0) return;
  fPressedPart = 0;
  RaiseWithForcedState(kFormEventPressAndHold, 1);
  StopTracking();
}

nexa::uLONG VFormObject_BevelButton::GetControlOptions() const {
  // Its method's mask, or (an object without method, whose events a dialog takes) its record's.
  uint64_t mask = 0;
  const bool hasMethod = GetEventMask(&mask, 0);
  const bool takesHold =
      hasMethod ? IsEventEnabled(kFormEventPressAndHold, nullptr) : (mask >> kFormEventPressAndHold & 1) != 0;
  return VFormObject_Control::GetControlOptions() | (takesHold ? 0x80 : 0);
}

void VFormObject_BevelButton::MouseUp(const VFormMouseEvent& event) {
  if (fPressedPart == 0) {
    StopTracking();
    return;
  }
  TrackMouse(event.where);
  EndTracker(event);
  StopTracking();
  const sLONG part = fInside ? fPressedPart : 0;
  fPressedPart = 0;
  fInside = false;
  MarkForRedraw(false);
  if (part == 2) {
    // The pop-up part: its own event, no value change and no click.
    if (event.clickCount != 2) RaiseWithForcedState(kFormEventBevelMenu, 4);
    return;
  }
  if (part != 1) return;
  switch (GetControlKind()) {
    case 18: SetLongValue(1); break;
    case 19: SetLongValue(GetValueAsLong() ? 0 : 1); break;
    case 20:
      SetLongValue(1);
      ClearRadioGroup();
      break;
    default: break;
  }
  RaiseClick(event.clickCount == 2 ? kFormEventDoubleClick : kFormEventClick);
}

VFormObject* VFormObject_BevelButton::Duplicate(VDuplicateFromObjectParam& parameters) {
  if (VDataSource* source = parameters.GetDataSource()) {
    const uint8_t type = source->GetValueType(nullptr);
    if (EntryValueType(type) != type || (type != VT_REAL && type != VT_INTEGER && type != VT_LONGINT)) return nullptr;
  }
  VObjectRecord* record = DuplicateRecord(parameters);
  if (!record) return nullptr;
  auto* copy = new VFormObject_BevelButton(GetFormContext(), record, GetPage(), parameters.GetDataSource());
  record->object = copy;
  copy->CopyStateFrom(*this);
  copy->fParameters = fParameters;
  copy->fForcedState = fForcedState;
  copy->RefreshPictures();
  return copy;
}
