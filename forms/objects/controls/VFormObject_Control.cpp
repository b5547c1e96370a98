#include "forms/objects/controls/VFormObject_Control.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "database/VDataSource_field.h"
#include "forms/EntryValidation.h"
#include "forms/VEntryFilterMask.h"
#include "forms/objects/controls/ArrayControls.h"
#include "forms/VCVCache.h"
#include "forms/VFormContext.h"
#include "forms/VFormListContext.h"
#include "forms/VScriptRef.h"
#include "forms/objects/VDuplicateFromObjectParam.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "forms/render/VI_Tracker.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueConversions.h"
#include "legacy/compat/VDragDropSettings.h"
#include "lists/VTree.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VRect;
using nexa::VString;
using nexa::VMenu;
using nexa::VMenuItem;
using nexa::VPoint;
using nexa::VRefPtr;
using nexa::VWindow;
using nexa::WindowID;

namespace {

// Controls that show an array in a pop-up menu.
constexpr sLONG kControlDropDownList = 21;
constexpr sLONG kControlPopupMenu = 26;

// Write options of the controls: converted to the target's kind, booleans taken as numbers.
constexpr sLONG kControlWriteOptions = kDataSourceConvert | kDataSourceBooleanNumbers;

bool IsKindIn(sLONG kind, std::initializer_list<sLONG> kinds) {
  for (sLONG k : kinds)
    if (k == kind) return true;
  return false;
}

// Kinds whose variable starts at 0 outside dialogs.
bool IsNumericButtonKind(sLONG kind) {
  return IsKindIn(kind, {2, 3, 4, 7, 8, 9, 12, 13, 14, 17, 18, 19, 20, 22, 27, 28, 29});
}

// Removes a leading interprocess marker ("<>" or the lozenge); true when there was one.
bool StripInterprocessPrefix(VString& name) {
  if (name.GetLength() >= 2 && name[0] == u'<' && name[1] == u'>') {
    name = name.GetSubString(3, name.GetLength() - 2);
    return true;
  }
  if (!name.IsEmpty() && name[0] == 0x25CA) {
    name = name.GetSubString(2, name.GetLength() - 1);
    return true;
  }
  return false;
}

}  // namespace

uint8_t EntryValueType(uint8_t type) {
  switch (type) {
    case VT_ARRAY_REAL: return VT_REAL;
    case VT_ARRAY_INTEGER: return VT_INTEGER;
    case VT_ARRAY_LONGINT: return VT_LONGINT;
    case VT_ARRAY_DATE: return VT_DATE;
    case VT_ARRAY_TEXT: return VT_TEXT;
    case VT_ARRAY_STRING: return VT_STRING;
    case VT_ARRAY_BOOLEAN: return VT_BOOLEAN;
    case VT_ARRAY_LONG8: return VT_LONG8;
    case VT_ARRAY_TIME: return VT_TIME;
    case VT_ARRAY_UNITEXT: return VT_UNITEXT;
    default: return type;
  }
}

namespace {

// The draw kind of a control kind in the base painter.
// A button grid's format is "columns;rows".
void GridSize(const VString& format, sLONG& columns, sLONG& rows) {
  columns = rows = 1;
  sLONG separator = format.FindRawString(VString(";"));
  if (separator <= 0) return;
  columns = std::max<sLONG>(1, format.GetSubString(1, separator - 1).GetLong());
  rows = std::max<sLONG>(1, format.GetSubString(separator + 1, format.GetLength() - separator).GetLong());
}

}  // namespace

VFormObject_Control::VFormObject_Control(VFormContext* context, VObjectRecord* record, sLONG page, VDataSource* source)
    : VFormObject(context, record, page) {
  if (source) {
    SetDataSource(source, 0);
  } else if (VDataSource* made = NewDefaultDataSource()) {
    SetDataSource(made, 0);
    made->Release();
  }
  fTitle = VString();
  GetFormat(fTitle, 0);
}

VFormObject_Control::~VFormObject_Control() {
  if (fTracker) fTracker->Release();
  delete fValueCache;
  delete fScriptRef;
  ReleaseAttachedList();
}

VActiveObjectRecord* VFormObject_Control::GetActiveRecord() const { return dynamic_cast<VActiveObjectRecord*>(GetRecord()); }

sLONG VFormObject_Control::GetControlKind() const {
  VActiveObjectRecord* r = GetActiveRecord();
  return r ? r->controlKind : 0;
}

