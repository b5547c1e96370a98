#include "forms/objects/VFormObject.h"

#include <algorithm>
#include <cstring>

#include "forms/EntryValidation.h"
#include "forms/VEntryFilterMask.h"
#include "forms/VFormContext.h"
#include "forms/VFormListContext.h"
#include "forms/objects/VFormObject_ContextMenu.h"
#include "forms/records/VFormRecords.h"
#include "forms/render/VIObj.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/VDataSource_value.h"
#include "language/values/ValueConversions.h"
#include "platform/fenestra/IDropable.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VGraphicContext.h"
#include "runtime/DateTimeText.h"
#include "runtime/DisplayFormats.h"
#include "runtime/NumberText.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VRect;
using nexa::VString;

const char* const kFormObjectDragKind = "com.qz.private.form.object";

namespace {
constexpr nexa::uBYTE kRecordHiddenFlag = 0x02;
constexpr nexa::uBYTE kRecordValueSavedFlag = 0x04;
}  // namespace

VFormObject* GetRecordFormObject(const VObjectRecord* record) {
  return record ? dynamic_cast<VFormObject*>(record->object) : nullptr;
}

VFormObject::VFormObject(VFormContext* context, VObjectRecord* record, sLONG page)
    : fRecord(record), fContext(context), fPage(page), fUniqueId(true) {
  nexa::uBYTE resize = record ? record->resizeFlags : 0;
  fHorizontalSizing = resize & 1 ? 1 : resize & 2 ? 2 : 0;
  fVerticalSizing = resize & 4 ? 1 : resize & 8 ? 2 : 0;
  fDataSource = new VDataSource_null();
  // Made here, not by the subclass: a subclass's menu is made through the virtual once the
  // object is complete (VFormObject_Control and the text objects replace it after construction).
  fContextMenu = new VFormObject_ContextMenu(this);
}

VFormObject::~VFormObject() {
  if (fEntryFilterMask) fEntryFilterMask->Release();
  if (fDataSource) fDataSource->Release();
  if (fJSONProperties) fJSONProperties->Release();
  delete fArrayView;
  delete[] fEditCommandOverrides;
  delete fContextMenu;
  delete fDropTarget;
}

// --- identity and geometry ---------------------------------------------------------------------

void VFormObject::GetName(VString& outText) const {
  if (fRecord)
    outText = fRecord->name;
  else
    outText.Clear();
}

bool VFormObject::IsNameLike(const VString& pattern) const { return fRecord && fRecord->name.EqualToString_Like(pattern); }

LegacyRect VFormObject::GetDefinitionRect() const { return fRecord ? fRecord->bounds : LegacyRect(); }

void VFormObject::GetWindowBounds(VRect& outRect, sLONG) const {
  if (fContext)
    fContext->ConvertRect(outRect, GetDefinitionRect());
  else
    outRect.FromMacRect(GetDefinitionRect().top, GetDefinitionRect().left, GetDefinitionRect().bottom,
                        GetDefinitionRect().right);
}

saisierec* VFormObject::GetInputController() const { return fContext ? fContext->GetInputController() : nullptr; }

VQzDatabase* VFormObject::GetContextDatabase() const { return fContext ? fContext->GetDatabase() : nullptr; }

bool VFormObject::IsControllerCurrentObject() const {
  saisierec* controller = GetInputController();
  return controller && fRecord && controller->GetCurrentObject() == fRecord;
}

bool VFormObject::IsDrawnInAnotherRow() const {
  auto* list = dynamic_cast<VFormListContext*>(fContext);
  return list && list->GetCurrentRowIndex() >= 0 && list->IsInBackground();
}

bool VFormObject::IsOnCurrentPage() const { return fPage == 0 || !fContext || fPage == fContext->GetCurrentPage(); }

sLONG VFormObject::GetBorderOutset(sLONG borderStyle) {
  switch (borderStyle) {
    case 3:
    case 4:
    case 6: return 3;
    case 5: return 4;
    case 1:
    case 2:
    case 7: return 2;
    default: return 0;
  }
}

