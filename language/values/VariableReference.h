#pragma once
// The two fixed 42-byte records that name a variable: the variable reference (the payload of a
// pointer value) and the variable designator (the input of a variable data source). Their
// layouts are shared with stored values and compiled code, so they are packed.
#include <cstddef>

#include "platform/fundus/Kernel.h"

#pragma pack(push, 2)
// A field as references and tokens name it: its number, its table's, and the path of links
// that leads to it.
struct FieldPathRecord {
  nexa::sWORD field;
  nexa::sWORD table;
  nexa::sWORD pathLength;
  nexa::sWORD path[17];
};

struct VariableReference {
  uint8_t isVariable;  // 1 variable reference; 0 table/field reference or nil
  uint8_t scope;       // 0 local, 1 process, 2 interprocess
  union {
    struct {
      uint8_t name[32];  // length-prefixed, at most 31 characters
      nexa::sLONG elementIndex;  // -1: the whole variable
      nexa::sLONG owner;
    } variable;
    FieldPathRecord field;
  } u;
};

struct VariableDesignator {
  uint8_t name[32];
  nexa::sLONG elementIndex;  // -1: the whole variable
  nexa::sLONG secondIndex;   // -1: none
  uint8_t scope;
  uint8_t spare;
};
#pragma pack(pop)

static_assert(sizeof(VariableReference) == 42);
static_assert(offsetof(VariableReference, u.variable.elementIndex) == 34);
static_assert(offsetof(VariableReference, u.variable.owner) == 38);
static_assert(offsetof(VariableReference, u.field.table) == 4);
static_assert(sizeof(VariableDesignator) == 42);

constexpr nexa::sLONG kMaxVariableNameLength = 31;

// The nil reference: no variable, table, field or path.
void ClearVariableReference(VariableReference* reference);
bool IsNilVariableReference(const VariableReference* reference);
// Copies a designator, cutting the name to 31 characters.
void CopyVariableDesignator(const VariableDesignator* source, VariableDesignator* target);
