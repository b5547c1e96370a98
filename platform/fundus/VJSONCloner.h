#pragma once
#include <vector>

#include "platform/fundus/VJSONValue.h"

namespace nexa {

// Deep copies of JSON values: every object and array is copied through its own Clone, so that
// subclasses decide how they copy. An object or array that holds itself gives VE_JSON_CYCLE,
// nesting deeper than kJSONMaxDepth VE_JSON_TOO_DEEP; the out value is then undefined.
class VJSONCloner : public VObject {
 public:
  VJSONCloner();
  ~VJSONCloner() override;

  VError CloneValue(const VJSONValue& value, VJSONValue& outValue);
  VError CloneObject(const VJSONObject* object, VJSONValue& outValue);  // null gives null
  VError CloneArray(const VJSONArray* array, VJSONValue& outValue);     // null gives null

 private:
  template <class T>
  VError CloneContainer(const T* container, VJSONValue& outValue);

  std::vector<const void*> fOpen;
};

}  // namespace nexa