VDataSource* VFormObject_Control::NewDefaultDataSource() const {
  VActiveObjectRecord* r = GetActiveRecord();
  VFormContext* context = GetFormContext();
  VDBLanguageContext* language = context ? context->GetLanguageContext() : nullptr;
  if (!r) return nullptr;
  sLONG kind = r->controlKind;
  if (r->variableName.IsEmpty()) {
    bool isArray = IsKindIn(kind, {5, 6, 21, 25, 26}) || (kind == 16 && !r->defaultValuesText.IsEmpty());
    uint8_t type = r->dataKind == VT_PICTURE_OLD ? uint8_t(VT_PICTURE) : r->dataKind;
    if (IsNumericButtonKind(kind)) type = VT_LONGINT;
    return NewDynamicVariableSource(context, type, isArray);
  }
  VString name = r->variableName;
  bool interprocess = StripInterprocessPrefix(name);
  if (IsKindIn(kind, {2, 7, 8, 28}))
    return new VDataSource_variable(language, uint8_t(interprocess ? 2 : 1), name, kDataSourceConvert);
  if (r->fieldNumber > 0 && language && language->GetBaseContext()) {
    sLONG table = r->tableNumber ? r->tableNumber : context->GetTable() ? context->GetTable()->GetTableNumber() : 0;
    VDBTableContext* tableContext = language->GetBaseContext()->GetTableContextByNumber(table, true);
    // A subtable's forms are stored among its parent table's: in a list of subrecords the fields
    // of the form's own table are the subtable's.
    if (VDBQzTableProxy* view = context->GetTable(); view && view->GetParent() &&
        (r->tableNumber == 0 || r->tableNumber == view->GetParent()->GetTableNumber()))
      tableContext = language->GetBaseContext()->GetTableContext(view, true);
    if (tableContext) return new VDataSource_field(tableContext, r->fieldNumber, kControlWriteOptions);
  }
  return new VDataSource_variable(language, uint8_t(interprocess ? 2 : 1), name, kControlWriteOptions);
}

// --- values ------------------------------------------------------------------------------------

bool VFormObject_Control::GetValueCell(ValueCell* outCell) const {
  InitValueCell(VT_UNDEFINED, 0, outCell);
  auto* list = dynamic_cast<VFormListContext*>(GetFormContext());
  const sLONG row = list ? list->GetCurrentRowIndex() : -1;
  // The table's current record is the entered row's: another row shows what it showed.
  if (IsDrawnInAnotherRow()) return fValueCache && fValueCache->Fetch(row, outCell, nullptr);
  VDataSource* source = GetDataSource();
  ValueCell borrowed{};
  if (!source || source->GetValue(&borrowed) != 0) return false;
  // The cell a data source gives is borrowed: the caller gets its own copy.
  if (!CopyValueCell(&borrowed, outCell)) return false;
  if (row >= 0) {
    if (!fValueCache) fValueCache = new VCVCache();
    fValueCache->Store(row, outCell, nullptr);
  }
  return true;
}

sWORD VFormObject_Control::SetValueCell(ValueCell* cell) {
  VDataSource* source = GetDataSource();
  if (!source) return -1;
  sWORD result = source->SetValue(cell, kControlWriteOptions);
  ReloadBoundToken(true);
  MarkForRedraw(false);
  return result;
}

sLONG VFormObject_Control::GetValueAsLong() const {
  ValueCell cell{};
  sLONG value = 0;
  if (GetValueCell(&cell)) ValueCellToLong(&cell, &value, true);
  DisposeValueCellContent(&cell);
  return value;
}

sLONG VFormObject_Control::GetListLine() const {
  ValueCell cell{};
  sLONG line = 0;
  if (GetValueCell(&cell)) {
    const uint8_t type = cell.type;
    if (type == VT_REAL || type == VT_LONGINT) {
      ValueCellToLong(&cell, &line, true);
    } else if ((type >= VT_ARRAY_2D && type <= VT_ARRAY_BOOLEAN) || type == VT_ARRAY_LONG8 ||
               type == VT_ARRAY_UNITEXT) {
      line = GetArraySelectedElement(&cell);
    }
  }
  DisposeValueCellContent(&cell);
  return line;
}

double VFormObject_Control::GetValueAsReal() const {
  ValueCell cell{};
  double value = 0;
  if (GetValueCell(&cell)) ValueCellToReal(&cell, &value, true);
  DisposeValueCellContent(&cell);
  return value;
}

bool VFormObject_Control::GetValueAsText(VString& outText) const {
  ValueCell cell{};
  outText.Clear();
  bool ok = GetValueCell(&cell);
  if (ok && !TextCellToString(&cell, outText)) {
    sLONG justification = 0;
    ok = FormatValueForDisplay(&cell, VString(), outText, &justification);
  }
  DisposeValueCellContent(&cell);
  return ok;
}

sWORD VFormObject_Control::SetLongValue(sLONG value) {
  ValueCell cell{};
  InitValueCell(VT_LONGINT, 0, &cell)->u.longint = value;
  return SetValueCell(&cell);
}

sWORD VFormObject_Control::SetRealValue(double value) {
  ValueCell cell{};
  InitValueCell(VT_REAL, 0, &cell)->u.real = value;
  return SetValueCell(&cell);
}

sWORD VFormObject_Control::SetBooleanValue(bool value) { return SetLongValue(value ? 1 : 0); }

sWORD VFormObject_Control::SetTextValue(const VString& text) {
  ValueCell cell{};
  StringToTextCell(text, &cell);
  sWORD result = SetValueCell(&cell);
  DisposeValueCellContent(&cell);
  return result;
}

bool VFormObject_Control::FormatValue(VString& outText) const {
  ValueCell cell{};
  GetValueCell(&cell);
  VString filter;
  GetEntryFilter(filter);
  VString display;
  VFormContext* context = GetFormContext();
  VEntryFilterMask* mask = NewEntryFilterMask(filter, context ? context->GetLanguageContext() : nullptr, display,
                                              GetValueType());
  VString format;
  GetFormat(format, 0);
  bool ok = FormatValueForEdit(&cell, mask, format, outText);
  if (mask) mask->Release();
  DisposeValueCellContent(&cell);
  return ok;
}

