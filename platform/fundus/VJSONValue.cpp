#include "platform/fundus/VJSONValue.h"

namespace nexa {

VJSONObject::VJSONObject() = default;
VJSONObject::~VJSONObject() = default;

}  // namespace nexa
