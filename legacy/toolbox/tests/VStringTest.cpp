#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/streams/VStream.h"
#include "legacy/toolbox/strings/VByteString.h"
#include "legacy/toolbox/strings/VUniString.h"

using namespace oldbox;

namespace {

std::string BytesOfString(const VString& text) {
  const auto* data = static_cast<const char*>(text.LockData());
  std::string bytes(data, size_t(text.GetLength()) * size_t(text.GetCharSize()));
  text.UnlockData();
  return bytes;
}

std::u16string UnitsOfString(const VString& text) {
  std::u16string units;
  for (sLONG i = 1; i <= text.GetLength(); ++i) units += char16_t(text.GetCharAt(i));
  return units;
}

}  // namespace

using VStringTest = ToolboxTest;

TEST_F(VStringTest, AMacStringOfFourKeepsFourAndInsertsWithinThem) {
  VMacStr<4> text;
  text.SetMacCString("abcdef");
  EXPECT_EQ(text.GetLength(), 4);
  EXPECT_EQ(BytesOfString(text), "abcd");
  VMacStr<4> xy;
  xy.SetMacCString("XY");
  text.Insert(xy, 2);
  EXPECT_EQ(BytesOfString(text), "aXYb");
  VStr<8> full;
  full.SetUniCString(u"abcdefgh");
  VStr<8> five;
  five.SetUniCString(u"12345");
  full.Insert(five, 1);
  EXPECT_EQ(UnitsOfString(full), u"12345abc");
  VText uni;
  uni.SetUniCString(u"Z");
  text.Insert(uni, 1);  // another set is converted first
  EXPECT_EQ(BytesOfString(text), "ZaXY");
}

TEST_F(VStringTest, PStringsOfLongStringsStopAtTheirMaximum) {
  VText uni;
  std::u16string units(300, u'x');
  uni.SetUniCString(units.c_str());
  uBYTE buffer[256];
  uni.ToPString(buffer, 255, kCharSetAnsi);
  EXPECT_EQ(buffer[0], 255) << "a conversion keeps the maximum too";
  VAnsiText ansi;
  ansi.SetAnsiCString(std::string(300, 'y').c_str());
  ansi.ToPString(buffer, 255, kCharSetAnsi);
  EXPECT_EQ(buffer[0], 255);
  UniChar unibuffer[300];
  uni.ToUniPString(unibuffer, 255);
  EXPECT_EQ(unibuffer[0], 255);
}

TEST_F(VStringTest, AStoredStringThatDoesNotFitIsSkipped) {
  VText source;
  source.SetUniCString(u"0123456789");
  VHandle handle = Memory()->NewEmptyHandle();
  ASSERT_EQ(source.SaveToHandle(handle, 0), 0);
  EXPECT_EQ(Memory()->GetHandleSize(handle), 4 + 4 + 22);
  VHandleStream stream(handle);
  ASSERT_EQ(stream.OpenReading(), 0);
  VMacStr<4> small;
  EXPECT_EQ(small.ReadFromStream(&stream, 0), 100);
  EXPECT_EQ(stream.GetPos(), 30);
  stream.CloseReading();
  VMacStr<31> wide;
  EXPECT_EQ(wide.LoadFromHandle(handle, 0), 0);
  EXPECT_EQ(BytesOfString(wide), "0123456789");
  VHandle empty = Memory()->NewEmptyHandle();
  VText none;
  none.SaveToHandle(empty, 0);
  EXPECT_EQ(wide.LoadFromHandle(empty, 0), -3);
  EXPECT_EQ(wide.GetLength(), 0);
  Memory()->DisposeHandle(handle);
  Memory()->DisposeHandle(empty);
}

