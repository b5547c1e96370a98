// Queries over generated records, checked against a brute-force scan written independently of the
// engine: case and diacritics folded with a small table of the letters used, '@' matched by a
// plain recursive matcher.
#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include "platform/storex/CDBQzQuery.h"
#include "platform/storex/CDBQzSelection.h"
#include "platform/storex/CDBQzSet.h"
#include "platform/storex/tests/StorexTestSupport.h"

using namespace nexa;
using namespace storex_test;

namespace {

enum FieldNo { kName = 1, kNote, kAge, kScore, kBorn, kActive };

struct Person {
  sLONG rn = -1;
  std::u16string name, note;
  bool noteNull = false;
  sLONG age = 0;
  Real score = 0;
  DBQzDate born;
  bool active = false;
};

// The letters names are made of, and the base letter each one folds to.
const std::u16string kLetters = u"aAàáâäbcçÇeEéèêëÉnñÑoOöôsStuüÜ";
const std::u16string kBase =    u"aaaaaabccceeeeeeennnoooosstuuu";
const std::vector<std::u16string> kWords = {u"café", u"Cafe", u"thé", u"the", u"noël", u"Noel", u"été", u"bon", u"Bonjour"};

std::u16string Fold(std::u16string_view s) {
  std::u16string out;
  for (char16_t c : s) {
    size_t i = kLetters.find(c);
    if (i != std::u16string::npos) c = kBase[i];
    out += c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
  }
  return out;
}

bool Glob(std::u16string_view s, std::u16string_view p) {
  if (p.empty()) return s.empty();
  if (p[0] == u'@') return Glob(s, p.substr(1)) || (!s.empty() && Glob(s.substr(1), p));
  return !s.empty() && s[0] == p[0] && Glob(s.substr(1), p.substr(1));
}

std::u16string U16(const char* utf8) { return VString(utf8).ToU16(); }

bool TextMatches(const std::u16string& stored, DBQzOperator op, const std::u16string& pattern) {
  std::u16string s = Fold(stored), p = Fold(pattern);
  switch (op) {
    case DB_Equal: return p.find(u'@') != std::u16string::npos ? Glob(s, p) : s == p;
    case DB_NotEqual: return !TextMatches(stored, DB_Equal, pattern);
    case DB_EqualStrict: return s == p;
    case DB_NotEqualStrict: return s != p;
    case DB_Greater: return s > p;
    case DB_GreaterOrEqual: return s >= p;
    case DB_Lower: return s < p;
    case DB_LowerOrEqual: return s <= p;
    case DB_ContainsKeyword: {
      size_t start = 0;
      while (start <= s.size()) {
        size_t end = s.find(u' ', start);
        if (end == std::u16string::npos) end = s.size();
        if (end > start && Glob(s.substr(start, end - start), p)) return true;
        start = end + 1;
      }
      return false;
    }
    default: return false;
  }
}

template <class T>
bool Compare(const T& a, DBQzOperator op, const T& b) {
  switch (op) {
    case DB_Equal: case DB_EqualStrict: return a == b;
    case DB_NotEqual: case DB_NotEqualStrict: return a != b;
    case DB_Greater: return a > b;
    case DB_GreaterOrEqual: return a >= b;
    case DB_Lower: return a < b;
    case DB_LowerOrEqual: return a <= b;
    default: return false;
  }
}

bool Matches(const Person& p, sLONG field, DBQzOperator op, const DBQzValue& v) {
  switch (field) {
    case kName: return TextMatches(p.name, op, v.GetString().ToU16());
    case kNote: return TextMatches(p.note, op, v.GetString().ToU16());
    case kAge: return Compare<sLONG8>(p.age, op, v.GetInteger());
    case kScore: return Compare<Real>(p.score, op, v.GetReal());
    case kBorn: {
      DBQzValue date;
      v.ConvertTo(DB_TIME, date);
      DBQzDate d = date.GetDate();
      auto key = [](const DBQzDate& x) { return std::make_tuple(x.year, x.month, x.day); };
      return Compare(key(p.born), op, key(d));
    }
    case kActive: return Compare<bool>(p.active, op, v.GetBoolean());
    default: return false;
  }
}

class QueryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    base = CreateBase(dir.File("q.QZB"));
    DBQzFieldDefinition name = Field("name", DB_STRING, 20);
    name.neverNull = true;
    ASSERT_EQ(base->CreateTable(Table("People", {name, Field("note", DB_TEXT), Field("age", DB_LONG),
                                                 Field("score", DB_REAL), Field("born", DB_TIME),
                                                 Field("active", DB_BOOLEAN)}),
                                nullptr, &table),
              VE_OK);
    DBQzIndexDefinition byName;
    byName.fields = {{1, kName}};
    ASSERT_EQ(base->CreateIndex(byName, nullptr), VE_OK);
    ASSERT_EQ(base->CreateDataFile(dir.File("q.QZD")), VE_OK);
    context = CDBQzManager::RetainManager()->NewContext();
    bc = context->RetainBaseContext(base.Get());