void VFormObject::ApplyBorderOutset(VRect& ioRect) const {
  sLONG outset = GetBorderOutset(GetBorderStyle());
  ioRect.Inset(-outset, -outset);
}

void VFormObject::GetDisplayBounds(VRect& outRect, sLONG) const {
  GetWindowBounds(outRect, -1);
  ApplyBorderOutset(outRect);
}

sLONG VFormObject::GetBorderStyle() const { return fRecord ? fRecord->borderStyle : 0; }

void VFormObject::SetBorderStyle(sLONG style) {
  if (style > 6 || style < 0 || style == GetBorderStyle() || !fRecord) return;
  Invalidate(false, false);
  fRecord->borderStyle = nexa::sWORD(style);
  Invalidate(false, false);
}

bool VFormObject::IsHidden(sLONG) const { return fRecord && (fRecord->flags & kRecordHiddenFlag) != 0; }

void VFormObject::SetHidden(bool hidden, bool notify) {
  if (!fRecord || IsHidden() == hidden) return;
  if (hidden) Invalidate(true, true);  // the place it leaves
  fRecord->flags = nexa::uBYTE(hidden ? fRecord->flags | kRecordHiddenFlag : fRecord->flags & ~kRecordHiddenFlag);
  if (IsDrawable(true)) {
    fUpdatePending = true;
    fDirtyBox = LegacyRect();
  }
  if (fLoaded) HiddenChanged(hidden, notify);
}

bool VFormObject::IsValueSaved() const { return fRecord && (fRecord->flags & kRecordValueSavedFlag) != 0; }

bool VFormObject::GetText(VString& outText, bool) const {
  outText.Clear();
  return false;
}

bool VFormObject::SetEnabled(bool enabled) {
  if (fDisabled == !enabled) return fDisabled;
  fDisabled = !enabled;
  MarkForRedraw(false);
  return fDisabled;
}

void VFormObject::GetFormat(VString& outText, sLONG) const { outText.Clear(); }

void VFormObject::SetFormat(const VString&, sLONG) {}

void VFormObject::SetTitle(const VString& text, sLONG mode) {
  SetFormat(text.GetLength() > 255 ? text.GetSubString(1, 255) : text, mode);
  fTitle = text;
}

VEntryFilterMask* VFormObject::GetEntryFilterMask() const {
  if (fEntryFilterMask) fEntryFilterMask->Retain();
  return fEntryFilterMask;
}

void VFormObject::GetColors(VQzColor&, VQzColor&) const {}

void VFormObject::GetFocusMoveKeys(std::set<sLONG>& outKeys) const { outKeys = {9, 13, 43}; }

void VFormObject::GetHelpTip(VString& outText, sLONG) const {
  if (fHasHelpTip) outText = fHelpTip;
}

void VFormObject::SetHelpTip(const VString& text, sLONG) {
  fHasHelpTip = true;
  fHelpTip = text.GetLength() > 512 ? text.GetSubString(1, 512) : text;
}

bool VFormObject::GetEventMask(uint64_t* outMask, sLONG) const {
  if (outMask) *outMask = 0;
  return false;
}

bool VFormObject::SetEventMask(uint64_t, sLONG) { return false; }

bool VFormObject::DrawForPrint(nexa::VGraphicContext* context) {
  Draw(context, 1);
  return true;
}

bool VFormObject::IsActiveKind() const {
  nexa::uBYTE kind = fRecord ? fRecord->kind : 0;
  return kind == 1 || kind == kRecordActive || kind == kRecordSubform || kind >= kRecordListBox;
}

namespace {

nexa::sWORD* RecordRotation(VObjectRecord* record) {
  if (auto* text = dynamic_cast<VStaticTextRecord*>(record)) return &text->orientation;
  if (auto* active = dynamic_cast<VActiveObjectRecord*>(record)) return &active->rotation;
  return nullptr;
}

}  // namespace

sLONG VFormObject::GetRotation() const {
  const nexa::sWORD* rotation = RecordRotation(fRecord);
  return rotation ? *rotation : 0;
}

