#pragma once
// The interpreter's operand record: a kind byte, a second byte and a payload whose meaning
// depends on the kind. It is an in-memory record; in this build the value cell inside it has
// its 64-bit size, so the record is larger than the 262 bytes of the 32-bit layout.
#include "language/values/ValueCell.h"

constexpr nexa::sLONG kOperandFieldLevels = 120;

// A variable as the tokens name it: name, element index, scope kind and owner.
struct OperandVariable {
  uint8_t name[32];  // length-prefixed, at most 31 characters
  nexa::sLONG elementIndex;
  uint8_t scope;
  uint8_t spare;
  nexa::sLONG owner;
};

struct OperandRecord {
  uint8_t kind;
  uint8_t second;
  union {
    nexa::sLONG longValue;  // kind 0
    nexa::sWORD wordValue;  // kinds 1, 13
    ValueCell cell;         // kind 2
    struct {
      nexa::sWORD first;
      nexa::sWORD second;
      nexa::sWORD count;
      nexa::sWORD values[kOperandFieldLevels];
    } field;                    // kind 3
    OperandVariable variable;   // kinds 9, 26, 35
    uint8_t name[32];           // kinds 11, 22, 36: length-prefixed, capacity 32
    struct {
      uint8_t first;
      uint8_t second;
      uint8_t text[256];        // length-prefixed
    } bytesAndText;             // kinds 23, 27, 39
    uint8_t raw[sizeof(ValueCell) > 260 ? sizeof(ValueCell) : 260];
  } u;
};

// Copies what the kind uses; a value cell is copied with its storage. False when that copy
// runs out of memory. Counts and lengths are kept within the record.
bool CopyOperandRecord(const OperandRecord* source, OperandRecord* destination);
