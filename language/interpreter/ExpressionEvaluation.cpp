#include "language/interpreter/ExpressionEvaluation.h"

#include <algorithm>
#include <cstring>

#include "language/interpreter/CommandCalls.h"
#include "language/interpreter/DecodedCode.h"
#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/LineProtocol.h"
#include "language/interpreter/OperatorTable.h"
#include "language/interpreter/Statements.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VariableSlots.h"
#include "language/interpreter/VQzConstantsManager.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueCellToolboxValues.h"
#include "language/values/ValueConversions.h"
#include "language/values/VQzVariables.h"
#include "app/base/taskuser.h"
#include "legacy/compat/MacCharset.h"
#include "runtime/LegacyHandles.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/processinfo.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;

namespace {

constexpr sLONG kMinimumStack = 32768;

bool IsIndexNumber(uint8_t type) { return type == VT_REAL || type == VT_LONGINT || type == VT_LONG8; }

bool IndexValue(const ValueCell* cell, sLONG* out) {
  if (!IsIndexNumber(cell->type)) return false;
  return ValueCellToLong(cell, out, false);
}

// Text of one character at a 1-based position, or error 53.
void TextCharacterPostfix(calculLink& link, ValueCell* operand, sLONG index) {
  ValueCell character;
  if (GetTextCharacterAt(operand, index, &character) != 0) {
    RaiseExpressionError(link, kLangErrOutOfRange);
    return;
  }
  ClearValueCell(operand);
  *operand = character;
}

// An index postfix after an operand: a character of a text, a byte of a BLOB.
void IndexPostfix(calculLink& link, ValueCell* operand) {
  const uint8_t* next = PeekToken(link);
  uint8_t type = operand->type;
  if ((type == VT_TEXT || type == VT_FIXED_STRING || type == VT_UNITEXT) && next[0] == kTokenOpenIndex) {
    sLONG index;
    if (ReadIndex(link, kTokenOpenIndex, &index)) TextCharacterPostfix(link, operand, index);
  } else if (type == VT_BLOB && next[0] == kTokenOpenBrace) {
    sLONG index;
    if (!ReadIndex(link, kTokenOpenBrace, &index)) return;
    sLONG value = 0;
    bool inside = index >= 0 && nexa::uLONG(index) < operand->u.blob.size && operand->u.blob.block;
    if (inside) value = reinterpret_cast<const uint8_t*>(*operand->u.blob.block)[index];
    ClearValueCell(operand);
    operand->type = VT_LONGINT;
    operand->u.longint = value;
    if (!inside) RaiseExpressionError(link, kLangErrOutOfRange);
  }
}

// The element of an array or BLOB value (copied), or the current element number of a row.
void ElementOf(calculLink& link, const ValueCell* container, sLONG element, sLONG second, ValueCell* operand) {
  operand->type = VT_UNDEFINED;
  if (container->type == VT_BLOB) {
    if (element < 0 || nexa::uLONG(element) >= container->u.blob.size || !container->u.blob.block) {
      RaiseExpressionError(link, kLangErrOutOfRange);
      return;
    }
    operand->type = VT_LONGINT;
    operand->u.longint = reinterpret_cast<const uint8_t*>(*container->u.blob.block)[element];
    return;
  }
  ValueCell cell;
  bool owned = false;
  sWORD err = GetArrayElementCell(container, element, second, &cell, &owned, false);
  if (err != 0) {
    RaiseExpressionError(link, kLangErrOutOfRange);
    return;
  }
  if (owned) {
    *operand = cell;
  } else {
    DetachValue(&cell, operand);
  }
}

// What follows a pointer token: a pointer to the variable or field named next.
void ReadPointerOperand(calculLink& link, ValueCell* operand) {
  const uint8_t* token = ReadToken(link);
  IInterpreterContext* context = link.GetContext();
  VariableReference reference{};
  if (token[0] == kTokenField) {
    ReferenceRecord field;
    ReadFieldToken(token, field);
    reference.u.field.field = field.field;
    reference.u.field.table = field.table;
    MakePointerCell(reference, operand);
    return;
  }
  if (!IsVariableKind(token[0])) {
    RaiseExpressionError(link, kLangErrBadPointer);
    return;
  }
  uint8_t name[32];
  TokenName(token, name);
  uint8_t scope = ScopeOfVariableKind(token[0]);
  reference.isVariable = 1;
  reference.scope = scope;
  std::memcpy(reference.u.variable.name, name, 32);
  reference.u.variable.elementIndex = -1;
  reference.u.variable.owner = context ? context->GetVariableOwner(scope) : 0;
  sLONG index;
  if (PeekToken(link)[0] == kTokenOpenBrace && ReadIndex(link, kTokenOpenBrace, &index)) {
    ValueCell value;
    bool exists = context && context->GetVariable(scope, name, 0, &value, nullptr);
    if (!exists || !(IsArrayValueType(value.type) || value.type == VT_BLOB)) {
      RaiseExpressionError(link, kLangErrNotArray);
    } else {
      reference.u.variable.elementIndex = index;
    }
  }
  MakePointerCell(reference, operand);
}

// Replaces a pointer operand by what it designates when a dereference follows.
void DereferencePostfix(calculLink& link, ValueCell* operand, bool parameterMode) {
  // In parameter mode the pointer token is given back to the caller.
  while (!parameterMode && operand->type == VT_POINTER && PeekToken(link)[0] == kTokenPointer) {
    ReadToken(link);
    if (IsNilPointerValue(operand)) {
      RaiseExpressionError(link, kLangErrBadPointer);
      return;
    }
    const VariableReference* reference = PointerReference(operand);
    if (reference && !reference->isVariable && reference->u.field.field != 0) {
      ReferenceRecord field;
      field.kind = kReferenceField;
      field.field = reference->u.field.field;
      field.table = reference->u.field.table;
      ValueCell value;
      ReadFieldOfReference(link, field, 0, &value);
      ClearValueCell(operand);
      *operand = value;
      continue;
    }
    if (!reference || !reference->isVariable || reference->u.variable.name[0] == 0) return;
    VariableReference copy = *reference;
    sLONG element = copy.u.variable.elementIndex;
    sLONG second = -1;
    sLONG index;
    if (element == -1 && PeekToken(link)[0] == kTokenOpenBrace && ReadIndex(link, kTokenOpenBrace, &index)) {
      element = index;
    }
    // The element of a row, after the row's index or a pointer to the row, as on the variable.
    if (element != -1 && !IsLanguageErrorPending() && PeekToken(link)[0] == kTokenOpenBrace)
      ReadIndex(link, kTokenOpenBrace, &second);
    if (IsLanguageErrorPending()) return;
    ValueCell value;
    ReadVariableValue(link, &value, copy.u.variable.name, copy.scope, copy.u.variable.owner, element, second);
    ClearValueCell(operand);
    *operand = value;
  }
}

void ReadParameterOperand(calculLink& link, const uint8_t* token, ValueCell* operand) {
  operand->type = VT_UNDEFINED;
  sLONG number = TokenWord(token);
  if (number == -1) {
    if (!ReadIndex(link, kTokenOpenBrace, &number)) {
      if (!IsLanguageErrorPending()) RaiseExpressionError(link, kLangErrParameterNotNumeric);
      return;
    }
  }
  IInterpreterContext* context = link.GetContext();
  if (number < 0 || number > link.fParameterCount || !link.fParameters) {
    if (context && context->IsStrictOptionSet()) RaiseExpressionError(link, kLangErrStrict);
    return;
  }
  const ValueCell* cell = &link.fParameters[number];
  if (IsArrayValueType(cell->type)) {
    sLONG index;
    if (PeekToken(link)[0] == kTokenOpenBrace && ReadIndex(link, kTokenOpenBrace, &index)) {
      sLONG second = -1;
      if (PeekToken(link)[0] == kTokenOpenBrace) ReadIndex(link, kTokenOpenBrace, &second);
      ElementOf(link, cell, index, second, operand);
      if (IsArrayValueType(operand->type)) {
        double selected = GetArraySelectedElement(operand);
        operand->type = VT_REAL;
        operand->u.real = selected;
      }
      return;
    }
    operand->type = VT_REAL;
    operand->u.real = GetArraySelectedElement(cell);
    return;
  }
  if (!CopyValueCell(cell, operand)) operand->type = VT_UNDEFINED;
}

void ReadVariableOperand(calculLink& link, const uint8_t* token, ValueCell* operand) {
  operand->type = VT_UNDEFINED;
  uint8_t scope = ScopeOfVariableKind(token[0]);
  IInterpreterContext* context = link.GetContext();
  if (scope == 0 && context && context->IsStrictOptionSet()) {
    RaiseExpressionError(link, kLangErrStrict);
    return;
  }
  // A whole variable this call has met before is read from its record.
  const DecodedToken* decoded = link.fLastRead;
  if (decoded && decoded->token == token && PeekToken(link)[0] != kTokenOpenBrace) {
    VQzVariables* table;
    if (Handle record = FindSlotVariable(link.GetState(), context, decoded->slot, &table)) {
      DetachValue(&SlotRecord(record)->value, operand);
      return;
    }
  }
  uint8_t name[32];
  TokenName(token, name);
  sLONG element = -1;
  sLONG second = -1;
  if (PeekToken(link)[0] == kTokenOpenBrace) {
    if (!ReadIndex(link, kTokenOpenBrace, &element)) return;
    ValueCell value;
    bool exists = context && context->GetVariable(scope, name, 0, &value, nullptr);
    if (!exists || !(IsArrayValueType(value.type) || value.type == VT_BLOB)) {
      RaiseExpressionError(link, kLangErrNotArray);
      element = -1;
    } else if (PeekToken(link)[0] == kTokenOpenBrace) {
      ReadIndex(link, kTokenOpenBrace, &second);
    }
  }
  if (IsLanguageErrorPending()) return;
  ReadVariableValue(link, operand, name, scope, 0, element, second);
}

void CharacterIndexOnAccumulator(calculLink& link, ValueCell* accumulator) {
  uint8_t type = accumulator->type;
  if (type != VT_TEXT && type != VT_FIXED_STRING && type != VT_UNITEXT) {
    RaiseExpressionError(link, kLangErrNotText);
    return;
  }
  ValueCell index;
  EvaluateExpression(&index, link, false);
  if (IsLanguageErrorPending()) {
    ClearValueCell(&index);
    return;
  }
  sLONG n;
  bool numeric = IndexValue(&index, &n);
  ClearValueCell(&index);
  if (!numeric) {
    RaiseExpressionError(link, kLangErrIndexNotNumeric);
    return;
  }
  TextCharacterPostfix(link, accumulator, n);
}

}  // namespace

