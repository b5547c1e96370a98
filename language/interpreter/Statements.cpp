#include "language/interpreter/Statements.h"

#include <cstring>
#include <vector>

#include "language/interpreter/CommandCall.h"
#include "language/interpreter/CommandCalls.h"
#include "language/interpreter/DecodedCode.h"
#include "language/interpreter/ExpressionEvaluation.h"
#include "language/interpreter/FieldAccess.h"
#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/OperatorTable.h"
#include "language/interpreter/ParameterCells.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VQzFormulaBuilder.h"
#include "language/interpreter/VariableSlots.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueConversions.h"
#include "language/values/VQzVariables.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VTask.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzRuntimeErrorDialog.h"
#include "runtime/LegacyUtilities.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;

bool IsPointerResultCommand(sLONG command) {
  return command == 252 || command == 253 || command == 278 || command == 304 || command == 308;
}

namespace {

bool IsIndexNumber(uint8_t type) { return type == VT_REAL || type == VT_LONGINT || type == VT_LONG8; }

void RaiseOnBlock(calcblock* block, sWORD code) { RaiseLanguageError(block, code); }

// The indexes after a dereference, as after the variable itself: `$p->{2}{3}`, and `{3}` after a
// pointer to the row `->$m{2}`.
void ReadIndexesAfterPointer(calculLink& link, ReferenceRecord& record, sLONG& second) {
  second = -1;
  sLONG index;
  if (record.element == -1 && PeekToken(link)[0] == kTokenOpenBrace && ReadIndex(link, kTokenOpenBrace, &index)) {
    record.element = index;
  }
  if (record.element != -1 && !IsLanguageErrorPending() && PeekToken(link)[0] == kTokenOpenBrace)
    ReadIndex(link, kTokenOpenBrace, &second);
}

// Follows pointers held by the record's variable while a dereference follows.
void FollowPointers(calculLink& link, ReferenceRecord& record, sLONG& second) {
  IInterpreterContext* context = link.GetContext();
  while (context && record.kind == kReferenceVariable && PeekToken(link)[0] == kTokenPointer) {
    ValueCell value;
    if (!context->GetVariable(record.scope, record.name, record.owner, &value, nullptr)) return;
    ValueCell pointer;
    pointer.type = VT_UNDEFINED;
    bool owned = false;
    if (record.element != -1) {
      if (!IsArrayValueType(value.type)) return;
      GetArrayElementCell(&value, record.element, second, &pointer, &owned, false);
    } else {
      pointer = value;
    }
    const VariableReference* reference = PointerReference(&pointer);
    if (pointer.type == VT_POINTER && IsNilPointerValue(&pointer)) {
      // Following a pointer that designates nothing assigns nothing: an error.
      if (owned) ClearValueCell(&pointer);
      ReadToken(link);
      RaiseExpressionError(link, kLangErrBadPointer);
      return;
    }
    if (!reference) {
      if (owned) ClearValueCell(&pointer);
      return;
    }
    VariableReference target = *reference;
    if (owned) ClearValueCell(&pointer);
    ReadToken(link);
    second = -1;
    record.slot = 0xFFFF;
    if (!target.isVariable) {
      record.kind = kReferenceField;
      record.field = target.u.field.field;
      record.table = target.u.field.table;
      return;
    }
    std::memcpy(record.name, target.u.variable.name, 32);
    record.scope = target.scope;
    record.owner = target.u.variable.owner;
    record.element = target.u.variable.elementIndex;
    ReadIndexesAfterPointer(link, record, second);
  }
}

// The record becomes what the pointer value designates.
void RecordFromPointer(calculLink& link, const ValueCell* pointer, ReferenceRecord& record, sLONG& second) {
  const VariableReference* reference = PointerReference(pointer);
  if (!reference) {
    record.kind = kReferenceNone;
    return;
  }
  if (!reference->isVariable) {
    record.kind = kReferenceField;
    record.field = reference->u.field.field;
    record.table = reference->u.field.table;
    return;
  }
  record.kind = kReferenceVariable;
  std::memcpy(record.name, reference->u.variable.name, 32);
  record.scope = reference->scope;
  record.owner = reference->u.variable.owner;
  record.element = reference->u.variable.elementIndex;
  ReadIndexesAfterPointer(link, record, second);
}

}  // namespace

void ReadFieldToken(const uint8_t* token, ReferenceRecord& record) {
  record.kind = kReferenceField;
  record.field = TokenWord(token);
  std::memcpy(&record.table, token + 4, 2);
  sWORD levels;
  std::memcpy(&levels, token + 6, 2);
  record.levels = levels < 0 ? 0 : levels > 5 ? 5 : levels;
  for (sWORD i = 0; i < record.levels; ++i) std::memcpy(&record.path[i], token + 8 + 2 * i, 2);
}

