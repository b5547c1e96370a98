#include "listbox/VGridDataKinds.h"

#include "database/IQzDatabase.h"
#include "database/VDataSource_field.h"
#include "database/VDBTableContext.h"
#include "design/MethodText.h"
#include "language/interpreter/VDataSource_expression.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/interpreter/VQzTokens.h"
#include "listbox/VFormGrid.h"
#include "platform/fundus/VBlob.h"
#include "platform/fundus/VValueBag.h"
#include "platform/vuzorere/MacMemory.h"
#include "runtime/QzStringLists.h"

#include <cstring>
#include <vector>

using namespace nexa;

namespace {
// Writes the token line as the element's character data: the format number, then the line.
void WriteTokensToBag(VValueBag& bag, Handle tokens, sLONG format) {
  if (!tokens) return;
  const sLONG size = sLONG(GetHandleSizeOrZero(tokens));
  std::vector<uint8_t> bytes(size_t(4 + size));
  bytes[0] = uint8_t(format >> 24);
  bytes[1] = uint8_t(format >> 16);
  bytes[2] = uint8_t(format >> 8);
  bytes[3] = uint8_t(format);
  std::memcpy(bytes.data() + 4, *tokens, size_t(size));
  VBlobWithPtr blob(bytes.data(), VSize(bytes.size()));
  bag.SetAttribute(VValueBag::CDataAttributeName(), blob);
}

Handle ReadTokensFromBag(const VValueBag& bag) {
  const VValueSingle* value = bag.GetAttribute(VValueBag::CDataAttributeName());
  const auto* blob = dynamic_cast<const VBlob*>(value);
  if (!blob || blob->GetSize() <= 4) return nullptr;
  std::vector<uint8_t> bytes(size_t(blob->GetSize()));
  if (blob->GetData(bytes.data(), VSize(bytes.size())) != 0) return nullptr;
  Handle tokens = NewHandleChecked(sLONG8(bytes.size() - 4));
  if (tokens) std::memcpy(*tokens, bytes.data() + 4, bytes.size() - 4);
  return tokens;
}

void ReplaceSource(VDataSource*& held, VDataSource* source) {
  if (source == held) return;
  if (source) source->Retain();
  if (held) held->Release();
  held = source;
}

// The cached value of the row, else an empty value.
VValueSingle* CachedOrEmpty(const IGridDataCache& cache, sLONG row) {
  VValueSingle* value = cache.FetchRow(row);
  return value ? value : new VEmpty();
}

// Writes through the source with the cache first, so that the row shows the value at once.
void WriteThrough(IGridDataCache& cache, VDataSource* source, sLONG row, const VValueSingle* value) {
  if (!source || !value) return;
  cache.StoreRow(row, value);
  source->SetVValue(value->Clone(), kDataSourceBooleanNumbers | kDataSourceConvert | kDataSourceTake);
}
}  // namespace

bool CheckFormulaBalance(const VString& text) {
  std::vector<UniChar> open;
  bool inString = false;
  UniChar last = 0;
  for (sLONG i = 0; i < text.GetLength(); ++i) {
    const UniChar c = text[i];
    if (inString) {
      if (c == u'\\') ++i;
      else if (c == u'"') inString = false;
      last = c;
      continue;
    }
    switch (c) {
      case u'"': inString = true; break;
      case u'(': case u'[': case u'{': open.push_back(c); break;
      case u')': case u']': case u'}': {
        const UniChar wanted = c == u')' ? u'(' : c == u']' ? u'[' : u'{';
        if (open.empty() || open.back() != wanted) return false;
        open.pop_back();
        break;
      }
      default: break;
    }
    if (c != u' ' && c != u'\t') last = c;
  }
  if (inString || !open.empty()) return false;
  switch (last) {
    case u'+': case u'-': case u'*': case u'/': case u'&': case u'|': case u'<': case u'>': case u'=': case u'^':
    case u'%': case u';': case u'#':
      return false;
    default:
      return last != 0;
  }
}

VString InvalidExpressionText() {
  VString text;
  if (!LookupIndexedString(text, 809, 6) || text.IsEmpty()) text = "Invalid Expression";
  return text;
}

// ---- VGridDataField

VGridDataField::VGridDataField(const VString& text, Handle tokens, sLONG table, sLONG field)
    : fText(text), fTokens(tokens), fTable(table), fField(field > 0 ? field : -1) {}

