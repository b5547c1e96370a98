#include <gtest/gtest.h>

#include "design/LanguageNames.h"

namespace {

TEST(LanguageNames, OneWordNames) {
  struct Case {
    const char16_t* text;
    bool valid;
  };
  const Case cases[] = {
      {u"Clients", true},  {u"Order lines", true}, {u"line_2", true},   {u"Caf\u00e9", true},
      {u"", false},        {u" Clients", false},   {u"Clients ", false}, {u"Order  lines", false},
      {u"2nd", false},     {u"Lines!", false},     {u"a-b", false},     {u"a:=b", false},
      {u"[Clients]", false}, {u"a\u00bbb", false},
  };
  for (const Case& c : cases) {
    nexa::VString text{std::u16string_view(c.text)};
    EXPECT_EQ(IsValidNameToken(text), c.valid) << text.ToUTF8();
  }
}

}  // namespace
