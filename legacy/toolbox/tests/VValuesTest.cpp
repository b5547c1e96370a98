#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/core/VBigLong.h"
#include "legacy/toolbox/core/VBlob.h"
#include "legacy/toolbox/core/VDateValues.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/streams/VStream.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "platform/vuzorere/MacMemory.h"

using namespace oldbox;

namespace {

std::string ValuesTestText(const VValue& value) {
  VStr<255> text;
  value.GetString(text);
  char buffer[300];
  text.ToCString(buffer, sLONG(sizeof buffer), kCharSetAnsi);
  return buffer;
}

// Writes through a handle stream with the given platforms and answers the bytes.
template <class Write>
std::string ValuesTestWrite(sWORD from, sWORD to, Write write) {
  return WriteThroughHandleStream(from, to, write);
}

template <class Read>
void ValuesTestRead(const std::string& bytes, sWORD from, sWORD to, Read read) {
  VPtrStream stream(bytes.data(), sLONG(bytes.size()));
  ASSERT_EQ(stream.OpenReading(), 0);
  stream.SetPlatforms(from, to);
  read(stream);
  stream.CloseReading();
}

VBigLong ValuesTestBig(const char* text, sLONG width = 16) {
  VBigLong value(width, 0);
  VStr<255> source;
  source.SetAnsiCString(text);
  value.FromString(source);
  return value;
}

}  // namespace

using VValuesTest = ToolboxTest;

TEST_F(VValuesTest, TheFactoryMakesEveryScalarKind) {
  struct Case {
    sLONG kind;
    bool numeric;
  } cases[] = {{1, false}, {2, true}, {3, true}, {4, true}, {5, true}, {6, false}, {7, false}, {8, false}};
  for (const Case& c : cases) {
    std::unique_ptr<VValue> value(NewValueOfKind(c.kind));
    ASSERT_TRUE(value) << c.kind;
    EXPECT_EQ(value->GetValueKind(), c.kind);
    EXPECT_FALSE(value->IsNull()) << c.kind;
    EXPECT_TRUE(value->IsSingle()) << c.kind;
    EXPECT_EQ(value->IsNumeric(), c.numeric) << c.kind;
    EXPECT_EQ(value->GetLong(), c.kind == 6 ? -1 : 0) << c.kind;
  }
  std::unique_ptr<VValue> big(NewValueOfKind(4));
  EXPECT_EQ(big->GetStorageSize(), 16);
  for (sLONG kind : {9, 10, 11, 12, 13, 103, 108, -1}) {
    std::unique_ptr<VValue> value(NewValueOfKind(kind));
    EXPECT_EQ(value->GetValueKind(), 0) << kind;
    EXPECT_TRUE(value->IsNull()) << kind;
    EXPECT_EQ(value->CompareTo(*value, false), kNotComparable);
  }
}