bool VFormObject_Control::IsModified(bool, sLONG) const {
  VActiveObjectRecord* r = GetActiveRecord();
  return r && r->flag596 != 0;
}

void VFormObject_Control::SetModified(bool modified) {
  if (VActiveObjectRecord* r = GetActiveRecord()) r->flag596 = modified ? 1 : 0;
}

bool VFormObject_Control::RefreshFromVariable(bool) {
  if (!DataSourceChanged(true)) return false;
  Invalidate(false, false);
  return true;
}

bool VFormObject_Control::RefreshFromField(bool force) {
  if (!DataSourceChanged(true) && !force) return false;
  Invalidate(false, false);
  return true;
}

bool VFormObject_Control::Update(bool force) {
  VActiveObjectRecord* r = GetActiveRecord();
  return r && r->fieldNumber > 0 ? RefreshFromField(force) : RefreshFromVariable(force);
}

// --- record properties -------------------------------------------------------------------------

sLONG VFormObject_Control::GetObjectType() const {
  switch (GetControlKind()) {
    case 2:
    case 28: return 15;
    case 3: return 22;
    case 4: return 25;
    case 7: return 18;
    case 8: return 17;
    case 9: return 24;
    case 18: return 16;
    case 19: return 26;
    case 20: return 23;
    case 22: return 20;
    case 29: return 36;
    default: return 0;
  }
}

void VFormObject_Control::SetTextAlignment(sLONG code) {
  VActiveObjectRecord* r = GetActiveRecord();
  if (!r) return;
  r->font.justification = sWORD(code);
  MarkForRedraw(false);
}

sLONG VFormObject_Control::GetTextAlignment() const {
  VActiveObjectRecord* r = GetActiveRecord();
  return r ? r->font.justification : 0;
}

void VFormObject_Control::GetFormat(VString& outText, sLONG) const {
  outText.Clear();
  VActiveObjectRecord* r = GetActiveRecord();
  if (!r || r->format[0] == 0) return;
  uint8_t format[256];
  std::memcpy(format, r->format, sizeof format);
  // A built-in code (a character below 32) is no format for a text.
  if (format[1] < 32 && IsTextValueType(EntryValueType(GetValueType()))) return;
  outText = VString(std::string_view(reinterpret_cast<const char*>(format + 1), format[0]));
}

void VFormObject_Control::SetFormat(const VString& text, sLONG) {
  VActiveObjectRecord* r = GetActiveRecord();
  if (!r) return;
  std::string utf8 = text.ToUTF8();
  size_t length = std::min<size_t>(utf8.size(), 255);
  r->format[0] = uint8_t(length);
  std::memcpy(r->format + 1, utf8.data(), length);
  fTitle = text;
  MarkForRedraw(false);
}

bool VFormObject_Control::IsEntryAllowed(sLONG) const {
  VActiveObjectRecord* r = GetActiveRecord();
  return r && r->entryAttributes && r->entryAttributes->enterable != 0;
}

void VFormObject_Control::SetEntryAllowed(bool allowed, sLONG) {
  VActiveObjectRecord* r = GetActiveRecord();
  if (!r) return;
  if (!r->entryAttributes) r->entryAttributes = std::make_unique<VEntryAttributes>();
  r->entryAttributes->enterable = allowed ? 1 : 0;
  MarkForRedraw(false);
}

void VFormObject_Control::GetEntryFilter(VString& outText, sLONG) const {
  VActiveObjectRecord* r = GetActiveRecord();
  outText = r ? r->entryFilter : VString();
}

void VFormObject_Control::SetEntryFilter(const VString& text, sLONG) {
  if (VActiveObjectRecord* r = GetActiveRecord()) r->entryFilter = text;
}

void VFormObject_Control::GetColors(VQzColor& outFore, VQzColor& outBack) const {
  VActiveObjectRecord* r = GetActiveRecord();
  if (!r) return;
  outFore = r->drawing.lineColor;
  outBack = r->drawing.fillColor;
}

bool VFormObject_Control::IsTransparent() const {
  VActiveObjectRecord* r = GetActiveRecord();
  return r && (r->drawing.fillColor.GetPaletteIndex() == -16 || r->transparent != 0);
}

VLayoutObjectFontSpec* VFormObject_Control::GetFontSpec() const {
  VActiveObjectRecord* r = GetActiveRecord();
  return r ? &r->font : nullptr;
}

VDragDropSettings* VFormObject_Control::GetDragDropSettings() const {
  VActiveObjectRecord* r = GetActiveRecord();
  return r ? r->dragDrop.get() : nullptr;
}

VDragDropSettings* VFormObject_Control::GetDragDropSettingsForEdit(bool create) {
  VActiveObjectRecord* r = GetActiveRecord();
  if (!r) return nullptr;
  if (!r->dragDrop && create) r->dragDrop = std::make_unique<VDragDropSettings>();
  return r->dragDrop.get();
}

sLONG VFormObject_Control::GetButtonStyle() const {
  VActiveObjectRecord* r = GetActiveRecord();
  if (!r || !IsKindIn(r->controlKind, {2, 6, 7, 8, 16, 17, 18, 21, 22, 25, 26, 27, 28})) return 0;
  return r->actionCode < 42 ? r->actionCode : 0;
}

