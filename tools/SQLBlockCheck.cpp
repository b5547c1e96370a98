#include "tools/SQLBlockCheck.h"

#include "database/IQzDatabase.h"
#include "design/CSQLParser.h"
#include "language/interpreter/TokenLine.h"
#include "platform/components/sqls/VSQLCatalog.h"
#include "platform/components/sqls/VSQLExecutor.h"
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
  if (fCatalog->Checker().Check(text, message, start, end) == nexa::VE_OK) return;
  // The line of the block where the problem starts.
  sLONG line = fFirstLine + 1;
  for (sLONG i = 0; i < start && i < text.GetLength(); ++i)
    if (text[i] == u'\r') ++line;
  std::string where;
  if (start >= 0 && end > start) where = ": " + text.GetSubString(start + 1, end - start).ToUTF8();
  errors.push_back({line, "the SQL cannot run: " + message.ToUTF8() + where});
}
