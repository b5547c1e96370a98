#include "runtime/LegacyUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runtime/PStringUtilities.h"

TEST(LegacyUtilities, RoundRealToLongRoundsHalfAwayFromZeroAndSaturates) {
  struct Case {
    double in;
    nexa::sLONG out;
  } cases[] = {
      {2.5, 3},   {-2.5, -3}, {2.4, 2},          {-2.6, -3},          {0.49999, 0},
      {1e12, INT32_MAX}, {-1e12, INT32_MIN}, {2147483646.6, INT32_MAX}, {std::nan(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundRealToLong(c.in), c.out) << c.in;
}

TEST(LegacyUtilities, CopyPStringCutsToTheCapacity) {
  const uint8_t src[] = {5, 'h', 'e', 'l', 'l', 'o'};
  uint8_t dst[8];
  std::memset(dst, '#', sizeof dst);
  CopyPString(src, dst, 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(dst), 6), std::string("\x05hello"));
  std::memset(dst, '#', sizeof dst);
  CopyPString(src, dst, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(dst), 5), std::string("\x03hel#"));
  CopyPString(src, dst, 0);  // nothing, not even the length
  EXPECT_EQ(dst[0], 3);
  // A capacity beyond a length-prefixed string's 256 bytes writes no more than those.
  uint8_t full[256], wide[300];
  full[0] = 255;
  std::memset(full + 1, 'x', 255);
  std::memset(wide, '#', sizeof wide);
  CopyPString(full, wide, 1000);
  EXPECT_EQ(wide[0], 255);
  EXPECT_EQ(wide[255], 'x');
  EXPECT_EQ(wide[256], '#');
}

TEST(LegacyUtilities, EmptyPointerReferences) {
  EXPECT_TRUE(IsEmptyPointerReference(nullptr));
  Handle r = NewHandleFilled(42, 0);
  EXPECT_TRUE(IsEmptyPointerReference(r));  // table/field 0/0
  (*r)[0] = 1;
  EXPECT_TRUE(IsEmptyPointerReference(r));  // variable without name
  (*r)[2] = 1;
  (*r)[3] = 'v';
  EXPECT_FALSE(IsEmptyPointerReference(r));
  std::memset(*r, 0, 42);
  (*r)[4] = 3;  // table 3
  EXPECT_FALSE(IsEmptyPointerReference(r));
  DisposeHandleChecked(r);
}


namespace {

std::vector<uint8_t> P(const std::string& text) {
  std::vector<uint8_t> out(256, 0xEE);
  out[0] = uint8_t(text.size());
  std::copy(text.begin(), text.end(), out.begin() + 1);
  return out;
}

std::string Text(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p) + 1, p[0]); }

}  // namespace

TEST(PStrings, InsertDeleteAndCopyStayInTheirStringAndInTheBuffer) {
  auto big = P(std::string(250, 'a'));
  InsertPString(P("0123456789").data(), big.data(), 1);
  EXPECT_EQ(big[0], 255);
  EXPECT_EQ(Text(big.data()).substr(0, 6), "01234a");
  auto five = P("abcde");
  DeletePStringChars(five.data(), 3, 100);
  EXPECT_EQ(Text(five.data()), "ab");
  // Outside positions: clamped or ignored, never past the string.
  auto s = P("abc");
  InsertPString(P("X").data(), s.data(), 99);
  EXPECT_EQ(Text(s.data()), "abcX");
  InsertPString(P("Y").data(), s.data(), -5);
  EXPECT_EQ(Text(s.data()), "YabcX");
  DeletePStringChars(s.data(), 0, 2);
  DeletePStringChars(s.data(), 9, 2);
  EXPECT_EQ(Text(s.data()), "YabcX");
  std::vector<uint8_t> small(4, 0xEE);
  CopyPStringPart(small.data(), 3, P("abcdef").data(), 2, 10);
  EXPECT_EQ(Text(small.data()), "bc");
  EXPECT_EQ(small[3], 0xEE) << "nothing past the size";
  CopyPStringPart(small.data(), 3, P("abcdef").data(), 40, 2);
  EXPECT_EQ(small[0], 0);
}