void StoreIntoParameter(calculLink& link, sLONG number, sLONG charIndex, ValueCell* value) {
  if (number < 0 || number > link.fParameterCount || !link.fParameters) {
    ClearValueCell(value);
    return;
  }
  ValueCell* cell = &link.fParameters[number];
  if (charIndex != -1) {
    SetCharacter(link, cell, charIndex, value);
    ClearValueCell(value);
    return;
  }
  uint8_t marker = cell->marker;
  ClearValueCell(cell);
  CopyValueCellRaw(value, cell);
  cell->marker = marker;
}

// The variable's cell, element or character changed in place, then written back.
void StoreIntoPart(calculLink& link, uint8_t scope, const uint8_t* name, sLONG owner, sLONG element, sLONG second,
                   sLONG charIndex, ValueCell* value) {
  IInterpreterContext* context = link.GetContext();
  calcblock* block = link.GetBlock();
  ValueCell current;
  if (!context || !context->GetVariable(scope, name, owner, &current, nullptr)) current.type = VT_UNDEFINED;
  if (element != -1 && !(IsArrayValueType(current.type) || current.type == VT_BLOB)) {
    // The index is dropped and the variable takes the value whole; the error stays pending for
    // the line's error routing.
    RaiseOnBlock(block, kLangErrNotArray);
    AssignVariable(value, owner, link, scope, name);
    return;
  }
  if (element != -1 && charIndex == -1) {
    SetElementFromCell(block, value, element, &current, second);
  } else if (element != -1) {
    ValueCell item;
    bool owned = false;
    GetElementForRead(&current, element, block, &item, second, &owned);
    if (!IsLanguageErrorPending()) {
      ValueCell copy;
      copy.type = VT_UNDEFINED;
      if (owned) {
        copy = item;
      } else if (!CopyValueCell(&item, &copy)) {
        copy.type = VT_UNDEFINED;
      }
      SetCharacter(link, &copy, charIndex, value);
      if (!IsLanguageErrorPending()) SetElementFromCell(block, &copy, element, &current, second);
      ClearValueCell(&copy);
    }
  } else {
    SetCharacter(link, &current, charIndex, value);
  }
  ClearValueCell(value);
  if (context) context->SetVariable(scope, name, owner, &current, 0);
}

bool ParseReference(calculLink& link, ReferenceRecord& record, sLONG& second) {
  record = ReferenceRecord();
  second = -1;
  const uint8_t* token = PeekToken(link);
  switch (token[0]) {
    case kTokenCommand:
    case kTokenOpenParenthesis:
    case kTokenMethod:
    case kTokenPluginCommand:
    case kTokenParameter:
    case kTokenPointer: {  // `->$m{2}->`: what a pointer made on the spot designates
      ValueCell value;
      EvaluateExpression(&value, link, true);
      if (value.type == VT_POINTER && PeekToken(link)[0] == kTokenPointer) {
        ReadToken(link);
        RecordFromPointer(link, &value, record, second);
        FollowPointers(link, record, second);
      }
      ClearValueCell(&value);
      break;
    }
    case kTokenField: {
      ReadToken(link);
      ReadFieldToken(token, record);
      sLONG index;
      if (ReadIndex(link, kTokenOpenBrace, &index)) record.element = index;
      break;
    }
    case kTokenProcessVariable:
    case kTokenLocalVariable:
    case kTokenInterprocessVariable: {
      ReadToken(link);
      record.kind = kReferenceVariable;
      TokenName(token, record.name);
      record.scope = ScopeOfVariableKind(token[0]);
      if (link.fLastRead) record.slot = link.fLastRead->slot;
      sLONG index;
      if (ReadIndex(link, kTokenOpenBrace, &index)) {
        record.element = index;
        if (PeekToken(link)[0] == kTokenOpenBrace) ReadIndex(link, kTokenOpenBrace, &second);
      }
      FollowPointers(link, record, second);
      break;
    }
    case kTokenReserved12:
      ReadToken(link);
      RaiseExpressionError(link, kLangErrReservedToken);
      break;
    default:
      break;
  }
  if (record.kind == kReferenceVariable && record.name[0] == 0) record.kind = kReferenceNone;
  return record.kind == kReferenceVariable;
}

bool AssignWithConversion(ValueCell* target, ValueCell* value, calculLink& link) {
  if (target->type == value->type && CellsHaveSameDeclaredKind(target, value)) {
    ClearValueCell(target);
    CopyValueCellRaw(value, target);
    value->type = VT_UNDEFINED;
    return true;
  }
  bool ok = AssignValueCellConverted(value, target, false, true);
  ClearValueCell(value);
  if (!ok) RaiseOnBlock(link.GetBlock(), kLangErrCannotConvert);
  return ok;
}