    std::mt19937 random(7);
    auto chance = [&](int percent) { return int(random() % 100) < percent; };
    ASSERT_EQ(bc->StartTransaction(), VE_OK);
    for (int i = 0; i < 3000; ++i) {
      Person p;
      if (!chance(10))
        for (int n = 1 + int(random() % 6); n > 0; --n) p.name += kLetters[random() % kLetters.size()];
      p.noteNull = chance(10);
      if (!p.noteNull && !chance(10))
        for (int n = 1 + int(random() % 4); n > 0; --n) p.note += (p.note.empty() ? u"" : u" ") + kWords[random() % kWords.size()];
      p.age = chance(10) ? 0 : int(random() % 221) - 60;
      p.score = chance(10) ? 0 : Real(random() % 201) / 2;
      if (!chance(10)) p.born = DBQzDate{sWORD(1950 + random() % 71), sWORD(1 + random() % 12), sWORD(1 + random() % 28), 0};
      p.active = chance(50);
      VError err;
      VRefPtr<CDBQzRecord> r = table->NewRecord(bc.Get(), err);
      ASSERT_EQ(r->SetFieldValue(kName, DBQzValue::String(VString(std::u16string_view(p.name)))), VE_OK);
      ASSERT_EQ(p.noteNull ? r->SetFieldNull(kNote) : r->SetFieldValue(kNote, DBQzValue::String(VString(std::u16string_view(p.note)))),
                VE_OK);
      ASSERT_EQ(r->SetFieldValue(kAge, Int(p.age)), VE_OK);
      ASSERT_EQ(r->SetFieldValue(kScore, DBQzValue::FromReal(p.score)), VE_OK);
      ASSERT_EQ(r->SetFieldValue(kBorn, DBQzValue::Date(p.born)), VE_OK);
      ASSERT_EQ(r->SetFieldValue(kActive, DBQzValue::Boolean(p.active)), VE_OK);
      ASSERT_EQ(r->Save(), VE_OK);
      p.rn = r->GetRecordNumber();
      people.push_back(p);
    }
    ASSERT_EQ(bc->ValidateTransaction(), VE_OK);
  }

  std::vector<sLONG> Run(const CDBQzQuery& query, const DBQzQueryOptions& options = {}) {
    VError err;
    VRefPtr<CDBQzQueryResult> result = table->ExecuteQuery(query, bc.Get(), options, err);
    EXPECT_EQ(err, VE_OK);
    return result && result->selection ? result->selection->GetRecords() : std::vector<sLONG>();
  }

  std::vector<sLONG> Expected(const std::function<bool(const Person&)>& predicate) {
    std::vector<sLONG> out;
    for (const Person& p : people)
      if (predicate(p)) out.push_back(p.rn);
    return out;
  }

  VRefPtr<CDBQzField> F(sLONG n) { return table->RetainField(n); }

  TempDir dir;
  VRefPtr<CDBQzBase> base;
  VRefPtr<CDBQzTable> table;
  VRefPtr<CDBQzContext> context;
  VRefPtr<CDBQzBaseContext> bc;
  std::vector<Person> people;
};

}  // namespace

