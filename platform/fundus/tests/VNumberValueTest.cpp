#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VByte.h"
#include "platform/fundus/VDuration.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VLong8.h"
#include "platform/fundus/VReal.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VUUID.h"
#include "platform/fundus/VWord.h"

using namespace nexa;

namespace {

std::string Text(const VValueSingle& v) {
  VString s;
  v.GetString(s);
  return s.ToUTF8();
}

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real kInf = std::numeric_limits<Real>::infinity();

}  // namespace

TEST(VNumberValue, IntegersWrapAndRealsTruncateAndSaturate) {
  EXPECT_EQ(VLong(70000).GetWord(), 4464);
  EXPECT_EQ(VWord(-1).GetLong8(), -1);
  EXPECT_EQ(VLong8(0x100000005LL).GetLong(), 5);
  VByte b;
  b.FromLong(300);
  EXPECT_EQ(b.Get(), 44);

  struct Case {
    Real real;
    sLONG8 long8;
    sLONG long4;
    sWORD word;
  } cases[] = {
      {-2.7, -2, -2, -2},
      {65537.9, 65537, 65537, 32767},
      {1e30, std::numeric_limits<sLONG8>::max(), std::numeric_limits<sLONG>::max(), 32767},
      {-1e30, std::numeric_limits<sLONG8>::min(), std::numeric_limits<sLONG>::min(), -32768},
      {kNaN, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.real);
    VLong8 l8;
    l8.FromReal(c.real);
    VLong l4;
    l4.FromReal(c.real);
    VWord w;
    w.FromReal(c.real);
    EXPECT_EQ(l8.Get(), c.long8);
    EXPECT_EQ(l4.Get(), c.long4);
    EXPECT_EQ(w.Get(), c.word);
    EXPECT_EQ(VReal(c.real).GetLong8(), c.long8);
    EXPECT_EQ(VReal(c.real).GetLong(), c.long4);
    EXPECT_EQ(VReal(c.real).GetWord(), c.word);
  }
}

