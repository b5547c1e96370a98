// The words of the URLs of outside SQL clients: tokens, the table and fields of a
// synchronisation, its parameters, and the session tokens of a login.
#include <gtest/gtest.h>

#include <set>

#include "sql/SQLSyncURL.h"

using nexa::sLONG;
using nexa::VString;

namespace {

std::string Text(const VString& text) { return text.ToUTF8(); }

// Table 2 "Person" with fields 1 "name" and 3 "age"; table 5 "Ghost" has no handle.
VSyncNames Names() {
  VSyncNames names;
  names.findTable = [](const VString& name) -> sLONG {
    if (name.EqualToString(VString("Person"))) return 2;
    return name.EqualToString(VString("Ghost")) ? 5 : 0;
  };
  names.hasTable = [](sLONG table) { return table == 2; };
  names.findField = [](sLONG, const VString& name) -> sLONG {
    if (name.EqualToString(VString("name"))) return 1;
    return name.EqualToString(VString("age")) ? 3 : 0;
  };
  return names;
}

}  // namespace

TEST(SyncURL, TokensEndAtTheirSeparatorAndABracketStopsThem) {
  struct Case {
    const char* text;
    const char* token;
    const char* rest;
  } cases[] = {{"a,b,c", "a", "b,c"}, {"abc", "abc", ""}, {",b", "", "b"}, {"[a,b", "", "[a,b"}, {"", "", ""}};
  for (const Case& c : cases) {
    VString text(c.text), token("x");
    NextURLToken(text, u',', token);
    EXPECT_EQ(Text(token), std::string("x") + c.token) << c.text;
    EXPECT_EQ(Text(text), c.rest) << c.text;
  }
}

TEST(SyncURL, TableFieldsAndParameters) {
  VSyncRequestParameters p;
  VString message;
  ASSERT_TRUE(ParseSyncRequest(VString("PERSON/name,age?$stamp=7&$skip=2&$TOP=10&other=1"), Names(), p, message))
      << Text(message);
  EXPECT_EQ(p.table, 2);
  EXPECT_EQ(p.fields, (std::vector<sLONG>{1, 3}));
  EXPECT_EQ(p.stamp, 7);
  EXPECT_EQ(p.skip, 2);
  EXPECT_EQ(p.top, 10);
  EXPECT_FALSE(p.json);

  ASSERT_TRUE(ParseSyncRequest(VString("Person/age"), Names(), p, message));
  EXPECT_EQ(p.stamp, 1);
  EXPECT_EQ(p.skip, -1);
  EXPECT_EQ(p.top, -1);
}

TEST(SyncURL, FormatsGetTheirDotAndOnlyJsonWithoutOneSetsJSON) {
  VSyncRequestParameters p;
  VString message;
  ASSERT_TRUE(ParseSyncRequest(VString("Person/name?$format= json , .png,,jpg"), Names(), p, message));
  EXPECT_TRUE(p.json);
  ASSERT_EQ(p.formats.size(), 3u);
  EXPECT_EQ(Text(p.formats[0]), ".json");
  EXPECT_EQ(Text(p.formats[1]), ".png");
  EXPECT_EQ(Text(p.formats[2]), ".jpg");
  ASSERT_TRUE(ParseSyncRequest(VString("Person/name?$format=.json"), Names(), p, message));
  EXPECT_FALSE(p.json);
}

TEST(SyncURL, OnlyTheLastQuestionMarkSplitsAndOnlyThePathIsDecoded) {
  VSyncNames names = Names();
  names.findField = [](sLONG, const VString& name) -> sLONG { return name == VString("a?b c") ? 4 : 0; };
  VSyncRequestParameters p;
  VString message;
  ASSERT_TRUE(ParseSyncRequest(VString("Person/a?b%20c?$stamp=3"), names, p, message)) << Text(message);
  EXPECT_EQ(p.fields, (std::vector<sLONG>{4}));
  EXPECT_EQ(p.stamp, 3);
  ASSERT_TRUE(ParseSyncRequest(VString("Person/a?b%20c?$format=%2Ejson"), names, p, message));
  ASSERT_EQ(p.formats.size(), 1u);
  EXPECT_EQ(Text(p.formats[0]), ".%2Ejson");
}

TEST(SyncURL, EachFaultHasItsMessage) {
  struct Case {
    const char* rest;
    const char* message;
  } cases[] = {{"Nobody/name", "Table does not exist."},
               {"Ghost/name", "Table handle does not exist."},
               {"Person/name,height", "Field does not exist."},
               {"Person", "Field list is missing."},
               {"Person/", "Field list is missing."},
               {"Person/name?[x", "Failed to extract URL parameter."},
               {"Person/name?$top=1&[x", "Failed to extract URL parameter."}};
  for (const Case& c : cases) {
    VSyncRequestParameters p;
    VString message;
    EXPECT_FALSE(ParseSyncRequest(VString(c.rest), Names(), p, message)) << c.rest;
    EXPECT_EQ(Text(message), c.message) << c.rest;
  }
}

TEST(SessionToken, SixteenDecimalBytesThatDifferEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    VString token;
    MakeSessionToken(VString("reader"), VString("s3cret"), token);
    const std::string text = Text(token);
    EXPECT_GE(text.size(), 16u);
    EXPECT_LE(text.size(), 48u);
    EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 4u);
}