void VFormObject::SetRotation(sLONG angle) {
  nexa::sWORD* rotation = RecordRotation(fRecord);
  if (!rotation || (angle != 0 && angle != 90 && angle != 180 && angle != 270) || *rotation == angle) return;
  *rotation = nexa::sWORD(angle);
  MarkForRedraw(true);
}

bool VFormObject::GetBestSize(nexa::VGraphicContext*, nexa::GReal* outWidth, nexa::GReal* outHeight, sLONG) {
  VRect bounds;
  GetWindowBounds(bounds);
  if (outWidth) *outWidth = bounds.GetWidth();
  if (outHeight) *outHeight = bounds.GetHeight();
  return true;
}

void VFormObject::DrawBorderFrame(nexa::VGraphicContext* context) const {
  if (!context || GetBorderStyle() == 0) return;
  VRect bounds;
  GetWindowBounds(bounds);
  VIObj obj;
  obj.SetBounds(bounds);
  obj.SetKind(kDrawFrame, true);
  obj.borderStyle = GetBorderStyle();
  obj.Draw(context);
}

void VFormObject::DrawPlainFrame(nexa::VGraphicContext* context, const VRect& bounds) {
  context->SetLineColor(nexa::VColor(128, 128, 128));
  context->SetLineWidth(1);
  VRect frame = bounds;
  frame.Inset(0.5, 0.5);
  context->FrameRect(frame);
}

bool VFormObject::HitTest(const VFormPoint& point, sLONG mode) const {
  VRect bounds;
  GetWindowBounds(bounds, mode);
  return bounds.HitTest(nexa::VPoint(point.h, point.v));
}

bool VFormObject::HasDrawnArea() const {
  nexa::uBYTE kind = fRecord ? fRecord->kind : 0;
  switch (kind) {
    case kRecordRect:
    case kRecordRoundRect:
    case kRecordOval:
    case kRecordStaticText: {
      VQzColor fore, back;
      GetColors(fore, back);
      return back.GetPaletteIndex() != -16;
    }
    case kRecordLine:
    case kRecordPicture:
    case kRecordSubform:
    case kRecordGroup:
    case kRecordMatrix:
    case kRecordGroupBox:
    case kRecordLibraryPicture: return false;
    default: return true;
  }
}

// --- list form areas --------------------------------------------------------------------------

namespace {

// The list form's markers, false outside a list form.
bool ListMarkers(const VFormContext* context, sLONG& header, sLONG& detail, sLONG& breakMarker, sLONG& footer) {
  if (!context || !context->IsList()) return false;
  const sWORD* geometry = context->GetGeometryBlock();
  header = geometry[VFormContext::kHeaderMarker];
  detail = geometry[VFormContext::kDetailMarker];
  breakMarker = geometry[VFormContext::kBreakMarker];
  footer = geometry[VFormContext::kFooterMarker];
  return true;
}

}  // namespace

bool VFormObject::IsInHeaderArea(bool partial) const {
  sLONG h, d, b, f;
  if (!ListMarkers(fContext, h, d, b, f)) return false;
  LegacyRect r = GetDefinitionRect();
  return partial ? h > r.top : h > r.bottom;
}

bool VFormObject::IsInDetailArea(bool partial) const {
  sLONG h, d, b, f;
  if (!ListMarkers(fContext, h, d, b, f)) return false;
  LegacyRect r = GetDefinitionRect();
  // A flat line lying exactly on the header or the detail marker belongs to the rows.
  if (fRecord && fRecord->kind == kRecordLine && r.top == r.bottom && (r.top == h || r.top == d)) return true;
  return partial ? d > r.top && h < r.bottom : h <= r.top && d >= r.bottom;
}

bool VFormObject::IsInBreakArea(bool partial) const {
  sLONG h, d, b, f;
  if (!ListMarkers(fContext, h, d, b, f)) return false;
  LegacyRect r = GetDefinitionRect();
  return partial ? (b >= r.bottom && d < r.bottom) || (d <= r.top && r.top < b) : d <= r.top && b >= r.bottom;
}

bool VFormObject::IsInFooterArea(bool partial, bool lenient) const {
  sLONG h, d, b, f;
  if (!ListMarkers(fContext, h, d, b, f)) return false;
  LegacyRect r = GetDefinitionRect();
  if (!(partial ? b < r.bottom : b < r.top)) return false;
  return f >= r.bottom || lenient;
}

