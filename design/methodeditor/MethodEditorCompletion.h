#pragma once
// Completion of the word being typed in a method: local variables after "$", else the
// language's commands and the project's methods whose names begin with the word.
#include <vector>

#include "platform/fundus/VString.h"

class CodeEditorDocument;
class VQzDatabase;

struct CompletionTip {
  nexa::VString text;   // the whole name, as it is inserted
  nexa::sLONG style = 0;  // the syntax style of what it names
};

// Letters, digits and "_": what names are made of.
bool IsMethodNameChar(nexa::UniChar c);

// The word before the position: letters, digits, "_" and a leading "$"; its start in the line.
// Empty inside a string or a comment.
nexa::VString GetWordBefore(const nexa::VString& line, nexa::sLONG position, nexa::sLONG& outStart);

// Candidates for the word, sorted without case, each once; none for a word of fewer than two
// characters (a lone "$" offers every local variable).
std::vector<CompletionTip> GetCompletionTips(const CodeEditorDocument& document, const nexa::VString& word,
                                             VQzDatabase* database);
