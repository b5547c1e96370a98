#include "platform/fundus/VJSONCloner.h"

#include <algorithm>

namespace nexa {

VJSONCloner::VJSONCloner() = default;
VJSONCloner::~VJSONCloner() = default;

template <class T>
VError VJSONCloner::CloneContainer(const T* container, VJSONValue& outValue) {
  outValue.SetUndefined();
  if (!container) {
    outValue.SetNull();
    return VE_OK;
  }
  if (std::find(fOpen.begin(), fOpen.end(), container) != fOpen.end()) return VE_JSON_CYCLE;
  if (sLONG(fOpen.size()) >= kJSONMaxDepth) return VE_JSON_TOO_DEEP;
  fOpen.push_back(container);
  VError err = container->Clone(outValue, *this);
  fOpen.pop_back();
  if (err != VE_OK) outValue.SetUndefined();
  return err;
}

VError VJSONCloner::CloneObject(const VJSONObject* object, VJSONValue& outValue) {
  return CloneContainer(object, outValue);
}

VError VJSONCloner::CloneArray(const VJSONArray* array, VJSONValue& outValue) {
  return CloneContainer(array, outValue);
}

VError VJSONCloner::CloneValue(const VJSONValue& value, VJSONValue& outValue) {
  if (value.IsObject()) return CloneObject(value.GetObject(), outValue);
  if (value.IsArray()) return CloneArray(value.GetArray(), outValue);
  outValue = value;
  return VE_OK;
}

}  // namespace nexa