void AssignVariable(ValueCell* value, sLONG owner, calculLink& link, uint8_t scope, const uint8_t* name,
                    uint16_t slot) {
  IInterpreterContext* context = link.GetContext();
  if (!context) {
    ClearValueCell(value);
    return;
  }
  ValueCell current;
  bool declared = false;
  bool exists;
  // A variable this call has met before is reached through its record, else by name.
  VQzVariables* table = nullptr;
  Handle record = owner == 0 ? FindSlotVariable(link.GetState(), context, slot, &table) : nullptr;
  auto set = [&](ValueCell* cell, sLONG options) {
    if (!record && table) {
      // The table was searched: the variable is new and made there at once.
      Handle made = nullptr;
      table->SetVariable(context->GetVariableCollator(), name, cell, options, nullptr, nullptr, &made);
      BindSlotVariable(link.GetState(), slot, table, made);
      return;
    }
    if (!record) {
      context->SetVariable(scope, name, owner, cell, options);
      return;
    }
    // A value read from the variable and changed in place goes back as it is.
    const ValueCell& stored = SlotRecord(record)->value;
    if (stored.type == cell->type && SharesValueStorage(&stored, cell)) {
      // An object is counted, not borrowed: the variable holds it already, and the value's own
      // reference goes (stored over it, the object would be held once more than it is).
      if (cell->type == VT_OBJECT && (options & kAssignTake)) {
        ClearValueCell(cell);
        return;
      }
      table->StoreRecordValue(record, cell);
      if (options & kAssignTake) cell->type = VT_UNDEFINED;
    } else {
      table->SetRecordValue(record, cell, options);
    }
  };
  if (record) {
    const VariableRecord* variable = SlotRecord(record);
    CopyValueCellRaw(&variable->value, &current);
    declared = (variable->flags & kVariableDeclaredBit) != 0;
    exists = true;
  } else if (table) {
    exists = false;
  } else {
    exists = context->GetVariable(scope, name, owner, &current, &declared);
  }
  auto storeAsIs = [&]() {
    if (value->type == VT_LONG8) {
      double real = double(value->u.long8);
      value->type = VT_REAL;
      value->u.real = real;
    }
    set(value, kAssignTake);
    ClearValueCell(value);
  };
  if (!exists || current.type == VT_UNDEFINED) {
    storeAsIs();
    return;
  }
  if (IsArrayValueType(current.type)) {
    if (IsNumericValueType(value->type) || value->type == VT_LONG8) {
      double number = 0;
      ValueCellToReal(value, &number, false);
      sLONG selected = RoundRealPtrToLong(&number);
      SetArraySelectedElement(&current, sWORD(selected));
      set(&current, 0);
    }
    ClearValueCell(value);
    return;
  }
  if (declared || (current.type == VT_TEXT && IsTextValueType(value->type))) {
    if (current.type == value->type && CellsHaveSameDeclaredKind(&current, value)) {
      set(value, kAssignTake);
      ClearValueCell(value);
      return;
    }
    ValueCell converted;
    converted.type = VT_UNDEFINED;  // the copy clears its target first
    if (!CopyValueCell(&current, &converted)) {
      ClearValueCell(value);
      return;
    }
    if (AssignWithConversion(&converted, value, link)) set(&converted, kAssignTake);
    ClearValueCell(&converted);
    return;
  }
  storeAsIs();
}

void GetElementForRead(const ValueCell* container, sLONG index, calcblock* block, ValueCell* out, sLONG second,
                       bool* owned) {
  out->type = VT_UNDEFINED;
  *owned = false;
  if (container->type == VT_BLOB) {
    if (index < 0 || nexa::uLONG(index) >= container->u.blob.size || !container->u.blob.block) {
      RaiseOnBlock(block, kLangErrOutOfRange);
      return;
    }
    out->type = VT_LONGINT;
    out->u.longint = reinterpret_cast<const uint8_t*>(*container->u.blob.block)[index];
    return;
  }
  if (GetArrayElementCell(container, index, second, out, owned, false) != 0) {
    out->type = VT_UNDEFINED;
    RaiseOnBlock(block, kLangErrOutOfRange);
  }
}

void SetElementFromCell(calcblock* block, ValueCell* value, sLONG index, ValueCell* container, sLONG second,
                        bool take) {
  if (container->type == VT_BLOB) {
    sLONG byte;
    if (!ValueCellToLong(value, &byte, false)) {
      RaiseOnBlock(block, kLangErrCannotConvert);
    } else if (index < 0 || nexa::uLONG(index) >= container->u.blob.size || !container->u.blob.block) {
      RaiseOnBlock(block, kLangErrOutOfRange);
    } else {
      reinterpret_cast<uint8_t*>(*container->u.blob.block)[index] = uint8_t(byte);
    }
    return;
  }
  sWORD err = SetArrayElementFromCell(container, index, second, value, kAssignConvert | (take ? kAssignTake : 0));
  if (err == kErrOutOfRange) {
    RaiseOnBlock(block, kLangErrOutOfRange);
  } else if (err != 0) {
    RaiseOnBlock(block, kLangErrCannotConvert);
  }
}