void VFormObject_Control::SetButtonStyle(sLONG style) {
  VActiveObjectRecord* r = GetActiveRecord();
  if (!r) return;
  if (IsKindIn(r->controlKind, {2, 6, 7, 8, 18, 21, 25, 26, 28}))
    r->actionCode = nexa::uBYTE(style > 41 || style < 0 ? 0 : style);
  else if (r->controlKind == 22)
    r->actionCode = nexa::uBYTE(style == 15 ? 15 : 0);
}

VScriptRef* VFormObject_Control::GetScriptRef() {
  VActiveObjectRecord* r = GetActiveRecord();
  if (!fScriptRef && r && r->methodID != 0)
    fScriptRef = new VScriptRef(GetContextDatabase(), r->variableName.IsEmpty() ? r->name : r->variableName,
                                r->methodID, nexa::uLONG(r->eventMask), nexa::uLONG(r->eventMask >> 32));
  return fScriptRef;
}

bool VFormObject_Control::GetEventMask(uint64_t* outMask, sLONG) const {
  VActiveObjectRecord* r = GetActiveRecord();
  if (outMask) *outMask = r ? r->eventMask : 0;
  return r && r->methodID != 0;
}

bool VFormObject_Control::SetEventMask(uint64_t mask, sLONG) {
  VActiveObjectRecord* r = GetActiveRecord();
  if (!r || r->methodID == 0) return false;
  r->eventMask = mask;
  if (fScriptRef) fScriptRef->SetEventMask(nexa::uLONG(mask), nexa::uLONG(mask >> 32));
  return true;
}

void VFormObject_Control::GetHelpTip(VString& outText, sLONG mode) const { VFormObject::GetHelpTip(outText, mode); }

// --- radio groups ------------------------------------------------------------------------------

bool VFormObject_Control::IsSameRadioGroup(const VFormObject* other) const {
  auto* control = dynamic_cast<const VFormObject_Control*>(other);
  VActiveObjectRecord* a = GetActiveRecord();
  VActiveObjectRecord* b = control ? control->GetActiveRecord() : nullptr;
  if (!a || !b || a->controlKind != b->controlKind || !IsKindIn(a->controlKind, {3, 9, 20})) return false;
  if (a->groupRecord || b->groupRecord) return a->groupRecord == b->groupRecord;
  // Without groups, radio buttons belong together when their variables begin alike.
  VString x = a->variableName, y = b->variableName;
  bool px = StripInterprocessPrefix(x), py = StripInterprocessPrefix(y);
  if (x.IsEmpty() || y.IsEmpty() || px != py) return false;
  return x.GetSubString(1, 1).EqualToString(y.GetSubString(1, 1));
}

void VFormObject_Control::ClearRadioGroup() {
  for (VFormObjectIterator it(GetFormContext()); VObjectRecord* record = it.GetCurrent(); it.Next()) {
    auto* other = dynamic_cast<VFormObject_Control*>(GetRecordFormObject(record));
    if (!other || other == this || !IsSameRadioGroup(other) || other->GetValueAsLong() == 0) continue;
    other->SetLongValue(0);
    other->MarkForRedraw(false);
  }
}

// --- clicks and keys ---------------------------------------------------------------------------

void VFormObject_Control::RaiseClick(sLONG event) {
  // The standard actions of buttons belong to the input form; a click reaches the methods
  // whatever the action, and a method may still withdraw an end it asked for.
  VActiveObjectRecord* r = GetActiveRecord();
  saisierec* controller = GetInputController();
  if (controller && r && r->actionCode != 0 && controller->GetFormContext() == GetFormContext()) {
    SetFormDefaultAction(true);
    controller->DoFormAction(r->actionCode);
    controller->RaiseControlEvent(GetRecord(), event);
    if (!IsFormDefaultAction() && !controller->GetFormContext()->IsClosing()) {
      // A method filtered the click: the end or the page its action asked for is withdrawn.
      controller->finished = controller->cancelled = false;
      controller->endType = 0;
      controller->RequestPage(0);
    }
    SetFormDefaultAction(true);
  } else {
    RaiseEvent(event, 0, true, true);
  }
  // A push-button-like control is pressed only while its click runs; one whose click ended the
  // entry keeps its value for the method that follows.
  if (ResetsValueAfterClick(GetRecord()) && !(controller && controller->finished)) SetLongValue(0);
}

bool VFormObject_Control::KeyDownPreview(const VFormKeyEvent&) {
  if (IsHidden() || IsReadOnly()) return false;
  sLONG kind = GetControlKind();
  VActiveObjectRecord* r = GetActiveRecord();
  switch (kind) {
    case 2:
    case 8:
    case 28:
    case 18:
    case 7: SetLongValue(1); break;
    case 3:
    case 20:
      SetLongValue(1);
      ClearRadioGroup();
      break;
    case 4:
      if (r && r->checkBoxOption) {  // three states: 0, 1, 2, 0
        sLONG v = GetValueAsLong();
        SetLongValue(v > 1 ? 0 : v + 1);
        break;
      }
      [[fallthrough]];
    case 19: SetLongValue(GetValueAsLong() ? 0 : 1); break;
    case 9:
      SetLongValue(GetValueAsLong() ? 0 : 1);
      ClearRadioGroup();
      break;
    default: return true;
  }
  MarkForRedraw(false);
  RaiseClick(kFormEventClick);
  return true;
}

