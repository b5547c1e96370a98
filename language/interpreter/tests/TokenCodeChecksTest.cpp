#include "language/interpreter/TokenCodeChecks.h"

#include <gtest/gtest.h>

#include <cstring>

#include "language/interpreter/TokenLine.h"
#include "language/interpreter/tests/TestBytes.h"

using namespace nexa;

namespace {


// A structure of table 1 with fields 1 to 3, field 3 a subtable of fields 1 and 2.
bool FieldExists(sLONG table, sLONG field, const sWORD* levels, sLONG count) {
  if (table != 0 && table != 1) return false;
  if (count == 0) return field >= 1 && field <= 3;
  return field == 3 && count == 1 && (levels[0] == 1 || levels[0] == 2);
}

}  // namespace

TEST(CheckTokenLine, CodesOfEveryFault) {
  struct Case {
    std::vector<uint8_t> tokens;
    sLONG code;
  } cases[] = {
      {Bytes({1, 0, 0x20, 0x05}), kTokenCheckOK},                      // command 1312
      {Bytes({1, 0, 0x21, 0x05}), kTokenCheckUnknownCommand},          // command 1313
      {Bytes({0, 0, 24, 0}), kTokenCheckOK},                           // operator 24
      {Bytes({0, 0, 30, 0}), kTokenCheckUnknownOperator},              // operator 30
      {Bytes({2, 0, 7, 0, 0, 0, 0, 0}), kTokenCheckUnknownConstantType},
      {Bytes({2, 0, 24, 0, 3, 0, 1, 2, 3, 0}), kTokenCheckOK},
      {Bytes({3, 0, 2, 0, 1, 0, 0, 0}), kTokenCheckOK},
      {Bytes({3, 0, 2, 0, 0, 0, 0, 0}), kTokenCheckOK},                // default table
      {Bytes({3, 0, 9, 0, 1, 0, 0, 0}), kTokenCheckUnknownField},
      {Bytes({3, 0, 3, 0, 1, 0, 1, 0, 2, 0}), kTokenCheckOK},          // subtable field
      {Bytes({3, 0, 3, 0, 1, 0, 1, 0, 7, 0}), kTokenCheckUnknownField},
      {Bytes({3, 0, 9, 0, 1, 0, 6, 0}), kTokenCheckOK},                // more than 5 levels
      {Bytes({13, 0, 0xFF, 0xFF}), kTokenCheckOK},                     // indirect parameter
      {Bytes({13, 0, 0xFE, 0xFF}), kTokenCheckBadParameter},
      {Bytes({6, 0, 42, 0}), kTokenCheckUnknownKind},
      {Bytes({10, 0, 42, 0}), kTokenCheckOK},                          // read as the end
      {Bytes({9, 0, 9, 'a'}), kTokenCheckPositionOverflow},            // name past the end
  };
  for (const Case& c : cases) {
    const auto line = Line(c.tokens);
    EXPECT_EQ(CheckTokenLine(line.data(), line.size(), 1312, FieldExists), c.code)
        << int(c.tokens[0]);
  }
  std::vector<uint8_t> lying = Line(Bytes({1, 0, 1, 0}));
  lying[2] = 100;
  EXPECT_EQ(CheckTokenLine(lying.data(), lying.size(), 1312, nullptr), kTokenCheckPositionOverflow);
}

TEST(PluginReferences, CodedFormAndText) {
  EXPECT_TRUE(UsesCodedPluginReference(12000));
  EXPECT_FALSE(UsesCodedPluginReference(9000));
  EXPECT_FALSE(UsesCodedPluginReference(15000));
  uint8_t reference[6];
  MakeCodedPluginReference(12000, 7, reference);
  EXPECT_EQ(std::vector<uint8_t>(reference, reference + 6), Bytes({5, 2, 0xE0, 0x2E, 7, 0}));
  sLONG plugin = 0, command = 0;
  ASSERT_TRUE(ReadCodedPluginReference(reference, &plugin, &command));
  EXPECT_EQ(plugin, 12000);
  EXPECT_EQ(command, 7);
  const uint8_t name[] = {4, 'P', 'l', 'u', 'g'};
  EXPECT_FALSE(ReadCodedPluginReference(name, &plugin, &command));

  uint8_t parsed[6];
  EXPECT_TRUE(ParsePluginReferenceText(parsed, VString("k12000;7")));
  EXPECT_EQ(std::vector<uint8_t>(parsed, parsed + 6), Bytes({5, 2, 0xE0, 0x2E, 7, 0}));
  EXPECT_FALSE(ParsePluginReferenceText(parsed, VString("11000")));
  EXPECT_EQ(std::vector<uint8_t>(parsed, parsed + 6), Bytes({5, 2, 0xF8, 0x2A, 0, 0}));
}