TEST_F(QueryFixture, EveryOperatorMatchesABruteForceScan) {
  struct Line {
    sLONG field;
    DBQzOperator op;
    DBQzValue value;
  };
  const DBQzValue date2000 = DBQzValue::Date(DBQzDate{2000, 1, 1, 0});
  const Line lines[] = {
      {kName, DB_Equal, Str("ANNA")},           {kName, DB_Equal, Str("\xC3\xA0")},  // "à" finds a, A, ä...
      {kName, DB_Equal, Str("")},               {kName, DB_Equal, Str("a@")},
      {kName, DB_Equal, Str("@E")},             {kName, DB_Equal, Str("@\xC3\xB1@")},
      {kName, DB_Equal, Str("b@e")},            {kName, DB_Equal, Str("@")},
      {kName, DB_Equal, Str("@a@e@")},          {kName, DB_NotEqual, Str("a@")},
      {kName, DB_NotEqual, Str("")},            {kName, DB_EqualStrict, Str("a@")},
      {kName, DB_EqualStrict, Str("\xC3\x89")}, {kName, DB_NotEqualStrict, Str("e")},
      {kName, DB_Greater, Str("n")},            {kName, DB_GreaterOrEqual, Str("\xC3\x91")},
      {kName, DB_Lower, Str("c")},              {kName, DB_LowerOrEqual, Str("\xC3\xA7")},
      {kNote, DB_Equal, Str("")},               {kNote, DB_NotEqual, Str("")},
      {kNote, DB_Equal, Str("the")},            {kNote, DB_NotEqual, Str("the")},  // nulls differ
      {kNote, DB_Equal, Str("caf\xC3\xA9@")},   {kNote, DB_ContainsKeyword, Str("CAFE")},
      {kNote, DB_ContainsKeyword, Str("no@")},  {kNote, DB_ContainsKeyword, Str("@")},
      {kNote, DB_Lower, Str("b")},              {kAge, DB_Equal, Int(0)},
      {kAge, DB_NotEqual, Int(10)},             {kAge, DB_Greater, Int(100)},
      {kAge, DB_GreaterOrEqual, Int(100)},      {kAge, DB_Lower, Int(-10)},
      {kAge, DB_LowerOrEqual, Int(0)},          {kAge, DB_Equal, Str("42")},
      {kScore, DB_Greater, DBQzValue::FromReal(50.5)}, {kScore, DB_Equal, DBQzValue::FromReal(0)},
      {kBorn, DB_Equal, DBQzValue::Date(DBQzDate())},  {kBorn, DB_Greater, date2000},
      {kBorn, DB_LowerOrEqual, Str("1990-06-15")},     {kBorn, DB_NotEqual, DBQzValue::Date(DBQzDate())},
      {kActive, DB_Equal, DBQzValue::Boolean(true)},   {kActive, DB_NotEqual, DBQzValue::Boolean(true)},
  };
  // Twice on the same context, which keeps each search's statement by its shape: the second
  // time after a field was added, reading the first record found as well.
  for (bool withFirst : {false, true}) {
    if (withFirst) {
      ASSERT_EQ(table->AddField(Field("extra", DB_LONG), nullptr), VE_OK);
    }
    DBQzQueryOptions options;
    options.wantsFirstRecord = withFirst;
    options.lockFirstRecord = false;
    for (const Line& line : lines) {
      VRefPtr<CDBQzQuery> query = CDBQzQuery::New(1);
      ASSERT_EQ(query->AddCriterion(F(line.field).Get(), line.op, line.value), VE_OK);
      std::vector<sLONG> expected = Expected([&](const Person& p) { return Matches(p, line.field, line.op, line.value); });
      VError err;
      VRefPtr<CDBQzQueryResult> result = table->ExecuteQuery(*query, bc.Get(), options, err);
      ASSERT_TRUE(result && result->selection);
      EXPECT_EQ(result->selection->GetRecords(), expected)
          << "field " << line.field << " op " << line.op << " value " << line.value.GetText().ToUTF8();
      if (!withFirst || expected.empty()) continue;
      ASSERT_TRUE(result->firstRecord);
      EXPECT_EQ(result->firstRecord->GetRecordNumber(), expected.front());
      const Person& first = *std::find_if(people.begin(), people.end(), [&](const Person& p) { return p.rn == expected.front(); });
      EXPECT_EQ(result->firstRecord->GetFieldValue(kAge)->GetInteger(), first.age);
      EXPECT_EQ(result->firstRecord->GetFieldValue(kActive + 1)->GetInteger(), 0);
    }
  }
}