TEST(PStrings, ComparedFoundAndJoinedAsLengthPrefixedStrings) {
  EXPECT_EQ(ComparePStrings(P("ab").data(), P("abc").data()), -1);
  EXPECT_EQ(ComparePStrings(P("b").data(), P("abc").data()), 1);
  EXPECT_EQ(ComparePStrings(P("abc").data(), P("abc").data()), 0);
  EXPECT_EQ(ComparePStrings(P("\xE9").data(), P("e").data()), 1) << "bytes compare unsigned";
  EXPECT_EQ(FindPString(P("cd").data(), P("abcd").data()), 3);
  EXPECT_EQ(FindPString(P("x").data(), P("").data()), 0);
  EXPECT_EQ(FindPString(P("").data(), P("abc").data()), 1);
  EXPECT_EQ(FindPString(P("abcd").data(), P("abc").data()), 0);

  std::vector<uint8_t> ten(12, 0xEE);
  ConcatPStrings(ten.data(), 10, {P("abcdef").data(), P("ghijkl").data()});
  EXPECT_EQ(Text(ten.data()), "abcdefghi");
  EXPECT_EQ(ten[10], 0xEE);
  ConcatPStrings(ten.data(), 10, {65, 66, P("cd").data()});
  EXPECT_EQ(Text(ten.data()), "ABcd");
  auto self = P("abcdef");
  ConcatPStrings(self.data(), 10, {self.data(), P("ghijkl").data()});
  EXPECT_EQ(Text(self.data()), "abcdefghi");
  // A size past 256 writes 256 bytes at most.
  std::vector<uint8_t> buffer(300, 0xEE);
  ConcatPStrings(buffer.data(), 1000, {P(std::string(200, 'x')).data(), P(std::string(200, 'y')).data()});
  EXPECT_EQ(buffer[0], 255);
  EXPECT_EQ(buffer[256], 0xEE);

  const auto a = P(std::string(200, 'a')), b = P(std::string(200, 'b'));
  for (int into = 0; into < 3; ++into) {
    auto first = a, second = b;
    std::vector<uint8_t> other(256, 0);
    uint8_t* destination = into == 0 ? other.data() : into == 1 ? first.data() : second.data();
    ConcatTwoPStrings(destination, first.data(), second.data());
    EXPECT_EQ(destination[0], 255) << into;
    EXPECT_EQ(Text(destination), std::string(200, 'a') + std::string(55, 'b')) << into;
  }
}

TEST(PStrings, BetweenZeroTerminatedAndLengthPrefixed) {
  std::vector<uint8_t> p(256, 0xEE);
  CStringToPString("hello", p.data());
  EXPECT_EQ(Text(p.data()), "hello");
  char c[300];
  PStringToCString(p.data(), c);
  EXPECT_STREQ(c, "hello");
  PStringToCStringInPlace(p.data());
  EXPECT_STREQ(reinterpret_cast<char*>(p.data()), "hello");
  CStringToPStringInPlace(reinterpret_cast<char*>(p.data()));
  EXPECT_EQ(Text(p.data()), "hello");
  const std::string longText(280, 'z');
  std::vector<uint8_t> cut(300, 0xEE);
  CStringToPString(longText.c_str(), cut.data());
  EXPECT_EQ(cut[0], 255);
  EXPECT_EQ(cut[256], 0xEE);
  uint8_t zeros[4] = {1, 2, 3, 4};
  ZeroBytes(zeros, 3);
  EXPECT_EQ(zeros[2], 0);
  EXPECT_EQ(zeros[3], 4);
  EXPECT_TRUE(IsMinusOne(-1));
  EXPECT_FALSE(IsMinusOne(1));
}