bool VFormObject_Control::KeyDown(const VFormKeyEvent& event) {
  sLONG kind = GetControlKind();
  bool space = event.character == u' ' || event.keyCode == 32;
  bool enter = event.keyCode == 13;
  if ((kind == 2 || kind == 28 || kind == 4 || kind == 3) && space) return KeyDownPreview(event);
  if ((kind == 2 || kind == 28) && enter) return KeyDownPreview(event);
  if (kind == 3 && event.keyCode >= 37 && event.keyCode <= 40) {
    // The previous or next radio button of the form whose variable begins alike, going round.
    std::vector<VFormObject_Control*> buttons;
    for (VFormObjectIterator it(GetFormContext()); VObjectRecord* record = it.GetCurrent(); it.Next()) {
      auto* other = dynamic_cast<VFormObject_Control*>(GetRecordFormObject(record));
      if (other && other->GetControlKind() == 3 &&
          (other == this || other->GetActiveRecord()->variableName.GetSubString(1, 1).EqualToStringRaw(
                                GetActiveRecord()->variableName.GetSubString(1, 1))))
        buttons.push_back(other);
    }
    size_t at = std::find(buttons.begin(), buttons.end(), this) - buttons.begin();
    size_t next = event.keyCode <= 38 ? (at + buttons.size() - 1) % buttons.size() : (at + 1) % buttons.size();
    if (buttons[next] != this && TakeFocusAway(true, false)) buttons[next]->GiveFocus(2);
    return true;
  }
  return false;
}

void VFormObject_Control::PopUpArrayMenu(sLONG code) {
  saisierec* controller = GetInputController();
  if (!controller || !IsArrayControlType(this)) return;
  VRefPtr<VMenu> menu = VRefPtr<VMenu>::Adopt(NewArrayPopupMenu(this, GetRecord(), true, nullptr));
  VWindow window = VWindow::FindByNativeWindow(WindowID(controller->GetNativeWindow()));
  if (!menu || window.IsNull()) return;
  // Under the control, its left edges aligned.
  VRect bounds;
  GetWindowBounds(bounds);
  VPoint where(bounds.GetX(), bounds.GetY() + bounds.GetHeight());
  window.LocalToGlobal(where);
  VRefPtr<VMenuItem> chosen = menu->TrackPopup(where, window.GetNativeWindow(), false);
  if (!chosen) return;
  const sLONG element = chosen->GetCommandID().GetLong();
  {
    VDataSource_array_ptr array(this);
    if (!array.Get()) return;
    array->SetSelectedElement(sWORD(element));
  }
  Invalidate(false, false);
  RaiseClick(code);
}

void VFormObject_Control::MouseDown(const VFormMouseEvent& event) {
  if (event.rightButton && ShowContextMenu(event.where, 0)) return;
  if (saisierec* controller = GetInputController()) controller->lastClickDouble = event.clickCount == 2;
  sLONG kind = GetControlKind();
  sLONG code = event.clickCount == 2 ? kFormEventDoubleClick : kFormEventClick;
  // An entry that offers a choice list takes a double-click as a request to pick from it.
  if (event.clickCount == 2 && (kind == 0 || kind == 1) && !IsReadOnly() && PickFromChoiceList()) return;
  if (kind == 7) {
    if (!IsReadOnly()) {
      SetLongValue(1);
      RaiseClick(code);
    }
    return;
  }
  if (kind == kControlDropDownList || kind == kControlPopupMenu) {
    if (!IsReadOnly()) PopUpArrayMenu(code);
    return;
  }
  if (!IsKindIn(kind, {2, 3, 4, 8, 9, 16, 18, 19, 20, 22, 27, 28, 29}) || IsReadOnly()) return;
  fTracking = true;
  fTrackingInside = true;
  MarkForRedraw(false);
  // The painter's tracker follows the button until it is released; without one the object
  // tracks whether the mouse stays inside.
  if (IsKindIn(kind, {2, 3, 4, 8, 28})) {
    if (!StartTracker(event)) fTracking = false;
    if (fTracker || !fTracking) return;  // tracked, completed at once or ended
  }
  if (saisierec* controller = GetInputController()) controller->SetTrackingObject(this);
}

bool VFormObject_Control::BeginTracker(const VFormMouseEvent& event, bool& outCommit) {
  outCommit = false;
  // The drawing state below shows a live tracker's state: the old one must not be read freed.
  if (fTracker) fTracker->Release();
  fTracker = nullptr;
  VIObj obj;
  FillDrawingState(obj);
  fTracker = VI_NewTracker(obj);
  if (!fTracker) return true;
  VI_Tracker* tracker = fTracker;
  tracker->Retain();
  const bool goesOn = tracker->BeginTracking(VI_Point{event.where.v, event.where.h}, event.clickCount == 2 ? 2 : 1,
                                             event.rightButton);
  outCommit = !goesOn && tracker->IsCommitNow();
  tracker->Release();
  return goesOn;
}

bool VFormObject_Control::StartTracker(const VFormMouseEvent& event) {
  bool commit = false;
  if (BeginTracker(event, commit)) return true;
  if (commit) {
    MouseUp(event);
    return true;
  }
  StopTracking();
  return false;
}

bool VFormObject_Control::EndTracker(const VFormMouseEvent& event) {
  VI_Tracker* tracker = fTracker;
  if (!tracker) return HitTest(event.where, -1);
  if (!tracker->IsDone()) tracker->MouseUp(VI_Point{event.where.v, event.where.h});
  const bool inside = tracker->GetState().hitFlag != 0 || tracker->GetState().trackResult != 0;
  fTracker = nullptr;
  tracker->Release();
  return inside;
}

