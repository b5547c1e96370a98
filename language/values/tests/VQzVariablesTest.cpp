#include "language/values/VQzVariables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CellTestSupport.h"
#include "language/values/ValueConversions.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VCollator.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VString.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uLONG;

namespace {

struct PName {
  explicit PName(const std::string& text) {
    bytes[0] = uint8_t(text.size());
    std::copy(text.begin(), text.end(), bytes + 1);
  }
  operator const uint8_t*() const { return bytes; }
  uint8_t bytes[256] = {};
};

std::string NameOf(Handle record) {
  const uint8_t* name = reinterpret_cast<VariableRecord*>(*record)->name;
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

class VariablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    collator = nexa::VCollator::Create(nexa::DC_ENGLISH_US);
    table = new VQzVariables(true);
  }
  void TearDown() override {
    table->Release();
    collator->Release();
  }

  sWORD SetLong(const std::string& name, sLONG value, sLONG options = 0) {
    ValueCell cell = LongCell(value);
    return table->SetVariable(collator, PName(name), &cell, options, nullptr, nullptr);
  }
  sWORD SetReal(const std::string& name, double value, sLONG options = 0) {
    ValueCell cell = RealCell(value);
    return table->SetVariable(collator, PName(name), &cell, options, nullptr, nullptr);
  }
  uLONG StampOf(const std::string& name) {
    uLONG stamp = 0;
    table->LookupVariable(collator, PName(name), nullptr, nullptr, nullptr, &stamp);
    return stamp;
  }
  ValueCell ValueOf(const std::string& name) {
    ValueCell cell;
    table->LookupVariable(collator, PName(name), &cell, nullptr, nullptr, nullptr);
    return cell;
  }

  nexa::VCollator* collator = nullptr;
  VQzVariables* table = nullptr;
};

}  // namespace

TEST_F(VariablesTest, ALongNameMakesTheVariableOfItsFirst31Characters) {
  const std::string longName(40, 'x');
  const std::string cut(31, 'x');
  ASSERT_EQ(SetLong(longName + "", 7), 0);
  ASSERT_EQ(table->GetCount(), 1);
  EXPECT_EQ(NameOf(table->GetRecordAt(0)), cut);
  EXPECT_NE(table->FindCachedVariable(PName(cut)), nullptr);
  // Every later use of the long spelling reaches the same variable.
  ASSERT_EQ(SetLong(longName, 8), 0);
  EXPECT_EQ(table->GetCount(), 1);
  EXPECT_EQ(ValueOf(longName).u.longint, 8);
  EXPECT_EQ(ValueOf(cut).u.longint, 8);
}

TEST_F(VariablesTest, TheCollatorFindsAnotherSpellingWhileTheCacheKeepsTheFirst) {
  ASSERT_EQ(SetLong("Total", 1), 0);
  Handle created = table->FindCachedVariable(PName("Total"));
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(table->FindCachedVariable(PName("total")), nullptr);

  Handle found = nullptr;
  sLONG position = -1;
  EXPECT_TRUE(table->FindVariable(collator, PName("total"), &found, &position));
  EXPECT_EQ(found, created);
  EXPECT_EQ(position, -1);  // written only for a missing variable

  ASSERT_EQ(SetLong("total", 2), 0);
  EXPECT_EQ(table->GetCount(), 1);
  EXPECT_EQ(ValueOf("Total").u.longint, 2);
  EXPECT_EQ(table->FindCachedVariable(PName("total")), nullptr);
  EXPECT_EQ(NameOf(created), "Total");
}

