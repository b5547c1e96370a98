#pragma once
// Lines that are not control statements: assignments to variables, elements, characters, fields
// and method parameters, and calls whose result is dropped; the parser of assignment targets
// and reference parameters; project method calls from tokens.
#include "language/interpreter/calculLink.h"

class ParameterCells;
struct MethodCallSite;

// What the reference parser read: a variable (kind 9), a field or table (3) or nothing (22).
struct ReferenceRecord {
  uint8_t kind = 22;
  uint8_t name[32] = {0};
  nexa::sLONG element = -1;
  uint8_t scope = 1;
  nexa::sLONG owner = 0;  // 0: resolved by the running context
  nexa::sWORD field = 0;
  nexa::sWORD table = 0;
  nexa::sWORD levels = 0;
  nexa::sWORD path[5] = {0};
  uint16_t slot = 0xFFFF;  // the variable's slot in the run (VariableSlots.h) when read from its token
};

enum : uint8_t {
  kReferenceVariable = 9,
  kReferenceField = 3,
  kReferenceNone = 22,
};

void ExecuteStatement(calculLink& link);
// Commands whose result may be followed by a pointer dereference: a statement that starts with
// one may be an assignment to what it points to.
bool IsPointerResultCommand(nexa::sLONG command);
// True when a variable was recognised; the record's kind tells what was read.
bool ParseReference(calculLink& link, ReferenceRecord& record, nexa::sLONG& secondIndex);
// Stores a value into a whole variable; the value is consumed. With its slot, a variable the
// call has met before is reached through its record.
void AssignVariable(ValueCell* value, nexa::sLONG owner, calculLink& link, uint8_t scope, const uint8_t* name,
                    uint16_t slot = 0xFFFF);
// Stores the value into the target keeping the target's kind (error 54 when it cannot); the
// value is consumed.
bool AssignWithConversion(ValueCell* target, ValueCell* value, calculLink& link);
// An element of an array (16-bit integers as longints) or a byte of a BLOB, borrowed unless
// `owned` comes back set; error 53 and undefined when out of range.
void GetElementForRead(const ValueCell* container, nexa::sLONG index, calcblock* block, ValueCell* out,
                       nexa::sLONG second, bool* owned);
// Stores a value into an element of an array or a byte of a BLOB (errors 53, 54). With `take`,
// what the value holds may move into the element, the value left undefined.
void SetElementFromCell(calcblock* block, ValueCell* value, nexa::sLONG index, ValueCell* container,
                        nexa::sLONG second, bool take = false);
// Replaces the character at a 1-based index of a text cell (error 8 for another kind).
void SetCharacter(calculLink& link, ValueCell* cell, nexa::sLONG index, const ValueCell* value);
// A field of the current record of its table (through the installed field access, see
// FieldAccess.h), read from its token (and a BLOB byte index in braces after it) into a cell the
// caller owns. A failure raises its language error and leaves the cell undefined.
void ReadFieldValue(calculLink& link, const uint8_t* token, ValueCell* out);
// The same for a field the record names (a pointer's); a position from 1 reads one byte of a BLOB.
void ReadFieldOfReference(calculLink& link, const ReferenceRecord& record, nexa::sLONG position, ValueCell* out);
// A field token: field, table, level count and levels (16-bit each from byte 2).
void ReadFieldToken(const uint8_t* token, ReferenceRecord& record);
// Stores the value (consumed) into the field the record names: the whole field, one character
// of it with a character index, or one byte of a BLOB with the record's element index.
void WriteFieldValue(calculLink& link, const ReferenceRecord& record, nexa::sLONG charIndex, ValueCell* value);
// Calls the project method named by the token with the parameters in parentheses after it;
// its result goes into the result cell (which must own nothing). Returns the call's code.
nexa::sWORD CallMethodFromTokens(calculLink& link, const uint8_t* nameToken, ValueCell* result);
// Calls the project method with parameters 1..count of the cells once no error is pending, then
// clears them; the result moves into the result cell. Returns the call's code. A call site of
// loaded code keeps what the name found.
nexa::sWORD CallMethodWithCells(calculLink& link, const nexa::VString& name, nexa::sLONG count, ParameterCells& cells,
                                ValueCell* result, MethodCallSite* site = nullptr);
// The same with cells 0..count laid out by the caller.
nexa::sWORD CallMethodWithCells(calculLink& link, const nexa::VString& name, nexa::sLONG count, ValueCell* cells,
                                ValueCell* result, MethodCallSite* site);
// The same from a run that has no line reader at hand.
nexa::sWORD CallMethodWithCells(IInterpreterContext* context, calcblock* block, const nexa::VString& name,
                                nexa::sLONG count, ValueCell* cells, ValueCell* result, MethodCallSite* site);
// Stores a value (consumed) into parameter n, or into one character of it.
void StoreIntoParameter(calculLink& link, nexa::sLONG number, nexa::sLONG charIndex, ValueCell* value);
// Stores a value (consumed) into an element or a character of a variable, written back after.
void StoreIntoPart(calculLink& link, uint8_t scope, const uint8_t* name, nexa::sLONG owner, nexa::sLONG element,
                   nexa::sLONG second, nexa::sLONG charIndex, ValueCell* value);
// `$t:=$t+A+B...` where each of A, B... is a text constant, a whole variable other than $t or a
// field, read from the link's position after the assignment: the texts are appended in place when
// $t is the only holder of its text. False, with nothing read or changed, for any other line.
// `withCalls`: parts may also be calls of commands that give a text and change nothing, each
// evaluated once as the general way would (a caller with a way of its own for them leaves it off).
bool AppendTextInPlace(calculLink& link, const ReferenceRecord& record, bool withCalls = false);
// Appends the texts (`added` units in all) to the Unicode text the record's variable holds: where
// it is when the variable is undeclared, alone holds it and has room, else through a text grown
// by half; the reader then goes on at `end`.
void AppendTextsToVariable(calculLink& link, const ReferenceRecord& record, Handle target,
                           const TextPayload* const* parts, int count, nexa::sLONG8 added, nexa::sWORD end);
// A new line (the caller's) of the tokens of the first parameter of the first call in the line;
// null when there are none.
Handle ExtractFirstParameter(Handle line);
