#pragma once
// Methods and formulas as source text. A method's text is cut into lines at carriage returns
// (line feeds and CR LF pairs count too); each source line gives one token line. A line ending
// in a backslash goes on with the next one: the statement is parsed as a whole and cut back
// into one token line per source line, the last token of each marked as going on, so that the
// line count follows the source. Printed back, such a line ends with the backslash again.
#include <vector>

#include "language/interpreter/VQzTokens.h"
#include "platform/fundus/VString.h"
#include "runtime/LegacyHandles.h"

class IQzDatabase;

// Result codes of the text conversions.
constexpr nexa::sWORD kMethodTextOK = 0;
// More than kMaxMethodLines source lines: the lines after them were left out.
constexpr nexa::sWORD kMethodTextTooManyLines = 1;
// A line holds more tokens than a token line can (32767 bytes): nothing was made.
constexpr nexa::sWORD kMethodTextLineTooLong = -2;
constexpr nexa::sWORD kMethodTextNoMemory = -108;
constexpr nexa::sLONG kMaxMethodLines = 32000;

// Options of the printing.
struct MethodTextOptions {
  bool numberMode = false;          // commands, constants, tables and fields with their numbers
  bool virtualStructureNames = false;
};

// Parses a method's text into a new container of version 12 (null on failure; see the result
// codes). Fields without a table belong to `defaultTable` (0: none). The host database when
// none is given.
VQzTokens* NewTokensFromText(nexa::sLONG defaultTable, const nexa::VString& text, IQzDatabase* database = nullptr,
                             nexa::sWORD* outResult = nullptr);
// The same for lines given apart. With `keepUnparsedLines`, a line that does not parse is kept as
// it was typed (a method's stored code; see kTokenUnparsedLine), else its tokens are what the
// parser read of it (a formula, an expression).
VQzTokens* NewTokensFromLines(nexa::sLONG defaultTable, const std::vector<nexa::VString>& lines,
                              IQzDatabase* database = nullptr, nexa::sWORD* outResult = nullptr,
                              bool keepUnparsedLines = false);
// A method's text as its stored code: NewTokensFromText keeping the lines that do not parse as
// they were typed, so that they read back unchanged and the method is refused when it is loaded
// to run.
VQzTokens* NewMethodTokensFromText(nexa::sLONG defaultTable, const nexa::VString& text, IQzDatabase* database = nullptr,
                                   nexa::sWORD* outResult = nullptr);

// Prints every line and joins them with carriage returns (no trailing one).
void GetTokensText(const VQzTokens& tokens, nexa::sLONG defaultTable, nexa::VString& out,
                   IQzDatabase* database = nullptr, const MethodTextOptions& options = {});
// The same for `count` bare lines of the given format version.
void RenderTokenLines(const Handle* lines, nexa::sLONG count, nexa::sLONG defaultTable, nexa::sWORD version,
                      nexa::VString& out, IQzDatabase* database = nullptr, const MethodTextOptions& options = {});
// Each line printed on its own.
void GetTokensLines(const VQzTokens& tokens, nexa::sLONG defaultTable, std::vector<nexa::VString>& out,
                    IQzDatabase* database = nullptr);
// Prints the container and parses the text again (after the structure or catalog changed).
VQzTokens* ReparseTokens(const VQzTokens& tokens, nexa::sLONG defaultTable, IQzDatabase* database = nullptr,
                         nexa::sWORD* outResult = nullptr);

// A formula: one line of text into a new token line that the caller owns. Only methods marked
// for the action URL count with `actionURLMethodsOnly`. Null when a name is refused, the tokens
// do not fit a token line or memory runs out.
Handle ParseFormulaText(nexa::sLONG defaultTable, const nexa::VString& text, IQzDatabase* database = nullptr,
                        bool actionURLMethodsOnly = false, bool virtualStructure = false);
// A formula's token line as text; empty without a line.
void TokensToText(nexa::sLONG defaultTable, Handle line, nexa::VString& out, bool virtualStructureNames = false,
                  IQzDatabase* database = nullptr);

// Whether an SQL text is a complete statement, asked to mark where SQL statements start in a
// block. Null (the default): every SQL line but the first of a block continues a statement.
using SQLStatementChecker = bool (*)(const nexa::VString& sql);
void SetSQLStatementChecker(SQLStatementChecker checker);