namespace {

// On load, searches the same table the same way with another value, as a load trigger may.
class SearchingOnLoad : public DBQzTriggerManager {
 public:
  SearchingOnLoad(CDBQzTable& table, const CDBQzField& field) : fTable(table), fField(field) {}
  bool HasTrigger(sLONG, DBQzTriggerEvent event) const override { return event == DB_TriggerLoad; }
  VError RunTrigger(CDBQzBaseContext* context, CDBQzRecord*, DBQzTriggerEvent) override {
    if (fDepth > 0) return VE_OK;
    ++fDepth;
    VRefPtr<CDBQzQuery> query = CDBQzQuery::New(1);
    query->AddCriterion(&fField, DB_Equal, Int(fInnerAge));
    DBQzQueryOptions options;
    options.wantsFirstRecord = true;
    options.lockFirstRecord = false;
    VError err;
    VRefPtr<CDBQzQueryResult> result = fTable.ExecuteQuery(*query, context, options, err);
    if (result && result->selection) inner = result->selection->GetRecords();
    --fDepth;
    return err;
  }
  sLONG fInnerAge = 0;
  std::vector<sLONG> inner;

 private:
  CDBQzTable& fTable;
  const CDBQzField& fField;
  int fDepth = 0;
};

}  // namespace

TEST_F(QueryFixture, ASearchInsideTheLoadOfAFoundRecordLeavesTheOuterSearchWhole) {
  auto byAge = [&](sLONG age) { return Expected([&](const Person& p) { return p.age == age; }); };
  sLONG outerAge = people[5].age, innerAge = people[6].age == outerAge ? people[7].age : people[6].age;
  ASSERT_GT(byAge(outerAge).size(), 1u);
  SearchingOnLoad trigger(*table, *F(kAge));
  trigger.fInnerAge = innerAge;
  base->SetTriggerManager(&trigger);
  VRefPtr<CDBQzQuery> query = CDBQzQuery::New(1);
  ASSERT_EQ(query->AddCriterion(F(kAge).Get(), DB_Equal, Int(outerAge)), VE_OK);
  DBQzQueryOptions options;
  options.wantsFirstRecord = true;
  options.lockFirstRecord = false;
  for (int run = 0; run < 2; ++run) {  // the second time with the statement kept
    VError err;
    VRefPtr<CDBQzQueryResult> result = table->ExecuteQuery(*query, bc.Get(), options, err);
    ASSERT_EQ(err, VE_OK);
    ASSERT_TRUE(result && result->selection);
    EXPECT_EQ(result->selection->GetRecords(), byAge(outerAge));
    EXPECT_EQ(trigger.inner, byAge(innerAge));
  }
  base->SetTriggerManager(nullptr);
}