void SetCharacter(calculLink& link, ValueCell* cell, sLONG index, const ValueCell* value) {
  if (!IsTextValueType(cell->type)) {
    RaiseOnBlock(link.GetBlock(), kLangErrNotText);
    return;
  }
  IInterpreterContext* context = link.GetContext();
  bool unicode = cell->type == VT_UNITEXT || (context && context->IsUnicodeMode());
  sWORD err = SetTextCharacter(cell, index, value, unicode);
  if (err == kErrOutOfRange) {
    RaiseOnBlock(link.GetBlock(), kLangErrOutOfRange);
  } else if (err != 0) {
    RaiseOnBlock(link.GetBlock(), kLangErrCannotConvert);
  }
}

namespace {

// The reader's and writer's failures: a value the field refuses is error 18, a position outside
// the value 53, anything else (no such field, no table) is reported with its own code.
void RaiseFieldError(calculLink& link, sLONG code) {
  calcblock* block = link.GetBlock();
  if (code == kErrWrongKind) {
    RaiseOnBlock(block, kLangErrFieldType);
  } else if (code == kErrOutOfRange) {
    RaiseOnBlock(block, kLangErrOutOfRange);
  } else {
    ReportIndexedLanguageError(block, kLangErrCannotConvert, sWORD(code));
  }
}

FieldDesignation FieldOfReference(const ReferenceRecord& record) {
  FieldDesignation field;
  field.table = record.table;
  field.field = record.field;
  field.levels = record.levels;
  std::memcpy(field.path, record.path, sizeof field.path);
  return field;
}

}  // namespace

void ReadFieldOfReference(calculLink& link, const ReferenceRecord& record, sLONG position, ValueCell* out) {
  out->type = VT_UNDEFINED;
  // A table alone is no value.
  if (record.field == 0) return;
  IFieldAccess* access = GetFieldAccess();
  sLONG code = access ? access->ReadField(link.GetBlock(), FieldOfReference(record), position, false, out)
                      : sLONG(kFieldAccessNoTable);
  if (code != 0) {
    ClearValueCell(out);
    RaiseFieldError(link, code);
  }
}

void ReadFieldValue(calculLink& link, const uint8_t* token, ValueCell* out) {
  out->type = VT_UNDEFINED;
  ReferenceRecord record;
  ReadFieldToken(token, record);
  // A BLOB field's byte: [Table]field{index}, the index from 0.
  sLONG position = 0;
  if (PeekToken(link)[0] == kTokenOpenBrace) {
    sLONG index;
    if (!ReadIndex(link, kTokenOpenBrace, &index)) return;
    position = index + 1;
  }
  ReadFieldOfReference(link, record, position, out);
}

void WriteFieldValue(calculLink& link, const ReferenceRecord& record, sLONG charIndex, ValueCell* value) {
  sLONG position = 0;
  bool asCharacter = false;
  if (charIndex != -1) {
    IInterpreterContext* context = link.GetContext();
    position = charIndex;
    asCharacter = context && context->IsUnicodeMode();
  } else if (record.element != -1) {
    position = record.element + 1;
  }
  if ((charIndex != -1 || record.element != -1) && position < 1) {
    ClearValueCell(value);
    RaiseOnBlock(link.GetBlock(), kLangErrOutOfRange);
    return;
  }
  IFieldAccess* access = GetFieldAccess();
  sLONG code = kFieldAccessNoTable;
  if (access) {
    code = access->WriteField(link.GetBlock(), FieldOfReference(record), position, asCharacter, value);
  } else {
    ClearValueCell(value);
  }
  if (code != 0) RaiseFieldError(link, code);
}

sWORD CallMethodFromTokens(calculLink& link, const uint8_t* nameToken, ValueCell* result) {
  result->type = VT_UNDEFINED;
  // The name as decoded with the method, else converted now.
  nexa::VString converted;
  const nexa::VString* name = &converted;
  MethodCallSite* site = nullptr;
  const DecodedToken* decoded = link.fLastRead;
  if (decoded && decoded->token == nameToken && decoded->slot != kNoDecodedSlot && link.GetState()) {
    const DecodedCode* code = link.GetState()->decoded;
    name = &code->GetMethodName(decoded->slot);
    site = &code->GetMethodSite(decoded->slot);
  } else {
    DecodeTokenText(link.GetLine(), nameToken + 3, nameToken[2], converted);
  }

  ParameterCells cells;
  sLONG count = 0;
  if (PeekToken(link)[0] == kTokenOpenParenthesis) {
    ReadToken(link);
    if (PeekToken(link)[0] == kTokenCloseParenthesis) {
      ReadToken(link);
    } else {
      do {
        ValueCell& cell = cells.At(++count);
        EvaluateExpression(&cell, link, false);
        cell.marker = 0;
      } while (!IsLanguageErrorPending() && link.fEndedAtSeparator);
    }
  }
  return CallMethodWithCells(link, *name, count, cells, result, site);
}

