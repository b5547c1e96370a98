#pragma once
// A decoded variable or field token as command calls carry it in their reference blocks: the
// kind and attribute bytes, then the operands. Kind 9 names a variable (its scope in the scope
// byte), kind 3 a field.
#include <cstddef>

#include "language/values/VariableReference.h"
#include "platform/fundus/Kernel.h"

#pragma pack(push, 2)
struct VariableToken {
  uint8_t kind;
  uint8_t attribute;
  union {
    struct {
      uint8_t name[32];          // length-prefixed
      nexa::sLONG elementIndex;  // -1: the whole variable
      uint8_t scope;             // 0 local, 1 process, 2 interprocess
      uint8_t spare;
      nexa::sLONG owner;
    } variable;
    FieldPathRecord field;
  } u;
};
#pragma pack(pop)

static_assert(offsetof(VariableToken, u.variable.elementIndex) == 34);
static_assert(offsetof(VariableToken, u.variable.scope) == 38);
static_assert(offsetof(VariableToken, u.variable.owner) == 40);
static_assert(offsetof(VariableToken, u.field.table) == 4);

constexpr uint8_t kTokenKindField = 3;
constexpr uint8_t kTokenKindVariable = 9;
