// The entry of a control's value: the commit of typed text when the object is left, its
// validation against the type, the filter and the lists, and the choice lists attached to the
// control.
#include "database/TableProxyHelpers.h"
#include "database/VDBTableContext.h"
#include "database/VDataSource_field.h"
#include "forms/EntryValidation.h"
#include "forms/RecordEntryForms.h"
#include "forms/VEntryFilterMask.h"
#include "forms/VFormContext.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "language/values/VDataSource.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueConversions.h"
#include "lists/VTree.h"
#include "lists/VEnumManager.h"
#include "lists/VTreeCommands.h"
#include "runtime/DisplayFormats.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzStringLists.h"

using nexa::sLONG;
using nexa::VString;

namespace {
VFormObject_Control::RelatedEntryCheck gRelatedEntryCheck = nullptr;
}  // namespace

void VFormObject_Control::SetRelatedEntryCheck(RelatedEntryCheck check) { gRelatedEntryCheck = check; }

bool VFormObject_Control::CommitEntry(sLONG mode, bool validate) {
  if (!IsModified(true, mode)) return true;
  saisierec* controller = GetInputController();
  VString text;
  GetText(text, false);
  bool ok = true;
  if (controller && controller->IsQueryByExample()) {
    // A criterion: stored as typed.
    if (GetValueType() != VT_BOOLEAN) SetTextValue(text);
  } else {
    if (validate) ok = ValidateAndStore(text);
    // A field linked to another table finds its related record, or offers to create it.
    if (ok && validate && controller && !controller->cancelled && gRelatedEntryCheck)
      ok = gRelatedEntryCheck(*controller, this, text);
    if (ok && IsControllerCurrentObject()) {
      controller->commitFlag = mode;
      RaiseEvent(kFormEventDataChange, 0, true, true);
      controller->commitFlag = 0;
    } else if (!ok && IsControllerCurrentObject() && !IsPositional(fEntryFilterMask)) {
      // The user corrects what was refused.
      SetText(text, false, false);
      SetSelection(0, text.GetLength());
    }
  }
  SetModified(!ok && IsControllerCurrentObject());
  return ok;
}

bool VFormObject_Control::ValidateAndStore(const VString& text) {
  fRefusal.Clear();
  uint8_t type = EntryValueType(GetValueType());
  saisierec* controller = GetInputController();
  if (controller) ++controller->validationNesting;
  VString value = text;
  // Dates and times are read from the text as typed, the filter's literals included.
  if (type != VT_DATE && type != VT_TIME && IsPositional(fEntryFilterMask)) ExtractValue(fEntryFilterMask, text, value);
  VTree* required = RetainTreeFromRef(GetSecondList());
  VTree* excluded = RetainTreeFromRef(GetThirdList());
  ValueCell cell{}, maximum{}, minimum{};
  InitValueCell(VT_UNDEFINED, 0, &cell);
  GetEntryBounds(&maximum, &minimum);
  EntryRequest request;
  request.text = &value, request.kind = type == VT_UNDEFINED ? uint8_t(VT_UNITEXT) : type, request.out = &cell;
  request.required = required, request.excluded = excluded, request.reason = &fRefusal;
  request.maximum = &maximum, request.minimum = &minimum, request.lengthLimit = GetEntryLengthLimit();
  bool ok = ConvertEnteredValue(request);
  if (required) required->Release();
  if (excluded) excluded->Release();
  if (ok && !(controller && controller->noCheck)) ok = CheckUnique(&cell, EditedRecordNumber());
  if (ok && GetControlKind() != 25) ok = SetValueCell(&cell) == 0;
  DisposeValueCellContent(&cell);
  if (controller) --controller->validationNesting;
  return ok;
}

namespace {

// A stored bound as the value cell the entry checks read: numbers and times as reals (seconds for
// times), dates as dates; none stays undefined.
void BoundToCell(const VEntryBound& bound, ValueCell* out) {
  switch (bound.kind) {
    case VT_REAL:
    case VT_TIME:
      InitValueCell(VT_REAL, 0, out)->u.real = bound.number;
      out->type = bound.kind;
      break;
    case VT_DATE:
      InitValueCell(VT_DATE, 0, out);
      out->u.date.day = bound.date[0];
      out->u.date.month = bound.date[1];
      out->u.date.year = bound.date[2];
      break;
    default: InitValueCell(VT_UNDEFINED, 0, out);
  }
}

}  // namespace

void VFormObject_Control::GetEntryBounds(ValueCell* outMaximum, ValueCell* outMinimum) const {
  VActiveObjectRecord* r = GetActiveRecord();
  const VEntryAttributes* attributes = r ? r->entryAttributes.get() : nullptr;
  BoundToCell(attributes ? attributes->firstBound : VEntryBound{}, outMaximum);
  BoundToCell(attributes ? attributes->secondBound : VEntryBound{}, outMinimum);
}

