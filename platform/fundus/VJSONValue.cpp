#include "platform/fundus/VJSONValue.h"

#include <limits>
#include <new>

#include "platform/fundus/VJSONCloner.h"
#include "platform/fundus/VJSONWriter.h"
#include "platform/fundus/VTime.h"

namespace nexa {

namespace {

const VJSONValue& UndefinedValue() {
  static const VJSONValue undefined;
  return undefined;
}

const VString& EmptyString() {
  static const VString empty;
  return empty;
}

}  // namespace

// --- VJSONValue ------------------------------------------------------------------------

VJSONValue::VJSONValue() = default;
VJSONValue::VJSONValue(const VJSONValue& other) = default;
VJSONValue::VJSONValue(VJSONValue&& other) noexcept = default;
VJSONValue& VJSONValue::operator=(const VJSONValue& other) = default;
VJSONValue& VJSONValue::operator=(VJSONValue&& other) noexcept = default;
VJSONValue::~VJSONValue() = default;

VJSONValue::VJSONValue(JSONType type) {
  switch (type) {
    case JSON_object:
      SetObject(VRefPtr<VJSONObject>::Adopt(new VJSONObject).Get());
      break;
    case JSON_array:
      SetArray(VRefPtr<VJSONArray>::Adopt(new VJSONArray).Get());
      break;
    case JSON_string:
      SetString(VString());
      break;
    case JSON_number:
      SetNumber(0);
      break;
    case JSON_null:
    case JSON_true:
    case JSON_false:
      Reset(type);
      break;
    default:
      break;
  }
}

VJSONValue::VJSONValue(bool value) { SetBool(value); }
VJSONValue::VJSONValue(sLONG value) { SetNumber(value); }
VJSONValue::VJSONValue(sLONG8 value) { SetNumber(Real(value)); }
VJSONValue::VJSONValue(Real value) { SetNumber(value); }
VJSONValue::VJSONValue(const char* utf8) { SetString(VString(utf8)); }
VJSONValue::VJSONValue(const VString& value) { SetString(value); }
VJSONValue::VJSONValue(VJSONObject* object) { SetObject(object); }
VJSONValue::VJSONValue(VJSONArray* array) { SetArray(array); }
VJSONValue::VJSONValue(const VTime& time) { SetTime(time); }

void VJSONValue::Reset(JSONType type) {
  fType = type;
  fNumber = 0;
  fString.Clear();
  fObject = nullptr;
  fArray = nullptr;
}

Real VJSONValue::GetNumber() const { return fType == JSON_number ? fNumber : 0; }

namespace {
template <class T> T JSONNumberHeldTo(Real n) {
  if (!(n == n)) return 0;
  if (n <= Real(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (n >= Real(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return T(n);
}
}  // namespace

sLONG VJSONValue::GetLongInRange() const { return JSONNumberHeldTo<sLONG>(GetNumber()); }
sWORD VJSONValue::GetWordInRange() const { return JSONNumberHeldTo<sWORD>(GetNumber()); }
void VJSONValue::GetString(VString& out) const { out = GetString(); }
const VString& VJSONValue::GetString() const { return fType == JSON_string ? fString : EmptyString(); }
VJSONObject* VJSONValue::GetObject() const { return fType == JSON_object ? fObject.Get() : nullptr; }
VJSONArray* VJSONValue::GetArray() const { return fType == JSON_array ? fArray.Get() : nullptr; }

bool VJSONValue::GetTime(VTime& out) const {
  if (fType != JSON_string) {
    out.Clear();
    out.SetNull(true);
    return false;
  }
  return out.FromJSONString(fString);
}

void VJSONValue::SetUndefined() { Reset(JSON_undefined); }
void VJSONValue::SetNull() { Reset(JSON_null); }
void VJSONValue::SetBool(bool value) { Reset(value ? JSON_true : JSON_false); }

void VJSONValue::SetNumber(Real value) {
  Reset(JSON_number);
  fNumber = value;
}

void VJSONValue::SetString(const VString& value) {
  VString copy(value);  // the value may be our own string
  Reset(JSON_string);
  fString = copy;
  fString.SetNull(false);
}

void VJSONValue::SetObject(VJSONObject* object) {
  VRefPtr<VJSONObject> keep(object);  // the object may hold this value
  Reset(object ? JSON_object : JSON_null);
  fObject = keep;
}

void VJSONValue::SetArray(VJSONArray* array) {
  VRefPtr<VJSONArray> keep(array);
  Reset(array ? JSON_array : JSON_null);
  fArray = keep;
}

void VJSONValue::SetTime(const VTime& time) {
  VString text;
  time.GetJSONString(text);
  SetString(text);
}

VError VJSONValue::Stringify(VString& out, sLONG options) const {
  VJSONWriter writer(options);
  return writer.StringifyValue(*this, out);
}

// --- VJSONObject -----------------------------------------------------------------------

VJSONObject::VJSONObject() = default;
VJSONObject::~VJSONObject() = default;

bool VJSONObject::HasProperty(const VString& name) const { return fIndex.find(name.View()) != fIndex.end(); }

VJSONValue VJSONObject::GetProperty(const VString& name) const {
  const VJSONValue* value = FindProperty(name.View());
  return value ? *value : VJSONValue();
}

const VJSONValue* VJSONObject::FindProperty(std::u16string_view name) const {
  auto it = fIndex.find(name);
  return it == fIndex.end() ? nullptr : &fProperties[it->second].value;
}

void VJSONObject::SetProperty(const VString& name, const VJSONValue& value) {
  // A property set again, the most frequent case, is found without making its name's key.
  if (ReplaceProperty(name.View(), value)) return;
  fIndex.emplace(name.ToU16(), fProperties.size());
  fProperties.push_back({name, value});
}

bool VJSONObject::ReplaceProperty(std::u16string_view name, const VJSONValue& value) {
  auto it = fIndex.find(name);
  if (it == fIndex.end()) return false;
  fProperties[it->second].value = value;
  return true;
}

bool VJSONObject::RemoveProperty(const VString& name) {
  auto it = fIndex.find(name.View());
  if (it == fIndex.end()) return false;
  size_t position = it->second;
  fIndex.erase(it);
  // Moving the value out first: releasing it may release objects that look at this one.
  VJSONValue removed = std::move(fProperties[position].value);
  fProperties.erase(fProperties.begin() + std::ptrdiff_t(position));
  for (auto& entry : fIndex)
    if (entry.second > position) --entry.second;
  return true;
}

void VJSONObject::RemoveAllProperties() {
  std::vector<Property> removed;
  removed.swap(fProperties);
  fIndex.clear();
}

const VString& VJSONObject::GetNthName(sLONG index) const {
  return index >= 0 && index < GetPropertyCount() ? fProperties[size_t(index)].name : EmptyString();
}

const VJSONValue& VJSONObject::GetNthValue(sLONG index) const {
  return index >= 0 && index < GetPropertyCount() ? fProperties[size_t(index)].value : UndefinedValue();
}

void VJSONObject::GetPropertyNames(std::vector<VString>& out) const {
  out.clear();
  for (const auto& property : fProperties) out.push_back(property.name);
}

VError VJSONObject::Clone(VJSONValue& outValue, VJSONCloner& cloner) const {
  VRefPtr<VJSONObject> copy = VRefPtr<VJSONObject>::Adopt(new VJSONObject);
  for (const auto& property : fProperties) {
    VJSONValue value;
    VError err = cloner.CloneValue(property.value, value);
    if (err != VE_OK) return err;
    copy->SetProperty(property.name, value);
  }
  outValue.SetObject(copy.Get());
  return VE_OK;
}

bool VJSONObject::DoStringify(VString&, VJSONWriter&, VError&) const { return false; }

// --- VJSONArray ------------------------------------------------------------------------

VJSONArray::VJSONArray() = default;
VJSONArray::~VJSONArray() = default;

const VJSONValue& VJSONArray::GetNth(sLONG index) const {
  return index >= 0 && index < GetCount() ? fValues[size_t(index)] : UndefinedValue();
}

bool VJSONArray::SetNth(sLONG index, const VJSONValue& value) {
  if (index < 0) return false;
  VJSONValue keep(value);  // the value may be one of ours, moved by growing
  try {
    if (size_t(index) >= fValues.size()) fValues.resize(size_t(index) + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  VJSONValue old = std::move(fValues[size_t(index)]);
  fValues[size_t(index)] = std::move(keep);
  return true;
}

void VJSONArray::Push(const VJSONValue& value) { fValues.push_back(value); }

bool VJSONArray::InsertNth(sLONG index, const VJSONValue& value) {
  if (index < 0 || index > GetCount()) return false;
  fValues.insert(fValues.begin() + index, value);
  return true;
}

bool VJSONArray::RemoveNth(sLONG index) {
  if (index < 0 || index >= GetCount()) return false;
  VJSONValue removed = std::move(fValues[size_t(index)]);
  fValues.erase(fValues.begin() + index);
  return true;
}

void VJSONArray::Clear() {
  std::vector<VJSONValue> removed;
  removed.swap(fValues);
}

VError VJSONArray::Clone(VJSONValue& outValue, VJSONCloner& cloner) const {
  VRefPtr<VJSONArray> copy = VRefPtr<VJSONArray>::Adopt(new VJSONArray);
  copy->fValues.reserve(fValues.size());
  for (const auto& element : fValues) {
    VJSONValue value;
    VError err = cloner.CloneValue(element, value);
    if (err != VE_OK) return err;
    copy->fValues.push_back(std::move(value));
  }
  outValue.SetArray(copy.Get());
  return VE_OK;
}

}  // namespace nexa