bool VFormObject::MatchesAreaFilter(sLONG flags) const {
  if (flags == -1) return true;
  bool partial = (flags & 0x20) != 0;
  bool answer = (flags & 0xF) == 0xF || ((flags & 2) && IsInDetailArea(partial)) ||
                ((flags & 1) && IsInHeaderArea(partial)) || ((flags & 8) && IsInFooterArea(partial, true)) ||
                ((flags & 4) && IsInBreakArea(partial));
  if (flags & 0x10) answer = !answer;
  if (answer && (flags & 0x40)) {
    if (IsPluginArea(fRecord)) answer = false;
  }
  return answer || ((flags & 0x80) && HasDrawnArea());
}

// --- redraw ------------------------------------------------------------------------------------

bool VFormObject::IsDrawable(bool force) const {
  if (IsHidden() && !force) return false;
  return IsOnCurrentPage();
}

void VFormObject::Invalidate(bool force, bool direct) {
  if (!IsDrawable(force) || !fContext) return;
  VRect rect;
  GetDisplayBounds(rect, 1);
  fContext->InvalidateRect(rect);
  sLONG h = GetVScrollBarWidth(), v = GetHScrollBarHeight();
  if (direct || (h == 0 && v == 0)) return;
  // The scroll bars drawn outside the object's edges.
  VRect window;
  GetWindowBounds(window);
  if (h) fContext->InvalidateRect(VRect(window.GetRight(), window.GetTop(), h, window.GetHeight()));
  if (v) fContext->InvalidateRect(VRect(window.GetLeft(), window.GetBottom(), window.GetWidth(), v));
}

bool VFormObject::MarkForRedraw(bool force) {
  if (IsDrawable(force)) {
    fUpdatePending = true;
    fDirtyBox = LegacyRect();
  }
  return false;
}

void VFormObject::AddDirtyRect(const LegacyRect& r, bool force) {
  if (!IsDrawable(force)) return;
  bool empty = fDirtyBox == LegacyRect();
  // An empty box with an update pending already stands for the whole object.
  if (empty && fUpdatePending) return;
  fUpdatePending = true;
  if (empty) {
    fDirtyBox = r;
    return;
  }
  fDirtyBox.top = std::min(fDirtyBox.top, r.top);
  fDirtyBox.left = std::min(fDirtyBox.left, r.left);
  fDirtyBox.bottom = std::max(fDirtyBox.bottom, r.bottom);
  fDirtyBox.right = std::max(fDirtyBox.right, r.right);
}

void VFormObject::FlushPendingUpdate() {
  if (!fLoaded) return;
  bool pending = fUpdatePending;
  fUpdatePending = false;
  bool updated = Update(pending);
  if (pending && !updated && fContext) {
    if (fDirtyBox == LegacyRect()) {
      Invalidate(true, true);
    } else {
      VRect window;
      GetWindowBounds(window);
      VRect dirty(window.GetLeft() + fDirtyBox.left, window.GetTop() + fDirtyBox.top, fDirtyBox.right - fDirtyBox.left,
                  fDirtyBox.bottom - fDirtyBox.top);
      fContext->InvalidateRect(dirty);
    }
  }
  fDirtyBox = LegacyRect();
}

void VFormObject::SetBounds(const LegacyRect& rect, bool redraw) {
  if (!fRecord) return;
  if (redraw) Invalidate(false, false);
  fRecord->bounds = rect;
  UpdateBounds();
  if (redraw) Invalidate(false, false);
}

void VFormObject::UpdateBounds() {
  VRect bounds;
  GetWindowBounds(bounds);
  if (bounds != fLastWindowBounds) {
    VRect old = fLastWindowBounds;
    fLastWindowBounds = bounds;
    BoundsChanged(old, bounds);
  }
}

void VFormObject::Load(sLONG page) {
  if (GetInputController()) GetWindowBounds(fLastWindowBounds);
  Attach(page);
  fLoaded = true;
}