TEST_F(VValuesTest, ScalarsConvertByTheirWidths) {
  VWord minusOne(-1);
  EXPECT_EQ(minusOne.GetLong(), -1);
  EXPECT_EQ(minusOne.GetLong8(), -1);
  EXPECT_EQ(minusOne.GetReal(), -1.0);
  VLong seventyThousand(70000);
  EXPECT_EQ(seventyThousand.GetWord(), 4464);
  VLong fromReal;
  fromReal.FromReal(-2.7);
  EXPECT_EQ(fromReal.GetLong(), -2);
  VWord word;
  word.FromReal(65537.9);
  EXPECT_EQ(word.GetWord(), 1);
  word.FromLong(70000);
  EXPECT_EQ(word.GetWord(), 4464);
  VLong8 wide;
  wide.FromReal(-1e18);
  EXPECT_EQ(wide.GetLong8(), -1000000000000000000LL);
  wide.FromLong8(0x100000002LL);
  EXPECT_EQ(wide.GetLong(), 2);
  EXPECT_TRUE(wide.GetBoolean());
  // Out of range and NaN truncate to zero rather than to an undefined value.
  VLong huge;
  huge.FromReal(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(huge.GetLong(), 0);
  huge.FromReal(1e300);
  EXPECT_EQ(huge.GetLong(), 0);

  VBoolean five(5), yes(1), no(0);
  EXPECT_TRUE(five.GetBoolean());
  EXPECT_EQ(five.GetLong(), 5);
  EXPECT_EQ(five.CompareTo(yes, false), 1);
  EXPECT_EQ(yes.CompareTo(yes, false), 0);
  EXPECT_EQ(no.CompareTo(yes, false), -1);
  EXPECT_FALSE(five.IsNumeric());

  VReal nan(std::numeric_limits<double>::quiet_NaN()), two(2.0);
  EXPECT_EQ(nan.CompareTo(two, false), -1);
  EXPECT_EQ(two.CompareTo(nan, false), -1);
  EXPECT_TRUE(nan.GetBoolean());
  EXPECT_EQ(two.CompareTo(VLong(1), false), 1);
  EXPECT_EQ(VLong(3).CompareTo(VReal(3.9), false), 0);

  // A null source makes the value null and keeps its number.
  VStr<31> nullText;
  nullText.SetNull(true);
  VLong kept(42);
  kept.FromString(nullText);
  EXPECT_TRUE(kept.IsNull());
  EXPECT_EQ(kept.GetLong(), 42);
  VLong copy;
  copy.FromValue(kept);
  EXPECT_TRUE(copy.IsNull());
  EXPECT_EQ(copy.GetLong(), 42);

  std::unique_ptr<VValue> clone(seventyThousand.Clone());
  EXPECT_EQ(clone->GetValueKind(), kValueLong);
  EXPECT_EQ(clone->GetLong(), 70000);
}

TEST_F(VValuesTest, InMemoryValuesWorkOnTheirCreatorsDatum) {
  sLONG field = 7;
  VLongInMem inPlace(&field, false);
  inPlace.SetNull(false);
  inPlace.FromLong(9);
  EXPECT_EQ(field, 9);
  VLongInMem cleared(&field, true);
  EXPECT_EQ(field, 0);
  EXPECT_FALSE(cleared.IsNull());

  uBYTE buffer[8];
  VLong8 wide(0x0102030405060708LL);
  EXPECT_EQ(wide.WriteToBuffer(buffer), buffer + 8);
  EXPECT_EQ(buffer[0], 0x08);
  VLong8 back;
  back.SetNull(true);
  EXPECT_EQ(back.ReadFromBuffer(buffer), buffer + 8);
  EXPECT_FALSE(back.IsNull());
  EXPECT_EQ(back.GetLong8(), 0x0102030405060708LL);
}

TEST_F(VValuesTest, ScalarsStreamTheirKindAndDatum) {
  EXPECT_EQ(ValuesTestWrite(2, 2, [](VStream& s) { VLong(0x01020304).WriteToStream(&s, kTagValue); }),
            std::string("\x03\0\0\0\x04\x03\x02\x01", 8));
  EXPECT_EQ(ValuesTestWrite(2, 2, [](VStream& s) { VLong(5).WriteToStream(&s, 0); }).size(), 4u);
  EXPECT_EQ(ValuesTestWrite(2, 2, [](VStream& s) { VBoolean(1).WriteToStream(&s, kTagValue); }),
            std::string("\x01\0\0\0\x01\0", 6));
  EXPECT_EQ(ValuesTestWrite(2, 1, [](VStream& s) { VWord(0x0102).WriteToStream(&s, 0); }), "\x01\x02");
  EXPECT_EQ(ValuesTestWrite(2, 1, [](VStream& s) { VLong8(0x0102030405060708LL).WriteToStream(&s, 0); }),
            "\x01\x02\x03\x04\x05\x06\x07\x08");
  // An in-memory value without a datum writes zeros and skips its width when reading.
  VLongInMem absent(nullptr, false);
  std::string written = ValuesTestWrite(2, 2, [&](VStream& s) { absent.WriteToStream(&s, 0); });
  EXPECT_EQ(written, std::string(4, '\0'));
  ValuesTestRead(std::string("\x01\0\0\0\x02\0\0\0", 8), 2, 2, [&](VStream& s) {
    EXPECT_EQ(absent.ReadFromStream(&s, 0), 0);
    EXPECT_EQ(s.GetLong(), 2);
  });
  VRealInMem noReal(nullptr, false);
  ValuesTestRead(std::string(10, '\0') + std::string("\0\0\0\x07", 4), 0, 2, [&](VStream& s) {
    EXPECT_EQ(noReal.ReadFromStream(&s, 0), 0);
    EXPECT_EQ(s.GetLong(), 7);
  });
  // Booleans read whether the word is non-zero.
  VBoolean flag(0);
  ValuesTestRead(std::string("\0\x02", 2), 1, 2, [&](VStream& s) { EXPECT_EQ(flag.ReadFromStream(&s, 0), 0); });
  EXPECT_EQ(flag.GetLong(), 1);
  // A short read reports the end of data and leaves the datum.
  VLong8 untouched(77);
  ValuesTestRead("\x01\x02", 2, 2, [&](VStream& s) { EXPECT_EQ(untouched.ReadFromStream(&s, 0), kStreamEndOfData); });
  EXPECT_EQ(untouched.GetLong8(), 77);
}

TEST_F(VValuesTest, RealsTakeTheFormatOfEachPlatform) {
  EXPECT_EQ(ValuesTestWrite(2, 0, [](VStream& s) { s.PutReal(1.5); }),
            std::string("\x3F\xFF\xC0\0\0\0\0\0\0\0", 10));
  ValuesTestRead(std::string("\x3F\xFF\xC0\0\0\0\0\0\0\0", 10), 0, 2, [](VStream& s) { EXPECT_EQ(s.GetReal(), 1.5); });
  std::string big = ValuesTestWrite(2, 1, [](VStream& s) { s.PutReal(1.5); });
  EXPECT_EQ(big, std::string("\x3F\xF8\0\0\0\0\0\0", 8));
  ValuesTestRead(big, 1, 2, [](VStream& s) { EXPECT_EQ(s.GetReal(), 1.5); });
  std::string little = ValuesTestWrite(2, 2, [](VStream& s) { VReal(-0.25).WriteToStream(&s, kTagValue); });
  ASSERT_EQ(little.size(), 12u);
  VReal back;
  ValuesTestRead(little.substr(4), 2, 2, [&](VStream& s) { EXPECT_EQ(back.ReadFromStream(&s, 0), 0); });
  EXPECT_EQ(back.GetReal(), -0.25);
}

TEST_F(VValuesTest, BigIntegersReadTextDigitByDigit) {
  EXPECT_EQ(ValuesTestBig("1-2").GetLong(), -12);
  EXPECT_EQ(ValuesTestBig("12.5").GetLong(), 125);
  EXPECT_EQ(ValuesTestBig("").GetLong(), 0);
  const char* texts[] = {"0", "-1", "100000000000000000000", "-98765432109876543210987654321",
                         "170141183460469231731687303715884105727"};
  for (const char* text : texts) EXPECT_EQ(ValuesTestText(ValuesTestBig(text)), text);
  // The most negative value is its own negation; it still gets its digits.
  EXPECT_EQ(ValuesTestText(ValuesTestBig("-170141183460469231731687303715884105728")),
            "-170141183460469231731687303715884105728");
  VBigLong minusOne(16, -1);
  for (sLONG i = 0; i < 16; ++i) EXPECT_EQ(minusOne.GetBytes()[i], 0xFF);
  EXPECT_EQ(minusOne.GetLong8(), -1);
  EXPECT_FALSE(ValuesTestBig("4294967296").GetBoolean());
  EXPECT_EQ(ValuesTestBig("4294967296").GetReal(), 4294967296.0);

  VLong12 twelve;
  twelve.Assign(minusOne);
  for (sLONG i = 0; i < 12; ++i) EXPECT_EQ(twelve.GetBytes()[i], 0xFF);
  VLong16 sixteen;
  sixteen.Assign(VLong12(sLONG(-1)));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sixteen.GetBytes()), 16),
            std::string(12, '\xFF') + std::string(4, '\0'));
}

