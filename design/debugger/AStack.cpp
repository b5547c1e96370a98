#include "design/debugger/AStack.h"

#include "language/interpreter/calcblock.h"

namespace {

nexa::sLONG8 StackSpaceOfCell(const ValueCell& cell) {
  nexa::sLONG8 bytes = 4;
  // Reals and the two kinds of 10-byte numbers.
  if (cell.type == VT_REAL || cell.type == 27 || cell.type == 28) bytes = 10;
  if (cell.type == VT_FIXED_STRING) bytes = cell.u.fixedString.declaredLength;
  return (bytes + 3) & ~nexa::sLONG8(3);
}

}  // namespace

nexa::sLONG8 AStack::ComputeStackSpace() const {
  nexa::sLONG8 total = 0;
  for (size_t i = 0; i < fCount; ++i) {
    const AStackFrame& frame = fFrames[i];
    if (frame.state && frame.state->parameters)
      for (nexa::sLONG n = 0; n <= frame.state->parameterCount; ++n) total += StackSpaceOfCell(frame.state->parameters[n]);
    if (frame.locals)
      for (nexa::sLONG n = 0; n < frame.locals->GetCount(); ++n) {
        Handle record = frame.locals->GetRecordAt(n);
        if (record && *record) total += StackSpaceOfCell(reinterpret_cast<const VariableRecord*>(*record)->value);
      }
  }
  return total;
}
