// The stored properties of an object (its entry of the form's JSON description), its description
// written back, and its duplication.
#include "forms/VFormContext.h"
#include "forms/objects/VDuplicateFromObjectParam.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/VFormRecords.h"
#include "language/values/VDataSource.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VJSONValue.h"

using nexa::sLONG;
using nexa::VJSONArray;
using nexa::VJSONObject;
using nexa::VJSONValue;
using nexa::VString;

VDuplicateFromObjectParam::VDuplicateFromObjectParam(const VString& name, VObjectRecord* insertAfter,
                                                     VDataSource* source, const LegacyRect* bounds)
    : name(name), insertAfter(insertAfter), uniqueNameRequired(true), fDataSource(source) {
  if (fDataSource) fDataSource->Retain();
  if (bounds) this->bounds = *bounds;
}

VDuplicateFromObjectParam::~VDuplicateFromObjectParam() {
  if (fDataSource) fDataSource->Release();
}

// --- JSON --------------------------------------------------------------------------------------

void VFormObject::ApplyJSONProperties(sLONG mode) {
  VJSONObject* stored = fContext ? fContext->GetStoredObjectProperties() : nullptr;
  if (stored && fRecord) {
    VJSONObject* entry = stored->GetProperty(fRecord->name).GetObject();
    if (entry) entry->Retain();
    if (fJSONProperties) fJSONProperties->Release();
    fJSONProperties = entry;
  }
  if (fJSONProperties) {
    VJSONValue hidden = fJSONProperties->GetProperty(VString("hidden"));
    if (hidden.IsBool() && hidden.GetBool()) SetHidden(true, false);
  }
  Loaded(mode);
}

void VFormObject::ApplyJSONGeometry(sLONG mode) {
  if (fJSONProperties) ApplyJSONBounds(mode, fJSONProperties);
}

void VFormObject::ApplyJSONBounds(sLONG, const VJSONObject* object) {
  if (!object) return;
  VJSONValue v[4] = {object->GetProperty(VString("top")), object->GetProperty(VString("left")),
                     object->GetProperty(VString("bottom")), object->GetProperty(VString("right"))};
  for (const VJSONValue& value : v)
    if (!value.IsNumber()) return;
  LegacyRect rect;
  rect.top = v[0].GetWordInRange();
  rect.left = v[1].GetWordInRange();
  rect.bottom = v[2].GetWordInRange();
  rect.right = v[3].GetWordInRange();
  SetBounds(rect, true);
}

void VFormObject::GetJSONValue(VJSONValue& outValue) const {
  outValue = fJSONProperties ? fJSONProperties->GetProperty(VString("value")) : VJSONValue();
}

bool VFormObject::ExportJSON(VJSONObject* parent) {
  if (!parent || !fRecord) return false;
  VJSONObject* object = new VJSONObject();
  ExportGeometry(object);
  if (IsValueSaved()) ExportValue(object);
  parent->SetProperty(fRecord->name, VJSONValue(object));
  object->Release();
  return true;
}

void VFormObject::ExportGeometry(VJSONObject* object) {
  if (IsHidden()) object->SetProperty(VString("hidden"), VJSONValue(true));
  LegacyRect r = GetDefinitionRect();
  object->SetProperty(VString("top"), VJSONValue(sLONG(r.top)));
  object->SetProperty(VString("left"), VJSONValue(sLONG(r.left)));
  object->SetProperty(VString("bottom"), VJSONValue(sLONG(r.bottom)));
  object->SetProperty(VString("right"), VJSONValue(sLONG(r.right)));
}

void VFormObject::ExportValue(VJSONObject* object) {
  VDataSource* source = GetDataSource();
  if (!source) return;
  if (IsArrayValueType(source->GetValueType(nullptr))) {
    VDataSource_array* array = AcquireArrayView();
    auto* elements = new VJSONArray();
    VJSONValue element;
    for (sLONG i = 1; i <= array->GetCount(); ++i) {
      ValueCell cell{};
      bool owned = false;
      if (array->GetElementCell(i, &cell, &owned) != 0) continue;
      double number = 0;
      VString text;
      if (TextCellToString(&cell, text))
        element = VJSONValue(text);
      else if (cell.type == VT_BOOLEAN)
        element = VJSONValue(cell.u.boolean != 0);
      else if (ValueCellToReal(&cell, &number, false))
        element = VJSONValue(number);
      else
        element.SetNull();
      if (owned) DisposeValueCellContent(&cell);
      elements->Push(element);
    }
    ReleaseArrayView();
    object->SetProperty(VString("value"), VJSONValue(elements));
    elements->Release();
    return;
  }
  VJSONValue value;
  if (source->GetJSONValue(value) == 0) object->SetProperty(VString("value"), value);
}

