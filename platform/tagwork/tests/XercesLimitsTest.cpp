#include <gtest/gtest.h>

#include <string>

#include "platform/tagwork/XercesLimits.h"

namespace {

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// `levels` elements nested, with `inside` in the deepest one.
std::string Nested(int levels, const std::string& open, const std::string& inside = "") {
  return Repeat(open, levels) + inside + Repeat("</e>", levels);
}

}  // namespace

// The one-pass depth check sees only real nodes: what looks like a tag inside a comment, a CDATA
// section, an instruction, a declaration or an attribute value does not count. The document
// element is at level 0; any node past the limit (an element, empty or not, text, a comment) is
// refused.
TEST(XercesLimitsTest, BytesNestedTooDeepCountOnlyRealNodes) {
  const int limit = kMaxElementDepth;
  struct Case {
    const char* what;
    std::string bytes;
    bool tooDeep;
  };
  const Case cases[] = {
      {"the root and the levels below it", Nested(limit + 1, "<e>"), false},
      {"one level past the limit", Nested(limit + 2, "<e>"), true},
      {"text at the limit", Nested(limit, "<e>", "x"), false},
      {"text past the limit", Nested(limit + 1, "<e>", "x"), true},
      {"blanks past the limit", Nested(limit + 1, "<e>", "\n"), true},
      {"an empty element past the limit", Nested(limit + 1, "<e>", "<e/>"), true},
      {"a comment past the limit", Nested(limit + 1, "<e>", "<!---->"), true},
      {"ten thousand deep", Nested(10000, "<e>"), true},
      {"attributes with > and / in them", Nested(limit + 2, "<e a='>/' b=\">\">"), true},
      {"attributes with > and / at the limit", Nested(limit + 1, "<e a='>/' b=\">\">"), false},
      {"empty elements at the deepest level", Nested(limit, "<e>", Repeat("<e/><e x='1' />", 50)), false},
      {"siblings do not add up", Repeat(Nested(limit / 2, "<e>"), 10), false},
      {"tags in a comment", Nested(limit - 1, "<e>", "<!--" + Repeat("<e>", 50) + "-->"), false},
      {"tags in CDATA", Nested(limit - 1, "<e>", "<![CDATA[" + Repeat("<e>", 50) + "]]>"), false},
      {"tags in an instruction", "<?pi " + Repeat("<e>", 2000) + "?>" + Nested(10, "<e>"), false},
      {"a declaration with an internal subset",
       "<!DOCTYPE e [<!ELEMENT e ANY><!ATTLIST e a CDATA '<e>'>]>" + Nested(limit + 1, "<e>"), false},
      {"a declaration before a deep document", "<?xml version='1.0'?><!DOCTYPE e>" + Nested(limit + 2, "<e>"), true},
      {"a start tag cut short", Repeat("<e>", limit) + "<e", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(AreBytesNestedTooDeep(c.bytes), c.tooDeep) << c.what;
}
