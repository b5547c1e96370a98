#include "design/debugger/AStack.h"

#include <algorithm>
#include <cstring>

#include "language/interpreter/calcblock.h"
#include "legacy/compat/MacCharset.h"

namespace {

nexa::sLONG8 StackSpaceOfCell(const ValueCell& cell) {
  nexa::sLONG8 bytes = 4;
  // Reals and the two kinds of 10-byte numbers.
  if (cell.type == VT_REAL || cell.type == 27 || cell.type == 28) bytes = 10;
  if (cell.type == VT_FIXED_STRING) bytes = cell.u.fixedString.declaredLength;
  return (bytes + 3) & ~nexa::sLONG8(3);
}

}  // namespace

void GetFrameMethodName(const AStackFrame& frame, nexa::VString& out) {
  out.Clear();
  if (frame.descriptor) {
    frame.descriptor->GetName(out, 1);
  } else if (frame.compiledMethod) {
    nexa::sWORD length;
    std::memcpy(&length, frame.compiledMethod + 4, sizeof length);
    if (!MacStringToVString(frame.compiledMethod + 6, std::clamp<nexa::sWORD>(length, 0, 255), out)) out.Clear();
  }
}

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