TEST(VNumberValue, RealTextsAreShortestAndExact) {
  struct Case {
    Real value;
    const char* text;
  } cases[] = {
      {0, "0"},           {-0.0, "0"},          {0.1, "0.1"},
      {-1.5, "-1.5"},     {1e21, "1e+21"},      {1e20, "100000000000000000000"},
      {1e-7, "1e-7"},     {0.000001, "0.000001"}, {123456789012.0, "123456789012"},
      {1.0 / 3, "0.3333333333333333"}, {kNaN, "NaN"}, {kInf, "INF"}, {-kInf, "-INF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Text(VReal(c.value)), c.text);
    VReal back;
    ASSERT_TRUE(back.FromXMLString(VString(c.text)));
    if (std::isnan(c.value))
      EXPECT_TRUE(std::isnan(back.Get()));
    else
      EXPECT_EQ(back.Get(), c.value);
  }
  EXPECT_EQ(Text(VFloat(0.1f)), "0.1");
}

TEST(VNumberValue, TextReading) {
  VLong l;
  l.FromString(VString("  42abc"));
  EXPECT_EQ(l.Get(), 42);
  l.FromString(VString("+7"));
  EXPECT_EQ(l.Get(), 7);
  l.FromString(VString("-3.9"));
  EXPECT_EQ(l.Get(), -3);
  l.FromString(VString("none"));
  EXPECT_EQ(l.Get(), 0);
  VLong8 big;
  big.FromString(VString("9007199254740993"));  // not a double: must stay exact
  EXPECT_EQ(big.Get(), 9007199254740993LL);
  big.FromString(VString("1e40"));
  EXPECT_EQ(big.Get(), std::numeric_limits<sLONG8>::max());

  // XML forms are whole numbers only; a refused text leaves the value null.
  for (const char* bad : {"", "1.5", "12x", "1 2", "0x10", "inf"}) {
    VLong x(9);
    EXPECT_FALSE(x.FromXMLString(VString(bad))) << bad;
    EXPECT_TRUE(x.IsNull()) << bad;
  }
  for (const char* bad : {"1.2.3", "inf", "Infinity", "nan", "e5", "1e"}) {
    VReal x(9);
    EXPECT_FALSE(x.FromXMLString(VString(bad))) << bad;
  }
  VLong x;
  EXPECT_TRUE(x.FromXMLString(VString(" -0042 ")));
  EXPECT_EQ(x.Get(), -42);
}

TEST(VBoolean, TextsAndNumbers) {
  struct Case {
    const char* text;
    bool value;
  } cases[] = {{"true", true}, {"TRUE", true}, {"False", false}, {"1", true}, {"0", false}, {"2.5", true}, {"abc", false}};
  for (const auto& c : cases) {
    VBoolean b(!c.value);
    b.FromString(VString(c.text));
    EXPECT_EQ(b.Get(), c.value) << c.text;
  }
  VBoolean b;
  EXPECT_TRUE(b.FromXMLString(VString("1")));
  EXPECT_TRUE(b.Get());
  EXPECT_FALSE(b.FromXMLString(VString("yes")));
  EXPECT_TRUE(b.IsNull());
  EXPECT_EQ(Text(VBoolean(true)), "true");
  EXPECT_EQ(VBoolean(true).GetLong(), 1);
}

TEST(VValueSingle, ConvertingAssignmentAcrossKinds) {
  VLong l;
  l.FromValue(VString("12"));
  EXPECT_EQ(l.Get(), 12);
  l.FromValue(VReal(3.99));
  EXPECT_EQ(l.Get(), 3);
  l.FromValue(VBoolean(true));
  EXPECT_EQ(l.Get(), 1);

  VString s;
  s.FromValue(VReal(0.5));
  EXPECT_EQ(s.ToUTF8(), "0.5");
  VUUID id(true);
  s.FromValue(id);
  EXPECT_EQ(s.ToUTF8(), Text(id));
  VUUID parsed;
  s.GetVUUID(parsed);
  EXPECT_EQ(parsed, id);

  VDuration d;
  d.FromValue(VLong(1500));
  EXPECT_EQ(d.ConvertToMilliseconds(), 1500);
  VReal r;
  r.FromValue(d);
  EXPECT_EQ(r.Get(), 1500);

  VLong null(5);
  null.SetNull(true);
  VLong8 target(1);
  target.FromValue(null);
  EXPECT_TRUE(target.IsNull());
}

TEST(VValueSingle, SameKindCompareCopyAndClone) {
  VReal nan(kNaN), one(1), two(2);
  EXPECT_EQ(nan.CompareToSameKind(&one), CR_SMALLER);
  EXPECT_EQ(one.CompareToSameKind(&nan), CR_BIGGER);
  EXPECT_TRUE(nan.EqualToSameKind(&nan));
  EXPECT_EQ(two.CompareToSameKind(&one), CR_BIGGER);
  VLong l(1);
  EXPECT_EQ(one.CompareToSameKind(&l), CR_UNRELEVANT);
  EXPECT_FALSE(one.FromValueSameKind(&l));

  VWord w(7);
  w.SetNull(true);
  std::unique_ptr<VValue> clone(w.Clone());
  EXPECT_EQ(clone->GetValueKind(), VK_WORD);
  EXPECT_TRUE(clone->IsNull());
  EXPECT_TRUE(w.EqualToSameKind(clone.get()));
  VWord copy;
  EXPECT_TRUE(copy.FromValueSameKind(&w));
  EXPECT_EQ(copy.Get(), 7);
  EXPECT_TRUE(copy.IsNull());
}

TEST(VValueSingle, KindNumbersAreStable) {
  // Callers store and switch on these numbers.
  VBoolean boolean;
  VByte byte;
  VWord word;
  VLong long4;
  VLong8 long8;
  VReal real;
  VFloat single;
  VTime time;
  VDuration duration;
  VString string;
  VUUID uuid;
  VEmpty empty;
  struct Case {
    const VValue& value;
    int kind;
  } cases[] = {{boolean, 1}, {byte, 2},      {word, 3},      {long4, 4},   {long8, 5}, {real, 6},
               {single, 7},  {time, 8},      {duration, 9},  {string, 10}, {uuid, 13}, {empty, 0}};
  for (const auto& c : cases) EXPECT_EQ(c.value.GetValueKind(), c.kind);
}

TEST(VValueSingle, InMemoryFormsRoundTrip) {
  VLong8 l8(-2);
  VTime t(123456789);
  VUUID id(true);
  VBoolean yes(true);
  VReal r(2.5);
  const VValue* values[] = {&l8, &t, &id, &yes, &r};
  for (const VValue* v : values) {
    std::string buffer(v->GetSpace(), '\0');
    EXPECT_EQ(v->WriteToPtr(buffer.data()), buffer.data() + buffer.size());
    std::unique_ptr<VValue> back(v->Clone());
    static_cast<VValueSingle*>(back.get())->Clear();
    EXPECT_EQ(back->LoadFromPtr(buffer.data()), buffer.data() + buffer.size());
    EXPECT_TRUE(static_cast<const VValueSingle*>(v)->EqualToSameKind(back.get())) << v->GetValueKind();
  }
}

TEST(VValueSingle, TextsCompareThroughTheCollator) {
  VString a("abc"), upper("ABC"), b("abd");
  EXPECT_EQ(a.CompareToSameKind(&b), CR_SMALLER);
  EXPECT_TRUE(a.EqualToSameKind(&upper));  // case does not count
  VString accented("\xC3\xA0" "bc");
  EXPECT_TRUE(a.EqualToSameKind(&accented, false));
  EXPECT_FALSE(a.EqualToSameKind(&accented, true));
}