bool StackIsAmpleForLines(processinfo* process) {
  // A line's own nesting stays well within this margin above what a line asks.
  constexpr sLONG kLineMargin = 32768;
  return GetCurrentFreeStackSize(process) >= kMinimumStack + kLineMargin;
}

void MeasureStackForLines(InterpreterState& state) {
  constexpr sLONG kLineMargin = 32768;
  sLONG free;
  if (state.stackBase) {
    free = FreeStackFromBase(state.stackBase, state.process);
  } else {
    free = GetCurrentFreeStackSize(state.process);
    // A task whose stack is unknown (free -1) keeps asking at every run.
    if (free >= 0) state.stackBase = static_cast<const char*>(__builtin_frame_address(0)) - free;
  }
  state.stackAmple = free >= kMinimumStack + kLineMargin;
}

bool ExpressionStackIsShort(calculLink& link) {
  InterpreterState* state = link.GetState();
  const sLONG free = !state                 ? GetCurrentFreeStackSize()
                     : state->stackBase     ? FreeStackFromBase(state->stackBase, state->process)
                                            : GetCurrentFreeStackSize(state->process);
  IInterpreterContext* context = state && state->block ? state->block->GetInterpreterContext() : nullptr;
  // As a call: room left for the error method told of the stack error.
  const bool errorMethod = context && context->GetErrorHandlerFlag();
  if (free >= kMinimumStack * (errorMethod ? 2 : 1)) return false;
  taskuser* record = GetCurrentTaskUser();
  if (!record || !record->IsEnded()) ShowStackOverflowAlert(errorMethod);
  SetPendingLanguageErrorCode(kLangErrNotEnoughStack);
  SetLastMemoryError(kLangErrNotEnoughStack);
  link.fEndedAtSeparator = false;
  link.fEndedAtParenthesis = true;
  return true;
}