// --- duplication -------------------------------------------------------------------------------

VObjectRecord* VFormObject::DuplicateRecord(VDuplicateFromObjectParam& parameters) const {
  if (!fRecord) return nullptr;
  VObjectRecord* copy = CopyObjectRecord(*fRecord);
  if (!copy) return nullptr;
  copy->name = parameters.name;
  if (auto* line = dynamic_cast<VShapeRecord*>(copy); line && line->kind == kRecordLine && parameters.bounds) {
    const LegacyRect& b = *parameters.bounds;
    // A line keeps its direction through a rectangle given upside down.
    line->lineDirection = (b.right - b.left < 0) != (b.bottom - b.top < 0) ? 1 : 0;
  }
  if (auto* active = dynamic_cast<VActiveObjectRecord*>(copy)) {
    if (active->IsField() && !parameters.GetDataSource() && !active->variableName.IsEmpty())
      parameters.keepVariableName = true;
    VariableReference pointer{};
    if (parameters.GetDataSource() && parameters.GetDataSource()->GetReference(&pointer) && !pointer.isVariable &&
        pointer.u.field.table != 0) {
      active->tableNumber = pointer.u.field.table;
      active->fieldNumber = pointer.u.field.field;
    }
    if (!parameters.keepVariableName) active->variableName.Clear();
    if (active->controlKind == 28) active->controlKind = 2;  // one default button a form
    active->groupRecord = nullptr;
  }
  if (parameters.bounds) copy->bounds = parameters.bounds->Normalized();
  return copy;
}

VFormObject* VFormObject::Duplicate(VDuplicateFromObjectParam& parameters) {
  VObjectRecord* record = DuplicateRecord(parameters);
  if (!record) return nullptr;
  auto* copy = new VFormObject(fContext, record, fPage);
  record->object = copy;
  copy->CopyStateFrom(*this);
  copy->ApplyJSONProperties(0);
  return copy;
}

void VFormObject::CopyStateFrom(const VFormObject& other) {
  fTitle = other.fTitle;
  fWantsIdle = other.fWantsIdle;
  fOwnWindow = other.fOwnWindow;
  fLastWindowBounds = other.fLastWindowBounds;
  if (other.fEditCommandOverrides) SetEditCommandOverrides(other.fEditCommandOverrides);
  fDragAccepted = other.fDragAccepted;
  fDropAnswer = other.fDropAnswer;
  fDropHighlight = other.fDropHighlight;
  fHorizontalSizing = other.fHorizontalSizing;
  fVerticalSizing = other.fVerticalSizing;
  fKeyboardDialect = other.fKeyboardDialect;
  fDisabled = other.fDisabled;
  fHasHelpTip = other.fHasHelpTip;
  fHelpTip = other.fHelpTip;
  fOptions = other.fOptions;
  fBoundToken = -1;
}

VFormObject* VFormObject::DuplicateObject(VDuplicateFromObjectParam& parameters) {
  if (!fContext || !fRecord) return nullptr;
  // A pointer variable cannot be shown by a copy.
  if (parameters.GetDataSource() && parameters.GetDataSource()->GetValueType(nullptr) == VT_POINTER) return nullptr;
  if (!parameters.name.IsEmpty()) {
    if (parameters.uniqueNameRequired && fContext->FindObjectRecordByName(parameters.name)) return nullptr;
  } else {
    // The trailing number of the name goes up until a name is free: Entry9 gives Entry10.
    parameters.name = fContext->MakeUniqueObjectName(fRecord->name);
  }
  VFormObject* copy = Duplicate(parameters);
  if (!copy) return nullptr;
  fContext->InsertObjectRecord(copy->GetRecord(), fPage, parameters.insertAfter ? parameters.insertAfter : fRecord);
  if (!parameters.noLoad && copy->IsOnCurrentPage() && !fContext->IsLoadingObjects()) copy->Load(fPage);
  copy->MarkForRedraw(false);
  copy->RaiseEvent(kFormEventLoad, 0, false, false);
  return copy;
}
