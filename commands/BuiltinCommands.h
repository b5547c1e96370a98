#pragma once
// Command numbers the program itself refers to.
#include "platform/fundus/Kernel.h"

enum : nexa::sLONG {
  kCommandAlert = 41,
  kCommandConfirm = 162,
  kCommandTrue = 214,
  kCommandFalse = 215,
};
