#pragma once
// The syntax services of the SQL text between Begin SQL and End SQL: each line coloured by what
// its words are (keywords, function keywords, numbers, strings, names, comparisons, the
// method's own values). SQL text folds nothing of its own.
#include <vector>

#include "design/methodeditor/VLegacyLanguageSyntax.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus_ipc/VComponentManager.h"

class IAutoCompleteSymbolTable;
struct CompletionTip;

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

  // The names the next completions draw on (retained; null forgets them).
  void SetCompletionSymbols(IAutoCompleteSymbolTable* symbols);
  // The names that complete the word that ends `before` (an SQL line up to the caret): after
  // "name." the columns of that table, else the names that begin with the word, the method's
  // variables with their marks ("$", "<>"); each once, in the order of the names. `outStart` gets
  // where the word begins.
  void GetCompletions(const nexa::VString& before, std::vector<CompletionTip>& out, nexa::sLONG& outStart) const;

 private:
  nexa::VRefPtr<IAutoCompleteSymbolTable> fSymbols;
};

// The SQL syntax services are the program's component of type 'lscm': the method editor's
// colouring and completion find them by that type, and SQL text goes uncoloured, completed from
// nothing of theirs, in a program without it.
constexpr nexa::OsType kSQLSyntaxComponentType = nexa::MakeOsType('l', 's', 'c', 'm');

class VSQLSyntaxComponent final : public nexa::CComponent {
 public:
  nexa::OsType GetComponentType() const override { return kSQLSyntaxComponentType; }
  VSQLSyntaxServices& GetServices() const { return VSQLSyntaxServices::Get(); }
};

// Registers the component with the component manager (false: the type is removed).
void RegisterSQLSyntaxComponent(bool registered = true);
// The services of the component; null when the program has none.
VSQLSyntaxServices* FindSQLSyntaxServices();
