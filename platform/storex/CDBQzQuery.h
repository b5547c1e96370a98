#pragma once
#include <vector>

#include "platform/storex/CDBQzField.h"
#include "platform/storex/DBQzInterfaces.h"
#include "platform/storex/DBQzValue.h"

namespace nexa {

class CDBQzRecord;
class CDBQzSelection;
class CDBQzSet;

// A query on one table: lines joined by conjunctions, with parentheses. Lines run one by one
// into sets which the conjunctions combine from left to right. A criterion on a field of the
// table (or of a table reached by one relation) runs as SQL; an expression line is evaluated per
// record in the engine.
//
// Text comparisons ignore case and diacritics; '@' in the value of = and # stands for any run
// of characters. A stored null counts as the empty value of its field.
class CDBQzQuery : public VRefCountable {
 public:
  static VRefPtr<CDBQzQuery> New(sLONG tableNumber);
  sLONG GetTableNumber() const { return fTable; }

  VError AddCriterion(const CDBQzField* field, DBQzOperator op, const DBQzValue& value);
  // The field equals one of the values (a search with an array).
  VError AddCriterionIn(const CDBQzField* field, std::vector<DBQzValue> values);
  VError AddFieldCriterion(const CDBQzField* left, DBQzOperator op, const CDBQzField* right);
  VError AddExpression(DBQzLanguageExpression* expression, sLONG tableNumber = 0);
  VError AddConjunction(DBQzConjunction conjunction);
  VError OpenParenthesis();
  VError CloseParenthesis();
  bool IsEmpty() const { return fItems.empty(); }

  struct Item {
    enum Kind { kCriterion, kCriterionIn, kFieldCriterion, kExpression, kConjunction, kOpen, kClose };
    Kind kind = kCriterion;
    VRefPtr<CDBQzField> field;
    VRefPtr<CDBQzField> other;
    DBQzOperator op = DB_Equal;
    DBQzConjunction conjunction = DB_And;
    DBQzValue value;
    std::vector<DBQzValue> values;
    DBQzLanguageExpression* expression = nullptr;  // retained
  };
  const std::vector<Item>& GetItems() const { return fItems; }

 private:
  explicit CDBQzQuery(sLONG table) : fTable(table) {}
  ~CDBQzQuery() override;

  sLONG fTable;
  std::vector<Item> fItems;
};

// How a query runs and what it hands back.
struct DBQzQueryOptions {
  const CDBQzSet* filter = nullptr;  // search only among these records
  sLONG limit = 0;                   // 0: no limit; else at most that many records (lowest numbers)
  DBQzResultKind resultKind = DB_ResultSelection;
  bool wantsFirstRecord = false;     // load the first record of the result
  bool lockFirstRecord = true;       // ... for writing
  bool collectLocked = false;        // records locked by other contexts go to the locked set
};

class CDBQzQueryResult : public VRefCountable {
 public:
  CDBQzQueryResult() = default;
  VRefPtr<CDBQzSelection> selection;  // ascending record numbers
  VRefPtr<CDBQzSet> set;
  sLONG8 count = 0;
  VRefPtr<CDBQzSet> lockedSet;
  VRefPtr<CDBQzRecord> firstRecord;
};

// Order of two values as sorts and criteria see it: null first, text by the collator.
int DBQzCompareValues(const DBQzValue& a, const DBQzValue& b, const class DBQzCollator& collator);

// Whether a stored value meets a criterion: the engine's own evaluation, used for expression-free
// checks and to decide how a null is searched.
bool DBQzValueMatches(const DBQzValue& stored, DBQzFieldKind kind, DBQzOperator op, const DBQzValue& criterion,
                      const class DBQzCollator& collator);

// Sort criteria: fields of the sorted table or expressions, each ascending or descending.
class CDBQzSortOrder : public VRefCountable {
 public:
  static VRefPtr<CDBQzSortOrder> New(sLONG tableNumber);
  sLONG GetTableNumber() const { return fTable; }
  void AddField(const CDBQzField* field, bool ascending);
  void AddExpression(DBQzLanguageExpression* expression, bool ascending);
  sLONG Count() const { return sLONG(fItems.size()); }
  bool HasExpression() const;

  struct Item {
    VRefPtr<CDBQzField> field;
    DBQzLanguageExpression* expression = nullptr;  // retained
    bool ascending = true;
  };
  const std::vector<Item>& GetItems() const { return fItems; }

 private:
  explicit CDBQzSortOrder(sLONG table) : fTable(table) {}
  ~CDBQzSortOrder() override;

  sLONG fTable;
  std::vector<Item> fItems;
};

}  // namespace nexa