TEST_F(QueryFixture, ConjunctionsGroupsAndArrays) {
  auto like = [](const Person& p, const char* pattern) { return TextMatches(p.name, DB_Equal, U16(pattern)); };
  struct Case {
    const char* what;
    std::function<void(CDBQzQuery&)> build;
    std::function<bool(const Person&)> predicate;
  } cases[] = {
      {"a@ or age > 100, then and active",
       [&](CDBQzQuery& q) {
         q.OpenParenthesis();
         q.AddCriterion(F(kName).Get(), DB_Equal, Str("a@"));
         q.AddConjunction(DB_Or);
         q.AddCriterion(F(kAge).Get(), DB_Greater, Int(100));
         q.CloseParenthesis();
         q.AddConjunction(DB_And);
         q.AddCriterion(F(kActive).Get(), DB_Equal, DBQzValue::Boolean(true));
       },
       [&](const Person& p) { return (like(p, "a@") || p.age > 100) && p.active; }},
      {"left to right without precedence",
       [&](CDBQzQuery& q) {
         q.AddCriterion(F(kName).Get(), DB_Equal, Str("a@"));
         q.AddConjunction(DB_Or);
         q.AddCriterion(F(kAge).Get(), DB_Greater, Int(100));
         q.AddConjunction(DB_And);
         q.AddCriterion(F(kActive).Get(), DB_Equal, DBQzValue::Boolean(true));
       },
       [&](const Person& p) { return (like(p, "a@") || p.age > 100) && p.active; }},
      {"except",
       [&](CDBQzQuery& q) {
         q.AddCriterion(F(kName).Get(), DB_Equal, Str("b@"));
         q.AddConjunction(DB_Except);
         q.AddCriterion(F(kAge).Get(), DB_Lower, Int(50));
       },
       [&](const Person& p) { return like(p, "b@") && !(p.age < 50); }},
      {"nested groups",
       [&](CDBQzQuery& q) {
         q.AddCriterion(F(kActive).Get(), DB_Equal, DBQzValue::Boolean(false));
         q.AddConjunction(DB_Or);
         q.OpenParenthesis();
         q.OpenParenthesis();
         q.AddCriterion(F(kScore).Get(), DB_Equal, DBQzValue::FromReal(0));
         q.CloseParenthesis();
         q.AddConjunction(DB_And);
         q.AddCriterion(F(kNote).Get(), DB_ContainsKeyword, Str("the"));
         q.CloseParenthesis();
       },
       [&](const Person& p) { return !p.active || (p.score == 0 && TextMatches(p.note, DB_ContainsKeyword, u"the")); }},
      {"in an array, the empty value included",
       [&](CDBQzQuery& q) { q.AddCriterionIn(F(kAge).Get(), {Int(1), Int(2), Int(3), Int(0)}); },
       [&](const Person& p) { return p.age >= 0 && p.age <= 3; }},
      {"in an array of texts",
       [&](CDBQzQuery& q) { q.AddCriterionIn(F(kNote).Get(), {Str("CAFE"), Str("")}); },
       [&](const Person& p) { return Fold(p.note) == u"cafe" || p.note.empty(); }},
      {"field against field",
       [&](CDBQzQuery& q) { q.AddFieldCriterion(F(kAge).Get(), DB_Greater, F(kScore).Get()); },
       [&](const Person& p) { return p.age > p.score; }},
  };
  for (const Case& c : cases) {
    VRefPtr<CDBQzQuery> query = CDBQzQuery::New(1);
    c.build(*query);
    EXPECT_EQ(Run(*query), Expected(c.predicate)) << c.what;
  }
}