void RaiseExpressionError(calculLink& link, sWORD code) {
  calcblock* block = link.GetBlock();
  Handle previous = block ? block->GetCurrentLine() : nullptr;
  if (block) block->SetCurrentLine(link.GetLine());
  RaiseLanguageErrorAt(block, code, link.fAfterLast);
  if (block) block->SetCurrentLine(previous);
  // Without a block nothing routes the error; the evaluation still stops.
  if (!block && !IsLanguageErrorPending()) SetPendingLanguageErrorCode(code);
}

bool ReadIndex(calculLink& link, uint8_t openingKind, sLONG* index) {
  *index = -1;
  if (PeekToken(link)[0] != openingKind) return false;
  ReadToken(link);
  ValueCell value;
  EvaluateExpression(&value, link, false);
  return TakeIndexValue(link, &value, index);
}

bool TakeIndexValue(calculLink& link, ValueCell* value, sLONG* index) {
  *index = -1;
  if (IsLanguageErrorPending()) {
    ClearValueCell(value);
    return false;
  }
  sLONG n = -1;
  bool ok = IndexValue(value, &n);
  ClearValueCell(value);
  if (!ok) {
    RaiseExpressionError(link, kLangErrIndexNotNumeric);
    return false;
  }
  if (n == -1) {
    RaiseExpressionError(link, kLangErrOutOfRange);
    return false;
  }
  *index = n;
  return true;
}

