#include "listbox/VGridDataArray.h"

#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCellToolboxValues.h"
#include "listbox/VFormGrid.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

VGridDataArray::VGridDataArray(const VString& name, uint8_t scope) { AddVariable(VRefPtr<VGridVariable>::Adopt(new VGridVariable(name, scope)).Get()); }

VGridDataArray::VGridDataArray(VDataSource* source) {
  AddVariable(VRefPtr<VGridVariable>::Adopt(new VGridVariable(source)).Get());
}

VGridDataArray::VGridDataArray(const VGridDataArray& other) : VGridData() {
  fHierarchical = other.fHierarchical;
  fSetting = other.fSetting;
  for (VGridVariable* b : other.fBindings) AddVariable(VRefPtr<VGridVariable>::Adopt(new VGridVariable(*b)).Get());
}

VGridDataArray::~VGridDataArray() { ClearVariables(); }

VGridVariable* VGridDataArray::GetVariable(sLONG index) const {
  if (fBindings.empty()) return nullptr;
  if (!fHierarchical) return fBindings.front();
  if (index < 0) return fBindings.back();
  return index < sLONG(fBindings.size()) ? fBindings[size_t(index)] : nullptr;
}

void VGridDataArray::AddVariable(VGridVariable* binding) {
  if (!binding) return;
  binding->Retain();
  fBindings.push_back(binding);
}

void VGridDataArray::SetVariableAt(VGridVariable* binding, sLONG index) {
  if (index < 0 || index >= sLONG(fBindings.size())) {
    AddVariable(binding);
    return;
  }
  fBindings[size_t(index)]->Release();
  fBindings.erase(fBindings.begin() + index);
  if (binding) {
    binding->Retain();
    fBindings.insert(fBindings.begin() + index, binding);
  }
}

void VGridDataArray::SetVariableByNameAt(const VString& name, uint8_t scope, sLONG index) {
  VRefPtr<VGridVariable> binding;
  if (!name.IsEmpty()) binding = VRefPtr<VGridVariable>::Adopt(new VGridVariable(name, scope));
  SetVariableAt(binding.Get(), index);
}

void VGridDataArray::RemoveVariablesFrom(sLONG index) {
  if (index < 0) index = 0;
  while (sLONG(fBindings.size()) > index) {
    fBindings.back()->Release();
    fBindings.pop_back();
  }
}

void VGridDataArray::KeepFirstArrayOnly() {
  if (!fHierarchical) RemoveVariablesFrom(1);
}

sLONG VGridDataArray::GetArrayCount() const { return fHierarchical ? sLONG(fBindings.size()) : 1; }

VDataSource* VGridDataArray::GetDataSource(sLONG index) const {
  VGridVariable* binding = GetVariable(index);
  return binding ? binding->GetDataSource() : nullptr;
}

void VGridDataArray::SetDataSource(VDataSource* source, sLONG index) {
  if (source && !dynamic_cast<VDataSource_variable*>(source)) return;
  if (VGridVariable* binding = GetVariable(index)) binding->SetDataSource(source);
}

sLONG VGridDataArray::GetElementCount() const {
  VDataSource* source = GetDataSource(0);
  if (!source) return 0;
  VDataSource_array array(source);
  return array.GetCount();
}

VValueSingle* VGridDataArray::GetCellValue(sLONG row, sLONG index) const {
  VDataSource* source = GetDataSource(index);
  if (source && row >= 1) {
    VDataSource_array array(source);
    if (row <= array.GetCount()) {
      ValueCell cell{};
      bool owned = false;
      if (array.GetElementCell(row, &cell, &owned) == 0) {
        ValueCell timeCell{};
        const ValueCell* read = &cell;
        // A longint array shown as time gives times.
        if (fSetting == 5 && cell.type == VT_LONGINT) {
          timeCell.type = VT_TIME;
          timeCell.u.time = cell.u.longint;
          read = &timeCell;
        }
        VValue* value = nullptr;
        ValueCellToVValue(read, &value);
        if (owned) ClearValueCell(&cell);
        if (auto* single = dynamic_cast<VValueSingle*>(value)) return single;
        delete value;
      }
    }
  }
  return new VEmpty();
}

void VGridDataArray::SetCellValue(sLONG row, const VValueSingle* value, sLONG index) {
  VDataSource* source = GetDataSource(index);
  if (!source || !value || row < 1) return;
  VDataSource_array array(source);
  if (row > array.GetCount()) return;
  ValueCell cell{};
  if (VValueToValueCell(value, &cell) != 0) return;
  array.SetElementCell(row, &cell, kDataSourceConvert);
  ClearValueCell(&cell);
  array.Commit();
}

template <class F>
bool VGridDataArray::ForEachArray(std::vector<VDataSource*>* done, F&& f) {
  for (sLONG i = 0; i < GetArrayCount(); ++i) {
    VDataSource* source = GetDataSource(i);
    if (!source) continue;
    if (done) {
      // Two columns on one array change it once.
      ValueCell mine{};
      source->GetValue(&mine);
      bool seen = false;
      for (VDataSource* other : *done) {
        ValueCell theirs{};
        other->GetValue(&theirs);
        if (other == source || (IsArrayValueType(mine.type) && IsArrayValueType(theirs.type) &&
                                mine.u.array.block == theirs.u.array.block && mine.u.array.block)) {
          seen = true;
          break;
        }
      }
      if (seen) continue;
      done->push_back(source);
    }
    VDataSource_array array(source);
    if (!f(array)) return false;
    if (array.Commit() != 0) return false;
  }
  return true;
}