TEST_F(QueryFixture, FilterLimitResultKindsAndErrors) {
  VRefPtr<CDBQzQuery> query = CDBQzQuery::New(1);
  ASSERT_EQ(query->AddCriterion(F(kActive).Get(), DB_Equal, DBQzValue::Boolean(true)), VE_OK);
  std::vector<sLONG> active = Expected([](const Person& p) { return p.active; });

  VRefPtr<CDBQzSet> filter = table->NewSet();
  for (const Person& p : people)
    if (p.age > 0) filter->Add(p.rn);
  DBQzQueryOptions within;
  within.filter = filter.Get();
  EXPECT_EQ(Run(*query, within), Expected([](const Person& p) { return p.active && p.age > 0; }));

  DBQzQueryOptions limited;
  limited.limit = 3;
  limited.resultKind = DB_ResultCountAndSet;
  limited.wantsFirstRecord = true;
  VError err;
  VRefPtr<CDBQzQueryResult> result = table->ExecuteQuery(*query, bc.Get(), limited, err);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->count, 3);
  EXPECT_FALSE(result->selection);
  EXPECT_EQ(result->set->ToVector(), std::vector<sLONG>(active.begin(), active.begin() + 3));
  ASSERT_TRUE(result->firstRecord);
  EXPECT_EQ(result->firstRecord->GetRecordNumber(), active.front());
  EXPECT_FALSE(result->firstRecord->IsReadOnly());

  struct Bad {
    const char* what;
    std::function<void(CDBQzQuery&)> build;
    sLONG error;
  } bad[] = {
      {"unclosed group", [&](CDBQzQuery& q) { q.OpenParenthesis(); q.AddCriterion(F(kAge).Get(), DB_Equal, Int(1)); },
       kDBErr_InvalidQuery},
      {"stray close", [&](CDBQzQuery& q) { q.AddCriterion(F(kAge).Get(), DB_Equal, Int(1)); q.CloseParenthesis(); },
       kDBErr_InvalidQuery},
      {"dangling conjunction", [&](CDBQzQuery& q) { q.AddCriterion(F(kAge).Get(), DB_Equal, Int(1)); q.AddConjunction(DB_Or); },
       kDBErr_InvalidQuery},
      {"a date that is no date", [&](CDBQzQuery& q) { q.AddCriterion(F(kBorn).Get(), DB_Equal, Str("soon")); },
       kDBErr_ValueConversion},
  };
  for (const Bad& b : bad) {
    VRefPtr<CDBQzQuery> q = CDBQzQuery::New(1);
    b.build(*q);
    EXPECT_FALSE(table->ExecuteQuery(*q, bc.Get(), {}, err)) << b.what;
    EXPECT_EQ(err, MakeDBError(b.error)) << b.what;
  }
}

namespace {

// An expression line evaluated by the engine record by record: "age is even".
class EvenAge : public DBQzLanguageExpression {
 public:
  sLONG Retain(const char*) const override { return ++fCount; }
  sLONG Release(const char*) const override { return --fCount; }
  bool EvaluateToBoolean(CDBQzBaseContext*, CDBQzRecord* record, VError& outErr) override {
    outErr = VE_OK;
    ++fCalls;
    return record->GetFieldValue(kAge)->GetInteger() % 2 == 0;
  }
  DBQzValue EvaluateToValue(CDBQzBaseContext*, CDBQzRecord* record, VError& outErr) override {
    outErr = VE_OK;
    return Int(-record->GetFieldValue(kAge)->GetInteger());
  }
  VError GetSourceText(VString& out) const override {
    out = "Even([People]age)";
    return VE_OK;
  }
  mutable sLONG fCount = 1;
  int fCalls = 0;
};

}  // namespace

TEST_F(QueryFixture, ExpressionLinesOnlyVisitRecordsStillInTheRunning) {
  EvenAge even;
  VRefPtr<CDBQzQuery> query = CDBQzQuery::New(1);
  query->AddCriterion(F(kName).Get(), DB_Equal, Str("b@"));
  query->AddConjunction(DB_And);
  query->AddExpression(&even);
  std::vector<sLONG> expected = Expected([](const Person& p) { return TextMatches(p.name, DB_Equal, u"b@") && p.age % 2 == 0; });
  EXPECT_EQ(Run(*query), expected);
  EXPECT_EQ(size_t(even.fCalls), Expected([](const Person& p) { return TextMatches(p.name, DB_Equal, u"b@"); }).size());
  query = nullptr;
  EXPECT_EQ(even.fCount, 1);  // the query gave its reference back
}