TEST_F(VStringTest, EveryKindGoesThroughAStreamWithItsKind) {
  for (sLONG kind = 1; kind <= 6; ++kind) {
    std::unique_ptr<VString> text(NewStringOfKind(kind));
    ASSERT_TRUE(text) << kind;
    EXPECT_EQ(text->GetStringKind(), kind);
    EXPECT_FALSE(text->IsNull());
    text->SetAnsiCString("caf\xE9");
    VHandle handle = Memory()->NewEmptyHandle();
    ASSERT_EQ(text->SaveToHandle(handle, kTagValue), 0) << kind;
    VHandleStream stream(handle);
    stream.OpenReading();
    EXPECT_EQ(stream.GetLong(), 8);
    EXPECT_EQ(stream.GetLong(), kind);
    for (sLONG other = 1; other <= 6; ++other) {
      std::unique_ptr<VString> back(NewStringOfKind(other));
      stream.SetPos(8);
      EXPECT_EQ(back->ReadFromStream(&stream, 0), 0);
      EXPECT_EQ(UnitsOfString(*back), u"caf\u00e9") << kind << " into " << other;
    }
    stream.CloseReading();
    Memory()->DisposeHandle(handle);
  }
  EXPECT_EQ(NewStringOfKind(0), nullptr);
  EXPECT_EQ(NewStringOfKind(7), nullptr);
  std::unique_ptr<VValue> value(NewValueOfKind(8));
  EXPECT_EQ(static_cast<VString*>(value.get())->GetStringKind(), 1);
}

TEST_F(VStringTest, ABufferHoldsAtMost255CharactersAndTheAddressMovesByWhatWasWritten) {
  VText text;
  text.SetUniCString(std::u16string(300, u'q').c_str());
  std::vector<UniChar> buffer(400, 0xAAAA);
  auto* end = static_cast<UniChar*>(text.WriteToBuffer(buffer.data()));
  EXPECT_EQ(end - buffer.data(), 257);
  EXPECT_EQ(buffer[0], 255);
  EXPECT_EQ(buffer[257], 0xAAAA);  // nothing written past it
  VText back;
  EXPECT_EQ(back.ReadFromBuffer(buffer.data()), end);
  EXPECT_EQ(back.GetLength(), 255);
  VMacStr<255> mac;
  mac.SetMacCString("abc");
  uBYTE bytes[16];
  EXPECT_EQ(static_cast<uBYTE*>(mac.WriteToBuffer(bytes)), bytes + 5);
  EXPECT_EQ(mac.GetStorageSize(), 5);
}

TEST_F(VStringTest, AssignmentsAndTheNullFlag) {
  VStr<31> text;
  text.SetNull(true);
  text.SetMacCString("abc");
  EXPECT_TRUE(text.IsNull());
  text.SetAnsiCString("abc");
  EXPECT_FALSE(text.IsNull());
  VStr<31> source;
  const UniChar withZero[] = {'a', 'b', 0, 'c', 'd'};
  source.FromUniBlock(withZero, 0, 5);
  EXPECT_EQ(source.GetLength(), 5);
  text.SetEmpty(false);
  text.CopyCharsFrom(source);
  EXPECT_EQ(UnitsOfString(text), u"ab");
  VStr<31> empty;
  EXPECT_TRUE(text.EndsWith(empty, true));
  VStr<31> longer;
  longer.SetUniCString(u"abc");
  EXPECT_FALSE(text.EndsWith(longer, true));
  EXPECT_FALSE(longer.EndsWith(text, true));
  EXPECT_TRUE(longer.BeginsWith(text, true));
  VStr<31> bc;
  bc.SetUniCString(u"bc");
  EXPECT_TRUE(longer.EndsWith(bc, true));
}

TEST_F(VStringTest, FormatArgsTakesTypedArguments) {
  VText text;
  text.SetAnsiCString("x%dy%%z");
  text.FormatArgs({42});
  EXPECT_EQ(UnitsOfString(text), u"x42y%%z");
  VStr<63> name;
  name.SetAnsiCString("Zo\xEB");
  text.SetAnsiCString("%S has %d, %s; %q stays");
  text.FormatArgs({name, 3, "mac"});
  EXPECT_EQ(UnitsOfString(text), u"Zo\u00eb has 3, mac; %q stays");
  // A directive given another type, or no argument at all, stays as it is.
  text.SetAnsiCString("%d %S %d");
  text.FormatArgs({"text", 7});
  EXPECT_EQ(UnitsOfString(text), u"%d %S %d");
  text.SetAnsiCString("end %");
  text.FormatArgs({});
  EXPECT_EQ(UnitsOfString(text), u"end %");
}

