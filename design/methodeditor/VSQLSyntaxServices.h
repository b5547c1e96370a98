#pragma once
// The syntax services of the SQL text between Begin SQL and End SQL: each line coloured by what
// its words are (keywords, function keywords, numbers, strings, names, comparisons, the
// method's own values). SQL text folds nothing of its own.
#include "design/methodeditor/VLegacyLanguageSyntax.h"

class VSQLSyntaxServices : public ISQLSyntaxServices {
 public:
  // SQL styles.
  enum : nexa::sLONG {
    kKeyword = 14,
    kNormal = 50,
    kNumber = 51,
    kString = 52,
    kName = 53,
    kComparison = 54,
    kFunction = 55,
    kMethodValue = 56,  // <<$a>>, :$a and the like: what the method hands the statement
  };

  static VSQLSyntaxServices& Get();

  void ColorizeLine(ICodeEditorDocument& document, nexa::sLONG line) override;
  bool IsBlockLine(ICodeEditorDocument&, nexa::sLONG) override { return false; }
  void ComputeFolding(ICodeEditorDocument&) override {}
};
