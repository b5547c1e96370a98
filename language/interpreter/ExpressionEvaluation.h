#pragma once
// Expressions of a line, evaluated strictly from left to right: each operand is combined with
// the value so far by the operator before it; parentheses are the only grouping.
#include "language/interpreter/calculLink.h"
#include "language/values/VariableReference.h"
#include "runtime/VQzLegacyGlobals.h"

// Language error codes of expressions and statements.
enum : nexa::sWORD {
  kLangErrNeedsParenthesis = 1,
  kLangErrIndexNotNumeric = 7,
  kLangErrNotText = 8,
  kLangErrFieldType = 18,
  kLangErrPluginMissing = 21,
  kLangErrSeparatorExpected = 24,
  kLangErrTargetWithoutAssignment = 37,
  kLangErrPluginWithoutResult = 40,
  kLangErrForHead = 45,
  kLangErrParameterNotNumeric = 46,
  kLangErrReservedToken = 48,
  kLangErrAssignmentInExpression = 49,
  kLangErrOperatorExpected = 50,
  kLangErrNotArray = 52,
  kLangErrOutOfRange = 53,
  kLangErrCannotConvert = 54,
  kLangErrNotBoolean = 55,
  kLangErrBadPointer = 56,
  kLangErrEndExpected = 58,
  kLangErrSyntaxList = 59,
  kLangErrStrict = 60,
  kLangErrNotEnoughStack = -9996,
};

// Fills the result cell (which must own nothing). In parameter mode an assignment or a pointer
// token ends the expression and is given back. The link's flags tell how the expression ended.
void EvaluateExpression(ValueCell* result, calculLink& link, bool parameterMode);

// Reads an index in braces (24) or a character index (33) when one follows: false and -1 when
// none does, or when the index is not a number (error 7) or is -1 (error 53).
bool ReadIndex(calculLink& link, uint8_t openingKind, nexa::sLONG* index);
// The same checks on an index already evaluated (the value is consumed).
bool TakeIndexValue(calculLink& link, ValueCell* value, nexa::sLONG* index);

// A variable's value made independent of the variable (an array gives its current element
// number as a real); with an element index, the element.
void ReadVariableValue(calculLink& link, ValueCell* operand, const uint8_t* name, uint8_t scope, nexa::sLONG owner,
                       nexa::sLONG element, nexa::sLONG second);

// An element of an array (or a byte of a BLOB) container made independent; a row taken whole
// gives its current element number. Error 53 outside the container.
void ReadElementValue(calculLink& link, const ValueCell* container, nexa::sLONG element, nexa::sLONG second,
                      ValueCell* operand);

// Raises the stack error and ends the expression when too little stack is left to go deeper.
bool ExpressionStackIsShort(calculLink& link);
// True when the free stack leaves room for any line run from this depth (a call nests deeper and
// checks for itself).
bool StackIsAmpleForLines(processinfo* process);
// The same for a run, which keeps where the task's stack ends (InterpreterState::stackBase): the
// first run of a process asks the task, the runs it calls measure from what it found.
void MeasureStackForLines(InterpreterState& state);

void ConstantTokenToCell(calculLink& link, const uint8_t* token, ValueCell* cell);
// A named constant token's value through the constant manager; undefined when unknown.
void NamedConstantToCell(const uint8_t* token, ValueCell* cell);

// Raises the language error on the link's line at the position after the last token read.
void RaiseExpressionError(calculLink& link, nexa::sWORD code);

// A borrowed value made independent: handles duplicated, shared texts retained; an array gives
// its current element number as a real.
void DetachValue(const ValueCell* borrowed, ValueCell* out);

// The pointer value to a variable, and what a reference designates.
bool MakePointerCell(const VariableReference& reference, ValueCell* out);
// Whether a pointer value designates nothing: no reference at all, a variable without a name,
// or neither a table nor a field. Following it is an error.
bool IsNilPointerValue(const ValueCell* pointer);
const VariableReference* PointerReference(const ValueCell* pointer);

inline bool IsLanguageErrorPending() { return GetPendingLanguageErrorCode() != 0; }
