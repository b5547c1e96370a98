#pragma once
#include "platform/fundus/VObject.h"

namespace nexa {

// A JSON object value of the toolbox, shared by reference count (the language's object values
// hold one reference each).
class VJSONObject : public VRefCountable {
 public:
  VJSONObject();

 protected:
  ~VJSONObject() override;
};

}  // namespace nexa