sWORD CallMethodWithCells(calculLink& link, const nexa::VString& name, sLONG count, ParameterCells& cells,
                          ValueCell* result, MethodCallSite* site) {
  cells.At(count);
  return CallMethodWithCells(link, name, count, cells.Data(), result, site);
}

sWORD CallMethodWithCells(calculLink& link, const nexa::VString& name, sLONG count, ValueCell* cells,
                          ValueCell* result, MethodCallSite* site) {
  return CallMethodWithCells(link.GetContext(), link.GetBlock(), name, count, cells, result, site);
}

sWORD CallMethodWithCells(IInterpreterContext* context, calcblock* block, const nexa::VString& name, sLONG count,
                          ValueCell* cells, ValueCell* result, MethodCallSite* site) {
  sWORD code = GetPendingLanguageErrorCode();
  if (code == 0 && context && block) {
    code = site ? context->CallProjectMethodAt(*block, name, *site, count, cells)
                : context->CallProjectMethod(*block, name, count, cells);
    if (!nexa::VErrorContext::NoneHeld() && nexa::VTask::GetCurrent()->GetLastError() != nexa::VE_OK)
      ShowRuntimeErrorDialog(context->GetErrorContext());
  }
  for (sLONG i = 1; i <= count; ++i) ClearValueCell(&cells[i]);
  CopyValueCellRaw(&cells[0], result);
  return code;
}