VGridDataField::VGridDataField(VDataSource* source) { SetDataSource(source, 0); }

VGridDataField::~VGridDataField() {
  if (fTokens) DisposeHandleChecked(fTokens);
  if (fSource) fSource->Release();
}

void VGridDataField::SetDataSource(VDataSource* source, sLONG) {
  if (source && !dynamic_cast<VDataSource_field*>(source)) return;
  ReplaceSource(fSource, source);
}

sLONG VGridDataField::FindColumnField(sLONG* outField) const {
  if (auto* field = dynamic_cast<VDataSource_field*>(fSource)) {
    if (outField) *outField = field->GetField();
    return field->GetTableContext() ? field->GetTableContext()->GetTableNumber() : 0;
  }
  if (outField) *outField = fTable > 0 ? fField : -1;
  return fTable > 0 ? fTable : 0;
}

void VGridDataField::SetCellValue(sLONG row, const VValueSingle* value, sLONG) {
  WriteThrough(*this, fSource, row, value);
}

VValueSingle* VGridDataField::GetCellValue(sLONG row, sLONG) const { return CachedOrEmpty(*this, row); }

uint8_t VGridDataField::GetValueType() const {
  if (fSource) return fSource->GetValueType(nullptr);
  return VT_UNDEFINED;
}

bool VGridDataField::IsReadOnly() const { return fSource == nullptr && fTable <= 0; }

void VGridDataField::Bind(VFormGrid* listBox) {
  if (fSource || !listBox) return;
  sLONG field = -1;
  const sLONG table = FindColumnField(&field);
  VDataSource* source = listBox->NewFieldDataSource(table, field);
  SetDataSource(source, 0);
  if (source) source->Release();
}

void VGridDataField::GetSourceText(VString& out) const {
  out.Clear();
  if (fTokens) TokensToText(0, fTokens, out);
  if (out.IsEmpty()) out = fText;
}

void VGridDataField::ReadFromBag(const VValueBag& bag, IQzDatabase* structure) {
  fText.Clear();
  bag.GetString("string", fText);
  if (fTokens) DisposeHandleChecked(fTokens);
  fTokens = ReadTokensFromBag(bag);
  if (!fTokens && !fText.IsEmpty()) fTokens = ParseFormulaText(0, fText, structure);
  if (fText.IsEmpty() && fTokens) TokensToText(0, fTokens, fText);
  // The field's numbers from the text, as the structure names them now.
  VGridData* parsed = structure ? NewGridDataFromText(fText, false, structure) : nullptr;
  if (auto* field = dynamic_cast<VGridDataField*>(parsed)) {
    fTable = field->fTable;
    fField = field->fField;
  }
  if (parsed) parsed->Release();
}

void VGridDataField::SaveToBag(VValueBag& bag, VString& outKind) const {
  VString text;
  GetSourceText(text);
  if (!text.IsEmpty()) bag.SetString("string", text);
  WriteTokensToBag(bag, fTokens, 20);
  outKind = "field";
}

VGridData* VGridDataField::Clone() const {
  auto* copy = new VGridDataField();
  copy->fText = fText;
  copy->fTable = fTable;
  copy->fField = fField;
  return copy;
}

// ---- VGridDataExpression

VGridDataExpression::VGridDataExpression(const VString& text, Handle tokens)
    : fText(text), fTokens(tokens), fValid(tokens != nullptr && CheckFormulaBalance(text)) {}

VGridDataExpression::~VGridDataExpression() {
  if (fTokens) DisposeHandleChecked(fTokens);
  if (fSource) fSource->Release();
}

void VGridDataExpression::SetDataSource(VDataSource* source, sLONG) {
  if (source && !dynamic_cast<VDataSource_expression*>(source)) return;
  ReplaceSource(fSource, source);
}

VValueSingle* VGridDataExpression::GetCellValue(sLONG row, sLONG) const {
  if (fValid) return CachedOrEmpty(*this, row);
  if (row == 1) return new VString(InvalidExpressionText());
  return new VEmpty();
}