void VFormObject_Control::TrackMouse(const VFormPoint& where) { StepTracker(where, false); }

void VFormObject_Control::PollTracking() { StepTracker(VFormPoint(), true); }

void VFormObject_Control::StepTracker(const VFormPoint& where, bool poll) {
  if (!fTracker || fTracker->IsDone()) return;
  // A press is held only while no release of it waits to be handled: a quick click whose
  // release sits queued behind a slow pass is a click, however late the pass comes.
  const sLONG button = nexa::VEventMgr::GetLastPressedButton();
  if (fTracker->IsHoldDue() && !(button > 0 && nexa::VEventMgr::IsButtonStillDown(button))) return;
  VI_Tracker* tracker = fTracker;
  tracker->Retain();
  if (poll)
    tracker->Poll();
  else
    tracker->TrackMouse(VI_Point{where.v, where.h});
  const bool held = tracker->IsDone() && tracker->IsHoldDetected();
  const VI_Point last = tracker->GetLastPoint();
  tracker->Release();
  if (!held) return;
  // Held: the long press replaces the click, which the release no longer completes.
  fTracking = false;
  TrackingDone(VFormPoint{last.v, last.h});
  StopTracking();
}

bool VFormObject_Control::StopTracking() {
  if (fTracker && fTracker->IsDone()) {
    fTracker->Release();
    fTracker = nullptr;
  }
  return VFormObject::StopTracking();
}

VRect VFormObject_Control::GetControlRect() const {
  VRect bounds;
  GetWindowBounds(bounds);
  return bounds;
}

VString VFormObject_Control::GetControlParameters() const {
  VString format;
  GetFormat(format, 0);
  return format;
}

nexa::uLONG VFormObject_Control::GetControlOptions() const { return 0; }

bool VFormObject_Control::SetControlValue(double value) {
  const uint8_t type = GetValueType();
  if (type == VT_LONGINT || type == VT_TIME || type == VT_INTEGER)
    return SetLongValue(sLONG(std::lround(value))) == 0;
  return SetRealValue(value) == 0;
}

sLONG VFormObject_Control::GetArraySize() const {
  auto* self = const_cast<VFormObject_Control*>(this);
  if (!IsArrayControlType(self)) return 0;
  VDataSource_array_ptr array(self);
  return array.Get() ? array->GetCount() : 0;
}

VString VFormObject_Control::GetArrayElementText(sLONG element) const {
  VString text;
  GetArrayItemText(const_cast<VFormObject_Control*>(this), element, text, nullptr, false);
  return text;
}

sLONG VFormObject_Control::GetArraySelection() const {
  auto* self = const_cast<VFormObject_Control*>(this);
  if (!IsArrayControlType(self)) return 0;
  VDataSource_array_ptr array(self);
  return array.Get() ? array->GetSelectedElement() : 0;
}

void VFormObject_Control::InvalidateControl() { Invalidate(false, false); }

void VFormObject_Control::RaiseControlEvent(sLONG event) { RaiseEvent(event, 0, true, true); }

bool VFormObject_Control::CaptureMouse(bool capture) {
  saisierec* controller = GetInputController();
  if (!controller) return false;
  return controller->SetTrackingObject(capture ? this : nullptr) || !capture;
}

void VFormObject_Control::MouseUp(const VFormMouseEvent& event) {
  if (!fTracking) {
    StopTracking();
    return;
  }
  fTracking = false;
  fTrackingInside = EndTracker(event);
  StopTracking();
  sLONG code = event.clickCount == 2 ? kFormEventDoubleClick : kFormEventClick;
  sLONG kind = GetControlKind();
  switch (kind) {
    case 2:
    case 8:
    case 28: SetLongValue(fTrackingInside ? 1 : 0); break;
    case 3:
    case 9:
      if (!fTrackingInside) return;
      SetLongValue(1);
      ClearRadioGroup();
      break;
    case 22: {
      if (!fTrackingInside) return;
      VRect bounds;
      GetWindowBounds(bounds);
      sLONG columns, rows;
      GridSize(fTitle, columns, rows);
      sLONG column = sLONG((event.where.h - bounds.GetLeft()) * columns / bounds.GetWidth());
      sLONG row = sLONG((event.where.v - bounds.GetTop()) * rows / bounds.GetHeight());
      sLONG cell = row * columns + column + 1;
      if (cell == GetValueAsLong()) {
        // The same cell again: only a double click, for a method that asks for it.
        if (event.clickCount == 2 && IsEventEnabled(kFormEventDoubleClick, nullptr)) RaiseEvent(kFormEventDoubleClick, 0, true, true);
        return;
      }
      SetLongValue(cell);
      RaiseEvent(kFormEventClick, 0, true, true);
      return;
    }
    case 4: {
      if (!fTrackingInside) return;
      VActiveObjectRecord* r = GetActiveRecord();
      sLONG v = GetValueAsLong();
      SetLongValue(r && r->checkBoxOption ? (v > 1 ? 0 : v + 1) : (v ? 0 : 1));
      break;
    }
    default:
      if (!fTrackingInside) return;
      break;
  }
  MarkForRedraw(false);
  RaiseClick(code);
}

