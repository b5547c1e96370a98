#include "language/interpreter/CompiledParameterCheck.h"

#include <cstring>
#include <vector>

#include "language/interpreter/CompiledCodeErrors.h"
#include "language/interpreter/CompiledCodeHeader.h"
#include "language/interpreter/SyntaxState.h"
#include "language/interpreter/VDBLanguageContext_compiled.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueCell.h"
#include "language/values/VariableReference.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

constexpr sWORD kErrSyntaxList = 59;
constexpr sWORD kErrEndExpected = 58;
// The cells of the command service: a variable designation (a longint of marker 1), a field
// reference (type 3, marker 1: the field word, then the table word), an operator (type 0, marker
// 2, its code first).
constexpr uint8_t kReferenceMarker = 1;
constexpr uint8_t kOperatorCellMarker = 2;
constexpr uint8_t kLineRestKind = 32;

// A parameter as the syntax sees it.
struct Parameter {
  enum Kind { kValue, kVariable, kElement, kRow, kField, kOperator } kind = kValue;
  bool known = true;      // whether the value's type is known here
  uint8_t type = VT_UNDEFINED;
  bool wholeArray = false;
  sWORD field = 0, table = 0;
  uint8_t op = 0;
};

Parameter Describe(VDBLanguageContext_compiled* context, const ValueCell* cell) {
  Parameter p;
  if (!cell) return p;
  if (cell->type == VT_LONGINT && cell->marker == kReferenceMarker) {
    VariableReference reference;
    std::memcpy(&reference, &cell->u, sizeof reference);
    const ValueCell* variable = context ? context->ResolveDesignation(&reference) : nullptr;
    const sLONG element = reference.u.variable.elementIndex;
    p.kind = element == -1 ? Parameter::kVariable : Parameter::kElement;
    p.known = variable != nullptr;
    if (!variable) return p;
    if (element == -1) {
      p.wholeArray = IsArrayValueType(variable->type);
      // Read as a value, an array gives its selected element's number.
      p.type = p.wholeArray ? uint8_t(VT_REAL) : variable->type;
    } else if (variable->type == VT_ARRAY_2D) {
      p.kind = Parameter::kRow;
      p.type = VT_REAL;
    } else {
      p.type = IsArrayValueType(variable->type) ? ElementTypeOfArray(variable->type) : uint8_t(VT_LONGINT);
    }
    return p;
  }
  if (cell->type == VT_PICTURE_OLD && cell->marker == kReferenceMarker) {
    p.kind = Parameter::kField;
    p.known = false;
    std::memcpy(&p.field, &cell->u, 2);
    std::memcpy(&p.table, reinterpret_cast<const uint8_t*>(&cell->u) + 2, 2);
    return p;
  }
  if (cell->type == 0 && cell->marker == kOperatorCellMarker) {
    p.kind = Parameter::kOperator;
    p.op = cell->u.string[0];
    return p;
  }
  p.type = cell->type;
  return p;
}

bool Fits(uint8_t kind, const Parameter& p) {
  using K = Parameter;
  if (kind >= 1 && kind <= 11) {
    if (p.kind == K::kOperator) return false;
    if ((kind == 10 || kind == 11) && p.kind == K::kVariable && p.wholeArray) return true;
    return !p.known || ValueTypeFitsKind(kind, p.type);
  }
  if (kind >= 12 && kind <= 20) {
    SyntaxReference r;
    r.variable = p.kind == K::kVariable;
    // An element of a variable not resolved here may be a row of a two-dimensional array.
    r.row = p.kind == K::kRow || (p.kind == K::kElement && !p.known);
    r.fieldReference = p.kind == K::kField;
    r.field = r.fieldReference && p.field != 0;
    r.table = r.fieldReference && p.table != 0;
    r.blobElement = p.kind == K::kElement && p.known && p.type == VT_BLOB;
    return ReferenceFitsKind(kind, r);
  }
  return p.kind == K::kOperator && OperatorFitsKind(kind, p.op);
}

bool Refuse(CompiledProcessFrame* frame, sWORD code, const std::vector<nexa::uBYTE>* tried = nullptr) {
  RaiseCompiledLanguageError(frame, code, tried);
  return true;
}

}  // namespace

bool CompiledCommandParametersRefused(CompiledProcessFrame* frame, sLONG command, sLONG count,
                                      ValueCell* const* parameters) {
  if (command < 0) command = -command;
  const uint8_t* syntax = VLegacyLanguage::Get().GetCommandSyntax(command & 0xFFFF);
  if (!syntax || count < 0 || (count > 0 && !parameters)) return false;
  sWORD states;
  std::memcpy(&states, syntax, 2);
  if (states <= 0) return false;
  VDBLanguageContext_compiled* context = frame ? frame->context : nullptr;
  sLONG next = 0;  // the next parameter
  bool listEnded = count == 0, passed = false;
  std::vector<nexa::uBYTE> tried;
  sLONG state = 1;
  while (state >= 1 && state <= states) {
    const SyntaxState st = ReadSyntaxState(syntax, state);
    tried.push_back(st.kind);
    bool accepted = false;
    if (st.kind == 0) {
      accepted = passed;
      listEnded = listEnded || accepted;
    } else if (!listEnded) {
      if (st.kind == kLineRestKind) {
        accepted = true;
        next = count;
      } else {
        accepted = Fits(st.kind, Describe(context, parameters[next]));
        if (accepted) ++next;
      }
      listEnded = next == count;
    }
    if (accepted) {
      passed = true;
      state = StateAfterAccepted(st, state);
      tried.clear();
      continue;
    }
    state = StateAfterRefused(st, state);
    if (state == kSyntaxMayEnd && listEnded) break;
    if (state == kSyntaxMayEnd || state == kSyntaxRefused) return Refuse(frame, kErrSyntaxList, &tried);
  }
  // More parameters than the syntax takes.
  return next < count && Refuse(frame, kErrEndExpected);
}
