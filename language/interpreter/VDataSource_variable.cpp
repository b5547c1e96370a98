#include "language/interpreter/VDataSource_variable.h"

#include <cstring>

#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/ArrayCells.h"
#include "language/values/VQzVariables.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VString.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uLONG;

namespace {

constexpr sLONG kSelectedElement = -2;

uint8_t ElementTypeOfArray1D(const ValueCell* array, sLONG* declaredLength) {
  // A BLOB's elements are its bytes.
  if (array->type == VT_BLOB) return VT_LONGINT;
  if (array->type == VT_ARRAY_STRING) *declaredLength = GetStringArrayStride(array) - 1;
  return ElementTypeOfArray(array->type);
}

}  // namespace

uint8_t ElementTypeOfBinding(const ValueCell* array, sLONG element, sLONG secondIndex, sLONG* declaredLength) {
  sLONG length = 0;
  uint8_t type = VT_UNDEFINED;
  if (array->type == VT_ARRAY_2D) {
    if (element >= 0 && element <= ArrayLastStoredElement(array)) {
      const ValueCell* row = RowElement(array, element);
      if (secondIndex != -1) {
        type = ElementTypeOfArray1D(row, &length);
      } else if (row->type == VT_ARRAY_STRING) {
        type = VT_FIXED_STRING;
        length = GetStringArrayStride(row) - 1;
      } else {
        type = row->type;
      }
    }
  } else {
    type = ElementTypeOfArray1D(array, &length);
  }
  if (declaredLength) *declaredLength = length;
  return type;
}

VDataSource_variable::VDataSource_variable(VDBLanguageContext* context, const VariableDesignator& designator,
                                           sLONG options)
    : VDataSource(options), fContext(context) {
  Bind(designator.scope, designator.name, designator.elementIndex, designator.secondIndex);
}

VDataSource_variable::VDataSource_variable(VDBLanguageContext* context, uint8_t scope, const char* name, sLONG options)
    : VDataSource(options), fContext(context) {
  uint8_t pname[256];
  size_t length = name ? std::strlen(name) : 0;
  if (length > 255) length = 255;
  pname[0] = uint8_t(length);
  if (length) std::memcpy(pname + 1, name, length);
  Bind(scope, pname, -1, -1);
}

VDataSource_variable::VDataSource_variable(VDBLanguageContext* context, uint8_t scope, const nexa::VString& name,
                                           sLONG options)
    : VDataSource(options), fContext(context) {
  uint8_t pname[32];
  VStringToMacString(name, pname, sizeof pname);
  Bind(scope, pname, -1, -1);
}

VDataSource_variable::VDataSource_variable(VDBLanguageContext* context, uint8_t scope, const uint8_t* name,
                                           sLONG options)
    : VDataSource(options), fContext(context) {
  Bind(scope, name, -1, -1);
}

VDataSource_variable::VDataSource_variable(VDBLanguageContext* context, uint8_t scope, const uint8_t* name,
                                           sLONG element, sLONG secondIndex, sLONG options)
    : VDataSource(options), fContext(context) {
  Bind(scope, name, element, secondIndex);
}

VDataSource_variable::VDataSource_variable(VDBLanguageContext* context, const VariableToken& token, sLONG options)
    : VDataSource(options), fContext(context) {
  BindWithOwner(token.u.variable.scope, token.u.variable.name, token.u.variable.elementIndex, token.u.variable.owner);
}

VDataSource_variable::VDataSource_variable(VDBLanguageContext* context, const VariableReference& reference,
                                           sLONG options)
    : VDataSource(options), fContext(context) {
  BindWithOwner(reference.scope, reference.u.variable.name, reference.u.variable.elementIndex,
                reference.u.variable.owner);
}

VDataSource_variable::VDataSource_variable(const VDataSource_variable& other)
    : VDataSource(other.GetOptions()),
      fContext(other.fContext),
      fDesignator(other.fDesignator),
      fOwner(other.fOwner),
      fSelectedElement(other.fSelectedElement),
      fOwnerKnown(other.fOwnerKnown) {
  fPrivate.type = VT_UNDEFINED;
}

VDataSource_variable::~VDataSource_variable() { ClearValueCell(&fPrivate); }

void VDataSource_variable::BindWithOwner(uint8_t scope, const uint8_t* name, sLONG element, sLONG owner) {
  fPrivate.type = VT_UNDEFINED;
  CutVariableName(name, fDesignator.name);
  fDesignator.scope = scope;
  fDesignator.spare = 0;
  fDesignator.elementIndex = element;
  fDesignator.secondIndex = -1;
  fOwner = owner;
  fOwnerKnown = true;
}

void VDataSource_variable::Bind(uint8_t scope, const uint8_t* name, sLONG element, sLONG secondIndex) {
  fPrivate.type = VT_UNDEFINED;
  CutVariableName(name, fDesignator.name);
  fDesignator.scope = scope;
  fDesignator.spare = 0;
  fSelectedElement = element == kSelectedElement;
  fDesignator.elementIndex = fSelectedElement ? -1 : element;
  fDesignator.secondIndex = secondIndex;
  sLONG owner = 0;
  if (fContext && fContext->ResolveVariableName(scope, fDesignator.name, &owner)) fOwner = owner;
}

VDataSource* VDataSource_variable::Clone() const { return new VDataSource_variable(*this); }

