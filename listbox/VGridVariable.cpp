#include "listbox/VGridVariable.h"

#include "language/values/VDataSource.h"
#include "listbox/VFormGrid.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

VGridVariable::VGridVariable(const VGridVariable& other)
    : VRefCountable(), fSource(other.fSource), fName(other.fName), fScope(other.fScope), fFlag(other.fFlag) {
  if (fSource) fSource->Retain();
}

VGridVariable::VGridVariable(VDataSource* source) : fSource(source) {
  if (fSource) fSource->Retain();
}

VGridVariable::VGridVariable(const VString& name, uint8_t scope) { SetName(name, scope); }

VGridVariable::~VGridVariable() {
  if (fSource) fSource->Release();
}

VGridVariable& VGridVariable::operator=(const VGridVariable& other) {
  if (this == &other) return *this;
  if (other.fSource != fSource) {
    if (other.fSource) other.fSource->Retain();
    if (fSource) fSource->Release();
    fSource = other.fSource;
  }
  fName = other.fName;
  fScope = other.fScope;
  fFlag = other.fFlag;
  return *this;
}

void VGridVariable::SetName(const VString& name, uint8_t scope) {
  if (scope == kGridScopeFromName) {
    fScope = ParseVariableName(name, fName);
  } else {
    fName = name;
    fScope = scope;
  }
}

void VGridVariable::SetDataSource(VDataSource* source) {
  if (source != fSource) {
    if (source) source->Retain();
    if (fSource) fSource->Release();
    fSource = source;
  }
  fChangeToken = 0;
  fFlag = false;
}

sWORD VGridVariable::GetValueKind() const {
  if (!fSource) return 0;
  return GridValueKindOfType(fSource->GetValueType(nullptr));
}

bool VGridVariable::BindByName(VFormGrid* listBox) {
  if (!listBox || fSource || fScope == kGridScopeFromName || fName.IsEmpty()) return false;
  VDataSource* source = listBox->NewVariableDataSource(fScope, fName);
  SetDataSource(source);
  if (source) source->Release();
  return fSource != nullptr;
}

bool VGridVariable::BindDynamic(VFormGrid* listBox, uint8_t valueType, bool asArray) {
  if (!listBox || fSource || !fName.IsEmpty()) return false;
  VDataSource* source = listBox->NewDynamicVariable(valueType, asArray);
  SetDataSource(source);
  if (source) source->Release();
  return fSource != nullptr;
}

bool VGridVariable::PollChange() {
  if (!fSource) return false;
  const uLONG stamp = fSource->GetStamp();
  if (stamp == fChangeToken) return false;
  fChangeToken = stamp;
  return true;
}

void VGridVariable::RememberMark() { fMarkToken = fSource ? fSource->GetStamp() : 0; }

bool VGridVariable::MarkUnchanged() const { return !fSource || fSource->GetStamp() == fMarkToken; }

void VGridVariable::SaveToBag(VValueBag& bag, VString& outKind) const {
  bag.SetString("name", GetQualifiedName());
  outKind = "variable";
}

void VGridVariable::ReadFromBag(const VValueBag& bag) {
  VString name;
  if (!bag.GetString("name", name)) return;
  SetName(name, kGridScopeFromName);
}