TEST_F(VStringTest, EditingByteStrings) {
  VAnsiStr<31> text;
  text.SetAnsiCString("abcdef");
  text.KeepSubString(3, 10);
  EXPECT_EQ(BytesOfString(text), "cdef");
  text.KeepSubString(9, 1);
  EXPECT_EQ(text.GetLength(), 0);
  text.SetAnsiCString("abcdef");
  VAnsiStr<4> yz;
  yz.SetAnsiCString("YZ");
  text.Replace(yz, 2, 3);
  EXPECT_EQ(BytesOfString(text), "aYZef");
  text.Remove(1, 2);
  EXPECT_EQ(BytesOfString(text), "Zef");
  EXPECT_TRUE(text.InsertChar(u'\u00e9', 2));
  EXPECT_EQ(BytesOfString(text), "Z\xE9" "ef");
  EXPECT_EQ(text.FindChar(u'\u00e9', 1, false), 2);
  EXPECT_EQ(text.GetCharAt(2), u'\u00e9');
  EXPECT_EQ(text.GetCharAt(9), 0);
  text.SetCharAt(1, u'A');
  EXPECT_EQ(BytesOfString(text), "A\xE9" "ef");
}

TEST_F(VStringTest, AnAnsiTextWithAnAccentBecomesItsMacCode) {
  VMacStr<15> mac;
  mac.FromCString(reinterpret_cast<const uBYTE*>("\xE9"), kCharSetAnsi);
  EXPECT_EQ(BytesOfString(mac), "\x8E");
  EXPECT_EQ(mac.GetCharAt(1), u'\u00e9');
  VText uni;
  uni.FromBlockInCharSet("\xC3\xA9", 0, 2, kCharSetUTF8, nullptr);
  EXPECT_EQ(UnitsOfString(uni), u"\u00e9");
  VAnsiText ansi;
  ansi.FromBlockInCharSet("\xC3\xA9", 0, 2, kCharSetUTF8, nullptr);
  EXPECT_EQ(BytesOfString(ansi), "\xE9");
  char utf8[8];
  EXPECT_EQ(mac.ToBlock(utf8, 0, 8, kCharSetUTF8), 2);
  EXPECT_EQ(std::string(utf8, 2), "\xC3\xA9");
}

TEST_F(VStringTest, ClonesOfInPlaceStringsShareTheirBuffer) {
  uBYTE buffer[34];
  VAnsiStrInMem view(buffer, 31, true);
  view.SetAnsiCString("one");
  std::unique_ptr<VValue> twin(view.Clone());
  view.SetAnsiCString("two");
  EXPECT_EQ(BytesOfString(*static_cast<VString*>(twin.get())), "two");
  VAnsiStr<31> own;
  own.SetAnsiCString("one");
  std::unique_ptr<VValue> copy(own.Clone());
  own.SetAnsiCString("two");
  EXPECT_EQ(BytesOfString(*static_cast<VString*>(copy.get())), "one");
  VTextPath path;
  path.SetUniCString(u"/tmp");
  std::unique_ptr<VValue> pathCopy(path.Clone());
  EXPECT_EQ(static_cast<VString*>(pathCopy.get())->GetStringKind(), kStringUniText);
  EXPECT_EQ(UnitsOfString(*static_cast<VString*>(pathCopy.get())), u"/tmp");
}

TEST_F(VStringTest, TextsOnAHandleAndTheirStorage) {
  VHandle handle = Memory()->NewHandleFromData("hello", 6);
  {
    VMacText borrowed(handle, true);
    EXPECT_EQ(BytesOfString(borrowed), "hello");
  }
  EXPECT_EQ(Memory()->GetHandleSize(handle), 6);  // still alive
  Memory()->DisposeHandle(handle);
  VMacText text;
  text.SetMacCString(std::string(99, 'm').c_str());
  EXPECT_EQ(Memory()->GetHandleSize(text.GetHandle()), 100);
  text.SetEmpty(false);
  EXPECT_EQ(Memory()->GetHandleSize(text.GetHandle()), 100);
  text.SetEmpty(true);
  EXPECT_EQ(Memory()->GetHandleSize(text.GetHandle()), 2);
  VAnsiText ansi;
  EXPECT_EQ(Memory()->GetHandleSize(ansi.GetHandle()), 0);
  ansi.SetEmpty(false);
  EXPECT_EQ(Memory()->GetHandleSize(ansi.GetHandle()), 1);
}

