#pragma once
// The words of a SQL text as SQLite reads them (identifiers, quoted identifiers, literals,
// numbers, operators), plus the host references of the language that a colon or a pair of
// double angle brackets opens: ":$local", ":<>interprocess", ":process", ":[name with spaces]",
// ":[Table]Field", ":Table.Field" (either name bracketed) and "<<...>>" around any of them. A
// reference is only ever a name: nothing in it is evaluated.
#include <string>
#include <vector>

#include "platform/fundus/VString.h"

namespace nexa {

enum SQLTokenKind : uBYTE {
  kSQLWord,        // identifier or keyword
  kSQLQuoted,      // "identifier", [identifier] or `identifier`
  kSQLString,      // 'text'
  kSQLBlob,        // X'hex'
  kSQLNumber,
  kSQLReference,   // a host reference of the language
  kSQLParameter,   // a parameter of SQLite's own (?, ?N, @name, $name): never bound by us
  kSQLOperator,
  kSQLOpen,
  kSQLClose,
  kSQLComma,
  kSQLDot,
  kSQLSemicolon,
  kSQLBraceOpen,   // "{" and "}": around a method call, {FN Name(parameters) AS type}
  kSQLBraceClose,
  kSQLInvalid,     // an unterminated literal or a colon that opens no reference
};

struct SQLToken {
  SQLTokenKind kind;
  size_t start;         // byte range in the UTF-8 text
  size_t end;
  size_t spaceStart;    // where the blanks and comments before the token begin
  VString reference;    // kSQLReference: "$x", "<>x", "x", or "[Table]Field"
};

// Splits the UTF-8 text into tokens. Never fails: what cannot be read becomes kSQLInvalid.
std::vector<SQLToken> TokenizeSQL(const std::string& text);

// Whether the token is the word `upper` (written in any ASCII case).
bool IsSQLKeyword(const std::string& text, const SQLToken& token, const char* upper);
// The text of a token: an identifier without its quotes, a word as written.
std::string SQLTokenText(const std::string& text, const SQLToken& token);
// Whether the text ends a statement (a semicolon outside literals, names and comments).
bool IsCompleteSQLStatement(const VString& text);
// "name" with the quote doubled inside: always a valid SQLite identifier.
std::string QuoteSQLIdentifier(const std::string& name);
std::string QuoteSQLIdentifier(const VString& name);

}  // namespace nexa
