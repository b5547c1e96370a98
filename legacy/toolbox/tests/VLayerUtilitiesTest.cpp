#include <gtest/gtest.h>

#include <string>

#include "legacy/toolbox/system/VLayerUtilities.h"

using namespace oldbox;

namespace {

std::string Pascal(const uBYTE* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

void SetPascal(uBYTE* out, const std::string& text) {
  out[0] = uBYTE(text.size());
  text.copy(reinterpret_cast<char*>(out + 1), text.size());
}

}  // namespace

TEST(LayerUtilities, ExtensionsOfUpToThreeCharactersAreReplaced) {
  const struct {
    std::string name, stripped, replaced;
  } cases[] = {
      {"a.b", "a", "a.RSR"},
      {"data.bin", "data", "data.RSR"},
      {"report.text", "report.text", "report.text.RSR"},
      {"noext", "noext", "noext.RSR"},
      {"dir.d/file", "dir.d/file", "dir.d/file.RSR"},
      {".x", "", ".RSR"},
      {std::string(252, 'n'), std::string(252, 'n'), std::string(252, 'n')},
      {std::string(251, 'n') + ".abc", std::string(251, 'n'), std::string(251, 'n') + ".RSR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.size() > 20 ? std::to_string(c.name.size()) : c.name);
    uBYTE name[256];
    SetPascal(name, c.name);
    StripExtension(name);
    EXPECT_EQ(Pascal(name), c.stripped);
    SetPascal(name, c.name);
    ReplaceExtension(name, reinterpret_cast<const uBYTE*>("RSR"));
    EXPECT_EQ(Pascal(name), c.replaced);
  }
}

TEST(LayerUtilities, StringCopiesStayWithinTheirTargets) {
  uBYTE ten[256], target[16];
  SetPascal(ten, "0123456789");
  const struct {
    sLONG size;
    std::string copied;
  } bounded[] = {{5, "0123"}, {1, ""}, {11, "0123456789"}, {15, "0123456789"}};
  for (const auto& b : bounded) {
    std::fill(std::begin(target), std::end(target), uBYTE(0xEE));
    CopyPStringBounded(ten, target, b.size);
    EXPECT_EQ(Pascal(target), b.copied) << b.size;
    EXPECT_EQ(target[b.size], 0xEE) << "written past the target of " << b.size;
  }
  target[0] = 0xEE;
  CopyPStringBounded(ten, target, 0);
  EXPECT_EQ(target[0], 0xEE);

  uBYTE abc[8], abcd[8], abd[8];
  SetPascal(abc, "abc");
  SetPascal(abcd, "abcd");
  SetPascal(abd, "abd");
  EXPECT_EQ(ComparePStrings(abc, abcd), -1);
  EXPECT_GT(ComparePStrings(abd, abc), 0);
  EXPECT_EQ(ComparePStrings(abc, abc), 0);

  char text[8] = "xxxxxxx";
  PStringToCString(ten, text, 4);
  EXPECT_STREQ(text, "012");
  CStringToPString("hello", target, 3);
  EXPECT_EQ(Pascal(target), "he");
  EXPECT_EQ(CStringLength("four"), 4);
  const uWORD units[] = {'a', 0x4E2D, 0};
  EXPECT_EQ(UniCStringLength(units), 2);
}
