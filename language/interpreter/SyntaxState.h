#pragma once

#include <cstdint>

#include "platform/fundus/Kernel.h"

// One state of a command's compiled syntax (12 bytes from offset 4 + 12 * (n - 1)), read by the
// interpreter's parameter matching and by the build's parameter count check alike.
struct SyntaxState {
  uint8_t kind;
  nexa::sWORD failure;
  bool optional;
  uint8_t mode;
  bool separator;
  nexa::sWORD next;
  nexa::sWORD alternative;
};

SyntaxState ReadSyntaxState(const uint8_t* syntax, nexa::sLONG n);