bool VFormObject::Unload(sLONG mode) {
  saisierec* controller = GetInputController();
  if (controller && controller->GetTrackingObject() == this) StopTracking();
  Detach(mode);
  fLoaded = false;
  return true;
}

void VFormObject::SetEntryState(bool allowed, bool notify) {
  if (fEntryAllowed == allowed) return;
  fEntryAllowed = allowed;
  if (!IsHidden() && IsOnCurrentPage()) {
    fUpdatePending = true;
    fDirtyBox = LegacyRect();
  }
  EntryStateChanged(allowed, notify);
}

bool VFormObject::SetDropHighlight(bool flag) {
  if (fDropHighlight == flag) return false;
  fDropHighlight = flag;
  return true;
}

// --- values ------------------------------------------------------------------------------------

void VFormObject::SetDataSource(VDataSource* source, sLONG) {
  if (!source) return;
  source->Retain();
  if (fDataSource) fDataSource->Release();
  fDataSource = source;
  fBoundToken = -1;
}

bool VFormObject::DataSourceChanged(bool update) {
  VDataSource* source = GetDataSource();
  int64_t token = source ? int64_t(source->GetStamp()) : 0;
  bool changed = token != fBoundToken;
  if (update) fBoundToken = token;
  return changed;
}

void VFormObject::ReloadBoundToken(bool) {
  VDataSource* source = GetDataSource();
  fBoundToken = source ? int64_t(source->GetStamp()) : 0;
}

VDataSource_array* VFormObject::AcquireArrayView() {
  if (!fArrayView) fArrayView = new VDataSource_array(GetDataSource());
  ++fArrayViewUses;
  return fArrayView;
}

void VFormObject::ReleaseArrayView() {
  if (!fArrayView || --fArrayViewUses > 0) return;
  // The view writes its array back as it goes.
  delete fArrayView;
  fArrayView = nullptr;
  fArrayViewUses = 0;
}

uint8_t VFormObject::GetValueType() const {
  VDataSource* source = GetDataSource();
  return source ? source->GetValueType(nullptr) : uint8_t(VT_UNDEFINED);
}

bool VFormObject::IsReadOnly() const {
  nexa::uBYTE kind = fRecord ? fRecord->kind : 0;
  bool entryKind = kind == 1 || kind == kRecordStaticText || kind == kRecordActive || kind == kRecordSubform ||
                   kind == kRecordGroupBox || kind >= kRecordListBox;
  if (!entryKind) return true;
  VDataSource* source = GetDataSource();
  return !(fEntryAllowed && (!source || !source->GetVariableFlag()));
}

bool VFormObject::GetVariableReference(VariableReference* outReference) const {
  VDataSource* source = GetDataSource();
  return source && source->GetReference(outReference);
}

VDataSource* VFormObject::NewDynamicVariableSource(VFormContext* context, uint8_t valueType, bool isArray) {
  VDBLanguageContext* language = context ? context->GetLanguageContext() : nullptr;
  // Counted per process; the first name ends in ".1".
  static sLONG counter = 0;
  VString name("$form.");
  VString hex;
  name.AppendString(hex.FromHexLong(context ? context->GetSerialNumber() : 0, false));
  name.AppendCString(".");
  name.AppendString(hex.FromHexLong(nexa::uLONG(++counter), false));
  auto* source = new VDataSource_variable(language, 1, name, kDataSourceConvert);
  if (valueType == VT_UNDEFINED || valueType == VT_UNTYPED || !language) return source;
  if (IsTextValueType(valueType)) valueType = VT_UNITEXT;
  if (isArray) {
    VDataSource_array array(source);
    array.EnsureArrayKind(valueType == VT_UNITEXT ? VT_ARRAY_UNITEXT : valueType == VT_REAL ? VT_ARRAY_REAL
                                                                     : valueType == VT_DATE ? VT_ARRAY_DATE
                                                                     : valueType == VT_BOOLEAN ? VT_ARRAY_BOOLEAN
                                                                                               : VT_ARRAY_LONGINT,
                          0);
    array.Commit();
  } else {
    uint8_t legacyName[32];
    std::string utf8 = name.ToUTF8();
    legacyName[0] = uint8_t(std::min<size_t>(utf8.size(), 31));
    std::memcpy(legacyName + 1, utf8.data(), legacyName[0]);
    language->DeclareVariable(1, legacyName, valueType, 255);
  }
  return source;
}

