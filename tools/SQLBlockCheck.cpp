#include "tools/SQLBlockCheck.h"

#include "database/IQzDatabase.h"
#include "design/CSQLParser.h"
#include "design/VMethodInfo.h"
#include "language/interpreter/TokenLine.h"
#include "platform/components/sqls/VSQLCatalog.h"
#include "platform/components/sqls/VSQLExecutor.h"
#include "platform/components/sqls/VSQLStatement.h"
#include "tools/MethodSourceTokens.h"

using nexa::sLONG;
using nexa::VString;

// The structure's tables as SQL names them, made once per method that has a block.
class SQLBlockCatalog {
 public:
  explicit SQLBlockCatalog(IQzDatabase* database) : fChecker(Describe(database)) {}
  nexa::VSQLTextChecker& Checker() { return fChecker; }

 private:
  static std::shared_ptr<const nexa::VSQLCatalog> Describe(IQzDatabase* database) {
    std::vector<nexa::VSQLCatalog::Table> tables;
    for (sLONG t = 1; database && t <= database->CountTables(); ++t) {
      const IQzTableProxy* proxy = database->GetTableProxy(t);
      if (!proxy) continue;
      VString name;
      proxy->GetTableName(name);
      nexa::VSQLCatalog::Table table{name.ToUTF8(), t, {}};
      for (sLONG f = 1; f <= proxy->CountFields(); ++f) {
        if (!proxy->FieldExists(f) || proxy->IsSubtableField(f)) continue;
        VString field;
        proxy->GetFieldName(f, field);
        table.columns.push_back({field.ToUTF8(), f, nexa::DB_NONE, std::string()});
      }
      tables.push_back(std::move(table));
    }
    return nexa::VSQLCatalog::FromTables(std::move(tables));
  }

  nexa::VSQLTextChecker fChecker;
};

SQLBlockCheck::SQLBlockCheck(IQzDatabase* database) : fDatabase(database) {}

SQLBlockCheck::~SQLBlockCheck() = default;

void SQLBlockCheck::Begin(sLONG line) {
  fFirstLine = line;
  fLines.clear();
}

bool SQLBlockCheck::TakeLine(const VString& text, sLONG, std::vector<MethodSourceError>& errors) {
  if (!IsInBlock()) return false;
  CSQLParser parser(false, fDatabase);
  parser.ParseString(0, text);
  if (parser.GetFirstTokenKind() == kTokenEndSQL) {
    CheckBlock(errors);
    fFirstLine = 0;
    return true;
  }
  fLines.push_back(text);
  return true;
}

void SQLBlockCheck::Finish(std::vector<MethodSourceError>& errors) {
  if (!IsInBlock()) return;
  errors.push_back({fFirstLine, "the SQL block has no End SQL"});
  fFirstLine = 0;
}

void SQLBlockCheck::CheckBlock(std::vector<MethodSourceError>& errors) {
  // The lines as the interpreter hands them to the SQL engine: one text, a return between lines.
  VString text;
  for (size_t i = 0; i < fLines.size(); ++i) {
    if (i > 0) text.AppendUniChar(u'\r');
    text.AppendString(fLines[i]);
  }
  if (!fCatalog) fCatalog = std::make_unique<SQLBlockCatalog>(fDatabase);
  VString message;
  sLONG start = -1, end = -1;
  std::vector<nexa::VSQLStatement> statements;
  if (fCatalog->Checker().Check(text, message, start, end, &statements) != nexa::VE_OK) {
    errors.push_back({LineAt(text, start), "the SQL cannot run: " + message.ToUTF8() + Excerpt(text, start, end)});
    return;
  }
  // The methods the statements call: each a project method that SQL may call.
  for (const nexa::VSQLStatement& statement : statements) {
    for (const nexa::VSQLStatement::MethodCall& call : statement.methodCalls) {
      const VString name(call.name.c_str());
      nexa::VRefPtr<VMethodInfo> method;
      if (fDatabase) method = nexa::VRefPtr<VMethodInfo>::Adopt(fDatabase->RetainMethodInfoByName(name));
      // Then the methods the components share, as the call finds them when it runs.
      if (fDatabase && !method)
        method = nexa::VRefPtr<VMethodInfo>::Adopt(fDatabase->RetainComponentMethodInfoByName(name));
      std::string problem;
      // A routine the program offers by name is not one either: SQL finds project methods only.
      if (!method)
        problem = "the SQL calls " + call.name + ", which is no project method";
      else if (!method->IsCallableFromSQL())
        problem = "the SQL calls " + call.name + ", which is not available through SQL (its first line: " +
                  "//%attributes = {\"publishedSql\":true})";
      if (!problem.empty()) errors.push_back({LineAt(text, call.start), problem + Excerpt(text, call.start, call.end)});
    }
  }
}

sLONG SQLBlockCheck::LineAt(const VString& text, sLONG offset) const {
  sLONG line = fFirstLine + 1;
  for (sLONG i = 0; i < offset && i < text.GetLength(); ++i)
    if (text[i] == u'\r') ++line;
  return line;
}

std::string SQLBlockCheck::Excerpt(const VString& text, sLONG start, sLONG end) {
  return start >= 0 && end > start ? ": " + text.GetSubString(start + 1, end - start).ToUTF8() : std::string();
}