// --- focus -------------------------------------------------------------------------------------

bool VFormObject_Control::CanTakeFocus(sLONG cause) const {
  saisierec* controller = GetInputController();
  if (controller && !controller->IsEntryEnabled()) return false;
  // A click on a button acting on a list's records leaves the focus with the list it acts on.
  if (const VActiveObjectRecord* r = GetActiveRecord(); cause == 1 && r && saisierec::IsListAction(r->actionCode))
    return false;
  sLONG kind = GetControlKind();
  if (!IsKindIn(kind, {0, 2, 3, 4, 10, 11, 13, 21, 23, 26, 28})) return false;
  VDataSource* source = GetDataSource();
  return source && !source->GetVariableFlag();
}

sLONG VFormObject_Control::GotFocus(sLONG cause) {
  sLONG result = 0;
  if (cause != 4) result = RaiseEvent(kFormEventGettingFocus, 0, true, true);
  uint8_t type = EntryValueType(GetValueType());
  if (!IsKindIn(GetControlKind(), {2, 3, 4, 28, 21}) &&
      (IsTextValueType(type) || IsKindIn(type, {VT_DATE, VT_UNDEFINED, VT_BOOLEAN, VT_TIME}))) {
    VString filter, display;
    GetEntryFilter(filter);
    VFormContext* context = GetFormContext();
    if (fEntryFilterMask) fEntryFilterMask->Release();
    fEntryFilterMask =
        filter.IsEmpty() ? nullptr
                         : NewEntryFilterMask(filter, context ? context->GetLanguageContext() : nullptr, display, type);
  }
  MarkForRedraw(false);
  InvalidateFocusRing();
  return result;
}

bool VFormObject_Control::LostFocus(bool raiseEvent) {
  if (raiseEvent) RaiseEvent(kFormEventLosingFocus, 0, true, true);
  MarkForRedraw(false);
  InvalidateFocusRing();
  return true;
}

void VFormObject_Control::InvalidateFocusRing() {
  VFormContext* context = GetFormContext();
  if (!context || !IsDrawable(false)) return;
  // The painters draw the ring up to 3 pixels outside the frame; one more for antialiasing.
  VRect ring;
  GetDisplayBounds(ring, 1);
  ring.Inset(-4, -4);
  context->InvalidateRect(ring);
}

// --- loading -----------------------------------------------------------------------------------

namespace {
DefaultValueApplier gDefaultValueApplier = nullptr;
}  // namespace

void SetDefaultValueApplier(DefaultValueApplier applier) { gDefaultValueApplier = applier; }

void VFormObject_Control::Loaded(sLONG mode) {
  if (mode != 0) ApplyDefaultValue();
  InitializeValue();
  if (GetControlKind() == 5) FillArrayFromItems(-1);
}

void VFormObject_Control::ApplyDefaultValue() {
  VActiveObjectRecord* r = GetActiveRecord();
  const VEntryAttributes* attributes = r ? r->entryAttributes.get() : nullptr;
  VDataSource* source = GetDataSource();
  VFormContext* context = GetFormContext();
  if (!gDefaultValueApplier || !attributes || attributes->defaultValueKind != 3 ||
      attributes->defaultValueText.IsEmpty() || !source || !context)
    return;
  // A field takes its default only on a new record, and only while nothing has set it: a
  // stored value, or one a method gave the new record, is never overwritten.
  if (r->fieldNumber > 0) {
    auto* field = dynamic_cast<VDataSource_field*>(source);
    VDBTableContext* table = field ? field->GetTableContext() : nullptr;
    VDBRecord* record = table ? table->GetCurrentRecord() : nullptr;
    if (!record || !record->IsNew() || record->IsFieldModified(field->GetField())) return;
  }
  gDefaultValueApplier(attributes->defaultValueText, source, context->GetTable(), context->GetLanguageContext());
}

void VFormObject_Control::InitializeValue() {
  VActiveObjectRecord* r = GetActiveRecord();
  if (!r || r->fieldNumber > 0) return;
  nexa::VJSONValue stored;
  GetJSONValue(stored);
  VDataSource* source = GetDataSource();
  if (!stored.IsUndefined() && source && source->SetJSONValue(stored, 12) == 0) {
    NormalizeValue();
    return;
  }
  VFormContext* context = GetFormContext();
  if (context && context->IsDialog()) {
    NormalizeValue();
  } else if (IsNumericButtonKind(r->controlKind) && dynamic_cast<VDataSource_variable*>(source)) {
    // Outside dialogs a button's variable starts at 0 whatever it held.
    SetLongValue(0);
    source->SetVariableFlag(false);
  }
}

void VFormObject_Control::NormalizeValue() {
  VActiveObjectRecord* r = GetActiveRecord();
  VFormContext* context = GetFormContext();
  if (!r || !context || !context->IsDialog() || !IsNumericButtonKind(r->controlKind) || IsKindIn(r->controlKind, {17}))
    return;
  if (!dynamic_cast<VDataSource_variable*>(GetDataSource())) return;
  uint8_t type = GetValueType();
  if (IsKindIn(type, {VT_REAL, VT_LONGINT, VT_LONG8})) return;
  if (type == VT_BOOLEAN && IsKindIn(r->controlKind, {2, 3, 4, 7, 8, 9, 18, 20, 28})) return;
  SetLongValue(0);
}

