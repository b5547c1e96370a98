#pragma once
// How compiled code designates variables: a variable reference (42 bytes) whose name holds an
// address form instead of a name. A name of 5 bytes or more whose first character is 7 or less
// is an address form:
//   1, then a 32-bit offset from the interprocess base (the header copy);
//   7, then a 32-bit offset from the process frame of the owning process;
//   3, then the 64-bit address of the cell and a 32-bit check (12 bytes); a method's local adds
//     the 32-bit number of the hold its method took on its cells (16 bytes).
// The check makes an absolute address unforgeable: only the runtime makes that form, and a
// reference read from outside (a stored or received pointer) cannot name arbitrary memory.
// Other names are real names, looked up in the variable tables.
#include <cstdint>

#include "platform/fundus/Kernel.h"

struct ValueCell;

enum ECompiledAddressMode : uint8_t {
  kAddressInterprocess = 1,
  kAddressAbsolute = 3,
  kAddressProcess = 7,
};

constexpr uint8_t kOffsetAddressLength = 5;
constexpr uint8_t kAbsoluteAddressLength = 13;
constexpr uint8_t kHeldAddressLength = 17;

// The 44-byte designation that compiled services take (the reference's first 38 bytes, the kind
// byte and the owning process, 0 for the calling one).
#pragma pack(push, 2)
struct CompiledDesignation {
  uint8_t isVariable;
  uint8_t scope;
  uint8_t name[32];
  nexa::sLONG elementIndex;
  uint8_t kind;
  uint8_t spare;
  nexa::sLONG owner;
};
#pragma pack(pop)
static_assert(sizeof(CompiledDesignation) == 44);

inline bool IsAddressForm(const uint8_t* name) { return name[0] >= 5 && name[1] <= 7; }
// Whether an address form is relative to a process (its owner's frame) rather than absolute or
// interprocess: modes 1 and 7 as the owner rule of designation copies has it.
inline bool IsProcessRelativeForm(const uint8_t* name) { return name[1] == 1 || name[1] == 7; }

void MakeOffsetAddressForm(uint8_t* name, uint8_t mode, nexa::sLONG offset);
void MakeAbsoluteAddressForm(uint8_t* name, const ValueCell* cell);
// The offset of a form of mode 1 or 7.
nexa::sLONG AddressFormOffset(const uint8_t* name);
// The cell of an absolute form; null when the form is short or its check fails.
ValueCell* AddressFormCell(const uint8_t* name);
// The hold an absolute form of a local names (0 for none), and setting it (0 leaves none).
nexa::uLONG AddressFormHold(const uint8_t* name);
void SetAddressFormHold(uint8_t* name, nexa::uLONG hold);