void DetachValue(const ValueCell* borrowed, ValueCell* out) {
  out->type = VT_UNDEFINED;
  switch (borrowed->type) {
    case VT_PICTURE_OLD:
      out->type = VT_PICTURE;
      out->u.picture = nullptr;
      return;
    case VT_REAL:
    case VT_LONGINT:
    case VT_LONG8:
    case VT_BOOLEAN:
    case VT_TIME:
    case VT_DATE:
    case VT_INTEGER:
      CopyValueCellRaw(borrowed, out);
      return;
    default:
      break;
  }
  if (IsArrayValueType(borrowed->type)) {
    out->type = VT_REAL;
    out->u.real = GetArraySelectedElement(borrowed);
    return;
  }
  if (!CopyValueCell(borrowed, out)) out->type = VT_UNDEFINED;
}

void ReadVariableValue(calculLink& link, ValueCell* operand, const uint8_t* name, uint8_t scope, sLONG owner,
                       sLONG element, sLONG second) {
  operand->type = VT_UNDEFINED;
  IInterpreterContext* context = link.GetContext();
  if (!context) return;
  ValueCell value;
  // A variable read before it was given a value: the error of the wrong kind this then raises
  // names it.
  auto noteUndefined = [&] {
    if (calcblock* block = link.GetBlock(); block && owner == 0) block->NoteUndefinedRead(link.GetLine(), scope, name);
  };
  if (!context->GetVariable(scope, name, owner, &value, nullptr)) {
    noteUndefined();
    return;
  }
  if (element == -1) {
    DetachValue(&value, operand);
    if (operand->type == VT_UNDEFINED) noteUndefined();
    return;
  }
  ReadElementValue(link, &value, element, second, operand);
}

void ReadElementValue(calculLink& link, const ValueCell* container, sLONG element, sLONG second, ValueCell* operand) {
  ElementOf(link, container, element, second, operand);
  if (IsArrayValueType(operand->type)) {
    // A row taken whole gives its current element number.
    double selected = GetArraySelectedElement(operand);
    operand->type = VT_REAL;
    operand->u.real = selected;
  }
}