// `$t:=$t+A+B...` where each of A, B... is a text constant or a whole variable other than $t: the
// operands are appended to $t's text, in place when the variable is its only holder, instead of
// copying the whole text at each `+`. False, with nothing read or changed, for any other shape or
// kind of value: the line then runs the general way.
namespace {

// Clears the first *count cells when it goes.
struct ClearsCells {
  ValueCell* cells;
  const int* count;
  ~ClearsCells() {
    for (int i = 0; i < *count; ++i) ClearValueCell(&cells[i]);
  }
};

// Commands that give a text and change nothing, whose calls a text may be grown by in place:
// String, Substring, Uppercase, Lowercase, Character, Replace text; and, within their
// parameters, Position and Length besides.
bool IsPureTextCommand(sLONG command) {
  return command == 10 || command == 12 || command == 13 || command == 14 || command == 90 || command == 233;
}
bool IsPureCommand(sLONG command) { return IsPureTextCommand(command) || command == 15 || command == 16; }

// Whether the parts after `$t` (from `token`, a `+`) are `+ part` to the end of the line, each a
// text constant, a variable holding a text, a field or a call of a pure text command whose
// parameters read values and call only pure commands, at least one of them such a call, and no
// more than `most` parts.
bool AppendsCommandParts(const DecodedToken* token, InterpreterState* state, IInterpreterContext* context, int most) {
  int parts = 0;
  bool calls = false;
  while (token->kind == kTokenOperator && token->token[2] == kOpPlus) {
    const DecodedToken* operand = token + 1;
    if (++parts > most) return false;
    token = operand + 1;
    if (operand->kind == kTokenConstant && operand->token[2] == kTokenString && operand->slot != kNoDecodedSlot) continue;
    if (operand->kind == kTokenField) continue;
    if (IsVariableKind(operand->kind)) {
      VQzVariables* table = nullptr;
      Handle source = operand->slot == kNoDecodedSlot ? nullptr : FindSlotVariable(state, context, operand->slot, &table);
      if (!source || SlotRecord(source)->value.type != VT_UNITEXT) return false;
      continue;
    }
    if (operand->kind != kTokenCommand || !IsPureTextCommand(TokenWord(operand->token))) return false;
    calls = true;
    if (token->kind != kTokenOpenParenthesis) continue;
    int depth = 0;
    do {
      switch (token->kind) {
        case kTokenOpenParenthesis:
          ++depth;
          break;
        case kTokenCloseParenthesis:
          --depth;
          break;
        case kTokenCommand:
          if (!IsPureCommand(TokenWord(token->token))) return false;
          break;
        case kTokenOperator:
        case kTokenConstant:
        case kTokenField:
        case kTokenSeparator:
        case kTokenProcessVariable:
        case kTokenLocalVariable:
        case kTokenInterprocessVariable:
        case kTokenParameter:
        case kTokenNamedConstant:
        case kTokenOpenBrace:
        case kTokenCloseBrace:
          break;
        default:
          return false;
      }
      ++token;
    } while (depth > 0);
  }
  return calls && parts > 0 && token->kind == kTokenEndOfLine;
}

// `$t:=$t+A+B...` whose parts AppendsCommandParts takes: each part is evaluated in turn as the
// general way evaluates it, errors and all, and appended to $t where it is. A part that gives no
// text raises what `+` of a text and it raises; nothing is assigned after an error, as the
// general way assigns nothing.
void AppendCommandParts(calculLink& link, const ReferenceRecord& record, const DecodedToken* token) {
  InterpreterState* state = link.GetState();
  IInterpreterContext* context = link.GetContext();
  const DecodedLine* line = link.fDecoded;
  constexpr int kMostParts = 8;
  ValueCell cells[kMostParts];
  int count = 0;
  const ClearsCells release{cells, &count};
  sLONG8 added = 0;
  while (token->kind == kTokenOperator && token->token[2] == kOpPlus) {
    const DecodedToken* operand = token + 1;
    ValueCell& cell = cells[count++];
    cell.type = VT_UNDEFINED;
    cell.marker = 0;
    sWORD next = operand->next;
    if (operand->kind == kTokenConstant) {
      cell.type = VT_UNITEXT;
      RetainTextPayload(&cell.u.unitext, &state->decoded->GetStringConstant(operand->slot).u.unitext);
    } else if (IsVariableKind(operand->kind)) {
      VQzVariables* table = nullptr;
      Handle source = FindSlotVariable(state, context, operand->slot, &table);
      if (source) DetachValue(&SlotRecord(source)->value, &cell);
    } else if (operand->kind == kTokenField) {
      ReferenceRecord field;
      ReadFieldToken(operand->token, field);
      link.fPosition = next;
      ReadFieldOfReference(link, field, 0, &cell);
    } else {
      // Read as the general way reads a command: its token, then its parameters after it.
      link.fPosition = operand->position;
      link.fCursor = uint32_t(operand - line->tokens.data());
      const uint8_t* command = ReadToken(link);
      CallLanguageCommand(TokenWord(command), &cell, link.GetBlock(), link);
      next = link.fPosition;
    }
    if (IsLanguageErrorPending()) return;
    if (cell.type != VT_UNITEXT) {
      // What `+` of a text and this value gives: an error, or a text of it.
      ValueCell empty;
      empty.type = VT_UNITEXT;
      empty.marker = 0;
      InitEmptyTextPayload(&empty.u.unitext);
      ValueCell joined;
      const sWORD err = ApplyOperator(&empty, &cell, kOpPlus, false, &joined, context);
      ClearValueCell(&cell);
      if (err != 0 || joined.type != VT_UNITEXT) {
        if (err == 0) ClearValueCell(&joined);
        RaiseExpressionError(link, err != 0 ? err : sWORD(kLangErrCannotConvert));
        return;
      }
      CopyValueCellRaw(&joined, &cell);
    }
    added += cell.u.unitext.length;
    uint32_t cursor = link.fCursor;
    token = line->At(next, cursor);
    if (!token) return;
  }
  VQzVariables* table = nullptr;
  Handle target = FindSlotVariable(state, context, record.slot, &table);
  if (!target || SlotRecord(target)->value.type != VT_UNITEXT) {
    // Nothing the parts ran can change the variable; kept safe all the same.
    RaiseExpressionError(link, kLangErrCannotConvert);
    return;
  }
  const TextPayload* parts[kMostParts];
  for (int i = 0; i < count; ++i) parts[i] = &cells[i].u.unitext;
  AppendTextsToVariable(link, record, target, parts, count, added, token->position);
}

}  // namespace

