#pragma once
// Checks of method text that the line check of the parser does not make: the block structure of
// the control statements over the whole method, and the shape of one statement (a call of a
// name that is neither a command nor a method, two values with no operator between them, an
// expression cut short, a text literal left open). The structure builder refuses a method that
// fails them, so that no code is skipped or misread silently at run time.
#include <cstdint>
#include <vector>

#include "platform/fundus/VString.h"

class CParser;

struct MethodCheckError {
  nexa::sLONG line = 0;  // index into the kinds given
  nexa::VString message;
};

// The misplaced and unclosed block keywords of a method whose statements start with these token
// kinds (8 for an empty statement, 23 for a comment), one error per faulty line, in line order.
// The texts are the localized "foldingErrors" texts of the block folding pass.
void CheckBlockStructure(const std::vector<uint8_t>& statementKinds, std::vector<MethodCheckError>& out);

// The shape of the statement (or, with `formula`, of the expression) of the parser's last parse;
// false with the message when it is wrong. Lines of SQL are not looked at.
bool CheckStatementShape(const CParser& parser, nexa::VString& message, bool formula = false);

// Whether a text literal of the line (source text) runs to its end without a closing quote.
bool HasOpenTextLiteral(const nexa::VString& line);

// Whether the statement of the parser's last parse (its source text `text`) does not parse: a
// text left open, brackets that do not pair, a keyword out of place, an expression cut short, two
// values with no operator between them, a call of what is no command nor method. A word the
// parser does not know is not counted (the line reads, and says so when it runs). The message in
// `message`. Lines of SQL are not looked at.
bool StatementDoesNotParse(const CParser& parser, const nexa::VString& text, nexa::VString& message);

// What the method editor marks on a statement that does not read as code: the above, and the
// words the parser does not know. Empty when it reads.
nexa::VString StatementCheckMessage(const CParser& parser, const nexa::VString& text);
