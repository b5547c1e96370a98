#include "app/QzDebugScript.h"

#include <gtest/gtest.h>

#include <string>

// A break point's skips are a 16-bit signed count: a script asking for more is refused with the
// count it gave, never kept wrapped (40000 would stop at the first round, 70000 at round 4465).
TEST(QzDebugScript, RefusesSkipCountsABreakPointCannotKeep) {
  struct Case {
    const char* count;
    bool accepted;
  } cases[] = {
      {"0", true},      {"1", true},      {"32767", true},  {"32768", false},
      {"40000", false}, {"65535", false}, {"65536", false}, {"70000", false},
      {"500000", false}, {"99999999999999999999", false}, {"-1", false},
  };
  for (const Case& c : cases) {
    QzDebugScript script;
    std::string error;
    const bool parsed = script.Parse(std::string("break Total 5 skip ") + c.count + "\n", error);
    EXPECT_EQ(parsed, c.accepted) << c.count;
    if (!c.accepted && c.count[0] != '-') {
      EXPECT_EQ(error, std::string("line 1: skip ") + c.count + " is more than a break point counts (at most 32767)");
    }
  }
}
