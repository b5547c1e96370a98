#include "design/methodeditor/VSQLSyntaxServices.h"

#include <algorithm>
#include <cctype>
#include <string>

#include <unicode/uchar.h>

#include "design/methodeditor/AutoCompleteSymbolTable.h"
#include "design/methodeditor/MethodEditorCompletion.h"
#include "language/interpreter/TokenLine.h"

using namespace nexa;

namespace {

const char* const kKeywords[] = {
    "ADD",    "ALL",     "ALTER",  "AND",     "ANY",    "AS",     "ASC",      "BETWEEN", "BY",      "CASE",
    "CREATE", "CROSS",   "DELETE", "DESC",    "DISTINCT", "DROP", "ELSE",     "END",     "EXISTS",  "FROM",
    "FULL",   "GROUP",   "HAVING", "IN",      "INDEX",  "INNER",  "INSERT",   "INTO",    "IS",      "JOIN",
    "KEY",    "LEFT",    "LIKE",   "LIMIT",   "NOT",    "NULL",   "OFFSET",   "ON",      "OR",      "ORDER",
    "OUTER",  "PRIMARY", "RIGHT",  "SCHEMA",  "SELECT", "SET",    "TABLE",    "THEN",    "UNION",   "UNIQUE",
    "UPDATE", "VALUES",  "VIEW",   "WHEN",    "WHERE",  "WITH"};
const char* const kFunctions[] = {"ABS",   "AVG",    "CAST",   "COALESCE", "CONCAT", "COUNT", "CURRENT_DATE",
                                  "LENGTH", "LOWER", "LTRIM",  "MAX",      "MIN",    "MOD",   "NULLIF",
                                  "ROUND",  "RTRIM", "SUBSTRING", "SUM",   "TRIM",   "UPPER"};

template <size_t N>
bool IsOneOf(const std::string& word, const char* const (&list)[N]) {
  return std::any_of(std::begin(list), std::end(list), [&](const char* k) { return word == k; });
}

bool IsNameStart(UniChar c) { return c == u'_' || u_isalpha(UChar32(c)); }
bool IsNameChar(UniChar c) { return c == u'_' || u_isalnum(UChar32(c)); }

}  // namespace

void VSQLSyntaxServices::SetCompletionSymbols(IAutoCompleteSymbolTable* symbols) { fSymbols.Set(symbols); }

void VSQLSyntaxServices::GetCompletions(const VString& before, std::vector<CompletionTip>& out, sLONG& outStart) const {
  sLONG start = before.GetLength();
  while (start > 0 && IsNameChar(before[start - 1])) --start;
  const VString word = before.GetSubString(start + 1, before.GetLength() - start);
  // A method's value in the statement keeps its mark.
  VString mark;
  if (start > 0 && before[start - 1] == u'$') {
    mark = VString("$"), --start;
  } else if (start > 1 && before[start - 1] == u'>' && before[start - 2] == u'<') {
    mark = VString("<>"), start -= 2;
  }
  outStart = start;
  if (!fSymbols || (word.IsEmpty() && mark.IsEmpty())) return;
  auto begins = [&word](const VString& name) {
    return name.GetLength() >= word.GetLength() &&
           name.GetSubString(1, word.GetLength()).EqualToString(word, false) && !name.EqualToString(word, false);
  };
  auto add = [&out](const VString& text, sLONG style) {
    for (const CompletionTip& tip : out)
      if (tip.text.EqualToString(text, false)) return;
    out.push_back({text, style, -1, {}});
  };
  using Table = IAutoCompleteSymbolTable;
  // "table." offers that table's columns alone.
  if (mark.IsEmpty() && start > 0 && before[start - 1] == u'.') {
    sLONG qualifier = start - 1;
    while (qualifier > 0 && IsNameChar(before[qualifier - 1])) --qualifier;
    const VString tableName = before.GetSubString(qualifier + 1, start - 1 - qualifier);
    for (sLONG i = 0; i < fSymbols->GetCount(); ++i) {
      const Table::IAutoCompleteSymbol* symbol = fSymbols->GetAt(i);
      if (symbol->GetKind() != Table::kTable || !symbol->GetNameRef().EqualToString(tableName, false)) continue;
      std::vector<const Table::IAutoCompleteSymbol*> columns;
      symbol->CollectChildren(Table::kColumn, columns);
      for (const Table::IAutoCompleteSymbol* column : columns)
        if (begins(column->GetNameRef())) add(column->GetNameRef(), kName);
      break;
    }
    return;
  }
  for (sLONG i = 0; i < fSymbols->GetCount(); ++i) {
    const Table::IAutoCompleteSymbol* symbol = fSymbols->GetAt(i);
    const sLONG kind = symbol->GetKind();
    const bool variable = kind == Table::kLocalVariable || kind == Table::kProcessVariable || kind == Table::kInterprocessVariable;
    VString name = symbol->GetNameRef();
    // Interprocess names carry their "<>"; a parameter its "$".
    const bool marked = kind == Table::kInterprocessVariable || (!name.IsEmpty() && name[0] == u'$');
    if (marked) name = name.GetSubString(kind == Table::kInterprocessVariable ? 3 : 2, name.GetLength() - (kind == Table::kInterprocessVariable ? 2 : 1));
    const VString wantedMark = kind == Table::kInterprocessVariable ? VString("<>") : kind == Table::kLocalVariable ? VString("$") : VString();
    if (variable ? !mark.EqualToString(wantedMark) : !mark.IsEmpty()) continue;
    if (!begins(name)) continue;
    VString text(mark);
    text.AppendString(name);
    add(text, variable ? kMethodValue : kName);
  }
}

