#include "language/interpreter/VariableNameText.h"

#include <gtest/gtest.h>

#include <string>

using namespace nexa;

TEST(ParseVariableNameText, ScopesIndexesAndErrors) {
  struct Case {
    const char* text;
    sLONG code;
    uint8_t scope;
    const char* name;
    sLONG index;
  } cases[] = {
      {"$total", 0, 0, "total", -1},
      {"<>shared", 0, 2, "shared", -1},
      {"\xE2\x97\x8Ashared", 0, 2, "shared", -1},  // the lozenge
      {"counter", 0, 1, "counter", -1},
      {"array{12}", 0, 1, "array", 12},
      {"$list{3}", 0, 0, "list", 3},
      {"array{12", 77, 0, "", -1},
      {"array{x}", 77, 0, "", -1},
      {"array{}", 77, 0, "", -1},
      {"", 0, 0, "", -1},
      {"$", 0, 0, "", -1},
  };
  for (const Case& c : cases) {
    int calls = 0;
    VariableDesignator d;
    const sLONG code = ParseVariableNameText(
        [&](uint8_t, const uint8_t*, sLONG, VariableDesignator*) { return ++calls, 0; },
        VString(c.text), &d);
    EXPECT_EQ(code, c.code) << c.text;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.name + 1), d.name[0]), c.name) << c.text;
    EXPECT_EQ(d.elementIndex, c.index) << c.text;
    if (*c.name) {
      EXPECT_EQ(d.scope, c.scope) << c.text;
      EXPECT_EQ(calls, 1);
    } else {
      EXPECT_EQ(calls, 0) << c.text;
    }
  }
  // The resolver's answer is the result.
  VariableDesignator d;
  EXPECT_EQ(ParseVariableNameText([](uint8_t, const uint8_t*, sLONG, VariableDesignator*) { return 5; },
                                  VString("x"), &d),
            5);
  // Names are cut to 31 characters in the legacy set.
  ParseVariableNameText(nullptr, VString(std::string(40, 'v').c_str()), &d);
  EXPECT_EQ(d.name[0], 31);
}