bool AppendTextInPlace(calculLink& link, const ReferenceRecord& record, bool withCalls) {
  const DecodedLine* line = link.fDecoded;
  IInterpreterContext* context = link.GetContext();
  InterpreterState* state = link.GetState();
  if (!line || !state || record.owner != 0 || record.slot == kNoDecodedSlot || !context || !state->unicode ||
      state->strict) {
    return false;
  }
  uint32_t cursor = link.fCursor;
  const DecodedToken* token = line->At(link.fPosition, cursor);
  if (!token || !IsVariableKind(token->kind) || token->slot != record.slot) return false;
  VQzVariables* table = nullptr;
  Handle target = FindSlotVariable(state, context, record.slot, &table);
  if (!target || SlotRecord(target)->value.type != VT_UNITEXT) return false;
  constexpr int kMostParts = 8;
  if (withCalls && AppendsCommandParts(token + 1, state, context, kMostParts)) {
    AppendCommandParts(link, record, token + 1);
    return true;
  }
  const TextPayload* parts[kMostParts];
  int count = 0;
  sLONG8 added = 0;
  // Fields are read into cells of their own, held until the parts are appended. A field that does
  // not read as a text (no record, another kind) leaves the line to the general way, which reads
  // it again and raises what it raises: reading a field changes nothing.
  ValueCell fields[kMostParts];
  int fieldCount = 0;
  const ClearsCells releaseFields{fields, &fieldCount};
  ++token;
  while (token->kind == kTokenOperator && token->token[2] == kOpPlus && count < kMostParts) {
    const DecodedToken* operand = token + 1;
    if (operand->kind == kTokenConstant && operand->token[2] == kTokenString && operand->slot != kNoDecodedSlot) {
      parts[count] = &state->decoded->GetStringConstant(operand->slot).u.unitext;
    } else if (IsVariableKind(operand->kind) && operand->slot != record.slot) {
      VQzVariables* other = nullptr;
      Handle source = FindSlotVariable(state, context, operand->slot, &other);
      if (!source || SlotRecord(source)->value.type != VT_UNITEXT) return false;
      parts[count] = &SlotRecord(source)->value.u.unitext;
    } else if (operand->kind == kTokenField) {
      ReferenceRecord field;
      ReadFieldToken(operand->token, field);
      IFieldAccess* access = GetFieldAccess();
      ValueCell& cell = fields[fieldCount];
      cell.type = VT_UNDEFINED;
      cell.marker = 0;
      if (field.field == 0 || !access) return false;
      const sLONG code = access->ReadField(link.GetBlock(), FieldOfReference(field), 0, false, &cell);
      ++fieldCount;
      if (code != 0 || cell.type != VT_UNITEXT) return false;
      parts[count] = &cell.u.unitext;
    } else {
      return false;
    }
    added += parts[count++]->length;
    token = operand + 1;
  }
  // Empty fields are appended all the same: records whose field is empty would otherwise each
  // copy the whole text the general way.
  if (count == 0 || token->kind != kTokenEndOfLine || (added == 0 && fieldCount == 0)) return false;
  AppendTextsToVariable(link, record, target, parts, count, added, token->position);
  return true;
}

void AppendTextsToVariable(calculLink& link, const ReferenceRecord& record, Handle target,
                           const TextPayload* const* parts, int count, sLONG8 added, sWORD end) {
  // An undeclared variable that alone holds a buffer with room takes the parts where it is (the
  // buffers grow by half each time they are remade, so most appends land here).
  VariableRecord* variable = SlotRecord(target);
  TextPayload& held = variable->value.u.unitext;
  if (!(variable->flags & kVariableDeclaredBit) && held.buffer && GetTextPayloadRefCount(&held) == 1 &&
      held.length + added <= held.capacity) {
    nexa::UniChar* at = held.buffer + held.length;
    for (int i = 0; i < count; ++i) {
      if (parts[i]->length > 0) std::memcpy(at, parts[i]->buffer, size_t(parts[i]->length) * sizeof(nexa::UniChar));
      at += parts[i]->length;
    }
    *at = 0;
    held.length = sLONG(held.length + added);
    held.tag = TakeTextTag();
    ++variable->stamp;
    link.fPosition = end;
    return;
  }
  // The variable lets go of its text first: alone, the text then grows where it is.
  nexa::VString text;
  TextPayloadToString(&held, text);
  ReleaseTextPayload(&held);
  InitEmptyTextPayload(&held);
  for (int i = 0; i < count; ++i) text.AppendUniChars(parts[i]->buffer, parts[i]->length);
  ValueCell value;
  value.marker = 0;
  StringToTextCell(text, &value);
  link.fPosition = end;
  AssignVariable(&value, 0, link, record.scope, record.name, record.slot);
}

Handle ExtractFirstParameter(Handle line) {
  VQzFormulaBuilder builder;
  const uint8_t* token;
  sWORD position = 0;
  do {
    NextToken(line, &token, &position);
  } while (token[0] != kTokenEndOfLine && token[0] != kTokenOpenParenthesis);
  if (token[0] == kTokenEndOfLine) return nullptr;
  int depth = 1;
  for (;;) {
    sWORD start = position;
    NextToken(line, &token, &position);
    uint8_t kind = token[0];
    if (kind == kTokenEndOfLine) break;
    if (kind == kTokenOpenParenthesis) ++depth;
    if (kind == kTokenCloseParenthesis && --depth == 0) break;
    if (kind == kTokenSeparator && depth == 1) break;
    builder.AppendTokenOfLine(token, line, start);
  }
  if (builder.GetUsedLength() == 0) return nullptr;
  return builder.NewTokenHandle();
}

