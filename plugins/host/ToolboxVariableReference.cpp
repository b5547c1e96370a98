#include "plugins/host/ToolboxVariableReference.h"

#include <cstring>

namespace {

constexpr int kToolboxOwnerAt = 32;
constexpr int kToolboxIndexAt = 36;
constexpr int kToolboxScopeAt = 40;

}  // namespace

void ToToolboxVariableReference(const VariableReference& reference, uint8_t out[kToolboxVariableReferenceSize]) {
  std::memset(out, 0, kToolboxVariableReferenceSize);
  if (reference.isVariable) {
    const uint8_t* name = reference.u.variable.name;
    const uint8_t length = name[0] > kMaxVariableNameLength ? uint8_t(kMaxVariableNameLength) : name[0];
    out[0] = length;
    std::memcpy(out + 1, name + 1, length);
    std::memcpy(out + kToolboxOwnerAt, &reference.u.variable.owner, 4);
    std::memcpy(out + kToolboxIndexAt, &reference.u.variable.elementIndex, 4);
    out[kToolboxScopeAt] = reference.scope;
    return;
  }
  std::memcpy(out + 2, &reference.u.field.field, 2);
  std::memcpy(out + 4, &reference.u.field.table, 2);
}

void FromToolboxVariableReference(const uint8_t in[kToolboxVariableReferenceSize], VariableReference* out) {
  ClearVariableReference(out);
  if (in[0] != 0) {
    const uint8_t length = in[0] > kMaxVariableNameLength ? uint8_t(kMaxVariableNameLength) : in[0];
    out->isVariable = 1;
    out->scope = in[kToolboxScopeAt];
    out->u.variable.name[0] = length;
    std::memcpy(out->u.variable.name + 1, in + 1, length);
    std::memcpy(&out->u.variable.owner, in + kToolboxOwnerAt, 4);
    std::memcpy(&out->u.variable.elementIndex, in + kToolboxIndexAt, 4);
    return;
  }
  std::memcpy(&out->u.field.field, in + 2, 2);
  std::memcpy(&out->u.field.table, in + 4, 2);
}
