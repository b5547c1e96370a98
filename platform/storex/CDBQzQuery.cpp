#include "platform/storex/CDBQzQuery.h"

#include <cstring>

#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/CDBQzSelection.h"
#include "platform/storex/CDBQzSet.h"
#include "platform/storex/DBQzSQLite.h"

namespace nexa {

// --- building -----------------------------------------------------------------------------------

VRefPtr<CDBQzQuery> CDBQzQuery::New(sLONG tableNumber) { return VRefPtr<CDBQzQuery>::Adopt(new CDBQzQuery(tableNumber)); }

CDBQzQuery::~CDBQzQuery() {
  for (Item& item : fItems)
    if (item.expression) item.expression->Release();
}

namespace {
bool IsOperator(sLONG op) {
  switch (op) {
    case DB_EqualStrict: case DB_NotEqualStrict: case DB_Equal: case DB_NotEqual: case DB_Greater:
    case DB_GreaterOrEqual: case DB_Lower: case DB_LowerOrEqual: case DB_ContainsKeyword:
      return true;
    default:
      return false;
  }
}
}  // namespace

VError CDBQzQuery::AddCriterion(const CDBQzField* field, DBQzOperator op, const DBQzValue& value) {
  if (!field || !IsOperator(op)) return MakeDBError(kDBErr_InvalidQuery);
  Item item;
  item.kind = Item::kCriterion;
  item.field = VRefPtr<CDBQzField>(const_cast<CDBQzField*>(field));
  item.op = op;
  item.value = value;
  fItems.push_back(std::move(item));
  return VE_OK;
}

VError CDBQzQuery::AddCriterionIn(const CDBQzField* field, std::vector<DBQzValue> values) {
  if (!field) return MakeDBError(kDBErr_InvalidQuery);
  Item item;
  item.kind = Item::kCriterionIn;
  item.field = VRefPtr<CDBQzField>(const_cast<CDBQzField*>(field));
  item.values = std::move(values);
  fItems.push_back(std::move(item));
  return VE_OK;
}

VError CDBQzQuery::AddFieldCriterion(const CDBQzField* left, DBQzOperator op, const CDBQzField* right) {
  if (!left || !right || !IsOperator(op) || op == DB_ContainsKeyword) return MakeDBError(kDBErr_InvalidQuery);
  Item item;
  item.kind = Item::kFieldCriterion;
  item.field = VRefPtr<CDBQzField>(const_cast<CDBQzField*>(left));
  item.other = VRefPtr<CDBQzField>(const_cast<CDBQzField*>(right));
  item.op = op;
  fItems.push_back(std::move(item));
  return VE_OK;
}

VError CDBQzQuery::AddExpression(DBQzLanguageExpression* expression, sLONG) {
  if (!expression) return MakeDBError(kDBErr_InvalidQuery);
  Item item;
  item.kind = Item::kExpression;
  expression->Retain();
  item.expression = expression;
  fItems.push_back(std::move(item));
  return VE_OK;
}

VError CDBQzQuery::AddConjunction(DBQzConjunction conjunction) {
  if (conjunction != DB_And && conjunction != DB_Or && conjunction != DB_Except) return MakeDBError(kDBErr_InvalidQuery);
  Item item;
  item.kind = Item::kConjunction;
  item.conjunction = conjunction;
  fItems.push_back(std::move(item));
  return VE_OK;
}

VError CDBQzQuery::OpenParenthesis() {
  Item item;
  item.kind = Item::kOpen;
  fItems.push_back(std::move(item));
  return VE_OK;
}

VError CDBQzQuery::CloseParenthesis() {
  Item item;
  item.kind = Item::kClose;
  fItems.push_back(std::move(item));
  return VE_OK;
}

// --- comparing ----------------------------------------------------------------------------------

int DBQzCompareValues(const DBQzValue& a, const DBQzValue& b, const DBQzCollator& collator) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
  if (a.GetKind() == DBQzValue::kString && b.GetKind() == DBQzValue::kString)
    return collator.Compare(a.GetString().View(), b.GetString().View());
  if (a.GetKind() == DBQzValue::kBytes || b.GetKind() == DBQzValue::kBytes) {
    const auto& x = a.GetBytes();
    const auto& y = b.GetBytes();
    int c = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
    if (c == 0) c = x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (a.GetKind() == DBQzValue::kReal || b.GetKind() == DBQzValue::kReal) {
    Real x = a.GetReal(), y = b.GetReal();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  sLONG8 x = a.RawInteger(), y = b.RawInteger();
  return x < y ? -1 : (x > y ? 1 : 0);
}

bool DBQzValueMatches(const DBQzValue& storedValue, DBQzFieldKind kind, DBQzOperator op, const DBQzValue& criterion,
                      const DBQzCollator& collator) {
  DBQzValue stored = storedValue.IsNull() ? DBQzValue::EmptyOfKind(kind) : storedValue;
  if (IsStringKind(kind)) {
    std::u16string_view s = stored.GetString().View(), p = criterion.GetString().View();
    switch (op) {
      case DB_Equal:
      case DB_NotEqual: {
        bool equal = collator.HasWildcard(p) ? collator.Like(s, p) : collator.Compare(s, p) == 0;
        return op == DB_Equal ? equal : !equal;
      }
      case DB_ContainsKeyword:
        return collator.ContainsKeyword(s, p);
      default:
        break;
    }
  }
  if (op == DB_ContainsKeyword) return false;
  int c = DBQzCompareValues(stored, criterion, collator);
  switch (op) {
    case DB_Equal: case DB_EqualStrict: return c == 0;
    case DB_NotEqual: case DB_NotEqualStrict: return c != 0;
    case DB_Greater: return c > 0;
    case DB_GreaterOrEqual: return c >= 0;
    case DB_Lower: return c < 0;
    case DB_LowerOrEqual: return c <= 0;
    default: return false;
  }
}

// --- running ------------------------------------------------------------------------------------

namespace {

const char* SQLOperator(DBQzOperator op) {
  switch (op) {
    case DB_Equal: case DB_EqualStrict: return " = ";
    case DB_NotEqual: case DB_NotEqualStrict: return " <> ";
    case DB_Greater: return " > ";
    case DB_GreaterOrEqual: return " >= ";
    case DB_Lower: return " < ";
    case DB_LowerOrEqual: return " <= ";
    default: return nullptr;
  }
}

// Lines run one by one into sets; conjunctions combine them from left to right.
class QueryRun {
 public:
  QueryRun(CDBQzTable& table, CDBQzBaseContext* context, DBQzConnection* connection, const CDBQzQuery& query)
      : fTable(table),
        fBase(*table.GetBase()),
        fContext(context),
        fConnection(connection),
        fItems(query.GetItems()),
        fCollator(table.GetBase()->GetCollator()) {}

  VError fErr = VE_OK;

  VRefPtr<CDBQzSet> Run(const CDBQzSet* filter) {
    if (fItems.empty()) return AllRecords();
    VRefPtr<CDBQzSet> result = Expression(filter);
    if (fErr == VE_OK && fPos != fItems.size()) fErr = MakeDBError(kDBErr_InvalidQuery);
    return fErr == VE_OK ? result : nullptr;
  }

  // A query of one line that SQL answers alone, straight into ascending record numbers. With
  // a layout, the same statement reads the first record's row into firstRow.
  template <class FirstRow>
  bool RunSingleLine(sLONG limit, std::vector<sLONG>& out, const CDBQzTable::DataStatements* layout,
                     const FirstRow& firstRow) {
    if (fItems.size() != 1) return false;
    const CDBQzQuery::Item& item = fItems.front();
    if (item.kind != CDBQzQuery::Item::kCriterion && item.kind != CDBQzQuery::Item::kFieldCriterion) return false;
    std::vector<DBQzValue> binds;
    LineShape shape;
    if (!LineValues(item, binds, shape)) return true;
    // A line on the table's own fields keeps its statement in the context, found by its shape:
    // a search repeated with other values builds and looks up no SQL text.
    bool own = item.field->GetTableNumber() == fTable.GetNumber() &&
               (!item.other || item.other->GetTableNumber() == fTable.GetNumber());
    uLONG8 key = 0;
    uLONG version = fTable.GetLayoutVersion();
    if (own && limit <= 0 && (!layout || layout->version == version))
      key = uLONG8(uWORD(fTable.GetNumber())) << 44 | uLONG8(uWORD(item.field->GetNumber())) << 28 |
            uLONG8(item.other ? uWORD(item.other->GetNumber()) : 0) << 12 | uLONG8(uBYTE(item.op)) << 4 |
            (shape.wildcard ? 1u : 0u) | (shape.nullMatches ? 2u : 0u) | (layout ? 4u : 0u) |
            (item.kind == CDBQzQuery::Item::kFieldCriterion ? 8u : 0u);
    VError err;
    sqlite3_stmt* stmt = key ? fContext->GetKeptQuery(key, version) : nullptr;
    bool nested = stmt && sqlite3_stmt_busy(stmt);  // stepping up the stack: leave it alone
    StStatementFinalize uncached;
    if (!stmt || nested) {
      std::string sql, columns;
      if (layout) {
        columns = ", a.st";
        for (sWORD c : layout->columns) columns += ", a." + DataColumnName(c);
      }
      if (!LineSQL(item, shape, sql, columns)) return true;
      if (limit > 0) sql += " LIMIT " + std::to_string(limit);
      stmt = nested ? fConnection->PrepareUncached(sql, err) : fConnection->Prepare(sql, err);
      if (!stmt) {
        fErr = err;
        return true;
      }
      if (nested) uncached.Adopt(stmt);
      else if (key) fContext->KeepQuery(key, version, stmt);
    }
    StStatementReset reset(stmt);
    for (size_t i = 0; i < binds.size(); ++i) BindValue(stmt, int(i) + 1, binds[i]);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      if (out.empty() && layout) firstRow(stmt);
      out.push_back(sLONG(sqlite3_column_int64(stmt, 0)));
    }
    if (rc != SQLITE_DONE) fErr = DBQzErrorFromSQLite(rc);
    return true;
  }

 private:
  CDBQzTable& fTable;
  CDBQzBase& fBase;
  CDBQzBaseContext* fContext;
  DBQzConnection* fConnection;
  const std::vector<CDBQzQuery::Item>& fItems;
  const DBQzCollator& fCollator;
  size_t fPos = 0;

  VRefPtr<CDBQzSet> Fail(sLONG number) {
    if (fErr == VE_OK) fErr = MakeDBError(number);
    return nullptr;
  }

  // expression := term (conjunction? term)*; a missing conjunction means "and".
  VRefPtr<CDBQzSet> Expression(const CDBQzSet* scope) {
    VRefPtr<CDBQzSet> left = Term(scope);
    while (left && fPos < fItems.size() && fItems[fPos].kind != CDBQzQuery::Item::kClose) {
      DBQzConjunction conjunction = DB_And;
      if (fItems[fPos].kind == CDBQzQuery::Item::kConjunction) conjunction = fItems[fPos++].conjunction;
      // Only records still in the left set matter to "and" and "except".
      VRefPtr<CDBQzSet> right = Term(conjunction == DB_Or ? scope : left.Get());
      if (!right) return nullptr;
      if (conjunction == DB_And) left->Intersect(*right);
      else if (conjunction == DB_Or) left->Union(*right);
      else left->Difference(*right);
    }
    return left;
  }

  VRefPtr<CDBQzSet> Term(const CDBQzSet* scope) {
    if (fErr != VE_OK) return nullptr;
    if (fPos >= fItems.size()) return Fail(kDBErr_InvalidQuery);
    const CDBQzQuery::Item& item = fItems[fPos++];
    switch (item.kind) {
      case CDBQzQuery::Item::kOpen: {
        VRefPtr<CDBQzSet> inner = Expression(scope);
        if (!inner) return nullptr;
        if (fPos >= fItems.size() || fItems[fPos].kind != CDBQzQuery::Item::kClose) return Fail(kDBErr_InvalidQuery);
        ++fPos;
        return inner;
      }
      case CDBQzQuery::Item::kExpression:
        return ExpressionLine(item, scope);
      case CDBQzQuery::Item::kConjunction:
      case CDBQzQuery::Item::kClose:
        return Fail(kDBErr_InvalidQuery);
      default: {
        std::string sql;
        std::vector<DBQzValue> binds;
        if (item.kind == CDBQzQuery::Item::kCriterionIn) return InLine(item);
        LineShape shape;
        if (!LineValues(item, binds, shape) || !LineSQL(item, shape, sql)) return nullptr;
        std::vector<sLONG> records;
        if ((fErr = RunSQL(sql, binds, records)) != VE_OK) return nullptr;
        VRefPtr<CDBQzSet> set = fTable.NewSet();
        for (sLONG n : records) set->Add(n);
        return set;
      }
    }
  }

  VRefPtr<CDBQzSet> AllRecords() {
    std::vector<sLONG> records;
    if ((fErr = RunSQL("SELECT rn FROM " + DataTableName(fTable.GetNumber()), {}, records)) != VE_OK) return nullptr;
    VRefPtr<CDBQzSet> set = fTable.NewSet();
    for (sLONG n : records) set->Add(n);
    return set;
  }

  VError RunSQL(const std::string& sql, const std::vector<DBQzValue>& binds, std::vector<sLONG>& out) {
    VError err;
    sqlite3_stmt* stmt = fConnection->Prepare(sql, err);
    if (!stmt) return err;
    StStatementReset reset(stmt);
    for (size_t i = 0; i < binds.size(); ++i) BindValue(stmt, int(i) + 1, binds[i]);
    return CollectRecordNumbers(stmt, out);
  }

  // The SQL column of a field as seen from the queried table "a": its own, or the joined "b".
  // Joins follow one relation, in either direction.
  bool FieldSource(const CDBQzField& field, std::string& column, std::string& from) {
    std::string own = DataTableName(fTable.GetNumber()) + " a";
    if (field.GetTableNumber() == fTable.GetNumber()) {
      column = "a." + DataColumnName(field.GetNumber());
      from = own;
      return true;
    }
    for (const auto& r : fBase.GetRelations()) {
      VRefPtr<CDBQzField> source = r->RetainSourceField(), destination = r->RetainDestinationField();
      if (!source || !destination) continue;
      std::string collate = IsStringKind(source->GetKind()) ? " COLLATE qz" : "";
      if (r->GetSourceTableNumber() == fTable.GetNumber() && r->GetDestinationTableNumber() == field.GetTableNumber()) {
        from = own + " JOIN " + DataTableName(field.GetTableNumber()) + " b ON a." +
               DataColumnName(r->GetSourceFieldNumber()) + " = b." + DataColumnName(r->GetDestinationFieldNumber()) +
               collate;
      } else if (r->GetDestinationTableNumber() == fTable.GetNumber() &&
                 r->GetSourceTableNumber() == field.GetTableNumber()) {
        from = own + " JOIN " + DataTableName(field.GetTableNumber()) + " b ON b." +
               DataColumnName(r->GetSourceFieldNumber()) + " = a." + DataColumnName(r->GetDestinationFieldNumber()) +
               collate;
      } else {
        continue;
      }
      column = "b." + DataColumnName(field.GetNumber());
      return true;
    }
    return false;
  }

  // What besides its field and operator shapes a criterion line's SQL.
  struct LineShape {
    bool wildcard = false;     // a text value holding the wildcard: qz_like
    bool nullMatches = false;  // a null, read as the field's empty value, meets the criterion
  };

  // The values a criterion line binds (none for a comparison of two fields), and its shape.
  bool LineValues(const CDBQzQuery::Item& item, std::vector<DBQzValue>& binds, LineShape& shape) {
    if (item.kind == CDBQzQuery::Item::kFieldCriterion) return true;
    DBQzFieldKind kind = item.field->GetKind();
    DBQzValue value;
    if (!item.value.ConvertTo(kind, value) || value.IsNull()) return Fail(kDBErr_ValueConversion), false;
    shape.wildcard = IsStringKind(kind) && (item.op == DB_Equal || item.op == DB_NotEqual) &&
                     fCollator.HasWildcard(value.GetString().View());
    shape.nullMatches = DBQzValueMatches(DBQzValue(), kind, item.op, value, fCollator);
    binds.push_back(std::move(value));
    return true;
  }

  // The SQL of a criterion line, its values bound as ?1 (see LineValues).
  bool LineSQL(const CDBQzQuery::Item& item, const LineShape& shape, std::string& sql,
               const std::string& columns = std::string()) {
    const CDBQzField& field = *item.field;
    DBQzFieldKind kind = field.GetKind();
    std::string column, from, condition;
    if (!FieldSource(field, column, from)) return Fail(kDBErr_InvalidQuery), false;
    bool text = IsStringKind(kind);
    if (item.kind == CDBQzQuery::Item::kFieldCriterion) {
      if (item.other->GetTableNumber() != fTable.GetNumber() || field.GetTableNumber() != fTable.GetNumber())
        return Fail(kDBErr_InvalidQuery), false;
      condition = column + SQLOperator(item.op) + "a." + DataColumnName(item.other->GetNumber()) + (text ? " COLLATE qz" : "");
    } else {
      if (shape.wildcard)
        condition = std::string(item.op == DB_NotEqual ? "NOT " : "") + "qz_like(" + column + ", ?1)";
      else if (item.op == DB_ContainsKeyword)
        condition = text ? "qz_keyword(" + column + ", ?1)" : "0";
      else
        condition = column + SQLOperator(item.op) + "?1" + (text ? " COLLATE qz" : "");
      // A null is the empty value of its field.
      if (shape.nullMatches) condition = "(" + condition + " OR " + column + " IS NULL)";
    }
    sql = std::string(from.find(" JOIN ") != std::string::npos ? "SELECT DISTINCT a.rn" : "SELECT a.rn") + columns +
          " FROM " + from + " WHERE " + condition + " ORDER BY a.rn";
    return true;
  }

  VRefPtr<CDBQzSet> InLine(const CDBQzQuery::Item& item) {
    const CDBQzField& field = *item.field;
    DBQzFieldKind kind = field.GetKind();
    std::string column, from;
    if (!FieldSource(field, column, from)) return Fail(kDBErr_InvalidQuery);
    bool text = IsStringKind(kind);
    std::string select =
        std::string(from.find(" JOIN ") != std::string::npos ? "SELECT DISTINCT a.rn FROM " : "SELECT a.rn FROM ") + from +
        " WHERE " + column + (text ? " COLLATE qz" : "") + " IN (";
    VRefPtr<CDBQzSet> set = fTable.NewSet();
    bool emptyListed = false;
    constexpr size_t kChunk = 500;
    for (size_t start = 0; start < item.values.size(); start += kChunk) {
      std::vector<DBQzValue> binds;
      std::string sql = select;
      for (size_t i = start; i < std::min(item.values.size(), start + kChunk); ++i) {
        DBQzValue value;
        if (!item.values[i].ConvertTo(kind, value) || value.IsNull()) return Fail(kDBErr_ValueConversion);
        emptyListed |= value.IsEmpty();
        binds.push_back(value);
        sql += (binds.size() > 1 ? ", ?" : "?") + std::to_string(binds.size());
      }
      sql += ")";
      if (emptyListed) sql += " OR " + column + " IS NULL";
      std::vector<sLONG> records;
      if ((fErr = RunSQL(sql, binds, records)) != VE_OK) return nullptr;
      for (sLONG n : records) set->Add(n);
    }
    return set;
  }

  VRefPtr<CDBQzSet> ExpressionLine(const CDBQzQuery::Item& item, const CDBQzSet* scope) {
    std::vector<sLONG> candidates;
    if (scope) {
      candidates = scope->ToVector();
    } else if ((fErr = RunSQL("SELECT rn FROM " + DataTableName(fTable.GetNumber()) + " ORDER BY rn", {}, candidates)) !=
               VE_OK) {
      return nullptr;
    }
    VRefPtr<CDBQzSet> set = fTable.NewSet();
    for (sLONG n : candidates) {
      VRefPtr<CDBQzRecord> record = fTable.LoadRecord(n, false, fContext, fErr);
      if (fErr != VE_OK) return nullptr;
      if (!record) continue;
      bool match = item.expression->EvaluateToBoolean(fContext, record.Get(), fErr);
      if (fErr != VE_OK) return nullptr;
      if (match) set->Add(n);
    }
    return set;
  }
};

}  // namespace

VRefPtr<CDBQzQueryResult> DBQzExecuteQuery(CDBQzTable& table, const CDBQzQuery& query, CDBQzBaseContext* context,
                                           const DBQzQueryOptions& options, VError& outErr) {
  outErr = VE_OK;
  if (query.GetTableNumber() != table.GetNumber()) {
    outErr = MakeDBError(kDBErr_InvalidQuery);
    return nullptr;
  }
  DBQzConnection* connection = context->GetConnection(outErr);
  if (!connection) return nullptr;
  QueryRun run(table, context, connection, query);
  std::vector<sLONG> records;
  VRefPtr<CDBQzRecord> first;
  VError firstErr = VE_OK;
  auto layout = options.wantsFirstRecord ? table.GetDataStatements() : nullptr;
  auto readFirst = [&](sqlite3_stmt* row) {
    first = table.RecordFromRow(row, 1, sLONG(sqlite3_column_int64(row, 0)), options.lockFirstRecord, context, layout,
                                firstErr);
  };
  bool direct = !options.filter && run.RunSingleLine(options.limit, records, layout, readFirst);
  if (!direct) {
    VRefPtr<CDBQzSet> found = run.Run(options.filter);
    if (found && options.filter) found->Intersect(*options.filter);
    if (found) records = found->ToVector();
  }
  if (run.fErr == VE_OK) run.fErr = firstErr;
  if ((outErr = run.fErr) != VE_OK) return nullptr;
  if (options.limit > 0 && records.size() > size_t(options.limit)) records.resize(size_t(options.limit));

  VRefPtr<CDBQzQueryResult> result = VRefPtr<CDBQzQueryResult>::Adopt(new CDBQzQueryResult);
  result->count = sLONG8(records.size());
  CDBQzBase* base = table.GetBase();
  if (options.collectLocked) {
    result->lockedSet = table.NewSet();
    for (sLONG n : records) {
      CDBQzBaseContext* owner = base->GetRecordLockOwner(table.GetNumber(), n);
      if (owner && owner != context) result->lockedSet->Add(n);
    }
  }
  DBQzResultKind kind = options.resultKind;
  if (kind == DB_ResultSet || kind == DB_ResultSelectionAndSet || kind == DB_ResultCountAndSet) {
    result->set = table.NewSet();
    for (sLONG n : records) result->set->Add(n);
  }
  if (options.wantsFirstRecord && !records.empty()) {
    result->firstRecord = first ? first : table.LoadRecord(records.front(), options.lockFirstRecord, context, outErr);
    if (outErr != VE_OK) return nullptr;
  }
  if (kind == DB_ResultSelection || kind == DB_ResultSelectionAndSet) {
    result->selection = table.NewSelection();
    result->selection->Assign(std::move(records));
  }
  return result;
}

// --- sort orders --------------------------------------------------------------------------------

VRefPtr<CDBQzSortOrder> CDBQzSortOrder::New(sLONG tableNumber) {
  return VRefPtr<CDBQzSortOrder>::Adopt(new CDBQzSortOrder(tableNumber));
}

CDBQzSortOrder::~CDBQzSortOrder() {
  for (Item& item : fItems)
    if (item.expression) item.expression->Release();
}

void CDBQzSortOrder::AddField(const CDBQzField* field, bool ascending) {
  if (!field) return;
  Item item;
  item.field = VRefPtr<CDBQzField>(const_cast<CDBQzField*>(field));
  item.ascending = ascending;
  fItems.push_back(std::move(item));
}

void CDBQzSortOrder::AddExpression(DBQzLanguageExpression* expression, bool ascending) {
  if (!expression) return;
  expression->Retain();
  Item item;
  item.expression = expression;
  item.ascending = ascending;
  fItems.push_back(std::move(item));
}

bool CDBQzSortOrder::HasExpression() const {
  for (const Item& item : fItems)
    if (item.expression) return true;
  return false;
}

}  // namespace nexa
