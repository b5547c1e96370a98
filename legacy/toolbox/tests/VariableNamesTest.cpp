// The scope prefixes of host variable names.
#include <gtest/gtest.h>

#include <string>

#include "legacy/toolbox/graphics/VariableNames.h"

using namespace oldbox;

namespace {
std::string Pascal(const std::string& s) { return std::string(1, char(s.size())) + s; }
}  // namespace

TEST(VariableNames, PrefixesGiveTheScope) {
  struct Case {
    std::string name;
    sLONG kind, result;
    std::string bare;
  } cases[] = {
      {"$i", 10, 0, "i"},
      {"<>counter", 10, 2, "counter"},
      {"<x", 10, 1, "<x"},
      {"", 10, 1, ""},
      {"$i", 3, 3, "$i"},
      {"<>", 10, 2, ""},
      {"\xD7" "total", 10, 2, "total"},
      {"plain", 10, 1, "plain"},
  };
  for (const Case& k : cases) {
    const std::string in = Pascal(k.name);
    uBYTE out[256] = {};
    EXPECT_EQ(ParseVariableNamePrefix(out, reinterpret_cast<const uBYTE*>(in.data()), k.kind), k.result) << k.name;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), k.bare) << k.name;
  }
  // In place.
  std::string same = Pascal("$local");
  auto* p = reinterpret_cast<uBYTE*>(same.data());
  EXPECT_EQ(ParseVariableNamePrefix(p, p, 10), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p + 1), p[0]), "local");
}
