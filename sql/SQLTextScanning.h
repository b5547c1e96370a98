#pragma once
// SQL text taken apart by the program itself, for the statements that go to an outside data
// source as written: the statements of a text, and the INTO clause at the end of a statement
// (the references it names, the statement cut before it).
#include <vector>

#include "platform/fundus/VString.h"

// The statements of the text, split at semicolons outside literals and bracketed names; the
// text is consumed. Answers 0.
nexa::VError SplitSQLStatements(nexa::VString& text, std::vector<nexa::VString>& out);
// The references of the statement's final INTO clause, in order; the statement loses its
// trailing separators and, when there is such a clause, is cut before INTO. Answers 0.
nexa::VError ExtractIntoItems(nexa::VString& statement, std::vector<nexa::VString>& out);

// Removes the characters of the set from the end (the start) of the text.
void TrimTrailing(nexa::VString& text, const char* set);
void TrimLeading(nexa::VString& text, const char* set);
// Moves characters from the start of the source to the destination up to and including the
// closing character; a doubled closing character stays inside.
void CopyQuoted(nexa::VString& source, nexa::VString& destination, nexa::UniChar closing);
// One reference taken off the end of the text ("<<name>>", ":name", ":$name", ":[name]",
// ":Table.Field"...); false when the end of the text is not one.
bool TakeAngleReference(nexa::VString& text, nexa::VString& out);
bool TakeColonReference(nexa::VString& text, nexa::VString& out);
// Whether the text ends with the word INTO after a blank; the word is then removed.
bool TakeTrailingInto(nexa::VString& text);