VQzTokens* VGridDataExpression::NewTokens() const {
  if (!fValid || !fTokens) return nullptr;
  VQzTokens* tokens = NewEmptyTokens();
  Handle line = NewHandleChecked(GetHandleSizeOrZero(fTokens));
  if (!tokens || !line) {
    if (line) DisposeHandleChecked(line);
    if (tokens) tokens->Release();
    return nullptr;
  }
  std::memcpy(*line, *fTokens, size_t(GetHandleSizeOrZero(fTokens)));
  if (!tokens->AppendLine(line)) {
    tokens->Release();
    return nullptr;
  }
  return tokens;
}

void VGridDataExpression::Bind(VFormGrid* listBox) {
  if (fSource || !listBox || !fValid) return;
  VQzTokens* tokens = NewTokens();
  VDataSource* source = listBox->NewExpressionDataSource(tokens);
  if (tokens) tokens->Release();
  SetDataSource(source, 0);
  if (source) source->Release();
}

void VGridDataExpression::GetSourceText(VString& out) const {
  out.Clear();
  if (fTokens) TokensToText(0, fTokens, out);
  if (out.IsEmpty()) out = fText;
}

void VGridDataExpression::ReadFromBag(const VValueBag& bag, IQzDatabase* structure) {
  fText.Clear();
  bag.GetString("string", fText);
  if (fTokens) DisposeHandleChecked(fTokens);
  fTokens = ReadTokensFromBag(bag);
  sLONG setting = 1;
  bag.GetLong("value_kind", setting);
  fSetting = uint8_t(setting);
  if (fTokens && fText.IsEmpty()) TokensToText(0, fTokens, fText);
  if (!fTokens && !fText.IsEmpty()) fTokens = ParseFormulaText(0, fText, structure);
  fValid = fTokens != nullptr && CheckFormulaBalance(fText);
}

void VGridDataExpression::SaveToBag(VValueBag& bag, VString& outKind) const {
  VString text;
  GetSourceText(text);
  if (!text.IsEmpty()) bag.SetString("string", text);
  WriteTokensToBag(bag, fTokens, 20);
  if (fSetting != 1) bag.SetLong("value_kind", fSetting);
  outKind = "expression";
}

VGridData* VGridDataExpression::Clone() const {
  auto* copy = new VGridDataExpression();
  copy->fText = fText;
  copy->fSetting = fSetting;
  return copy;
}

// ---- VGridDataVariable

VGridDataVariable::VGridDataVariable() : fBinding(new VGridVariable()) {}

VGridDataVariable::VGridDataVariable(VGridVariable* binding) : fBinding(binding) { fBinding->Retain(); }

VGridDataVariable::~VGridDataVariable() { fBinding->Release(); }

void VGridDataVariable::SetDataSource(VDataSource* source, sLONG) {
  if (!dynamic_cast<VDataSource_variable*>(source)) return;
  fBinding->SetDataSource(source);
}

void VGridDataVariable::SetCellValue(sLONG row, const VValueSingle* value, sLONG) {
  WriteThrough(*this, fBinding->GetDataSource(), row, value);
}

VValueSingle* VGridDataVariable::GetCellValue(sLONG row, sLONG) const { return CachedOrEmpty(*this, row); }

uint8_t VGridDataVariable::GetValueType() const {
  if (VDataSource* source = fBinding->GetDataSource()) return source->GetValueType(nullptr);
  return GridValueTypeFromSetting(fSetting);
}

void VGridDataVariable::Bind(VFormGrid* listBox) { fBinding->BindByName(listBox); }

void VGridDataVariable::NotifyValueChanged() {
  if (VDataSource* source = fBinding->GetDataSource()) source->ValueChanged();
}

void VGridDataVariable::ReadFromBag(const VValueBag& bag, IQzDatabase*) {
  fBinding->ReadFromBag(bag);
  sLONG setting = 1;
  bag.GetLong("value_kind", setting);
  fSetting = uint8_t(setting);
}

void VGridDataVariable::SaveToBag(VValueBag& bag, VString& outKind) const {
  fBinding->SaveToBag(bag, outKind);
  if (fSetting != 1) bag.SetLong("value_kind", fSetting);
  outKind = "variable";
}

VGridData* VGridDataVariable::Clone() const {
  VRefPtr<VGridVariable> binding = VRefPtr<VGridVariable>::Adopt(new VGridVariable(*fBinding));
  auto* copy = new VGridDataVariable(binding.Get());
  copy->fSetting = fSetting;
  return copy;
}
