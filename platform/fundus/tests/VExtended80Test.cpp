#include "platform/fundus/VExtended80.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

using nexa::Extended80ToDouble;
using nexa::DoubleToExtended80;
using nexa::uBYTE;
using nexa::uLONG8;

namespace {

using Extended80Bytes = std::array<uBYTE, 10>;

Extended80Bytes ToExtended(double v) {
  Extended80Bytes b{};
  DoubleToExtended80(v, b.data());
  return b;
}

uLONG8 Bits(double v) { return std::bit_cast<uLONG8>(v); }

}  // namespace

// Expected bytes worked out from the layout: sign and exponent (bias 16383), then the
// significand with its integer bit, most significant byte first.
TEST(Extended80, KnownValuesHaveTheLayoutBytes) {
  struct Case {
    double value;
    Extended80Bytes bytes;
  };
  const Case cases[] = {
      {1.0, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {-0.0, {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {-2.0, {0xC0, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {0.5, {0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {1e300, {0x43, 0xE3, 0xBF, 0x21, 0xE4, 0x40, 0x03, 0xAC, 0xE0, 0x00}},
      {1.0 / 3.0, {0x3F, 0xFD, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xA8, 0x00}},
      {std::numeric_limits<double>::denorm_min(), {0x3B, 0xCD, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {std::numeric_limits<double>::min(), {0x3C, 0x01, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {std::numeric_limits<double>::infinity(), {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {-std::numeric_limits<double>::infinity(), {0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {std::numeric_limits<double>::quiet_NaN(), {0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ToExtended(c.value), c.bytes);
    double back = Extended80ToDouble(c.bytes.data());
    EXPECT_EQ(Bits(back), Bits(c.value));
  }
}

TEST(Extended80, EveryDoubleComesBackExactly) {
  std::mt19937_64 random(20240601);
  for (int i = 0; i < 200000; ++i) {
    uLONG8 bits = random();
    if (i % 4 == 1) bits &= 0x800FFFFFFFFFFFFFull;  // denormals
    if (i % 4 == 2) bits |= 0x7FF0000000000000ull;  // infinities and NaNs with payloads
    double v = std::bit_cast<double>(bits);
    Extended80Bytes b = ToExtended(v);
    ASSERT_EQ(Bits(Extended80ToDouble(b.data())), bits) << std::hex << bits;
  }
}

// Extended values with more precision or range than a double.
TEST(Extended80, ReadingRoundsToTheNearestDouble) {
  struct Case {
    const char* what;
    Extended80Bytes bytes;
    double expected;
  };
  const double denormMin = std::numeric_limits<double>::denorm_min();
  const Case cases[] = {
      // 1 + 2^-53 is half way between 1 and the next double: ties to even gives 1.
      {"tie to even down", {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0x04, 0x00}, 1.0},
      // 1 + 2^-52 + 2^-53: half way, the odd neighbour rounds up.
      {"tie to even up", {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0x0C, 0x00}, 1.0 + 2 * std::ldexp(1.0, -52)},
      {"above half", {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0x04, 0x01}, 1.0 + std::ldexp(1.0, -52)},
      {"all ones carries into the exponent", {0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 2.0},
      {"too large", {0x7F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}, std::numeric_limits<double>::infinity()},
      {"too small", {0x00, 0x01, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0.0},
      {"negative too small", {0x80, 0x01, 0x80, 0, 0, 0, 0, 0, 0, 0}, -0.0},
      // 2^-1075 is half the least denormal: ties to even gives 0; a bit more gives the denormal.
      {"half the least denormal", {0x3B, 0xCC, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0.0},
      {"more than half", {0x3B, 0xCC, 0x80, 0, 0, 0, 0, 0, 0, 0x01}, denormMin},
      {"three halves", {0x3B, 0xCD, 0xC0, 0, 0, 0, 0, 0, 0, 0}, 2 * denormMin},
      // Unnormal (integer bit clear) and pseudo-denormal forms are read by their value.
      {"unnormal", {0x40, 0x00, 0x40, 0, 0, 0, 0, 0, 0, 0}, 1.0},
      {"pseudo-denormal", {0x00, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0.0},
      {"pseudo-infinity", {0x7F, 0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0}, std::numeric_limits<double>::infinity()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Bits(Extended80ToDouble(c.bytes.data())), Bits(c.expected));
  }
}

TEST(Extended80, NaNPayloadBelowTheDoublesPrecisionStaysANaN) {
  Extended80Bytes b = {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0x01};
  EXPECT_TRUE(std::isnan(Extended80ToDouble(b.data())));
}
