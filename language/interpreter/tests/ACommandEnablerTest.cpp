#include "language/interpreter/ACommandEnabler.h"

#include <gtest/gtest.h>

using namespace nexa;

namespace {

// A host database is open; the user passes the design checks only when asked to.
class FormulaFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFormulaFilterProbes([] { return true; }, [this] { return fDesigner; });
    FormulaFilterSettings none;
    LoadFormulaFilterSettings(&none);
  }
  void TearDown() override {
    SetFormulaFilterProbes(nullptr, nullptr);
    FormulaFilterSettings none;
    LoadFormulaFilterSettings(&none);
    GetCommandEnabler().SetAllowedMethods({});
  }
  bool fDesigner = false;
};

}  // namespace

TEST_F(FormulaFilter, CommandsOfTheFixedList) {
  const ACommandEnabler& enabler = GetCommandEnabler();
  struct Case {
    sLONG command;
    bool allowed;
  } cases[] = {{1, true},    {4, true},    {16, true},  {215, true}, {955, true},
               {956, false}, {63, false},  {317, false}, {0, false}, {-1, false},
               {1312, false}, {524, true}, {676, true}};
  for (const Case& c : cases) EXPECT_EQ(enabler.IsCommandAllowed(c.command), c.allowed) << c.command;
}

TEST_F(FormulaFilter, MethodsByNameAndPattern) {
  ACommandEnabler& enabler = GetCommandEnabler();
  enabler.SetAllowedMethods({VString("Report_@"), VString("Total price")});
  struct Case {
    const char* method;
    bool allowed;
  } cases[] = {{"Report_sales", true}, {"report_x", true},  {"Report_", true},
               {"Total price", true},  {"Total", false},    {"Sales_Report_x", false},
               {"Other", false}};
  for (const Case& c : cases)
    EXPECT_EQ(enabler.IsMethodAllowed(VString(c.method)), c.allowed) << c.method;
  std::vector<VString> back;
  enabler.GetAllowedMethods(back);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].ToUTF8(), "Total price");
  EXPECT_EQ(back[1].ToUTF8(), "Report_@");
}

TEST_F(FormulaFilter, SwitchesTurnFilteringOff) {
  const ACommandEnabler& enabler = GetCommandEnabler();
  EXPECT_FALSE(IsFilteringOff());

  FormulaFilterSettings full;
  full.fullLists = true;
  LoadFormulaFilterSettings(&full);
  EXPECT_TRUE(enabler.IsCommandAllowed(956));
  EXPECT_TRUE(enabler.IsMethodAllowed(VString("Anything")));
  LoadFormulaFilterSettings(nullptr);  // no settings: unchanged
  EXPECT_TRUE(IsFilteringOff());

  FormulaFilterSettings developer;
  developer.disableFiltering = true;
  LoadFormulaFilterSettings(&developer);
  EXPECT_FALSE(IsFilteringOff());  // only for a user with design access
  fDesigner = true;
  EXPECT_TRUE(IsFilteringOff());

  SetFormulaFilterProbes([] { return false; }, nullptr);  // no host database
  FormulaFilterSettings none;
  LoadFormulaFilterSettings(&none);
  EXPECT_TRUE(enabler.IsCommandAllowed(956));
}

TEST_F(FormulaFilter, GroupsOutsideTheCatalogAreRefused) {
  const ACommandEnabler& enabler = GetCommandEnabler();
  EXPECT_FALSE(enabler.IsCommandGroupAllowed(0));
  EXPECT_FALSE(enabler.IsCommandGroupAllowed(100000));
}