void ExecuteStatement(calculLink& link) {
  IInterpreterContext* context = link.GetContext();
  calcblock* block = link.GetBlock();
  bool targetRead = false, isField = false, isParameter = false;
  sLONG parameterNumber = 0;
  ReferenceRecord record;
  sLONG second = -1;
  sLONG charIndex = -1;

  const uint8_t* first = PeekToken(link);
  switch (first[0]) {
    case kTokenEndOfLine:
    case kTokenComment:
      return;
    case kTokenReserved12:
    case kTokenUnrecognisedText:
      RaiseExpressionError(link, kLangErrReservedToken);
      return;
    case kTokenField:
    case kTokenProcessVariable:
    case kTokenLocalVariable:
    case kTokenInterprocessVariable:
    case kTokenParameter:
    case kTokenOpenParenthesis:
    case kTokenCommand: {
      if (first[0] == kTokenCommand && !IsPointerResultCommand(TokenWord(first))) break;
      sWORD start = link.fPosition;
      ParseReference(link, record, second);
      if (IsLanguageErrorPending()) return;
      if (record.kind == kReferenceField) {
        targetRead = isField = true;
      } else if (record.kind == kReferenceVariable) {
        targetRead = true;
      } else {
        link.fPosition = start;
      }
      break;
    }
    default:
      break;
  }

  for (;;) {
    if (IsLanguageErrorPending()) return;
    const uint8_t* token = ReadToken(link);
    switch (token[0]) {
      case kTokenEndOfLine:
        if (targetRead) RaiseExpressionError(link, kLangErrTargetWithoutAssignment);
        return;
      case kTokenParameter: {
        if (context && context->IsStrictOptionSet()) {
          RaiseExpressionError(link, kLangErrStrict);
          return;
        }
        sLONG number = TokenWord(token);
        if (number == -1) {
          ValueCell index;
          if (!ReadIndex(link, kTokenOpenBrace, &number)) {
            if (!IsLanguageErrorPending()) RaiseExpressionError(link, kLangErrParameterNotNumeric);
            (void)index;
            return;
          }
        }
        targetRead = isParameter = true;
        isField = false;
        parameterNumber = number;
        break;
      }
      case kTokenOpenIndex: {
        ValueCell index;
        EvaluateExpression(&index, link, false);
        if (IsLanguageErrorPending()) {
          ClearValueCell(&index);
          return;
        }
        bool numeric = IsIndexNumber(index.type) && ValueCellToLong(&index, &charIndex, false);
        ClearValueCell(&index);
        if (!numeric) {
          RaiseExpressionError(link, kLangErrIndexNotNumeric);
          return;
        }
        break;
      }
      case kTokenCommand: {
        if (targetRead) {
          RaiseExpressionError(link, kLangErrTargetWithoutAssignment);
          return;
        }
        ValueCell scratch;
        scratch.type = VT_UNDEFINED;
        CallLanguageCommand(TokenWord(token), &scratch, block, link);
        ClearValueCell(&scratch);
        return;
      }
      case kTokenMethod: {
        if (targetRead) {
          RaiseExpressionError(link, kLangErrTargetWithoutAssignment);
          return;
        }
        ValueCell value;
        sWORD code = CallMethodFromTokens(link, token, &value);
        SetPendingLanguageErrorCode(code);
        if (code == 0 && value.type == VT_POINTER && PeekToken(link)[0] == kTokenPointer) {
          ReadToken(link);
          RecordFromPointer(link, &value, record, second);
          FollowPointers(link, record, second);
          ClearValueCell(&value);
          if (record.kind == kReferenceField) {
            targetRead = isField = true;
          } else if (record.kind == kReferenceVariable) {
            targetRead = true;
          }
          break;
        }
        ClearValueCell(&value);
        return;
      }
      case kTokenPluginCommand:
        if (targetRead) {
          RaiseExpressionError(link, kLangErrTargetWithoutAssignment);
          return;
        }
        CallPluginCommand(token, link, nullptr);
        return;
      case kTokenAssignment: {
        if (!targetRead) return;
        if (!isParameter && !isField && record.element == -1 && charIndex == -1 &&
            AppendTextInPlace(link, record, true))
          return;
        ValueCell value;
        EvaluateExpression(&value, link, false);
        if (IsLanguageErrorPending()) {
          // A failed call that answered its result anyway: a plain variable takes it.
          if (TakeCommandResultKeptOnError() && value.type != VT_UNDEFINED && !isParameter && !isField &&
              record.element == -1 && charIndex == -1 && !(record.scope == 0 && context && context->IsStrictOptionSet()))
            AssignVariable(&value, record.owner, link, record.scope, record.name, record.slot);
          else
            ClearValueCell(&value);
          return;
        }
        if (isParameter) {
          StoreIntoParameter(link, parameterNumber, charIndex, &value);
        } else if (isField) {
          // A field without a field number (a table alone) stores nothing.
          if (record.field != 0) WriteFieldValue(link, record, charIndex, &value);
          ClearValueCell(&value);
        } else if (record.scope == 0 && context && context->IsStrictOptionSet()) {
          ClearValueCell(&value);
          RaiseExpressionError(link, kLangErrStrict);
        } else if (record.element != -1 || charIndex != -1) {
          StoreIntoPart(link, record.scope, record.name, record.owner, record.element, second, charIndex, &value);
        } else {
          AssignVariable(&value, record.owner, link, record.scope, record.name, record.slot);
        }
        return;
      }
      default:
        break;
    }
  }
}
