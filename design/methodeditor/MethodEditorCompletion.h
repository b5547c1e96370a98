#pragma once
// Completion of the word being typed in a method: local variables after "$", else the names of
// the language, the structure, the project and its plug-ins that begin with the word.
#include <vector>

#include "platform/fundus/VString.h"

class CodeEditorDocument;
class VQzDatabase;

struct CompletionTip {
  nexa::VString text;   // the whole name, as it is shown and inserted
  nexa::sLONG style = 0;  // the syntax style of what it names
  nexa::sLONG macro = -1;  // a macro offered by its type-ahead text: its index
  nexa::VString insert = nexa::VString();  // what replaces the word when it is not the text
  const nexa::VString& GetInsertText() const { return insert.IsEmpty() ? text : insert; }
};

class ME_MacroArray;

// The type-ahead list: at most 8 rows, its width the widest tip's plus 5 pixels (20 past 8 tips,
// room for the scroll bar); the popup 5 by 7 pixels larger.
struct TypeAheadSize {
  nexa::sLONG rows = 0;
  nexa::sLONG listWidth = 0, listHeight = 0;
  nexa::sLONG width = 0, height = 0;
};
TypeAheadSize GetTypeAheadSize(nexa::sLONG tipCount, nexa::sLONG rowHeight, nexa::sLONG columnsWidth);
// Where the type-ahead opens for a word whose line's bottom-left is at (x, y): 3 pixels below
// when a 300 by 152 popup fits in the work area there, else above the line; a point outside the
// work area is kept. Rectangles as left, top, right, bottom.
void GetTypeAheadOrigin(nexa::sLONG x, nexa::sLONG y, const nexa::sLONG workArea[4], nexa::sLONG fontSize,
                        nexa::sLONG& outX, nexa::sLONG& outY);
// A command's tip shows between "<" and ">".
nexa::VString GetTipLabel(const CompletionTip& tip);

// Letters, digits and "_": what names are made of.
bool IsMethodNameChar(nexa::UniChar c);

// The word before the position: letters, digits, "_" and a leading "$"; its start in the line.
// Empty inside a string or a comment.
nexa::VString GetWordBefore(const nexa::VString& line, nexa::sLONG position, nexa::sLONG& outStart);

class VDBQzTableProxy;

// The names a word typed outside a string could be completed to, source by source: tables (in
// brackets, style 2) then the default table's fields (1), or after "[Table]" that table's fields;
// commands (5); the project's methods (4); plug-in commands (7, none for a word beginning with "%"
// or "_"); keywords (6); constants (13); in SQL text only End SQL. Without `all` a source stops
// past two names and the next is asked only while two or fewer are known: the caller then only
// wants to know whether several exist. Sorted without case, each once; a lone table tip for a
// word typed without its bracket inserts the name without it ("T]").
std::vector<CompletionTip> GatherWordTips(const nexa::VString& word, VQzDatabase* database,
                                          const VDBQzTableProxy* defaultTable, bool sqlLine, bool all);

// The choices of the parameter being typed at the end of `line` (a line up to the caret), from
// the catalog's lists, each followed by "|"; empty when the line holds no open call of a command
// that lists any. `outValueExpected`: a value is to be typed there.
nexa::VString GetParameterChoices(const nexa::VString& line, VQzDatabase* database, bool& outValueExpected);
// The tips of a word typed after `line` (the line up to the word): the choices of the parameter
// being typed when a value is expected there and it has some (only those beginning with the
// word), else the names of GatherWordTips for the word.
std::vector<CompletionTip> GetWordTips(const nexa::VString& word, const nexa::VString& line, VQzDatabase* database,
                                       bool& outValueExpected, bool sqlLine, bool all);

// Candidates in SQL text (`before`: the line up to the caret): the names of the database and of
// the method the SQL syntax services offer for the word that ends it, then End SQL; `outStart`
// gets where the word begins.
std::vector<CompletionTip> GetSQLCompletionTips(const CodeEditorDocument& document, const nexa::VString& before,
                                                VQzDatabase* database, nexa::sLONG& outStart);

// Candidates for the word, sorted without case, each once; none for a word of fewer than two
// characters (a lone "$" offers every local variable).
// `line`: the line up to the word, whose open command call may list the parameter's choices.
std::vector<CompletionTip> GetCompletionTips(const CodeEditorDocument& document, const nexa::VString& word,
                                             VQzDatabase* database, const ME_MacroArray* macros = nullptr,
                                             const nexa::VString& line = nexa::VString());