void ConstantTokenToCell(calculLink& link, const uint8_t* token, ValueCell* cell) {
  cell->type = VT_UNDEFINED;
  switch (token[2]) {
    case kTokenString:
    case kTokenDeclaredString: {
      const uint8_t* pstring = token + (token[2] == kTokenString ? 4 : 6);
      IInterpreterContext* context = link.GetContext();
      if (!context || context->IsUnicodeMode()) {
        // The method's constant, made a text once, is shared.
        const DecodedToken* decoded = link.fLastRead;
        if (decoded && decoded->token == token && decoded->slot != kNoDecodedSlot && link.GetState()) {
          const ValueCell& text = link.GetState()->decoded->GetStringConstant(decoded->slot);
          cell->type = VT_UNITEXT;
          RetainTextPayload(&cell->u.unitext, &text.u.unitext);
          return;
        }
        nexa::VString text;
        DecodeTokenText(link.GetLine(), pstring + 1, pstring[0], text);
        StringToTextCell(text, cell);
      } else {
        nexa::VString text;
        DecodeTokenText(link.GetLine(), pstring + 1, pstring[0], text);
        std::string bytes;
        VStringToMacBytes(text, bytes, 255);
        cell->type = VT_FIXED_STRING;
        cell->u.fixedString.declaredLength = 255;
        cell->u.fixedString.string[0] = uint8_t(bytes.size());
        std::memcpy(cell->u.fixedString.string + 1, bytes.data(), bytes.size());
      }
      return;
    }
    case kTokenReal:
      cell->type = VT_REAL;
      std::memcpy(&cell->u.real, token + 4, 8);
      return;
    case kTokenDate:
      cell->type = VT_DATE;
      std::memcpy(&cell->u.date, token + 4, 6);
      return;
    case kTokenLongint:
    case kTokenTime:
      cell->type = token[2] == kTokenLongint ? VT_LONGINT : VT_TIME;
      std::memcpy(&cell->u.longint, token + 4, 4);
      return;
    case kTokenLong8: {
      uint32_t low, high;
      std::memcpy(&low, token + 4, 4);
      std::memcpy(&high, token + 8, 4);
      cell->type = VT_LONG8;
      cell->u.long8 = sLONG8((uint64_t(high) << 32) | low);
      return;
    }
    default:
      return;
  }
}

void NamedConstantToCell(const uint8_t* token, ValueCell* cell) {
  cell->type = VT_UNDEFINED;
  const uint8_t* name = token + 2;
  VQzConstantsManager* manager = VQzConstantsManager::Get();
  nexa::VString text;
  if (name[0] == 5 && name[1] == 2) {
    if (!manager->GetConstantName(name, text)) return;
  } else {
    MacStringToVString(name + 1, name[0], text);
  }
  if (const nexa::VValueSingle* value = manager->FindConstantValueByName(text)) {
    if (VValueToValueCell(value, cell) != 0) cell->type = VT_UNDEFINED;
  }
}

bool IsNilPointerValue(const ValueCell* pointer) {
  const VariableReference* reference = PointerReference(pointer);
  if (!reference) return true;
  return reference->isVariable ? reference->u.variable.name[0] == 0
                               : reference->u.field.table == 0 && reference->u.field.field == 0;
}

bool MakePointerCell(const VariableReference& reference, ValueCell* out) {
  out->type = VT_UNDEFINED;
  Handle block = NewHandleChecked(sizeof(VariableReference));
  if (!block) return false;
  std::memcpy(*block, &reference, sizeof(VariableReference));
  out->type = VT_POINTER;
  out->u.pointer = block;
  return true;
}

const VariableReference* PointerReference(const ValueCell* pointer) {
  if (pointer->type != VT_POINTER || !pointer->u.pointer) return nullptr;
  if (GetHandleSizeOrZero(pointer->u.pointer) < sLONG8(sizeof(VariableReference))) return nullptr;
  return reinterpret_cast<const VariableReference*>(*pointer->u.pointer);
}