sLONG VFormObject_Control::GetEntryLengthLimit() const {
  // The declared length of an alpha field or a fixed string; a string variable holds 255.
  VDataSource* source = GetDataSource();
  sLONG declared = 0;
  if (!source) return 0;
  const uint8_t type = EntryValueType(source->GetValueType(&declared));
  if (type == VT_STRING) return declared > 0 ? declared : 255;
  return type == VT_FIXED_STRING ? declared : 0;
}

sLONG VFormObject_Control::EditedRecordNumber() const {
  // The record loaded in the field's table is the one being edited; a new one is not stored yet.
  auto* source = dynamic_cast<VDataSource_field*>(GetDataSource());
  VDBTableContext* table = source ? source->GetTableContext() : nullptr;
  if (table && table->HasCurrentRecord()) return table->GetLoadedRecordNumber();
  saisierec* controller = GetInputController();
  return controller ? controller->GetEditedRecord() : -1;
}

bool VFormObject_Control::CheckUnique(const ValueCell* cell, sLONG recordNumber) {
  auto* source = dynamic_cast<VDataSource_field*>(GetDataSource());
  VDBTableContext* table = source ? source->GetTableContext() : nullptr;
  return !table || !RefuseValueHeldElsewhere(table, source->GetField(), cell, recordNumber, &fRefusal);
}

bool VFormObject_Control::CanEnterValue() const {
  saisierec* controller = GetInputController();
  if (!controller) return false;
  VActiveObjectRecord* r = GetActiveRecord();
  if (!r || r->fieldNumber == 0) return true;
  if (controller->IsQueryByExample()) {
    uint8_t type = GetValueType();
    return IsTextValueType(type) || type == VT_REAL || type == VT_DATE || type == VT_BOOLEAN || type == VT_INTEGER ||
           type == VT_LONGINT || type == VT_TIME || type == VT_LONG8;
  }
  // A record of the form's table that another process holds, or that is only shown, takes no
  // typing; a related record's fields stay enterable.
  auto* source = dynamic_cast<VDataSource_field*>(GetDataSource());
  VDBTableContext* table = source ? source->GetTableContext() : nullptr;
  if (table && table->GetTableProxy() == controller->GetTable() && table->HasCurrentRecord() &&
      table->IsCurrentRecordReadOnly())
    return false;
  return controller->IsEntryEnabled() && (!r->entryAttributes || r->entryAttributes->enterable != 0);
}

// --- choice lists ------------------------------------------------------------------------------

sLONG GetObjectListReference(const VObjectRecord* record) {
  if (!record || record->kind != kRecordActive) return 0;
  auto* control = dynamic_cast<VFormObject_Control*>(GetRecordFormObject(record));
  return control ? control->GetValueAsLong() : 0;
}

VTree* RetainObjectList(const VObjectRecord* record) {
  const sLONG reference = GetObjectListReference(record);
  if (reference == 0) return nullptr;
  VFormObject* object = GetRecordFormObject(record);
  VFormContext* context = object ? object->GetFormContext() : nullptr;
  return RetainTreeFromRef(reference, context ? context->GetDatabase() : nullptr);
}

VTree* VFormObject_Control::RetainAttachedList() const { return RetainTreeFromRef(fAttachedList); }

void VFormObject_Control::AttachList(sLONG reference) {
  ReleaseAttachedList();
  VTree* list = RetainTreeFromRef(reference);
  if (!list) return;
  fAttachedList = reference;  // the control keeps the lookup's retain
}

void VFormObject_Control::ReleaseAttachedList() {
  if (VTree* list = RetainTreeFromRef(fAttachedList)) {
    list->Release();  // the lookup's
    list->Release();  // the attachment's
  }
  fAttachedList = 0;
}

void VFormObject_Control::LoadAttachedList() {
  // Choice lists of the database become hierarchical lists through the list commands.
  const sLONG id = GetChoiceListId();
  VFormContext* context = GetFormContext();
  if (id == -1 || id == 0 || !context || !context->GetDatabase()) return;
  const sLONG reference = GetTreeCommands()->LoadChoiceListById(id, context->GetDatabase());
  AttachList(reference);
  // The attachment holds the list now; the language's own reference goes.
  if (VTree* list = RetainTreeFromRef(reference)) {
    list->DropLanguageOwnership();
    list->Release();
  }
}

bool VFormObject_Control::PickFromChoiceList() {
  const sLONG id = GetChoiceListId();
  VFormContext* context = GetFormContext();
  VEnumManager_resource* lists = context ? GetDatabaseEnumManager(context->GetDatabase()) : nullptr;
  if (id == -1 || id == 0 || !lists || !lists->RetainEnumInfo(id)) return false;
  VString text;
  sLONG reference = 0;
  if (lists->PickItem(nullptr, id, text, reference)) {
    SetTextValue(text);
    RaiseEvent(kFormEventDataChange, 0, true, true);
    MarkForRedraw(false);
  }
  return true;
}

