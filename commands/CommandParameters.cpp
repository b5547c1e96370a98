#include "commands/CommandParameters.h"

#include "language/values/ValueConversions.h"

using nexa::sLONG;

bool GetTextParameter(const CommandCall& call, sLONG n, nexa::VString& out) {
  const ValueCell* cell = GetCommandValueParameter(call, n);
  return cell && IsTextValueType(cell->type) && TextCellToString(cell, out);
}

bool GetOptionalLongParameter(const CommandCall& call, sLONG n, sLONG* out) {
  const ValueCell* cell = GetCommandValueParameter(call, n);
  sLONG value = 0;
  if (!cell || !ValueCellToLong(cell, &value, false)) return false;
  *out = value;
  return true;
}

bool GetRealParameter(const CommandCall& call, sLONG n, double* out) {
  const ValueCell* cell = GetCommandValueParameter(call, n);
  double value = 0;
  if (!cell || !ValueCellToReal(cell, &value, false)) return false;
  *out = value;
  return true;
}

bool GetBooleanParameter(const CommandCall& call, sLONG n, bool* out) {
  const ValueCell* cell = GetCommandValueParameter(call, n);
  bool value = false;
  if (!cell || !ValueCellToBoolean(cell, &value, false)) return false;
  *out = value;
  return true;
}

void SetTextResult(CommandCall& call, const nexa::VString& text) {
  if (call.result) StringToTextCell(text, call.result);
}

void SetLongResult(CommandCall& call, sLONG value) {
  if (!call.result) return;
  call.result->type = VT_LONGINT;
  call.result->u.longint = value;
}

void SetRealResult(CommandCall& call, double value) {
  if (!call.result) return;
  call.result->type = VT_REAL;
  call.result->u.real = value;
}

void SetBooleanResult(CommandCall& call, bool value) {
  if (!call.result) return;
  call.result->type = VT_BOOLEAN;
  call.result->u.boolean = value ? 1 : 0;
}
