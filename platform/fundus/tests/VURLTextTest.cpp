#include <gtest/gtest.h>

#include "platform/fundus/VURLText.h"

using nexa::VString;

TEST(URLText, EscapesAreDecodedWhereverTheyStandAndBrokenOnesStay) {
  struct Case {
    const char* text;
    const char* decoded;
  } cases[] = {{"a%20b", "a b"},       {"end%20", "end "},        {"%C3%A9t%C3%A9", "\xC3\xA9t\xC3\xA9"},
               {"100%", "100%"},       {"%2", "%2"},              {"%zz%41", "%zzA"},
               {"a+b", "a+b"},         {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(nexa::DecodeURLText(VString(c.text)).ToUTF8(), c.decoded) << c.text;
}
