#include "design/methodeditor/AutoCompleteSymbolTable.h"

#include "database/VQzDatabase.h"
#include "design/CParser.h"
#include "design/VMethodInfo.h"
#include "design/VMethodListIterator.h"
#include "platform/components/CodeEditorDocument.h"
#include "design/methodeditor/VLegacyLanguageSyntax.h"
#include "language/interpreter/TokenLine.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzField.h"
#include "platform/storex/CDBQzIndex.h"
#include "platform/storex/CDBQzTable.h"
#include "security/VSecurityItem.h"
#include "security/VSecurityManager.h"

using nexa::sLONG;
using nexa::VString;

using Symbol = IAutoCompleteSymbolTable::IAutoCompleteSymbol;

void Symbol::CollectChildren(sLONG kind, std::vector<const IAutoCompleteSymbol*>& out) const {
  std::vector<const IAutoCompleteSymbol*> children;
  GetChildren(children);
  for (const IAutoCompleteSymbol* child : children)
    if (child->GetKind() == kind) out.push_back(child);
}

const Symbol* Symbol::FindChild(const VString& name) const {
  std::vector<const IAutoCompleteSymbol*> children;
  GetChildren(children);
  for (const IAutoCompleteSymbol* child : children)
    if (child->fName.EqualToString(name)) return child;
  return nullptr;
}

void IAutoCompleteSymbolTable::VTableSymbol::GetChildren(std::vector<const IAutoCompleteSymbol*>& out) const {
  for (const auto& column : fColumns) out.push_back(column.get());
}

IAutoCompleteSymbolTable::~IAutoCompleteSymbolTable() {
  while (!fSymbols.empty()) fSymbols.pop_back();
}

namespace {

// Each table with its columns, and each column again at the top level.
void AddTables(IAutoCompleteSymbolTable& table, const nexa::CDBQzBase& engine) {
  for (sLONG number = 1; number <= engine.CountTables(); ++number) {
    nexa::VRefPtr<nexa::CDBQzTable> engineTable = engine.RetainTable(number);
    if (!engineTable) continue;
    auto symbol = std::make_unique<IAutoCompleteSymbolTable::VTableSymbol>(engineTable->GetName(), false);
    std::vector<VString> columns;
    for (sLONG field = 1; field <= engineTable->CountFields(); ++field)
      if (nexa::VRefPtr<nexa::CDBQzField> engineField = engineTable->RetainField(field)) {
        symbol->AddColumn(engineField->GetName());
        columns.push_back(engineField->GetName());
      }
    table.Append(std::move(symbol));
    for (const VString& column : columns)
      table.Append(std::make_unique<IAutoCompleteSymbolTable::VColumnSymbol>(column, false));
  }
  for (const nexa::VRefPtr<nexa::CDBQzIndex>& index : engine.GetIndexes())
    if (index && !index->GetName().IsEmpty())
      table.Append(std::make_unique<IAutoCompleteSymbolTable::VIndexSymbol>(index->GetName(), false));
}

// The variables of the method's lines outside its SQL text, a symbol for each use.
void AddVariables(IAutoCompleteSymbolTable& table, const CodeEditorDocument& document) {
  CParser parser(true, CParser::GetHostDatabase());
  for (sLONG line = 0; line < document.GetLineCount(); ++line) {
    const CodeEditorDocument::Line& shown = document.GetLine(line);
    if (shown.kind == VLegacyLanguageSyntax::kSQLLineKind || shown.text.GetLength() <= 2) continue;
    if (parser.ParseString(0, shown.text) != kParseOK) continue;
    for (sLONG t = 0; t < parser.GetTokenCount(); ++t) {
      const CToken* token = parser.GetToken(t);
      if (!token || token->fRecord.empty()) continue;
      VString text = shown.text.GetSubString(token->fStart + 1, token->fTrimmedEnd - token->fStart);
      switch (token->fRecord[0]) {
        case kTokenLocalVariable:
          // Its name without the "$" that marks it.
          table.Append(std::make_unique<VQzVariableSymbol>(text.GetSubString(2, text.GetLength() - 1),
                                                          IAutoCompleteSymbolTable::kLocalVariable));
          break;
        case kTokenParameter:
          table.Append(std::make_unique<VQzVariableSymbol>(text, IAutoCompleteSymbolTable::kLocalVariable));
          break;
        case kTokenProcessVariable:
          table.Append(std::make_unique<VQzVariableSymbol>(text, IAutoCompleteSymbolTable::kProcessVariable));
          break;
        case kTokenInterprocessVariable:
          table.Append(std::make_unique<VQzVariableSymbol>(text, IAutoCompleteSymbolTable::kInterprocessVariable));
          break;
        default:
          break;
      }
    }
  }
}

}  // namespace

IAutoCompleteSymbolTable* NewAutoCompleteSymbolTable(const CodeEditorDocument& document, VQzDatabase* database) {
  if (!database) return nullptr;
  auto* table = new IAutoCompleteSymbolTable();
  if (const nexa::CDBQzBase* engine = database->GetEngineDatabase()) AddTables(*table, *engine);
  if (VSecurityManager* security = database->GetSecurityManager())
    for (int part : {0, 1}) {
      std::vector<VSecurityID> groups;
      security->ListGroupsOfPart(part, groups);
      for (const VSecurityID& group : groups)
        if (!group.name.IsEmpty()) table->Append(std::make_unique<IAutoCompleteSymbolTable::VGroupSymbol>(group.name, false));
    }
  for (VMethodListIterator methods(database, true); methods.GetCurrent(); methods.Next())
    if (methods.GetCurrent()->IsAvailableThroughSQL()) {
      VString name;
      methods.GetCurrent()->GetName(name);
      table->Append(std::make_unique<VQzMethodSymbol>(name, false));
    }
  AddVariables(*table, document);
  return table;
}