bool VDataSource_variable::ReadVariable(ValueCell* out, bool* declared, bool* flag, uLONG* stamp) {
  if (fFound.Holds()) {
    VQzVariables::ReadVariableRecord(fFound.record, out, declared, flag, stamp);
    return true;
  }
  return VDBLanguageContext::RouteGetVariableInfo(fContext, fDesignator.scope, fDesignator.name, fOwner, out, declared,
                                                  flag, stamp);
}

sWORD VDataSource_variable::WriteVariable(ValueCell* value, sLONG options) {
  if (fFound.Holds()) return fFound.table->SetRecordValue(fFound.record, value, options);
  return VDBLanguageContext::RouteSetVariableInfo(fContext, fDesignator.scope, fDesignator.name, fOwner, value, options,
                                                  nullptr, nullptr);
}

sLONG VDataSource_variable::ElementNumber(const ValueCell* array) const {
  return fSelectedElement ? sLONG(GetArraySelectedElement(array)) : fDesignator.elementIndex;
}

sWORD VDataSource_variable::GetValue(ValueCell* out) {
  out->marker = 0;
  if (!IsElementBinding()) return ReadVariable(out) ? sWORD(0) : sWORD(kErrNoTarget);
  ValueCell array;
  if (!ReadVariable(&array)) {
    out->type = VT_UNDEFINED;
    return kErrNoTarget;
  }
  ValueCell element;
  bool owned = false;
  sWORD err = GetArrayElementCell(&array, ElementNumber(&array), fDesignator.secondIndex, &element, &owned, true);
  if (err != 0) {
    if (owned) ClearValueCell(&element);
    out->type = VT_UNDEFINED;
    return err;
  }
  if (owned) {
    // The cell built for the read stays here; the caller's copy borrows from it.
    ClearValueCell(&fPrivate);
    CopyValueCellRaw(&element, &fPrivate);
    CopyValueCellRaw(&fPrivate, out);
  } else {
    CopyValueCellRaw(&element, out);
  }
  out->marker = 0;
  return 0;
}

sWORD VDataSource_variable::SetValue(ValueCell* value, sLONG options) {
  if (!IsElementBinding()) return WriteVariable(value, options);
  ValueCell array;
  if (!ReadVariable(&array)) {
    if (options & kDataSourceTake) ClearValueCell(value);
    return kErrNoTarget;
  }
  sWORD err = SetArrayElementFromCell(&array, ElementNumber(&array), fDesignator.secondIndex, value, options);
  if (err != 0) return err;
  return WriteVariable(&array, 0);
}

bool VDataSource_variable::GetVariableFlag() {
  bool flag = false;
  ReadVariable(nullptr, nullptr, &flag, nullptr);
  return flag;
}

void VDataSource_variable::SetVariableFlag(bool flag) {
  VDBLanguageContext::RouteSetVariableInfo(fContext, fDesignator.scope, fDesignator.name, fOwner, nullptr, 0, &flag,
                                           nullptr);
}

uint8_t VDataSource_variable::GetValueType(sLONG* declaredLength) {
  if (declaredLength) *declaredLength = 0;
  ValueCell value;
  if (!ReadVariable(&value)) return VT_UNDEFINED;
  if (!IsElementBinding()) {
    sLONG length = 0;
    uint8_t type = GetValueCellType(&value, &length);
    if (declaredLength && (type == VT_STRING || type == VT_ARRAY_STRING || type == VT_FIXED_STRING)) {
      *declaredLength = length;
    }
    return type;
  }
  return ElementTypeOfBinding(&value, ElementNumber(&value), fDesignator.secondIndex, declaredLength);
}

bool VDataSource_variable::CanChangeType() {
  if (IsElementBinding()) return false;
  bool declared = false;
  ReadVariable(nullptr, &declared, nullptr, nullptr);
  return !declared;
}

bool VDataSource_variable::GetReference(VariableReference* out) {
  sLONG element = fDesignator.elementIndex;
  if (fSelectedElement) {
    ValueCell array;
    if (!ReadVariable(&array) || !IsArrayValueType(array.type)) {
      ClearVariableReference(out);
      return false;
    }
    element = GetArraySelectedElement(&array);
  }
  bool needsContext = !fOwnerKnown || (fOwner == 0 && fDesignator.scope == kScopeLocal);
  if (needsContext) {
    if (!fContext || !fContext->MakeVariableReference(fDesignator.scope, fDesignator.name, element, out)) {
      ClearVariableReference(out);
      return false;
    }
    if (fDesignator.scope == kScopeLocal && fOwner != 0) out->u.variable.owner = fOwner;
    return true;
  }
  ClearVariableReference(out);
  out->isVariable = 1;
  out->scope = fDesignator.scope;
  CutVariableName(fDesignator.name, out->u.variable.name);
  out->u.variable.elementIndex = element;
  // A reference must lead back to the owning context from any process: the context's
  // identifier, not a process number, names it.
  out->u.variable.owner = fOwner != 0 ? fOwner : (fContext ? fContext->GetIdentifier() : 0);
  return true;
}

VDBLanguageContext* VDataSource_variable::GetLanguageContext() const { return fContext; }

uLONG VDataSource_variable::GetStamp() {
  uLONG stamp = 0;
  if (!ReadVariable(nullptr, nullptr, nullptr, &stamp)) return 0;
  return stamp;
}

void VDataSource_variable::ValueChanged() {
  VDBLanguageContext::RouteSetVariableInfo(fContext, fDesignator.scope, fDesignator.name, fOwner, nullptr,
                                           kSetVariableNewStamp, nullptr, nullptr);
}
