#include "listbox/VGridData.h"

#include <cctype>

#include "database/IQzDatabase.h"
#include "design/MethodText.h"
#include "design/VMethodInfo.h"
#include "runtime/LegacyHandles.h"
#include "language/values/VDataSource.h"
#include "listbox/VGridDataArray.h"
#include "listbox/VGridDataKinds.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

// ---- IGridDataCache

IGridDataCache::~IGridDataCache() {
  for (VValueSingle* v : fSlots) delete v;
}

void IGridDataCache::ResizeSlots(sLONG n) {
  if (n < 0) n = 0;
  while (sLONG(fSlots.size()) > n) {
    delete fSlots.back();
    fSlots.pop_back();
  }
  fSlots.resize(size_t(n), nullptr);
}

void IGridDataCache::StoreAtSlot(sLONG slot, const VValueSingle* value) {
  if (slot < 0 || slot >= GetSlotCount()) return;
  VValueSingle*& held = fSlots[size_t(slot)];
  delete held;
  held = value ? static_cast<VValueSingle*>(value->Clone()) : nullptr;
}

VValueSingle* IGridDataCache::FetchRow(sLONG row) const {
  const sLONG slot = row - fFirst - 1;
  if (slot < 0 || slot >= GetSlotCount() || !fSlots[size_t(slot)]) return nullptr;
  return static_cast<VValueSingle*>(fSlots[size_t(slot)]->Clone());
}

bool IGridDataCache::IsSlotFilled(sLONG slot) const {
  return slot >= 0 && slot < GetSlotCount() && fSlots[size_t(slot)] != nullptr;
}

void IGridDataCache::ShiftSlots(sLONG m) {
  const sLONG n = GetSlotCount();
  const sLONG k = m < 0 ? -m : m;
  if (k == 0) return;
  if (k >= n) {
    for (VValueSingle*& v : fSlots) {
      delete v;
      v = nullptr;
    }
    return;
  }
  for (sLONG i = 0; i < k; ++i) {
    if (m < 0) {
      delete fSlots.front();
      fSlots.pop_front();
      fSlots.push_back(nullptr);
    } else {
      delete fSlots.back();
      fSlots.pop_back();
      fSlots.push_front(nullptr);
    }
  }
}

// ---- VGridData

VGridData::~VGridData() = default;

void VGridData::AdoptCellValue(sLONG row, VValueSingle* value, sLONG index) {
  SetCellValue(row, value, index);
  delete value;
}

bool VGridData::MoveRow(sLONG from, sLONG to, std::vector<VDataSource*>* done) {
  VValueSingle* value = GetCellValue(from, 0);
  const bool deleted = DeleteRows(from, 1, done);
  const bool inserted = InsertRows(to, 1, done);
  SetCellValue(to, value, 0);
  delete value;
  return deleted && inserted;
}

bool VGridData::GetVariableReference(VariableReference* out) const {
  VDataSource* source = GetDataSource(0);
  return source && source->GetReference(out);
}

void VGridData::SetHierarchical(bool hierarchical, bool trim) {
  fHierarchical = hierarchical;
  if (trim) KeepFirstArrayOnly();
  NotifyValueChanged();
}

// ---- factories

VGridData* NewGridDataFromBag(const VString& key, const VValueBag& bag, IQzDatabase* structure) {
  const VValueBag* element = bag.GetElement(key);
  if (!element) return nullptr;
  sLONG kind = 0;
  element->GetLong("kind", kind);
  VGridData* data = nullptr;
  const VValueBag* sub = nullptr;
  switch (kind) {
    case kGridDataArray:
      if ((sub = element->GetElement("array"))) data = new VGridDataArray();
      break;
    case kGridDataField:
      if ((sub = element->GetElement("field"))) data = new VGridDataField();
      break;
    case kGridDataExpression:
      if ((sub = element->GetElement("expression"))) data = new VGridDataExpression();
      break;
    case kGridDataVariable:
      if ((sub = element->GetElement("variable"))) data = new VGridDataVariable();
      break;
    default:
      break;
  }
  if (data) data->ReadFromBag(*sub, structure);
  return data;
}

