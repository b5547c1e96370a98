#include "language/values/VQzTokenStringMap.h"

#include <gtest/gtest.h>

#include <string>

using namespace nexa;

namespace {

std::basic_string<uint8_t> PString(const std::string& text) {
  std::basic_string<uint8_t> out(1, uint8_t(text.size()));
  out.append(text.begin(), text.end());
  return out;
}

}  // namespace

TEST(VQzTokenStringMap, EachStringIsConvertedAndStoredOnce) {
  VQzTokenStringMap map;
  const auto hello = PString("Hello");
  const VString* first = &map.GetString(hello.data());
  EXPECT_EQ(first->ToUTF8(), "Hello");
  const VString& again = map.GetString(PString("Hello").data());
  EXPECT_EQ(&again, first);
  EXPECT_EQ(map.CountStrings(), 1u);
  EXPECT_EQ(map.GetUsedSize(), 6);

  // Case counts; an empty string is stored like any other.
  EXPECT_EQ(map.GetString(PString("hello").data()).ToUTF8(), "hello");
  EXPECT_TRUE(map.GetString(PString("").data()).IsEmpty());
  EXPECT_EQ(map.CountStrings(), 3u);
  EXPECT_EQ(map.GetString(PString("caf\x8E").data()).ToUTF8(), "caf\xC3\xA9");
}

TEST(VQzTokenStringMap, StringsSurviveTheBlockGrowing) {
  VQzTokenStringMap map;
  for (int i = 0; i < 2000; ++i) map.GetString(PString("name" + std::to_string(i)).data());
  EXPECT_GT(map.GetUsedSize(), VQzTokenStringMap::kGrowth);
  EXPECT_EQ(map.CountStrings(), 2000u);
  EXPECT_EQ(map.GetString(PString("name7").data()).ToUTF8(), "name7");
  EXPECT_EQ(map.CountStrings(), 2000u);
}
