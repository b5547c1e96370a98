#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "commands/DatabaseParameters.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VString.h"

namespace {

using nexa::sLONG;

// A call whose entries are built by hand: texts as value cells, operators as operator entries.
class HandCall {
 public:
  ~HandCall() {
    for (size_t i = 0; i < fEntries.size(); ++i) {
      if (fCells[i]) ClearValueCell(static_cast<ValueCell*>(fEntries[i]));
      std::free(fEntries[i]);
    }
  }
  HandCall& Text(const char* text) {
    auto* cell = static_cast<ValueCell*>(std::calloc(1, sizeof(ValueCell)));
    StringToTextCell(nexa::VString(text), cell);
    cell->marker = kCommandValueMarker;
    fEntries.push_back(cell);
    fCells.push_back(true);
    return *this;
  }
  HandCall& Symbol(uint8_t code) {
    auto* entry = static_cast<uint8_t*>(std::calloc(1, kReferenceBlockSize));
    entry[0] = 0;
    entry[2] = code;
    fEntries.push_back(entry);
    fCells.push_back(false);
    return *this;
  }
  CommandCall& Call() {
    fCall.parameters = fEntries.data();
    fCall.parameterCount = sLONG(fEntries.size());
    return fCall;
  }

 private:
  std::vector<void*> fEntries;
  std::vector<bool> fCells;
  CommandCall fCall;
};

TEST(DatabaseParameters, ComparisonTextsAndSymbols) {
  struct Case {
    const char* text;
    sLONG code;
  } texts[] = {{">", 3}, {">=", 4}, {"=", 1}, {"", 1}, {"=>", 1}, {"#", 2}, {"<", 5}, {"<=", 6}, {"%", 10}, {"> ", 1}};
  for (const Case& c : texts) {
    HandCall hand;
    hand.Text(c.text);
    sLONG code = -1;
    EXPECT_EQ(ReadComparisonParameter(hand.Call(), 1, &code), 2) << c.text;
    EXPECT_EQ(code, c.code) << "'" << c.text << "'";
  }
  struct SymbolCase {
    uint8_t symbol;
    sLONG code;
  } symbols[] = {{kSymbolLess, 5},           {kSymbolGreater, 3},        {kSymbolHash, 2}, {kSymbolLessOrEqual, 6},
                 {kSymbolGreaterOrEqual, 4}, {kSymbolPercent, 10},       {kSymbolEqual, 1}, {kSymbolStar, 1}};
  for (const SymbolCase& c : symbols) {
    HandCall hand;
    hand.Symbol(c.symbol);
    sLONG code = -1;
    EXPECT_EQ(ReadComparisonParameter(hand.Call(), 1, &code), 2);
    EXPECT_EQ(code, c.code) << int(c.symbol);
  }
}

TEST(DatabaseParameters, ConjunctionIsConsumedOnlyWhenItIsOne) {
  struct Case {
    uint8_t symbol;
    sLONG code;  // -1: not a conjunction
  } cases[] = {{kSymbolAnd, 1}, {kSymbolOr, 2}, {kSymbolHash, 3}, {kSymbolStar, -1}, {kSymbolLess, -1}};
  for (const Case& c : cases) {
    HandCall hand;
    hand.Symbol(c.symbol);
    sLONG code = -1;
    sLONG next = ReadConjunctionParameter(hand.Call(), 1, &code);
    EXPECT_EQ(next, c.code == -1 ? 1 : 2) << int(c.symbol);
    EXPECT_EQ(code, c.code) << int(c.symbol);
  }
  // A text is a field or value for the caller to read, not a conjunction.
  HandCall text;
  text.Text("&");
  sLONG code = -1;
  EXPECT_EQ(ReadConjunctionParameter(text.Call(), 1, &code), 1);
  EXPECT_EQ(code, -1);
}

TEST(DatabaseParameters, StarIsTheSymbolOnlyWithinTheList) {
  HandCall hand;
  hand.Text("*").Symbol(kSymbolStar);
  const CommandCall& call = hand.Call();
  EXPECT_FALSE(IsSymbolParameter(call, 1, kSymbolStar));  // a computed "*" is a text
  EXPECT_TRUE(IsSymbolParameter(call, 2, kSymbolStar));
  for (sLONG n : {0, -1, 3}) EXPECT_FALSE(IsSymbolParameter(call, n, kSymbolStar)) << n;
  EXPECT_TRUE(IsTextParameter(call, 1));
  EXPECT_FALSE(IsTextParameter(call, 2));
}

}  // namespace