// A few locals are found by their exact bytes one by one, a larger table through its cache: the
// same answers on either side of the size the cache starts at, after removals and a clearing.
TEST_F(VariablesTest, ExactNamesAreFoundAtEverySizeAfterRemovalsAndAClearing) {
  for (int count : {1, 15, 16, 17, 40}) {
    SCOPED_TRACE(count);
    table->RemoveAllVariables();
    for (int i = 0; i < count; ++i) ASSERT_EQ(SetLong("v" + std::to_string(i), i), 0);
    ASSERT_EQ(SetLong("keep", -1), 0);
    for (int i = 0; i < count; ++i) {
      Handle record = table->FindCachedVariable(PName("v" + std::to_string(i)));
      ASSERT_NE(record, nullptr) << i;
      EXPECT_EQ(reinterpret_cast<VariableRecord*>(*record)->value.u.longint, i);
      EXPECT_EQ(table->FindCachedVariable(PName("V" + std::to_string(i))), nullptr) << "exact bytes only";
    }
    EXPECT_EQ(table->FindCachedVariable(PName("v" + std::to_string(count))), nullptr);
    // A variable set again is the one made, through whichever lookup.
    ASSERT_EQ(SetLong("v0", 100), 0);
    EXPECT_EQ(table->GetCount(), count + 1);
    EXPECT_EQ(ValueOf("V0").u.longint, 100);
    table->ClearVariablesByPrefix(collator, nexa::VString("v"));
    EXPECT_EQ(table->GetCount(), 1);
    EXPECT_EQ(table->FindCachedVariable(PName("v0")), nullptr);
    EXPECT_NE(table->FindCachedVariable(PName("keep")), nullptr);
    ASSERT_EQ(SetLong("v0", 5), 0);
    EXPECT_EQ(ValueOf("v0").u.longint, 5);
  }
  table->RemoveAllVariables();
  EXPECT_EQ(table->FindCachedVariable(PName("keep")), nullptr);
  EXPECT_EQ(table->GetCount(), 0);
}

TEST_F(VariablesTest, TheStampMovesOnlyWhenTheValueChangesOrIsForced) {
  ASSERT_EQ(SetLong("n", 5), 0);
  EXPECT_EQ(StampOf("n"), 1u);
  ASSERT_EQ(SetLong("n", 5), 0);
  EXPECT_EQ(StampOf("n"), 1u);
  ASSERT_EQ(SetLong("n", 6), 0);
  EXPECT_EQ(StampOf("n"), 2u);
  ASSERT_EQ(SetLong("n", 6, kSetVariableNewStamp), 0);
  EXPECT_EQ(StampOf("n"), 3u);

  // Texts never compare: every assignment counts as a change.
  for (int i = 0; i < 2; ++i) {
    ValueCell text = UniTextCell(u"same");
    ASSERT_EQ(table->SetVariable(collator, PName("t"), &text, kSetVariableTake, nullptr, nullptr), 0);
  }
  EXPECT_EQ(StampOf("t"), 2u);
}

TEST_F(VariablesTest, TheVariableFlagAndAGivenStamp) {
  bool on = true;
  ASSERT_EQ(SetLong("v", 1), 0);
  EXPECT_EQ(table->SetVariable(collator, PName("v"), nullptr, 0, &on, nullptr), 0);
  bool flag = false;
  uLONG stamp = 0;
  table->LookupVariable(collator, PName("v"), nullptr, nullptr, &flag, &stamp);
  EXPECT_TRUE(flag);
  EXPECT_EQ(stamp, 2u);  // the flag changed
  uLONG given = 40;
  EXPECT_EQ(table->SetVariable(collator, PName("v"), nullptr, 0, nullptr, &given), 0);
  EXPECT_EQ(StampOf("v"), 40u);
  EXPECT_EQ(table->SetVariable(collator, PName("missing"), nullptr, 0, &on, nullptr), kErrNoTarget);
}

TEST_F(VariablesTest, ADeclaredKindStaysAndConvertsOnlyWhenAllowed) {
  ASSERT_EQ(table->DeclareVariable(collator, PName("count"), VT_LONGINT, 0), 0);
  EXPECT_EQ(SetReal("count", 2.6), kErrWrongKind);
  EXPECT_EQ(ValueOf("count").type, VT_LONGINT);
  EXPECT_EQ(ValueOf("count").u.longint, 0);
  EXPECT_EQ(SetReal("count", 2.6, kAssignConvert), 0);
  EXPECT_EQ(ValueOf("count").type, VT_LONGINT);
  EXPECT_EQ(ValueOf("count").u.longint, 3);

  // An undeclared variable takes the kind it is given.
  ASSERT_EQ(SetReal("free", 1.5), 0);
  ASSERT_EQ(SetLong("free", 2), 0);
  EXPECT_EQ(ValueOf("free").type, VT_LONGINT);
}