TEST_F(VStringTest, UnicodeStringsOfFixedCapacity) {
  VStr<15> text;
  text.SetUniCString(u"abcdefghijklmnopqrst");
  EXPECT_EQ(text.GetLength(), 15);
  EXPECT_FALSE(text.SetLength(16));
  EXPECT_EQ(text.GetLength(), 15);
  EXPECT_TRUE(text.SetLength(15));
  EXPECT_EQ(static_cast<const UniChar*>(text.LockData())[15], 0);
  text.SetUniCString(u"abcabc");
  EXPECT_EQ(text.FindChar(u'b', 6, true), 5);
  EXPECT_EQ(text.FindChar(u'b', 1, false), 2);
  VStr<4> bc;
  bc.SetUniCString(u"bc");
  EXPECT_EQ(text.Find(bc, 1, true), 2);
  EXPECT_EQ(text.Find(bc, 3, true), 5);
  VText hay, needle;
  hay.SetUniCString(std::u16string(400, u'n').c_str());
  needle.SetUniCString(std::u16string(300, u'n').c_str());
  EXPECT_EQ(hay.Find(needle, 1, true), 0);  // a window holds 255 units
}

TEST_F(VStringTest, HandlesHoldTheTextInTheSetAsked) {
  VText text;
  text.SetUniCString(u"caf\u00e9");
  VHandle handle = Memory()->NewEmptyHandle();
  text.ToHandle(handle, kCharSetMac, true);
  EXPECT_EQ(std::string(*handle, size_t(Memory()->GetHandleSize(handle))), std::string("caf\x8E\0", 5));
  VAnsiStr<15> back;
  back.FromHandle(handle, kCharSetMac);
  EXPECT_EQ(BytesOfString(back), "caf\xE9");
  text.ToHandle(handle, kCharSetUTF8, false);
  EXPECT_EQ(std::string(*handle, size_t(Memory()->GetHandleSize(handle))), "caf\xC3\xA9");
  text.ToHandle(handle, kCharSetUTF16, true);
  EXPECT_EQ(Memory()->GetHandleSize(handle), 10);
  VText round;
  round.FromHandle(handle, kCharSetUTF16);
  EXPECT_EQ(UnitsOfString(round), u"caf\u00e9");
  Memory()->DisposeHandle(handle);
}

TEST_F(VStringTest, SmallHelpers) {
  VText text;
  text.SetAnsiCString("  padded  ");
  text.TrimChar(' ');
  EXPECT_EQ(UnitsOfString(text), u"padded");
  text.SetAnsiCString("\"q\"");
  EXPECT_TRUE(text.StripEnclosing('"'));
  EXPECT_EQ(UnitsOfString(text), u"q");
  text.SetAnsiCString("file.tar.gz");
  text.RemoveExtension();
  EXPECT_EQ(UnitsOfString(text), u"file.tar");
  EXPECT_FALSE(text.EnsureTrailingBackslash(true));
  EXPECT_TRUE(text.EnsureTrailingBackslash(false));
  text.SetAnsiCString("abcd");
  uLONG code = 0;
  text.ToFourCharCode(&code);
  EXPECT_EQ(code, MakeFourCharCode('a', 'b', 'c', 'd'));
  text.SetAnsiCString("ab");
  text.ToFourCharCode(&code);
  EXPECT_EQ(code, MakeFourCharCode('a', 'b', ' ', ' '));
  text.SetAnsiCString("0x1f-Z");
  text.ToHexLong(&code);
  EXPECT_EQ(code, 0x1Fu);
  const uBYTE bytes[] = {0x01, 0xAB, 0xFF};
  VAnsiStr<15> hex;
  hex.AppendHexBytes(bytes, 3);
  EXPECT_EQ(BytesOfString(hex), "01ABFF");
  uBYTE decoded[3] = {};
  hex.DecodeHexBytes(decoded);
  EXPECT_EQ(decoded[1], 0xAB);
  text.SetAnsiCString("banana");
  EXPECT_EQ(text.CountChar('a'), 3);
  EXPECT_TRUE(text.ContainsCString("nan"));
  EXPECT_FALSE(text.ContainsCString("nab"));
  VStr<8> a, o;
  a.SetUniCString(u"a");
  o.SetUniCString(u"oo");
  text.ReplaceAll(a, o, 1, 2);
  EXPECT_EQ(UnitsOfString(text), u"boonoona");
  EXPECT_EQ(text.CompareLengthFirst("zzzzzzzz"), -1);
  EXPECT_EQ(text.CompareLengthFirst("BOONOONA"), 0);
}