void VFormObject_Control::Attach(sLONG) {
  NormalizeValue();
  if (IsKindIn(GetControlKind(), {21, 27})) fWantsIdle = true;
}

// --- edit commands -----------------------------------------------------------------------------

bool VFormObject_Control::Undo() {
  RaiseAfterEdit();
  return true;
}

bool VFormObject_Control::Paste() {
  RaiseAfterEdit();
  return true;
}

bool VFormObject_Control::Clear() {
  if (GetControlKind() == 0 && GetDataSource()) {
    GetDataSource()->ClearValue();
    SetModified(true);
    MarkForRedraw(false);
    RaiseEvent(kFormEventDataChange, 0, true, true);
  }
  RaiseAfterEdit();
  return true;
}

// --- drag and drop -----------------------------------------------------------------------------

void VFormObject_Control::ReceiveDroppedValue(nexa::VScrap* drag) {
  VString text;
  if (!drag || !drag->GetText(text) || IsReadOnly()) return;
  if (SetTextValue(text) != 0) return;
  SetModified(false);
  RaiseEvent(kFormEventDataChange, 0, true, true);
}

// --- duplication -------------------------------------------------------------------------------

VFormObject* VFormObject_Control::Duplicate(VDuplicateFromObjectParam& parameters) {
  VObjectRecord* record = DuplicateRecord(parameters);
  if (!record) return nullptr;
  auto* copy = new VFormObject_Control(GetFormContext(), record, GetPage(), parameters.GetDataSource());
  record->object = copy;
  copy->CopyStateFrom(*this);
  copy->ApplyJSONProperties(0);
  return copy;
}

// --- drawing -----------------------------------------------------------------------------------

void VFormObject_Control::FillDrawingState(VIObj& obj) const {
  VActiveObjectRecord* r = GetActiveRecord();
  sLONG kind = GetControlKind();
  obj.SetKind(kind == 0 || kind == 1 ? kDrawFrame : DrawKindOfControl(kind), IsEnabled() && !IsReadOnly());
  obj.objectType = kind;
  VRect bounds;
  GetWindowBounds(bounds);
  obj.SetBounds(bounds);
  if (r) {
    obj.foreColor = r->drawing.lineColor;
    obj.backColor = r->drawing.fillColor;
    obj.fontName = r->font.fontName;
    obj.fontSize = r->font.size;
    obj.fontStyle = r->font.style;
    if (kind == 4 && r->checkBoxOption) obj.state |= kVIThreeStates;
  }
  obj.title = fTitle;
  obj.format = fTitle;
  obj.valueType = GetValueType();
  obj.value = kind == 29 ? 0 : GetValueAsLong();
  obj.realValue = GetValueAsReal();
  if (IsFocusedAndActive()) obj.state |= kVIFocusRing;
  if (!IsReadOnly()) obj.state |= kVIWritable;
  if (IsDropHighlighted()) obj.state |= kVIDropHighlight;
  obj.control = const_cast<VFormObject_Control*>(this);
  obj.infoBlock = const_cast<VFormObject_Control*>(this)->GetInfoBlock();
  // The Windows looks draw the object's own border style; the flat look frames every field.
  if (obj.GetPainter()->DrawsKind(kDrawFrame)) obj.borderStyle = GetBorderStyle();
  // While a press is tracked, the tracker's state is what shows.
  if (fTracker) {
    obj.trackState = fTracker->GetState().trackState;
    obj.value = fTracker->GetState().value;
    fTracker->ApplyToDrawingState(obj);
  }
}

void VFormObject_Control::Draw(nexa::VGraphicContext* context, sLONG) {
  if (!context || IsHidden()) return;
  sLONG kind = GetControlKind();
  VIObj obj;
  FillDrawingState(obj);
  if (kind == 0 || kind == 1) {
    if (!IsTransparent()) {
      VRect bounds;
      GetDisplayBounds(bounds, 0);
      context->SetFillColor(GCVI_Handler::ResolveColor(obj.backColor.GetPaletteIndex() == -2 ? VQzColor(255, 255, 255)
                                                                                           : obj.backColor));
      context->FillRect(bounds);
    }
    obj.SetKind(kDrawFrame, true);
    obj.Draw(context);
    return;
  }
  if (kind == 28) {
    // The default look goes to another push button while that one has the focus.
    saisierec* controller = GetInputController();
    auto* current = controller ? dynamic_cast<VFormObject_Control*>(GetRecordFormObject(controller->GetCurrentObject()))
                               : nullptr;
    if (!current || current == this || !IsKindIn(current->GetControlKind(), {2, 28})) obj.state |= kVIDefaultButton;
  }
  // Kinds the painters have no look for (invisible buttons...) show nothing of their own.
  if (obj.drawKind != kDrawFrame) obj.Draw(context);
  DrawFocus(context);
}

void VFormObject_Control::DrawFocus(nexa::VGraphicContext* context) {
  sLONG kind = GetControlKind();
  if (kind == 28 || kind == 29 || kind == 0 || kind == 1 || !IsFocusedAndActive()) return;
  VIObj obj;
  FillDrawingState(obj);
  obj.SetKind(kDrawFrame, true);
  obj.state |= kVIFocusRing;
  obj.borderStyle = 0;
  VRect bounds = obj.GetBounds();
  bounds.Inset(-2, -2);
  obj.SetBounds(bounds);
  obj.Draw(context);
}