bool VFormObject::FormatValueForDisplay(const ValueCell* value, const VString& format, VString& outText,
                                        sLONG* outJustification, VDBLanguageContext* context) {
  outText.Clear();
  sLONG justification = 0;
  bool known = true;
  switch (value ? value->type : uint8_t(VT_UNDEFINED)) {
    case VT_STRING:
    case VT_TEXT:
    case VT_FIXED_STRING:
    case VT_UNITEXT:
      TextCellToString(value, outText);
      if (!format.IsEmpty()) {
        VString resolved = format;
        ResolveDisplayFormat(context, resolved, value->type);
        ApplyTextFormat(outText, resolved);
      }
      break;
    case VT_REAL:
    case VT_INTEGER:
    case VT_LONGINT:
    case VT_LONG8: {
      double number = 0;
      ValueCellToReal(value, &number, false);
      if (value->type == VT_REAL)
        RealToString(number, outText, false);
      else if (value->type == VT_LONG8)
        outText.AppendLong8(value->u.long8);
      else
        outText.AppendLong(value->type == VT_INTEGER ? value->u.integer : value->u.longint);
      if (!format.IsEmpty()) ApplyDisplayFormatInContext(context, outText, format, &number);
      justification = 9;
      break;
    }
    case VT_DATE:
    case VT_TIME: {
      sLONG number = 1;
      std::string utf8 = format.ToUTF8();
      uint8_t legacy[256] = {0};
      legacy[0] = uint8_t(std::min<size_t>(utf8.size(), 255));
      std::memcpy(legacy + 1, utf8.data(), legacy[0]);
      if (legacy[0] > 0 && NormalizeBuiltInFormat(legacy, value->type == VT_DATE ? kDateFormatKind : kTimeFormatKind))
        number = legacy[3] + (legacy[2] ? 100 : 0);
      if (value->type == VT_DATE)
        FormatDate(value->u.date, 0, number, outText);
      else
        FormatTimeSeconds(value->u.time, number, outText);
      break;
    }
    case VT_BOOLEAN: {
      sLONG separator = format.FindRawString(VString(";"));
      if (format.IsEmpty() || separator <= 0)
        outText = VString(value->u.boolean ? "True" : "False");
      else
        outText = value->u.boolean ? format.GetSubString(1, separator - 1)
                                   : format.GetSubString(separator + 1, format.GetLength() - separator);
      break;
    }
    default: known = false;
  }
  if (outJustification) *outJustification = justification;
  return known;
}

bool VFormObject::FormatValueForEdit(const ValueCell* value, const VEntryFilterMask* mask, const VString&,
                                     VString& outText) {
  outText.Clear();
  switch (value ? value->type : uint8_t(VT_UNDEFINED)) {
    case VT_STRING:
    case VT_TEXT:
    case VT_FIXED_STRING:
    case VT_UNITEXT: TextCellToString(value, outText); return true;
    case VT_REAL: RealToString(value->u.real, outText, false); return true;
    case VT_INTEGER: outText.AppendLong(value->u.integer); return true;
    case VT_LONGINT: outText.AppendLong(value->u.longint); return true;
    case VT_LONG8: outText.AppendLong8(value->u.long8); return true;
    // A date typed through a positional filter shows the short numeric form the filter expects.
    case VT_DATE: FormatDate(value->u.date, 0, IsPositional(mask) ? 7 : 4, outText); return true;
    case VT_TIME: FormatTimeSeconds(value->u.time, 1, outText); return true;
    default: return false;
  }
}

// --- context menu ------------------------------------------------------------------------------

VFormObject_ContextMenu* VFormObject::NewContextMenu() { return new VFormObject_ContextMenu(this); }

bool VFormObject::ShowContextMenu(const VFormPoint& point, sLONG mode) {
  if (!CanShowContextMenu() || !fContextMenu) return false;
  fContextMenu->Show(point, mode);
  return true;
}