void VFormObject_Control::SetChoiceListRef(sLONG number, sLONG) {
  VActiveObjectRecord* r = GetActiveRecord();
  if (!r) return;
  ReleaseAttachedList();
  if (!r->entryAttributes) r->entryAttributes = std::make_unique<VEntryAttributes>();
  r->entryAttributes->choiceListID = nexa::sWORD(number);
  r->entryAttributes->hasChoiceList = number != -1 ? 1 : 0;
  LoadAttachedList();
  FillArrayFromList(true, -1);
  MarkForRedraw(false);
}

sLONG VFormObject_Control::GetChoiceListId(sLONG) const {
  VActiveObjectRecord* r = GetActiveRecord();
  return r && r->entryAttributes ? r->entryAttributes->choiceListID : -1;
}

void VFormObject_Control::SetChoiceListName(sLONG reference, sLONG) {
  VActiveObjectRecord* r = GetActiveRecord();
  if (r && r->entryAttributes) {
    r->entryAttributes->choiceListID = -1;
    r->entryAttributes->hasChoiceList = 0;
  }
  ReleaseAttachedList();
  if (reference != 0) {
    AttachList(reference);
    FillArrayFromList(false, -1);
  }
  MarkForRedraw(false);
}

void VFormObject_Control::FillArrayFromList(bool clearWithoutList, sLONG index) {
  uint8_t type = GetValueType();
  VFormContext* context = GetFormContext();
  // A dialog's text arrays take the list as well; other arrays there keep what they hold.
  const bool textArray = type == VT_ARRAY_STRING || type == VT_ARRAY_TEXT || type == VT_ARRAY_UNITEXT;
  if (!(type == VT_UNDEFINED || textArray || (IsArrayValueType(type) && !(context && context->IsDialog())))) return;
  VDataSource_array* array = AcquireArrayView();
  VTree* list = RetainAttachedList();
  if (list) {
    if (array->EnsureArrayKind(VT_ARRAY_UNITEXT, 0) == 0) {
      array->DeleteElements(1, array->GetCount());
      for (sLONG i = 1; i <= list->GetItemCount(); ++i) array->AppendText(list->GetItemAt(i)->GetTextRef());
      if (index < 0) index = array->GetSelectedElement();
      sLONG kind = GetControlKind();
      if (index == 0 && (kind == 21 || kind == 26)) index = 1;
      array->SetSelectedElement(nexa::sWORD(std::min<sLONG>(index, array->GetCount())));
      array->Commit();
    }
    list->Release();
  } else if (clearWithoutList) {
    array->EnsureArrayKind(VT_ARRAY_UNITEXT, 0);
    array->DeleteElements(1, array->GetCount());
    array->SetSelectedElement(0);
    array->Commit();
  }
  ReleaseArrayView();
}

void VFormObject_Control::FillArrayFromItems(sLONG index) {
  VActiveObjectRecord* r = GetActiveRecord();
  sLONG kind = GetControlKind();
  uint8_t type = GetValueType();
  VFormContext* context = GetFormContext();
  bool fillable = type == VT_UNDEFINED || type == VT_ARRAY_STRING || type == VT_ARRAY_TEXT ||
                  type == VT_ARRAY_UNITEXT || (IsArrayValueType(type) && !(context && context->IsDialog()));
  if (r && !r->defaultValuesText.IsEmpty() && (kind == 5 || kind == 6 || kind == 16 || kind == 21 || kind == 25 ||
                                               kind == 26) && fillable) {
    // Every line ending counts as one.
    std::vector<VString> lines(1);
    const VString& text = r->defaultValuesText;
    for (sLONG i = 0; i < text.GetLength(); ++i) {
      if (text[i] == u'\r' || text[i] == u'\n') {
        if (text[i] == u'\r' && i + 1 < text.GetLength() && text[i + 1] == u'\n') ++i;
        lines.emplace_back();
      } else {
        lines.back().AppendUniChar(text[i]);
      }
    }
    VDataSource_array* array = AcquireArrayView();
    if (array->EnsureArrayKind(VT_ARRAY_UNITEXT, 0) == 0) {
      array->DeleteElements(1, array->GetCount());
      for (const VString& line : lines) array->AppendText(line);
      if (index < 0) index = array->GetSelectedElement();
      sLONG count = sLONG(lines.size());
      if (index == 0 && count > 0 && (kind == 21 || kind == 26)) index = 1;
      if (index > count) index = count > 0 ? 1 : 0;
      array->SetSelectedElement(nexa::sWORD(index));
      array->Commit();
    }
    ReleaseArrayView();
    return;
  }
  if (kind == 0 || kind == 5 || kind == 21 || kind == 25 || kind == 26) {
    LoadAttachedList();
    FillArrayFromList(false, index);
  }
}

void VFormObject_Control::GetListValueText(VString& outText) const {
  // The item's text is the value (the records keep no other binding of a list yet).
  GetValueAsText(outText);
  VString format;
  GetFormat(format, 0);
  VFormContext* context = GetFormContext();
  ResolveDisplayFormat(context ? context->GetLanguageContext() : nullptr, format, VT_UNITEXT);
  if (!format.IsEmpty()) ApplyTextFormat(outText, format);
}
