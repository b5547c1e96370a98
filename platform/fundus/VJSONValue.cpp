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

namespace {

// FNV-1a over the name's UTF-16 units, folded to 32 bits: names are short and this is cheap.
uint32_t HashName(std::u16string_view name) noexcept {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (char16_t unit : name) hash = (hash ^ uint64_t(unit)) * 0x100000001b3ULL;
  return uint32_t(hash ^ (hash >> 32));
}

// Names are short: a loop that stops at the first unit differing beats a call to memcmp.
bool SameName(const VString& held, std::u16string_view name) noexcept {
  const std::u16string_view view = held.View();
  if (view.size() != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (view[i] != name[i]) return false;
  return true;
}

}  // namespace

size_t VJSONObject::Find(std::u16string_view name) const {
  const size_t count = fProperties.size();
  const size_t last = fLastFound.load(std::memory_order_relaxed);
  if (last < count && SameName(fProperties[last].name, name)) return last;
  size_t found = kNotFound;
  if (fSlots.empty()) {
    for (size_t i = 0; i < count; ++i) {
      if (SameName(fProperties[i].name, name)) {
        found = i;
        break;
      }
    }
  } else {
    const uint32_t hash = HashName(name);
    const size_t mask = fSlots.size() - 1;
    for (size_t slot = hash & mask; fSlots[slot] != 0; slot = (slot + 1) & mask) {
      const uint64_t entry = fSlots[slot];
      const size_t position = size_t(uint32_t(entry)) - 1;
      if (uint32_t(entry >> 32) == hash && SameName(fProperties[position].name, name)) {
        found = position;
        break;
      }
    }
  }
  if (found != kNotFound) fLastFound.store(uint32_t(found), std::memory_order_relaxed);
  return found;
}

void VJSONObject::Index(size_t position, uint32_t hash) {
  const size_t mask = fSlots.size() - 1;
  size_t slot = hash & mask;
  while (fSlots[slot] != 0) slot = (slot + 1) & mask;
  fSlots[slot] = (uint64_t(hash) << 32) | uint64_t(position + 1);
}

void VJSONObject::IndexAll() {
  const size_t count = fProperties.size();
  if (count < kIndexedFrom) {
    std::vector<uint64_t>().swap(fSlots);
    return;
  }
  size_t size = 16;
  while (size < count * 2) size *= 2;
  fSlots.assign(size, 0);
  for (size_t i = 0; i < count; ++i) Index(i, HashName(fProperties[i].name.View()));
}

void VJSONObject::Append(const VString& name, const VJSONValue& value) {
  fProperties.push_back({name, value});
  const size_t count = fProperties.size();
  if (count < kIndexedFrom) return;
  if (fSlots.size() < count * 2)
    IndexAll();
  else
    Index(count - 1, HashName(name.View()));
}

bool VJSONObject::HasProperty(const VString& name) const { return Find(name.View()) != kNotFound; }

VJSONValue VJSONObject::GetProperty(const VString& name) const {
  const VJSONValue* value = FindProperty(name.View());
  return value ? *value : VJSONValue();
}

const VJSONValue* VJSONObject::FindProperty(std::u16string_view name) const {
  const size_t position = Find(name);
  return position == kNotFound ? nullptr : &fProperties[position].value;
}

VJSONValue* VJSONObject::FindPropertyToChange(std::u16string_view name) {
  const size_t position = Find(name);
  return position == kNotFound ? nullptr : &fProperties[position].value;
}

void VJSONObject::SetProperty(const VString& name, const VJSONValue& value) {
  if (!ReplaceProperty(name.View(), value)) Append(name, value);
}

bool VJSONObject::ReplaceProperty(std::u16string_view name, const VJSONValue& value) {
  const size_t position = Find(name);
  if (position == kNotFound) return false;
  fProperties[position].value = value;
  return true;
}

bool VJSONObject::RemoveProperty(const VString& name) {
  const size_t position = Find(name.View());
  if (position == kNotFound) return false;
  // Moving the value out first: releasing it may release objects that look at this one.
  VJSONValue removed = std::move(fProperties[position].value);
  fProperties.erase(fProperties.begin() + std::ptrdiff_t(position));
  IndexAll();
  return true;
}

void VJSONObject::RemoveAllProperties() {
  std::vector<Property> removed;
  removed.swap(fProperties);
  std::vector<uint64_t>().swap(fSlots);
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