bool VGridDataArray::InsertRows(sLONG position, sLONG count, std::vector<VDataSource*>* done) {
  return ForEachArray(done, [&](VDataSource_array& a) { return a.InsertElements(position, count) == 0; });
}

bool VGridDataArray::DeleteRows(sLONG position, sLONG count, std::vector<VDataSource*>* done) {
  return ForEachArray(done, [&](VDataSource_array& a) { return a.DeleteElements(position, count) == 0; });
}

bool VGridDataArray::MoveRow(sLONG from, sLONG to, std::vector<VDataSource*>* done) {
  return ForEachArray(done, [&](VDataSource_array& a) {
    ValueCell cell{};
    bool owned = false;
    if (a.GetElementCell(from, &cell, &owned) != 0) return false;
    ValueCell copy{};
    CopyValueCell(&cell, &copy);
    if (owned) ClearValueCell(&cell);
    const bool ok = a.DeleteElements(from, 1) == 0 && a.InsertElements(to, 1) == 0 &&
                    a.SetElementCell(to, &copy, kDataSourceConvert) == 0;
    ClearValueCell(&copy);
    return ok;
  });
}

uint8_t VGridDataArray::GetValueType() const {
  VDataSource* source = GetDataSource(0);
  if (!source) return GridValueTypeFromSetting(fSetting);
  switch (source->GetValueType(nullptr)) {
    case VT_ARRAY_REAL: return VT_REAL;
    case VT_ARRAY_INTEGER: return VT_INTEGER;
    case VT_ARRAY_LONGINT: return fSetting == 5 ? VT_TIME : VT_LONGINT;
    case VT_ARRAY_DATE: return VT_DATE;
    case VT_ARRAY_TEXT: return VT_TEXT;
    case VT_ARRAY_PICTURE: return VT_PICTURE;
    case VT_ARRAY_STRING: return VT_FIXED_STRING;
    case VT_ARRAY_BOOLEAN: return VT_BOOLEAN;
    case VT_ARRAY_LONG8: return VT_LONG8;
    case VT_ARRAY_TIME: return VT_TIME;
    case VT_ARRAY_UNITEXT: return VT_UNITEXT;
    default: return VT_UNDEFINED;
  }
}

void VGridDataArray::Bind(VFormGrid* listBox) {
  if (!listBox) return;
  for (sLONG i = 0; i < GetArrayCount(); ++i) {
    VGridVariable* binding = GetVariable(i);
    if (!binding) continue;
    if (binding->GetName().IsEmpty() && !binding->GetDataSource()) {
      VDataSource* source = listBox->NewDynamicArray(GetValueType(), 1);
      binding->SetDataSource(source);
      if (source) source->Release();
    } else if (!binding->GetDataSource()) {
      binding->BindByName(listBox);
    }
    VDataSource* source = binding->GetDataSource();
    if (!source || IsArrayValueType(source->GetValueType(nullptr)) || fSetting > 7) continue;
    // A name that is not an array yet becomes an empty array of the column's type.
    uint8_t type = VT_ARRAY_TEXT;
    sLONG width = 0;
    switch (fSetting) {
      case 1: type = VT_ARRAY_STRING; width = 80; break;
      case 3: type = VT_ARRAY_REAL; break;
      case 4: type = VT_ARRAY_DATE; break;
      case 5: type = VT_ARRAY_LONGINT; break;
      case 6: type = VT_ARRAY_PICTURE; break;
      case 7: type = VT_ARRAY_BOOLEAN; break;
      default: break;
    }
    VDataSource_array array(source);
    array.EnsureArrayKind(type, width);
    array.Commit();
  }
}

bool VGridDataArray::HasChanged() {
  bool changed = false;
  for (VGridVariable* b : fBindings) changed |= b->PollChange();
  return changed;
}

void VGridDataArray::NotifyValueChanged() {
  for (VGridVariable* b : fBindings)
    if (VDataSource* s = b->GetDataSource()) s->ValueChanged();
}

void VGridDataArray::GetSourceText(VString& out) const {
  out.Clear();
  if (!fBindings.empty()) out = fBindings.front()->GetQualifiedName();
}

void VGridDataArray::ReadFromBag(const VValueBag& bag, IQzDatabase*) {
  ClearVariables();
  if (const VBagArray* list = bag.GetElements("variable")) {
    for (VIndex i = 1; i <= list->GetCount(); ++i) {
      VRefPtr<VGridVariable> binding = VRefPtr<VGridVariable>::Adopt(new VGridVariable());
      binding->ReadFromBag(*list->GetNth(i));
      AddVariable(binding.Get());
    }
  } else {
    VRefPtr<VGridVariable> binding = VRefPtr<VGridVariable>::Adopt(new VGridVariable());
    binding->ReadFromBag(bag);
    AddVariable(binding.Get());
  }
  sLONG setting = 1;
  bag.GetLong("value_kind", setting);
  fSetting = uint8_t(setting);
}

void VGridDataArray::SaveToBag(VValueBag& bag, VString& outKind) const {
  VString kind;
  for (VGridVariable* b : fBindings) b->SaveToBag(*bag.AddElement("variable"), kind);
  if (fSetting != 1) bag.SetLong("value_kind", fSetting);
  outKind = "array";
}