TEST_F(VariablesTest, DeclaringConvertsOrRefuses) {
  ASSERT_EQ(SetReal("r", 4.4), 0);
  EXPECT_EQ(table->DeclareVariable(collator, PName("r"), VT_LONGINT, 0), 0);
  EXPECT_EQ(ValueOf("r").type, VT_LONGINT);
  EXPECT_EQ(ValueOf("r").u.longint, 4);

  EXPECT_EQ(table->DeclareVariable(collator, PName("a"), VT_ARRAY_LONGINT, 0), kErrBadCount);
  EXPECT_EQ(table->DeclareVariable(collator, PName("s"), VT_TEXT, 0), kErrBadCount);  // Unicode table

  VQzVariables* legacy = new VQzVariables(false);
  ValueCell text = LegacyTextCell("abc");
  ASSERT_EQ(legacy->SetVariable(collator, PName("t"), &text, kSetVariableTake, nullptr, nullptr), 0);
  EXPECT_EQ(legacy->DeclareVariable(collator, PName("t"), VT_UNITEXT, 0), kErrBadCount);
  ValueCell kept;
  bool declared = true;
  legacy->LookupVariable(collator, PName("t"), &kept, &declared, nullptr, nullptr);
  EXPECT_EQ(kept.type, VT_TEXT);
  EXPECT_FALSE(declared);
  legacy->Release();
}

TEST_F(VariablesTest, TextsTakeTheKindOfTheTable) {
  ValueCell legacyText = LegacyTextCell("abc");
  ASSERT_EQ(table->SetVariable(collator, PName("t"), &legacyText, 0, nullptr, nullptr), 0);
  ClearValueCell(&legacyText);
  ValueCell stored = ValueOf("t");
  EXPECT_EQ(stored.type, VT_UNITEXT);
  EXPECT_EQ(UniTextOf(stored), u"abc");

  VQzVariables* legacy = new VQzVariables(false);
  ValueCell uni = UniTextCell(u"déjà");
  ASSERT_EQ(legacy->SetVariable(collator, PName("t"), &uni, kSetVariableTake, nullptr, nullptr), 0);
  ValueCell kept;
  legacy->LookupVariable(collator, PName("t"), &kept, nullptr, nullptr, nullptr);
  EXPECT_EQ(kept.type, VT_TEXT);
  legacy->Release();
}

TEST_F(VariablesTest, ManyVariablesStaySortedAndFound) {
  std::vector<std::string> names;
  for (int i = 0; i < 150; ++i) names.push_back("v" + std::to_string((i * 37) % 150));
  for (size_t i = 0; i < names.size(); ++i) ASSERT_EQ(SetLong(names[i], sLONG(i)), 0);
  ASSERT_EQ(table->GetCount(), 150);
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(ValueOf(names[i]).u.longint, sLONG(i)) << names[i];
  for (sLONG i = 1; i < table->GetCount(); ++i) {
    nexa::VString a(NameOf(table->GetRecordAt(i - 1)).c_str());
    nexa::VString b(NameOf(table->GetRecordAt(i)).c_str());
    EXPECT_EQ(collator->CompareString(a, b, true), nexa::CR_SMALLER);
  }
}

namespace {

nexa::VString TextOfName(const std::string& bytes) {
  nexa::VString text;
  MacStringToVString(bytes.data(), sLONG(bytes.size()), text);
  return text;
}

}  // namespace

