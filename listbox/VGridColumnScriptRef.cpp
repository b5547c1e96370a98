#include "listbox/VGridColumnScriptRef.h"

#include <algorithm>
#include <iterator>

#include "language/interpreter/VQzPointer.h"
#include "language/values/VariableReference.h"

using nexa::sLONG;
using nexa::uLONG;

namespace {
// The events a column's method hears for its header.
constexpr sLONG kHeaderEvents[] = {30, 42};
}  // namespace

VGridColumnScriptRef::VGridColumnScriptRef(VQzDatabase* database, const nexa::VString& name, sLONG methodID,
                                           uLONG maskLow, uLONG maskHigh, VQzPointer* column, VQzPointer* header)
    : VScriptRef(database, name, methodID, maskLow, maskHigh), fColumn(column), fHeader(header) {}

VGridColumnScriptRef::~VGridColumnScriptRef() = default;

bool VGridColumnScriptRef::GetSelfReference(VariableReference* out, sLONG event) const {
  const bool header = std::find(std::begin(kHeaderEvents), std::end(kHeaderEvents), event) != std::end(kHeaderEvents);
  const VQzPointer* pointer = header ? fHeader.get() : fColumn.get();
  if (!pointer) {
    ClearVariableReference(out);
    return false;
  }
  *out = pointer->GetReference();
  return true;
}
