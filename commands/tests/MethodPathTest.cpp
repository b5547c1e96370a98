#include <gtest/gtest.h>

#include "design/VMethodPath.h"

namespace {

using nexa::sLONG;
using nexa::VString;

TEST(MethodPath, TextsParseToTheirKindAndPrintBack) {
  struct Case {
    const char* text;
    sLONG kind;
    const char* table;
    const char* name;
    const char* object;
    const char* printed;  // null: as given
  } cases[] = {
      {"Compute", 1, "", "Compute", "", nullptr},
      {"Compute/extra", 1, "", "Compute", "", "Compute"},
      {"[databaseMethod]/onExit", 2, "", "onExit", "", nullptr},
      {"[trigger]/Item", 8, "Item", "", "", nullptr},
      {"[trigger]/Item/more", 0, "", "", "", nullptr},  // three components: none
      {"[projectForm]/Entry/{formMethod}", 4, "", "Entry", "", nullptr},
      {"[projectForm]/Entry/bOK", 4, "", "Entry", "bOK", nullptr},
      {"[projectForm]/Entry", 0, "", "", "", nullptr},
      {"[tableForm]/Item/Input/{formMethod}", 16, "Item", "Input", "", nullptr},
      {"[tableForm]/Item/Input/b%2FOK", 16, "Item", "Input", "b/OK", nullptr},
      {"[trigger]", 0, "", "", "", nullptr},  // a method so named cannot be addressed
  };
  for (const Case& c : cases) {
    VMethodPath path{VString(c.text)};
    EXPECT_EQ(path.GetKind(), c.kind) << c.text;
    EXPECT_EQ(path.GetTableName().ToUTF8(), c.table) << c.text;
    EXPECT_EQ(path.GetName().ToUTF8(), c.name) << c.text;
    EXPECT_EQ(path.GetObjectName().ToUTF8(), c.object) << c.text;
    VString printed;
    path.ToText(printed);
    EXPECT_EQ(printed.ToUTF8(), c.printed ? c.printed : c.text) << c.text;
  }
}

TEST(MethodPath, TheTenCharactersAreEscapedAndComeBack) {
  const char* const kEscaped[][2] = {{"\\", "%5C"}, {"/", "%2F"}, {":", "%3A"}, {"*", "%2A"}, {"?", "%3F"},
                                     {"\"", "%22"}, {"<", "%3C"}, {">", "%3E"}, {"|", "%7C"}, {"%", "%25"}};
  for (const auto& pair : kEscaped) {
    VString name("a");
    name.AppendCString(pair[0]).AppendCString("b");
    VMethodPath path;
    path.SetProjectMethod(name);
    VString text;
    path.ToText(text);
    EXPECT_EQ(text.ToUTF8(), std::string("a") + pair[1] + "b");
    EXPECT_EQ(VMethodPath(text).GetName().ToUTF8(), name.ToUTF8()) << pair[0];
  }
  VString plain("é-_ .x");
  EscapePathComponent(plain);
  EXPECT_EQ(plain.ToUTF8(), "é-_ .x");
  // A "%" without two characters after it is dropped.
  VString cut("ab%4");
  UnescapePathComponent(cut);
  EXPECT_EQ(cut.ToUTF8(), "ab4");
}

TEST(MethodPath, DatabaseMethodsByIndex) {
  sLONG index = -1;
  EXPECT_TRUE(GetDatabaseMethodIndex(VString("onExit"), &index));
  EXPECT_EQ(index, 3);
  for (const char* name : {"none", "", "onexit", "onNothing"}) EXPECT_FALSE(GetDatabaseMethodIndex(VString(name), &index)) << name;
  VString name;
  EXPECT_TRUE(GetDatabaseMethodName(16, name));
  EXPECT_EQ(name.ToUTF8(), "onRESTAuthentication");
  EXPECT_FALSE(GetDatabaseMethodName(0, name));
  EXPECT_FALSE(GetDatabaseMethodName(17, name));
}

}  // namespace