// Names are the same when they differ only in case; accents count. Names in the legacy
// character set: 0x8E e acute, 0x83 E acute, 0x8A a diaeresis, 0x80 A diaeresis, 0x96 n tilde,
// 0x84 N tilde, 0x9A o diaeresis, 0x85 O diaeresis.
TEST_F(VariablesTest, NamesMatchIgnoringCaseButNotAccents) {
  struct Case {
    const char* made;
    const char* sought;
    bool same;
  };
  const Case cases[] = {
      {"Total", "TOTAL", true},
      {"Total", "total", true},
      {"$i", "$I", true},
      {"caf\x8E", "CAF\x83", true},
      {"caf\x8E", "Caf\x8E", true},
      {"caf\x8E", "cafe", false},
      {"cafe", "caf\x8E", false},
      {"\x80rger", "\x8Arger", true},
      {"\x80rger", "Arger", false},
      {"ni\x96o", "NI\x84O", true},
      {"ni\x96o", "nino", false},
      {"k\x9Aln", "K\x85LN", true},
      {"a1", "a 1", false},
      {"x", "x ", false},
      {"x", "xx", false},
      {"vTotal", "vTota", false},
      {"ab", "ba", false},
      {"Line_1", "line_1", true},
      {"Line_1", "Line-1", false},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAb", true},  // cut at 31
  };
  for (const Case& c : cases) {
    VQzVariables* fresh = new VQzVariables(true);
    // Neighbours on both sides, so that the search goes through several steps.
    for (const char* other : {"a", "m", "zz", "$", "Caff", "Nina"}) {
      ValueCell cell = LongCell(0);
      ASSERT_EQ(fresh->SetVariable(collator, PName(other), &cell, 0, nullptr, nullptr), 0);
    }
    ValueCell cell = LongCell(1);
    ASSERT_EQ(fresh->SetVariable(collator, PName(c.made), &cell, 0, nullptr, nullptr), 0) << c.made;
    sLONG count = fresh->GetCount();
    Handle made = fresh->FindCachedVariable(PName(c.made));
    ASSERT_NE(made, nullptr);
    Handle found = fresh->FindVariableHandle(collator, PName(c.sought));
    EXPECT_EQ(found == made, c.same) << c.made << " / " << c.sought;
    // The collator's own answer is the rule.
    EXPECT_EQ(collator->EqualString(TextOfName(std::string(c.made).substr(0, 31)),
                                    TextOfName(std::string(c.sought).substr(0, 31)), true),
              c.same)
        << c.made << " / " << c.sought;
    ValueCell two = LongCell(2);
    ASSERT_EQ(fresh->SetVariable(collator, PName(c.sought), &two, 0, nullptr, nullptr), 0);
    EXPECT_EQ(fresh->GetCount(), c.same ? count : count + 1) << c.made << " / " << c.sought;
    fresh->Release();
  }
}

// Whatever the collator the table was searched with, the same names are found at the same
// places as by comparing each name through the collator.
TEST_F(VariablesTest, SearchesAgreeWithTheCollatorThroughChangesOfTheTable) {
  nexa::VCollator* other = nexa::VCollator::Create(nexa::DC_ENGLISH_US);
  ASSERT_NE(other, nullptr);
  std::vector<std::string> names;
  const char* stems[] = {"caf\x8E", "CAFE", "cafe", "\x80rger", "\x8Arger", "arger", "ni\x96o", "NINO",
                         "$form.1A.1", "$form.1B.2", "x", "X ", "x1", "x10", "x2", "stra\xA7\x65", "strasse",
                         "Line_1", "line-1", "\xA7", "ss", "a b", "ab"};
  for (const char* stem : stems) {
    names.push_back(stem);
    names.push_back(std::string(stem) + "v");
    names.push_back("v" + std::string(stem));
  }
  auto check = [&](const char* when) {
    for (sLONG i = 1; i < table->GetCount(); ++i)
      ASSERT_EQ(collator->CompareString(TextOfName(NameOf(table->GetRecordAt(i - 1))),
                                        TextOfName(NameOf(table->GetRecordAt(i))), true),
                nexa::CR_SMALLER)
          << when;
    for (const std::string& name : names) {
      sLONG byKey = -1;
      sLONG byCollator = -1;
      bool foundByKey = table->SearchVariableIndex(collator, PName(name), &byKey);
      bool foundByCollator = table->SearchVariableIndex(other, PName(name), &byCollator);
      EXPECT_EQ(foundByKey, foundByCollator) << when << ": " << name;
      EXPECT_EQ(byKey, byCollator) << when << ": " << name;
      bool anyEqual = false;
      for (sLONG i = 0; i < table->GetCount(); ++i)
        anyEqual = anyEqual || collator->EqualString(TextOfName(NameOf(table->GetRecordAt(i))), TextOfName(name), true);
      EXPECT_EQ(foundByKey, anyEqual) << when << ": " << name;
    }
  };
  for (size_t i = 0; i < names.size(); i += 2) ASSERT_EQ(SetLong(names[(i * 7) % names.size()], sLONG(i)), 0);
  check("half made");
  for (size_t i = 0; i < names.size(); ++i) ASSERT_EQ(SetLong(names[(i * 5) % names.size()], sLONG(i)), 0);
  check("all made");
  table->ClearVariablesByPrefix(collator, nexa::VString("v"));
  check("v names removed");
  ASSERT_EQ(SetLong("vcafe", 1), 0);
  check("one made again");
  table->RemoveAllVariables();
  check("emptied");
  // A table first searched with another collator still answers by the rule.
  for (size_t i = 0; i < names.size(); ++i) {
    ValueCell cell = LongCell(sLONG(i));
    ASSERT_EQ(table->SetVariable(other, PName(names[(i * 11) % names.size()]), &cell, 0, nullptr, nullptr), 0);
  }
  check("made under another collator");
  other->Release();
}

