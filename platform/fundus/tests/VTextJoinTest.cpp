#include <gtest/gtest.h>

#include <string>

#include "platform/fundus/VTextJoin.h"

TEST(TextJoin, PiecesFollowEachOtherBytesIncluded) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string joined;
    std::string expected;
  } cases[] = {
      {"no pieces", nexa::JoinText({}), ""},
      {"empty pieces", nexa::JoinText({"", "", ""}), ""},
      {"empty among others", nexa::JoinText({"a", "", "bc", ""}), "abc"},
      {"zero bytes kept", nexa::JoinText({"a\0b"s, "\0"s, "c"}), "a\0b\0c"s},
      {"past the small buffer", nexa::JoinText({std::string(40, 'x'), "/", std::string(40, 'y')}),
       std::string(40, 'x') + "/" + std::string(40, 'y')},
  };
  for (const Case& c : cases) EXPECT_EQ(c.joined, c.expected) << c.what;
}