void EvaluateExpression(ValueCell* result, calculLink& link, bool parameterMode) {
  result->type = VT_UNDEFINED;
  if (ExpressionStackIsShort(link)) return;
  IInterpreterContext* context = link.GetContext();
  ValueCell operand;
  operand.type = VT_UNDEFINED;
  uint8_t pending = kOpMultiply;
  bool expectOperand = true;
  bool negate = false;
  bool atStart = true;
  uint8_t lastKind = kTokenEndOfLine;
  bool first = true;

  auto combine = [&]() {
    // An operand that failed has raised its error: nothing more is raised about its value.
    if (IsLanguageErrorPending()) return;
    // The first operand is the value so far as it stands: it moves in instead of being copied.
    if (first && !negate && pending == kOpMultiply) {
      first = false;
      CopyValueCellRaw(&operand, result);
      operand.type = VT_UNDEFINED;
      expectOperand = false;
      return;
    }
    const bool starts = first && pending == kOpMultiply;
    first = false;
    ValueCell combined;
    sWORD err = starts ? StartWithOperand(&operand, negate, &combined)
                       : ApplyOperator(result, &operand, pending, negate, &combined, context);
    ClearValueCell(result);
    ClearValueCell(&operand);
    *result = combined;
    if (err != 0) {
      ClearValueCell(result);
      RaiseExpressionError(link, err);
    }
    negate = false;
    pending = kOpMultiply;
    expectOperand = false;
  };

  while (!IsLanguageErrorPending()) {
    sWORD start = link.fPosition;
    const uint8_t* token = ReadToken(link);
    uint8_t kind = token[0];
    lastKind = kind;
    if (kind == kTokenEndOfLine || kind == kTokenSeparator || kind == kTokenCloseParenthesis ||
        kind == kTokenCloseBrace || kind == kTokenCloseIndex) {
      break;
    }
    // A pointer made at the start (`->$m{2}->`) is read; only the dereference after a value is
    // given back.
    if (parameterMode && (kind == kTokenAssignment || (kind == kTokenPointer && !expectOperand))) {
      link.fPosition = start;
      lastKind = kTokenEndOfLine;
      break;
    }
    if (kind == kTokenOperator) {
      uint8_t code = token[2];
      if (expectOperand) {
        if (code == kOpMinus) {
          negate = !negate;
        } else if (code != kOpMultiply) {
          RaiseExpressionError(link, kLangErrOperatorExpected);
        }
      } else {
        pending = code;
        expectOperand = true;
      }
      continue;
    }
    switch (kind) {
      case kTokenCommand:
        atStart = false;
        CallLanguageCommand(TokenWord(token), &operand, link.GetBlock(), link);
        DereferencePostfix(link, &operand, parameterMode);
        IndexPostfix(link, &operand);
        combine();
        break;
      case kTokenConstant:
        atStart = false;
        ConstantTokenToCell(link, token, &operand);
        IndexPostfix(link, &operand);
        combine();
        break;
      case kTokenField:
        atStart = false;
        ReadFieldValue(link, token, &operand);
        IndexPostfix(link, &operand);
        combine();
        break;
      case kTokenOpenParenthesis:
        atStart = false;
        EvaluateExpression(&operand, link, false);
        DereferencePostfix(link, &operand, parameterMode);
        IndexPostfix(link, &operand);
        combine();
        break;
      case kTokenAssignment:
        if (!atStart) RaiseExpressionError(link, kLangErrAssignmentInExpression);
        break;
      case kTokenProcessVariable:
      case kTokenLocalVariable:
      case kTokenInterprocessVariable:
        atStart = false;
        ReadVariableOperand(link, token, &operand);
        DereferencePostfix(link, &operand, parameterMode);
        IndexPostfix(link, &operand);
        combine();
        break;
      case kTokenMethod: {
        atStart = false;
        sWORD code = CallMethodFromTokens(link, token, &operand);
        SetPendingLanguageErrorCode(code);
        // A method that stopped on an error gives no value: the expression stops with it,
        // rather than raising errors of its own about the missing value.
        if (code != 0) {
          ClearValueCell(&operand);
          break;
        }
        DereferencePostfix(link, &operand, parameterMode);
        IndexPostfix(link, &operand);
        combine();
        break;
      }
      case kTokenReserved12:
        RaiseExpressionError(link, kLangErrReservedToken);
        break;
      case kTokenParameter:
        atStart = false;
        ReadParameterOperand(link, token, &operand);
        DereferencePostfix(link, &operand, parameterMode);
        IndexPostfix(link, &operand);
        combine();
        break;
      case kTokenPluginCommand:
        atStart = false;
        CallPluginCommand(token, link, &operand);
        IndexPostfix(link, &operand);
        combine();
        break;
      case kTokenUnrecognisedText:
        link.fSpareToken[0] = kTokenEndOfLine;
        RaiseExpressionError(link, kLangErrReservedToken);
        break;
      case kTokenPointer:
        atStart = false;
        ReadPointerOperand(link, &operand);
        combine();
        break;
      case kTokenOpenIndex:
        atStart = false;
        CharacterIndexOnAccumulator(link, result);
        break;
      case kTokenNamedConstant:
        atStart = false;
        NamedConstantToCell(token, &operand);
        IndexPostfix(link, &operand);
        combine();
        break;
      default:
        break;
    }
    if (IsLanguageErrorPending()) {
      ClearValueCell(&operand);
      break;
    }
  }
  if (IsLanguageErrorPending()) {
    ClearValueCell(result);
    result->type = VT_UNDEFINED;
  }
  link.fEndedAtSeparator = lastKind == kTokenSeparator;
  link.fEndedAtParenthesis = lastKind == kTokenCloseParenthesis;
}
