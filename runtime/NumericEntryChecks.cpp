#include "runtime/NumericEntryChecks.h"

#include <cmath>

#include "runtime/NumberText.h"

bool IsRealEntryValid(const double* value) {
  if (!std::isfinite(*value)) return false;
  nexa::VString text;
  RealToString(*value, text, false);
  return !text.IsEmpty() && text.FindRawString(nexa::VString("nan")) == 0;
}

bool FitsInteger16(const double* value) { return *value >= -32768.0 && *value <= 32767.0; }

bool FitsInteger32(const double* value) { return *value >= -2147483648.0 && *value <= 2147483647.0; }