void SaveGridDataToBag(const VGridData* data, const VString& key, VValueBag& bag) {
  if (!data) return;
  VValueBag* element = bag.AddElement(key);
  if (data->GetDataKind() != 0) element->SetLong("kind", data->GetDataKind());
  VValueBag* sub = new VValueBag;
  VString name;
  data->SaveToBag(*sub, name);
  element->AddElement(name, sub);
  sub->Release();
}

namespace {
bool IsNameChar(UniChar c) { return c == u'_' || (c < 128 ? std::isalnum(int(c)) != 0 : c != 0x25CA); }

// "[Table]field" alone: the table and field numbers (0 when it is not one).
bool ReadFieldReference(const VString& text, IQzDatabase* structure, sLONG& outTable, sLONG& outField) {
  outTable = outField = 0;
  VString t = text;
  t.RemoveWhiteSpaces();
  if (t.GetLength() < 4 || t[0] != u'[') return false;
  const VIndex close = t.FindRawString(VString("]"));
  if (close < 3 || close >= t.GetLength()) return false;
  const VString table = t.GetSubString(2, close - 2);
  const VString field = t.GetSubString(close + 1, t.GetLength() - close);
  for (sLONG i = 0; i < field.GetLength(); ++i)
    if (!IsNameChar(field[i]) && field[i] != u' ') return false;
  if (!structure) return false;
  outTable = structure->GetTableNumber(table);
  const IQzTableProxy* proxy = outTable > 0 ? structure->GetTableProxy(outTable) : nullptr;
  outField = proxy ? proxy->FindFieldNumber(field) : 0;
  return outField > 0;
}

// A variable name alone, its scope prefix and constant element indexes allowed.
bool ReadVariableName(const VString& text, VString& outName, uint8_t& outScope) {
  VString t = text;
  t.RemoveWhiteSpaces();
  VString bare;
  outScope = ParseVariableName(t, bare);
  // Constant element indexes are dropped.
  if (VIndex brace = bare.FindRawString(VString("{")); brace > 0) {
    for (sLONG i = brace - 1; i < bare.GetLength(); ++i) {
      const UniChar c = bare[i];
      if (!(c == u'{' || c == u'}' || (c >= u'0' && c <= u'9'))) return false;
    }
    bare.Truncate(brace - 1);
  }
  if (bare.IsEmpty()) return false;
  for (sLONG i = 0; i < bare.GetLength(); ++i)
    if (!IsNameChar(bare[i])) return false;
  if (bare[0] >= u'0' && bare[0] <= u'9') return false;
  outName = bare;
  return true;
}
}  // namespace

VGridData* NewGridDataFromText(const VString& text, bool arrayColumn, IQzDatabase* structure) {
  if (text.IsEmpty()) return nullptr;
  Handle tokens = ParseFormulaText(0, text, structure);
  if (!tokens) return nullptr;
  sLONG table = 0, field = 0;
  if (ReadFieldReference(text, structure, table, field)) return new VGridDataField(text, tokens, table, field);
  VString name;
  uint8_t scope = kGridScopeProcess;
  bool isMethod = false;
  if (ReadVariableName(text, name, scope) && structure && scope == kGridScopeProcess) {
    isMethod = VRefPtr<VMethodInfo>::Adopt(structure->RetainMethodInfoByName(name)).Get() != nullptr;
  }
  if (!isMethod && ReadVariableName(text, name, scope)) {
    DisposeHandleChecked(tokens);
    if (arrayColumn) return new VGridDataArray(name, scope);
    VGridVariable* binding = new VGridVariable(name, scope);
    VGridData* data = new VGridDataVariable(binding);
    binding->Release();
    return data;
  }
  return new VGridDataExpression(text, tokens);
}