// Keys made under one language's collator are not another's: Swedish sorts a diaeresis after z.
TEST_F(VariablesTest, TablesOfTwoLanguagesKeepTheirOwnOrders) {
  nexa::VCollator* swedish = nexa::VCollator::CreateForLocale("sv");
  ASSERT_NE(swedish, nullptr);
  const char* names[] = {"z", "\x8A", "a", "b", "\x8A\x62", "zz"};
  VQzVariables* english = new VQzVariables(true);
  VQzVariables* other = new VQzVariables(true);
  for (int round = 0; round < 2; ++round) {
    for (const char* name : names) {
      ValueCell one = LongCell(1);
      ASSERT_EQ(english->SetVariable(collator, PName(name), &one, 0, nullptr, nullptr), 0);
      ValueCell two = LongCell(2);
      ASSERT_EQ(other->SetVariable(swedish, PName(name), &two, 0, nullptr, nullptr), 0);
    }
  }
  auto order = [](VQzVariables* table) {
    std::string all;
    for (sLONG i = 0; i < table->GetCount(); ++i) all += NameOf(table->GetRecordAt(i)) + ",";
    return all;
  };
  EXPECT_EQ(order(english), "a,\x8A,\x8A" "b,b,z,zz,");
  EXPECT_EQ(order(other), "a,b,z,zz,\x8A,\x8A" "b,");
  for (const char* name : names) {
    sLONG a = 0;
    sLONG b = 0;
    EXPECT_TRUE(english->SearchVariableIndex(collator, PName(name), &a)) << name;
    EXPECT_TRUE(other->SearchVariableIndex(swedish, PName(name), &b)) << name;
    EXPECT_EQ(NameOf(english->GetRecordAt(a - 1)), name);
    EXPECT_EQ(NameOf(other->GetRecordAt(b - 1)), name);
  }
  english->Release();
  other->Release();
  swedish->Release();
}

TEST_F(VariablesTest, ClearingByPrefixRemovesOnlyNamesThatBeginWithIt) {
  for (const char* name : {"$form.1A.1", "$form.1A.2", "b", "x$form.1A.3", "$form.1B.1"}) ASSERT_EQ(SetLong(name, 1), 0);
  table->ClearVariablesByPrefix(collator, nexa::VString("$form.1A."));
  std::vector<std::string> left;
  for (sLONG i = 0; i < table->GetCount(); ++i) left.push_back(NameOf(table->GetRecordAt(i)));
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"$form.1B.1", "b", "x$form.1A.3"}));
  EXPECT_EQ(table->FindCachedVariable(PName("$form.1A.1")), nullptr);
  EXPECT_EQ(SetLong("$form.1A.1", 2), 0);  // made again from scratch
  EXPECT_EQ(StampOf("$form.1A.1"), 1u);
}