VSQLSyntaxServices& VSQLSyntaxServices::Get() {
  static VSQLSyntaxServices services;
  return services;
}

namespace {
nexa::CComponent* CreateSQLSyntaxComponent() { return new VSQLSyntaxComponent(); }
}  // namespace

void RegisterSQLSyntaxComponent(bool registered) {
  nexa::VComponentManager::RegisterComponentCreator(kSQLSyntaxComponentType, registered ? &CreateSQLSyntaxComponent : nullptr);
}

VSQLSyntaxServices* FindSQLSyntaxServices() {
  nexa::CComponent* component = nexa::VComponentManager::RetainComponent(kSQLSyntaxComponentType);
  auto* sql = dynamic_cast<VSQLSyntaxComponent*>(component);
  VSQLSyntaxServices* services = sql ? &sql->GetServices() : nullptr;
  if (component) component->Release();
  return services;
}

void VSQLSyntaxServices::ColorizeLine(ICodeEditorDocument& document, sLONG line) {
  if (document.GetLineKind(line) != VLegacyLanguageSyntax::kSQLLineKind) return;
  VString text;
  document.GetLineText(line, text);
  const sLONG length = text.GetLength();
  sLONG at = 0;
  while (at < length) {
    const UniChar c = text[at];
    sLONG end = at + 1;
    sLONG style = kNormal;
    if (c == u'\'') {
      // A doubled quote stays inside the string; an open one runs to the line's end.
      while (end < length) {
        if (text[end] != u'\'') {
          ++end;
        } else if (end + 1 < length && text[end + 1] == u'\'') {
          end += 2;
        } else {
          ++end;
          break;
        }
      }
      style = kString;
    } else if (c == u'-' && at + 1 < length && text[at + 1] == u'-') {
      end = length;  // a comment
    } else if (c == u'<' && at + 1 < length && text[at + 1] == u'<') {
      const sLONG close = sLONG(text.View().find(u">>", size_t(at + 2)));
      end = close < 0 ? length : close + 2;
      style = kMethodValue;
    } else if (c == u':' && at + 1 < length && (text[at + 1] == u'$' || text[at + 1] == u'[' || IsNameStart(text[at + 1]))) {
      end = at + 2;
      if (text[at + 1] == u'[') {
        while (end < length && text[end - 1] != u']') ++end;
      }
      while (end < length && (IsNameChar(text[end]) || text[end] == u'[' || text[end] == u']')) ++end;
      style = kMethodValue;
    } else if (u_isdigit(UChar32(c))) {
      while (end < length && (u_isdigit(UChar32(text[end])) || text[end] == u'.')) ++end;
      style = kNumber;
    } else if (c == u'[' || c == u'"' || c == u'`') {
      const UniChar close = c == u'[' ? u']' : c;
      while (end < length && text[end] != close) ++end;
      end = std::min(end + 1, length);
      style = kName;
    } else if (IsNameStart(c)) {
      while (end < length && IsNameChar(text[end])) ++end;
      std::string word = text.GetSubString(at + 1, end - at).ToUTF8();
      std::transform(word.begin(), word.end(), word.begin(), [](unsigned char ch) { return char(std::toupper(ch)); });
      style = IsOneOf(word, kKeywords) ? kKeyword : IsOneOf(word, kFunctions) ? kFunction : kName;
    } else if (c == u'=' || c == u'<' || c == u'>' || c == u'!') {
      while (end < length && (text[end] == u'=' || text[end] == u'>')) ++end;
      style = kComparison;
    }
    document.SetRunStyle(line, at, end, uBYTE(style));
    at = end;
  }
}