TEST_F(QueryFixture, SortsDistinctValuesAndAggregates) {
  VError err;
  VRefPtr<CDBQzSelection> all = table->SelectAllRecords(bc.Get(), err);
  ASSERT_TRUE(all);
  std::map<sLONG, const Person*> byNumber;
  for (const Person& p : people) byNumber[p.rn] = &p;

  // By name ascending, then age descending; equal keys keep their order (record number here).
  VRefPtr<CDBQzSortOrder> order = CDBQzSortOrder::New(1);
  order->AddField(F(kName).Get(), true);
  order->AddField(F(kAge).Get(), false);
  ASSERT_EQ(all->Sort(*order, bc.Get()), VE_OK);
  std::vector<sLONG> expected;
  for (const Person& p : people) expected.push_back(p.rn);
  std::stable_sort(expected.begin(), expected.end(), [&](sLONG a, sLONG b) {
    std::u16string x = Fold(byNumber[a]->name), y = Fold(byNumber[b]->name);
    if (x != y) return x < y;
    return byNumber[a]->age > byNumber[b]->age;
  });
  EXPECT_EQ(all->GetRecords(), expected);

  // By an expression (minus the age), which the engine evaluates record by record.
  EvenAge minusAge;
  VRefPtr<CDBQzSortOrder> byExpression = CDBQzSortOrder::New(1);
  byExpression->AddExpression(&minusAge, true);
  ASSERT_EQ(all->Sort(*byExpression, bc.Get()), VE_OK);
  std::stable_sort(expected.begin(), expected.end(), [&](sLONG a, sLONG b) { return byNumber[a]->age > byNumber[b]->age; });
  EXPECT_EQ(all->GetRecords(), expected);

  std::vector<DBQzValue> distinct;
  ASSERT_EQ(all->GetDistinctValues(*F(kActive), bc.Get(), distinct), VE_OK);
  EXPECT_EQ(distinct, (std::vector<DBQzValue>{DBQzValue::Boolean(false), DBQzValue::Boolean(true)}));

  Real sum = 0;
  sLONG minimum = INT32_MAX;
  for (const Person& p : people) {
    sum += p.age;
    minimum = std::min(minimum, p.age);
  }
  DBQzValue value;
  ASSERT_EQ(base->ComputeAggregate(*F(kAge), DB_Sum, *all, bc.Get(), value), VE_OK);
  EXPECT_DOUBLE_EQ(value.GetReal(), sum);
  ASSERT_EQ(base->ComputeAggregate(*F(kAge), DB_Average, *all, bc.Get(), value), VE_OK);
  EXPECT_DOUBLE_EQ(value.GetReal(), sum / Real(people.size()));
  ASSERT_EQ(base->ComputeAggregate(*F(kAge), DB_Minimum, *all, bc.Get(), value), VE_OK);
  EXPECT_EQ(value, Int(minimum));
  ASSERT_EQ(base->ComputeAggregate(*F(kAge), DB_Count, *all, bc.Get(), value), VE_OK);
  EXPECT_EQ(value, Int(sLONG8(people.size())));
  EXPECT_EQ(base->ComputeAggregate(*F(kName), DB_Sum, *all, bc.Get(), value), MakeDBError(kDBErr_InvalidArgument));
  VRefPtr<CDBQzSelection> none = table->NewSelection();
  ASSERT_EQ(base->ComputeAggregate(*F(kAge), DB_Maximum, *none, bc.Get(), value), VE_OK);
  EXPECT_TRUE(value.IsNull());
}