TEST_F(VariablesTest, ALookupOfAMissingOrEmptyNameGivesNothing) {
  ASSERT_EQ(SetLong("a", 1), 0);
  for (const char* name : {"", "b"}) {
    ValueCell cell = LongCell(9);
    bool declared = true, flag = true;
    uLONG stamp = 9;
    EXPECT_FALSE(table->LookupVariable(collator, PName(name), &cell, &declared, &flag, &stamp));
    EXPECT_EQ(cell.type, VT_UNDEFINED);
    EXPECT_FALSE(declared);
    EXPECT_FALSE(flag);
    EXPECT_EQ(stamp, 0u);
  }
}

TEST_F(VariablesTest, AFailedCreationLeavesTheTableAsItWas) {
  ASSERT_EQ(SetLong("kept", 1), 0);
  {
    vuzorere::StZoneLimit limit(0);
    EXPECT_EQ(SetLong("new", 2), kErrOutOfMemory);
  }
  EXPECT_EQ(table->GetCount(), 1);
  EXPECT_FALSE(table->LookupVariable(collator, PName("new"), nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(SetLong("new", 2), 0);
}

TEST_F(VariablesTest, OnlyChangedVariablesAreWritten) {
  auto written = [](const VQzVariables* variables) {
    nexa::VPtrStream stream;
    stream.OpenWriting();
    EXPECT_EQ(variables->WriteChangedVariables(&stream, nullptr), nexa::VE_OK);
    stream.CloseWriting();
    const uint8_t* data = static_cast<const uint8_t*>(stream.GetDataPtr());
    return std::vector<uint8_t>(data, data + stream.GetDataSize());
  };
  const std::vector<uint8_t> twoZeros(8, 0);
  EXPECT_EQ(written(table), twoZeros);  // never had a variable
  ASSERT_EQ(SetLong("a", 1), 0);
  ASSERT_EQ(SetLong("b", 1), 0);
  EXPECT_EQ(written(table), twoZeros);  // created only

  ASSERT_EQ(SetLong("b", 2), 0);
  std::vector<uint8_t> bytes = written(table);
  ASSERT_GE(bytes.size(), 12u);
  auto readLong = [&bytes](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  EXPECT_EQ(readLong(0), 1u);
  EXPECT_EQ(readLong(4), bytes.size() - 8);
  // The block: the name, then the value's type byte and the longint in the stream's order.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 11), (std::vector<uint8_t>{1, 'b', VT_LONGINT}));
  EXPECT_EQ(readLong(11), 2u);
}

TEST(VariableNameHash, FollowsItsFormula) {
  auto hash = [](const std::string& name) { return VariableNameHash(PName(name)); };
  auto reference = [](const std::string& name) {
    uint32_t n = uint32_t(name.size());
    if (n == 0) return 0u;
    uint32_t h = n;
    std::string used = n <= 16 ? name : name.substr(0, 8) + name.substr(n - 8);
    for (unsigned char c : used) h = h * 257u + c;
    return h + (h << (n % 32));
  };
  EXPECT_EQ(hash(""), 0u);
  EXPECT_EQ(hash("A"), 966u);  // 1 * 257 + 65 = 322; 322 + (322 << 1)
  for (const std::string& name : std::vector<std::string>{"ab", "sixteen_chars_16", "seventeen_chars17", std::string(31, 'z'), "vTotal"}) {
    EXPECT_EQ(hash(name), reference(name)) << name;
  }
  // Only the first and last 8 bytes of a long name count.
  EXPECT_EQ(hash("abcdefgh-middle-one-12345678"), hash("abcdefgh-MIDDLE-two-12345678"));
}

TEST(ValueCellsDiffer, ComparesTheKindsItKnows) {
  struct Case {
    ValueCell a, b;
    bool differ;
  } cases[] = {
      {LongCell(1), LongCell(1), false},
      {LongCell(1), LongCell(2), true},
      {LongCell(1), RealCell(1), true},
      {RealCell(0.5), RealCell(0.5), false},
      {BoolCell(true), BoolCell(true), false},
      {DateCell(1, 2, 2003), DateCell(1, 2, 2003), false},
      {DateCell(1, 2, 2003), DateCell(2, 2, 2003), true},
      {StringCell("abc"), StringCell("abc"), false},
      {StringCell("abc"), StringCell("abd"), true},
      {UndefinedCell(), UndefinedCell(), true},
  };
  for (const Case& c : cases) EXPECT_EQ(ValueCellsDiffer(&c.a, &c.b), c.differ);
}

// A table copied from another has its variables in the same order, with their declared flags,
// stamps and values (texts copied, not shared), found by name and through the collator, and
// changes apart from it. A table holding other kinds of values, or one not empty, is not copied.
TEST_F(VariablesTest, ACopiedTableHasTheSameVariablesAndChangesApart) {
  ASSERT_EQ(table->DeclareVariable(collator, PName("OK"), VT_LONGINT, 0), 0);
  ASSERT_EQ(table->DeclareVariable(collator, PName("Document"), VT_UNITEXT, 0), 0);
  ASSERT_EQ(SetLong("FldDelimit", 9), 0);
  ASSERT_EQ(SetReal("Rate", 2.5), 0);
  ASSERT_EQ(SetLong("Rate", 3), 0);  // stamp 2
  ValueCell text = UniTextCell(u"kept");
  ASSERT_EQ(table->SetVariable(collator, PName("Document"), &text, kSetVariableTake, nullptr, nullptr), 0);

  auto* copy = new VQzVariables(true);
  ASSERT_TRUE(copy->CopyVariablesFrom(*table));
  ASSERT_EQ(copy->GetCount(), table->GetCount());
  for (sLONG i = 0; i < table->GetCount(); ++i) {
    const VariableRecord* from = reinterpret_cast<VariableRecord*>(*table->GetRecordAt(i));
    const VariableRecord* to = reinterpret_cast<VariableRecord*>(*copy->GetRecordAt(i));
    EXPECT_EQ(NameOf(copy->GetRecordAt(i)), NameOf(table->GetRecordAt(i)));
    EXPECT_EQ(to->flags, from->flags);
    EXPECT_EQ(to->stamp, from->stamp);
    EXPECT_EQ(to->value.type, from->value.type);
  }
  EXPECT_NE(copy->FindCachedVariable(PName("Document")), nullptr);
  EXPECT_NE(copy->FindVariableHandle(collator, PName("fLDdelimit")), nullptr);
  bool declared = false;
  ValueCell cell;
  ASSERT_TRUE(copy->LookupVariable(collator, PName("document"), &cell, &declared, nullptr, nullptr));
  EXPECT_TRUE(declared);
  EXPECT_EQ(UniTextOf(cell), u"kept");

  ValueCell other = UniTextCell(u"changed");
  ASSERT_EQ(copy->SetVariable(collator, PName("Document"), &other, kSetVariableTake, nullptr, nullptr), 0);
  ValueCell added = LongCell(1);
  ASSERT_EQ(copy->SetVariable(collator, PName("Added"), &added, 0, nullptr, nullptr), 0);
  EXPECT_EQ(UniTextOf(ValueOf("Document")), u"kept");
  EXPECT_EQ(table->FindVariableHandle(collator, PName("Added")), nullptr);
  EXPECT_NE(copy->FindVariableHandle(collator, PName("added")), nullptr);
  EXPECT_FALSE(copy->CopyVariablesFrom(*table));  // not empty
  copy->Release();

  auto* legacy = new VQzVariables(false);
  EXPECT_FALSE(legacy->CopyVariablesFrom(*table));  // another text kind
  EXPECT_EQ(legacy->GetCount(), 0);
  legacy->Release();
  ValueCell picture;
  picture.marker = 0;
  InitValueCell(VT_PICTURE, 0, &picture);
  ASSERT_EQ(table->SetVariable(collator, PName("Pic"), &picture, kSetVariableTake, nullptr, nullptr), 0);
  auto* refused = new VQzVariables(true);
  EXPECT_FALSE(refused->CopyVariablesFrom(*table));
  EXPECT_EQ(refused->GetCount(), 0);
  refused->Release();
}

// A name sought in vain is answered again without a search only while no name came or went:
// the position follows the changes, and a spelling made since is found.
TEST_F(VariablesTest, ASearchThatMissedHoldsOnlyUntilTheNamesChange) {
  ASSERT_EQ(SetLong("delta", 4), 0);
  ASSERT_EQ(SetLong("alpha", 1), 0);
  auto missing = [&](const std::string& name) {
    Handle found = nullptr;
    sLONG position = -1;
    EXPECT_FALSE(table->FindVariable(collator, PName(name), &found, &position)) << name;
    EXPECT_EQ(found, nullptr) << name;
    return position;
  };
  EXPECT_EQ(missing("Beta"), 2);
  EXPECT_EQ(missing("Beta"), 2);
  ASSERT_EQ(SetLong("aardvark", 0), 0);  // before it in the index
  EXPECT_EQ(missing("Beta"), 3);
  // Made straight at its place by another spelling, as a creation after a search makes it.
  ASSERT_TRUE(table->CreateVariable(PName("BETA"), 3, nullptr, nullptr, nullptr, false));
  Handle found = nullptr;
  EXPECT_TRUE(table->FindVariable(collator, PName("Beta"), &found, nullptr));
  EXPECT_EQ(found, table->GetRecordAt(2));
  // Removed again: missing where it was.
  table->ClearVariablesByPrefix(collator, nexa::VString("b"));
  EXPECT_EQ(missing("Beta"), 3);
  table->ClearVariablesByPrefix(collator, nexa::VString("aa"));
  EXPECT_EQ(missing("Beta"), 2);
  // Another table holding it answers for itself, and so does a table made after this one ends.
  VQzVariables* other = new VQzVariables(true);
  ValueCell cell = LongCell(2);
  ASSERT_EQ(other->SetVariable(collator, PName("beta"), &cell, 0, nullptr, nullptr), 0);
  EXPECT_TRUE(other->FindVariable(collator, PName("Beta"), &found, nullptr));
  EXPECT_EQ(missing("Beta"), 2);
  other->Release();
  table->Release();
  table = new VQzVariables(true);
  EXPECT_EQ(missing("Beta"), 0);
  ASSERT_EQ(SetLong("beta", 3), 0);
  EXPECT_EQ(ValueOf("Beta").u.longint, 3);
  table->RemoveAllVariables();
  EXPECT_EQ(missing("Beta"), 0);
  EXPECT_EQ(table->GetCount(), 0);
}

// The blocks of records removed all at once serve the next ones, whatever their kinds and sizes.
TEST_F(VariablesTest, RecordsMadeAfterAllWereRemovedHoldTheirOwnValues) {
  // Legacy strings are held in the record: its size follows the string.
  table->Release();
  table = new VQzVariables(false);
  for (int round = 0; round < 3; ++round) {
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) names.push_back("v" + std::to_string((i * 7 + round) % 20));
    for (size_t i = 0; i < names.size(); ++i) {
      ValueCell cell = round == 1 ? StringCell(std::string(i * 12, char('a' + i % 26))) : LongCell(sLONG(i + 100 * round));
      ASSERT_EQ(table->SetVariable(collator, PName(names[i]), &cell, kSetVariableTake, nullptr, nullptr), 0);
      ClearValueCell(&cell);
    }
    ASSERT_EQ(table->GetCount(), 20);
    for (size_t i = 0; i < names.size(); ++i) {
      ValueCell value = ValueOf(names[i]);
      if (round == 1)
        EXPECT_EQ(LegacyBytesOf(value), std::string(i * 12, char('a' + i % 26))) << names[i];
      else
        EXPECT_EQ(value.u.longint, sLONG(i + 100 * round)) << names[i];
      EXPECT_EQ(StampOf(names[i]), 1u) << names[i];
    }
    table->RemoveAllVariables();
    EXPECT_EQ(ValueOf(names[0]).type, VT_UNDEFINED);
  }
}