TEST_F(VValuesTest, BigIntegerArithmeticWrapsAndDividesTowardZero) {
  struct Case {
    sLONG dividend, divisor, quotient;
  } cases[] = {{-7, 2, -3}, {7, -2, -3}, {7, 2, 3}, {-7, -2, 3}, {5, 0, -1}, {-5, 0, 1}, {0, 3, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(VBigLong(16, c.dividend).Divide(VBigLong(16, c.divisor)).GetLong(), c.quotient)
        << c.dividend << "/" << c.divisor;
  VBigLong a = ValuesTestBig("123456789012345678901234567890");
  VBigLong b = ValuesTestBig("-987654321098765432");
  EXPECT_EQ(ValuesTestText(a.Add(b)), "123456789011358024580135802458");
  EXPECT_EQ(ValuesTestText(a.Subtract(b)), "123456789013333333222333333322");
  EXPECT_EQ(ValuesTestText(VBigLong(16, 123456789).Multiply(VBigLong(16, -987654321))), "-121932631112635269");
  EXPECT_EQ(ValuesTestText(a.Divide(VBigLong(16, 1000))), "123456789012345678901234567");
  EXPECT_EQ(ValuesTestText(VBigLong(16, 1).ShiftedLeft(100)), "1267650600228229401496703205376");
  // The top carry is dropped.
  VBigLong max = ValuesTestBig("170141183460469231731687303715884105727");
  EXPECT_EQ(ValuesTestText(max.Add(VBigLong(16, 1))), "-170141183460469231731687303715884105728");
  EXPECT_TRUE(b.IsLess(a));
  EXPECT_TRUE(a.IsGreater(b));
  EXPECT_TRUE(VBigLong(16, -2).IsLess(VBigLong(16, -1)));
  EXPECT_EQ(a.CompareTo(VLong(5), false), 1);
  EXPECT_EQ(VBigLong(16, 5).CompareTo(VLong(5), false), 0);
  EXPECT_EQ(b.CompareTo(VLong(5), false), -1);
}

TEST_F(VValuesTest, BigIntegersTakeTheIntegerPartOfARealExactly) {
  struct Case {
    double real;
    const char* text;
  } cases[] = {{2.5, "2"},
               {-2.5, "-2"},
               {1e20, "100000000000000000000"},
               {-1e20, "-100000000000000000000"},
               {std::ldexp(1.0, 100), "1267650600228229401496703205376"},
               {9.2233720368547758e18, "9223372036854775808"},
               {std::numeric_limits<double>::quiet_NaN(), "0"}};
  for (const Case& c : cases) {
    VBigLong value(16, 99);
    value.FromReal(c.real);
    EXPECT_EQ(ValuesTestText(value), c.text) << c.real;
  }
  VBigLong fromUnsigned(16, 0);
  fromUnsigned.FromUnsignedLong8(0xFFFFFFFFFFFFFFFFull);
  EXPECT_EQ(ValuesTestText(fromUnsigned), "18446744073709551615");
  fromUnsigned.FromUnsignedLong(0x80000000u);
  EXPECT_EQ(ValuesTestText(fromUnsigned), "2147483648");
}

TEST_F(VValuesTest, MoneyKeepsTenThousandths) {
  VMoney money;
  money.FromLong(5);
  EXPECT_EQ(ValuesTestText(money), "50000");
  money.FromReal(5.9);
  EXPECT_EQ(ValuesTestText(money), "5");
  VMoney units(VBigLong(16, 3));
  EXPECT_EQ(ValuesTestText(units), "30000");
  std::unique_ptr<VValue> clone(units.Clone());
  EXPECT_EQ(ValuesTestText(*clone), "30000");
  EXPECT_EQ(clone->GetValueKind(), kValueMoney);
  EXPECT_EQ(units.CompareTo(VLong(30000), false), 0);
}

TEST_F(VValuesTest, DatesNormaliseThroughSeconds) {
  struct Case {
    VDateRecord in, out;
  } cases[] = {{{31, 4, 2023}, {1, 5, 2023}},  {{0, 3, 2024}, {29, 2, 2024}}, {{1, 13, 2023}, {1, 1, 2024}},
               {{15, 0, 2023}, {15, 12, 2022}}, {{1, -1, 2023}, {1, 11, 2022}}, {{0, 0, 0}, {1, 1, 0}},
               {{0, 3, 2023}, {28, 2, 2023}},  {{29, 2, 2000}, {29, 2, 2000}}, {{32, 12, 1999}, {1, 1, 2000}}};
  for (const Case& c : cases) {
    VDate date;
    date.FromDate(c.in);
    VDateRecord got;
    date.GetDate(got);
    EXPECT_EQ(got.fDay, c.out.fDay) << c.in.fDay << "/" << c.in.fMonth << "/" << c.in.fYear;
    EXPECT_EQ(got.fMonth, c.out.fMonth) << c.in.fDay << "/" << c.in.fMonth << "/" << c.in.fYear;
    EXPECT_EQ(got.fYear, c.out.fYear) << c.in.fDay << "/" << c.in.fMonth << "/" << c.in.fYear;
  }
  VDate march(VDateRecord{1, 3, 2000}), february(VDateRecord{29, 2, 2000});
  EXPECT_EQ(march.ToDayNumber(), february.ToDayNumber() + 1);
  VDate back;
  back.FromDayNumber(march.ToDayNumber());
  EXPECT_EQ(back.CompareTo(march, false), 0);
  EXPECT_FALSE(VDate(VDateRecord{29, 2, 1900}).IsValid());
  EXPECT_TRUE(VDate(VDateRecord{29, 2, 2000}).IsValid());
  EXPECT_FALSE(VDate(VDateRecord{1, 1, 0}).IsValid());
  EXPECT_EQ(VDate(VDateRecord{2, 1, 2000}).SecondsBetween(VDate(VDateRecord{1, 1, 2000})), 86400);
  VDate added(VDateRecord{31, 1, 2023});
  added.AddToDate(1, 1, 0);
  EXPECT_EQ(added.CompareTo(VDate(VDateRecord{2, 3, 2024}), false), 0);
  VDate later;
  later.FromSecondsSinceYear(86400 * 59, 2024);
  EXPECT_EQ(later.CompareTo(VDate(VDateRecord{29, 2, 2024}), false), 0);
  EXPECT_EQ(VDate(VDateRecord{1, 1, 2000}).GetDayOfWeek(), 6);
  EXPECT_EQ(VDate(VDateRecord{1, 1, 2024}).CompareTo(VDate(VDateRecord{31, 12, 2023}), false), 1);
  // Comparison does not normalise.
  EXPECT_EQ(VDate(VDateRecord{31, 4, 2023}).CompareTo(VDate(VDateRecord{1, 5, 2023}), false), -1);
}

TEST_F(VValuesTest, DatesStreamYearFirstAndBufferDayFirst) {
  VDate date(VDateRecord{2, 3, 0x0708});
  EXPECT_EQ(ValuesTestWrite(2, 1, [&](VStream& s) { date.WriteToStream(&s, kTagValue); }),
            std::string("\0\0\0\x07\x07\x08\0\x03\0\x02", 10));
  uBYTE buffer[6];
  EXPECT_EQ(date.WriteToBuffer(buffer), buffer + 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 6), std::string("\x02\0\x03\0\x08\x07", 6));
  VDate read;
  ValuesTestRead(std::string("\x07\x08\0\x03\0\x02", 6), 1, 2, [&](VStream& s) { EXPECT_EQ(read.ReadFromStream(&s, 0), 0); });
  EXPECT_EQ(read.CompareTo(date, false), 0);
  // The buffer is read as it is, not normalised.
  uBYTE odd[6] = {31, 0, 4, 0, 0xE7, 0x07};
  read.ReadFromBuffer(odd);
  EXPECT_EQ(read.GetRecord().fDay, 31);
}

TEST_F(VValuesTest, DatesAndTimesInIsoText) {
  VStr<80> text;
  VDate date;
  text.SetAnsiCString("2021-02-30T00:00:00");
  date.FromISOText(text);
  EXPECT_EQ(date.GetRecord().fDay + date.GetRecord().fMonth + date.GetRecord().fYear, 0);
  text.SetAnsiCString("2021-02-28T10:00:00");
  date.FromISOText(text);
  EXPECT_EQ(date.CompareTo(VDate(VDateRecord{28, 2, 2021}), false), 0);
  VDate(VDateRecord{5, 7, 987}).ToISOText(text);
  char buffer[64];
  text.ToCString(buffer, sizeof buffer, kCharSetAnsi);
  EXPECT_STREQ(buffer, "0987-07-05T00:00:00");

  VHour hour(3725);
  hour.ToISOText(text);
  text.ToCString(buffer, sizeof buffer, kCharSetAnsi);
  EXPECT_STREQ(buffer, "0000-00-00T01:02:05");
  text.SetAnsiCString("0000-00-00T13:05:09");
  hour.FromISOText(text);
  EXPECT_EQ(hour.GetLong(), 13 * 3600 + 5 * 60 + 9);
}

TEST_F(VValuesTest, TimesOfDay) {
  VHour hour(3725);
  EXPECT_EQ(hour.GetHours(), 1);
  EXPECT_EQ(hour.GetMinutes(), 2);
  EXPECT_EQ(hour.GetSeconds(), 5);
  hour.SetMinutes(30);
  EXPECT_EQ(hour.GetLong(), 5405);
  hour.FromRealRounded(2.5);
  EXPECT_EQ(hour.GetLong(), 3);
  hour.FromRealRounded(-2.5);
  EXPECT_EQ(hour.GetLong(), -3);
  hour.FromReal(2.9);
  EXPECT_EQ(hour.GetLong(), 2);
  EXPECT_FALSE(VHour(3600).GetBoolean());
  EXPECT_EQ(VHour(90000).GetLong(), 90000);
  EXPECT_EQ(VHour(10).CompareTo(VLong(9), false), 1);
  EXPECT_EQ(ValuesTestWrite(2, 2, [](VStream& s) { VHour(1).WriteToStream(&s, kTagValue); }),
            std::string("\x06\0\0\0\x01\0\0\0", 8));
  VLong target;
  VHour(77).GetValue(target);
  EXPECT_EQ(target.GetLong(), 77);
}

TEST_F(VValuesTest, BlobsOwnTheirBytesAndPointersTheirReference) {
  const char bytes[] = "blob bytes";
  VBlob blob(bytes, 10);
  std::unique_ptr<VValue> first(blob.Clone()), second(blob.Clone());
  auto* one = static_cast<VBlob*>(first.get());
  auto* two = static_cast<VBlob*>(second.get());
  EXPECT_NE(one->LockData(), two->LockData());
  one->UnlockData();
  two->UnlockData();
  first.reset();
  EXPECT_EQ(std::string(static_cast<char*>(two->LockData()), size_t(two->GetSize())), "blob bytes");
  two->UnlockData();
  EXPECT_EQ(blob.CompareTo(*two, false), kNotComparable);
  EXPECT_FALSE(blob.IsSingle());
  EXPECT_EQ(blob.GetValueKind(), kValueBlob);
  VBlob empty;
  EXPECT_EQ(empty.LockData(), nullptr);
  std::unique_ptr<VValue> emptyCopy(empty.Clone());
  EXPECT_EQ(static_cast<VBlob*>(emptyCopy.get())->GetSize(), 0);

  EXPECT_EQ(VPointer(5, 0).GetPointerKind(), kPointerTable);
  EXPECT_EQ(VPointer(5, 3).GetPointerKind(), kPointerField);
  EXPECT_EQ(VPointer().GetPointerKind(), kPointerNil);
  uBYTE reference[kVariableReferenceSize] = {5, 'T', 'o', 't', 'a', 'l'};
  VPointer variable(reference);
  EXPECT_EQ(variable.GetPointerKind(), kPointerVariable);
  EXPECT_EQ(variable.CompareTo(variable, false), kNotComparable);
  VHandle handle = variable.GetReferenceHandle();
  ASSERT_TRUE(handle);
  EXPECT_EQ(std::memcmp(*handle, reference, sizeof reference), 0);
  vuzorere::DisposeHandle(reinterpret_cast<vuzorere::Handle>(handle));
  std::unique_ptr<VValue> copy(variable.Clone());
  EXPECT_EQ(static_cast<VPointer*>(copy.get())->GetPointerKind(), kPointerVariable);
}

namespace {

std::string ValuesTestFixture(const char* name) { return ReadToolboxFixture(name); }

VValue* ValuesTestNewStoredValue(sLONG kind) {
  if (kind == kValueLong8) return new VLong8;
  return NewValueOfKind(kind);
}

}  // namespace

TEST_F(VValuesTest, StoredValuesReadBackAndRewriteByteForByte) {
  struct Case {
    const char* file;
    sWORD platform;
  } cases[] = {{"scalar_values_intel.vval", kPlatformIntel}, {"scalar_values_68k.vval", kPlatformMac68K}};
  for (const Case& c : cases) {
    std::string stored = ValuesTestFixture(c.file);
    ASSERT_FALSE(stored.empty()) << c.file;
    std::vector<std::unique_ptr<VValue>> values;
    ValuesTestRead(stored, c.platform, kPlatformIntel, [&](VStream& s) {
      while (s.GetPos() < s.GetSize() && s.GetError() == 0) {
        std::unique_ptr<VValue> value(ValuesTestNewStoredValue(s.GetLong()));
        ASSERT_TRUE(value);
        EXPECT_EQ(value->ReadFromStream(&s, kTagValue), 0) << c.file;
        values.push_back(std::move(value));
      }
    });
    ASSERT_EQ(values.size(), 8u) << c.file;
    EXPECT_EQ(values[0]->GetLong(), 1);
    EXPECT_EQ(values[1]->GetLong(), -2);
    EXPECT_EQ(values[2]->GetLong(), 70000);
    EXPECT_EQ(values[3]->GetLong8(), -5);
    EXPECT_EQ(values[4]->GetReal(), 1.5);
    EXPECT_EQ(values[5]->GetTime(), 47100);
    EXPECT_EQ(values[6]->CompareTo(VDate(VDateRecord{29, 2, 2024}), false), 0);
    EXPECT_EQ(values[7]->GetValueKind(), kValueEmpty);
    std::string rewritten = ValuesTestWrite(kPlatformIntel, c.platform, [&](VStream& s) {
      for (auto& value : values) value->WriteToStream(&s, kTagValue);
    });
    EXPECT_EQ(rewritten, stored) << c.file;
  }
}
