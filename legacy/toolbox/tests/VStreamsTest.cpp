#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/commands/VProgressCallBack.h"
#include "legacy/toolbox/core/VDateValues.h"
#include "legacy/toolbox/core/VPictureKinds.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/graphics/VImageData.h"
#include "legacy/toolbox/streams/VStream.h"
#include "legacy/toolbox/strings/VUniString.h"

using namespace oldbox;

namespace {

std::string StreamsTestBytes(VHandle handle) {
  return std::string(*handle, size_t(VMemoryMgr::Get()->GetHandleSize(handle)));
}

// Stops the transfer that would take the total beyond the limit.
struct StreamsTestProgress : VProgressCallBack {
  explicit StreamsTestProgress(sLONG limit) : fLimit(limit) {}
  bool Progress(sLONG amount) override {
    fAsked.push_back(amount);
    fTotal += amount;
    return fTotal > fLimit;
  }
  sLONG fLimit;
  sLONG fTotal = 0;
  std::vector<sLONG> fAsked;
};

}  // namespace

using VStreamsTest = ToolboxTest;

TEST_F(VStreamsTest, IntegersFollowTheByteOrderOfBothSides) {
  EXPECT_EQ(WriteThroughHandleStream(2, 2, [](VStream& s) { s.PutLong(0x01020304); }), "\x04\x03\x02\x01");
  EXPECT_EQ(WriteThroughHandleStream(2, 1, [](VStream& s) { s.PutLong(0x01020304); }), "\x01\x02\x03\x04");
  std::string bytes("\x01\x02\x03\x04", 4);
  VPtrStream in(bytes.data(), 4);
  in.OpenReading();
  in.SetPlatforms(1, 2);
  EXPECT_EQ(in.GetLong(), 0x01020304);

  VPtrStream sides(bytes.data(), 4);
  sides.SetPlatforms(0, 0);
  sides.SetPlatforms(-1, -3);
  sWORD from, to;
  sides.GetPlatforms(&from, &to);
  EXPECT_EQ(from, 2);
  EXPECT_EQ(to, 0);
  sides.SetPlatforms(-2, -2);
  sides.GetPlatforms(&from, &to);
  EXPECT_EQ(from, 1);
  EXPECT_EQ(to, 1);

  // Arrays written reversed leave the caller's array as it was.
  sLONG longs[2] = {0x01020304, 0x0A0B0C0D};
  EXPECT_EQ(WriteThroughHandleStream(2, 1, [&](VStream& s) { s.PutLongs(longs, 2); }),
            std::string("\x01\x02\x03\x04\x0A\x0B\x0C\x0D", 8));
  EXPECT_EQ(longs[0], 0x01020304);
}

TEST_F(VStreamsTest, RealArraysConvertExtendedsElementByElement) {
  double reals[2] = {1.5, -0.25};
  std::string stored = WriteThroughHandleStream(2, 0, [&](VStream& s) { s.PutReals(reals, 2); });
  ASSERT_EQ(stored.size(), 20u);
  EXPECT_EQ(stored.substr(0, 10), std::string("\x3F\xFF\xC0\0\0\0\0\0\0\0", 10));
  // Cut in the second element: one whole element is counted.
  std::string cut = stored.substr(0, 15);
  VPtrStream in(cut.data(), sLONG(cut.size()));
  in.OpenReading();
  in.SetPlatforms(0, 2);
  double back[2] = {0, 0};
  sLONG count = 2;
  EXPECT_EQ(in.GetReals(back, &count), kStreamEndOfData);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(back[0], 1.5);
  std::string ppc = WriteThroughHandleStream(2, 1, [&](VStream& s) { s.PutReals(reals, 2); });
  VPtrStream fromPPC(ppc.data(), sLONG(ppc.size()));
  fromPPC.OpenReading();
  fromPPC.SetPlatforms(1, 2);
  count = 2;
  fromPPC.GetReals(back, &count);
  EXPECT_EQ(back[1], -0.25);
}

TEST_F(VStreamsTest, HexTextBothWays) {
  uBYTE bytes[2] = {0x00, 0xAB};
  EXPECT_EQ(WriteThroughHandleStream(2, 2, [&](VStream& s) { s.PutHex(bytes, 2); }), "00AB");
  std::string text = "0A\r\nff;rest";
  VPtrStream in(text.data(), sLONG(text.size()));
  in.OpenReading();
  VHandle handle = nullptr;
  EXPECT_EQ(in.GetHexHandle(';', &handle), 0);
  ASSERT_TRUE(handle);
  EXPECT_EQ(StreamsTestBytes(handle), std::string("\x0A\xFF", 2));
  Memory()->DisposeHandle(handle);
  std::string odd = "1z";
  VPtrStream bad(odd.data(), 2);
  bad.OpenReading();
  bad.GetHexHandle(';', &handle);
  EXPECT_EQ(StreamsTestBytes(handle), std::string("\x0F", 1));  // 1 * 16 + 255, low byte
  Memory()->DisposeHandle(handle);
}

TEST_F(VStreamsTest, HandlesAndTheirLengths) {
  VHandle source = Memory()->NewHandleFromData("abc", 3);
  std::string stored = WriteThroughHandleStream(2, 2, [&](VStream& s) { s.PutHandle(source); });
  EXPECT_EQ(stored, std::string("\x03\0\0\0abc", 7));
  Memory()->DisposeHandle(source);
  VPtrStream in(stored.data(), sLONG(stored.size()));
  in.OpenReading();
  VHandle back = in.GetHandle();
  ASSERT_TRUE(back);
  EXPECT_EQ(StreamsTestBytes(back), "abc");
  Memory()->DisposeHandle(back);

  // A length beyond the bytes left allocates nothing and answers 100.
  std::string claims("\xFF\xFF\xFF\x7F" "abc", 7);
  VPtrStream big(claims.data(), sLONG(claims.size()));
  big.OpenReading();
  EXPECT_EQ(big.GetHandle(), nullptr);
  EXPECT_EQ(big.GetError(), kStreamNoMemory);
  std::string shortData("\x05\0\0\0ab", 6);
  VPtrStream cut(shortData.data(), sLONG(shortData.size()));
  cut.OpenReading();
  EXPECT_EQ(cut.GetHandle(), nullptr);
  EXPECT_EQ(cut.GetError(), kStreamNoMemory);
}

TEST_F(VStreamsTest, TheProgressCallbackCanStopATransfer) {
  StreamsTestProgress progress(6);
  std::string stored;
  VHandle handle = Memory()->NewEmptyHandle();
  {
    VHandleStream s(handle);
    s.OpenWriting();
    s.SetProgressCallBack(&progress);
    EXPECT_EQ(s.PutLong(1), 0);
    EXPECT_EQ(s.PutReal(2.0), kStreamStopped);  // 4 + 8 > 6: nothing moves
    EXPECT_EQ(s.PutLong(3), kStreamStopped);
    s.CloseWriting(true);
  }
  EXPECT_EQ(Memory()->GetHandleSize(handle), 4);
  EXPECT_EQ(progress.fAsked, (std::vector<sLONG>{4, 8}));
  Memory()->DisposeHandle(handle);
}

TEST_F(VStreamsTest, HexPastAGibibyteAsksTheProgressForWhatFits) {
  // Stopped before any byte is read: the count is all the call sees of the source.
  StreamsTestProgress progress(0);
  VHandle handle = Memory()->NewEmptyHandle();
  {
    VHandleStream s(handle);
    s.OpenWriting();
    s.SetProgressCallBack(&progress);
    const uBYTE byte = 0xAB;
    EXPECT_EQ(s.PutHex(&byte, 0x40000001), kStreamStopped);
    s.CloseWriting(true);
  }
  EXPECT_EQ(progress.fAsked, (std::vector<sLONG>{0x7FFFFFFF}));
  EXPECT_EQ(Memory()->GetHandleSize(handle), 0);
  Memory()->DisposeHandle(handle);
}

TEST_F(VStreamsTest, ValuesAreMadeByTheirKind) {
  std::string stored = WriteThroughHandleStream(2, 2, [](VStream& s) {
    VLong number(70000);
    s.PutValue(number, true);
    VStr<20> text;
    text.SetAnsiCString("hi");
    s.PutValue(text, true);
    VHour time(47100);
    s.PutValue(time, true);
  });
  VPtrStream in(stored.data(), sLONG(stored.size()));
  in.OpenReading();
  std::unique_ptr<VValue> number(in.GetValue());
  ASSERT_TRUE(number);
  EXPECT_EQ(number->GetLong(), 70000);
  std::unique_ptr<VValue> text(in.GetValue());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->GetValueKind(), kValueString);
  EXPECT_EQ(static_cast<VString&>(*text).GetLength(), 2);
  std::unique_ptr<VValue> time(in.GetValue());
  EXPECT_EQ(time->GetTime(), 47100);
  EXPECT_EQ(in.GetError(), 0);

  // A kind it does not make: only the kind is read.
  std::string big("\x04\0\0\0\x10\0\0\0", 8);
  VPtrStream unknown(big.data(), 8);
  unknown.OpenReading();
  EXPECT_EQ(unknown.GetValue(), nullptr);
  EXPECT_EQ(unknown.GetError(), 0);
  EXPECT_EQ(unknown.GetPos(), 4);
}

TEST_F(VStreamsTest, CharactersSearchesAndShortReads) {
  std::string bytes("ab\x01\x02xy", 6);
  VPtrStream in(bytes.data(), 6);
  in.OpenReading();
  in.SetCharSizes(1, 2);
  UniChar c = 'q';
  EXPECT_EQ(in.GetChar(&c), 0);
  EXPECT_EQ(c, 'q');
  in.SetCharSizes(1, 1);
  in.GetChar(&c);
  EXPECT_EQ(c, 'a');
  EXPECT_EQ(in.FindByte('x'), 5);
  sWORD word = 0x0201;
  EXPECT_EQ(in.FindWord(word), 3);
  EXPECT_EQ(in.FindLong(0x7A7A7A7A), 0);
  EXPECT_EQ(in.GetPos(), 1);
  in.SetCharSizes(2, 2);
  in.GetChar(&c);
  EXPECT_EQ(c, UniChar('b' | (1 << 8)));

  uBYTE scrap[10];
  sLONG count = 10;
  EXPECT_EQ(in.GetData(scrap, &count), kStreamEndOfData);
  EXPECT_EQ(count, 3);
  EXPECT_GE(in.GetPos(), 0);
  EXPECT_EQ(in.GetLong(), 0);
  EXPECT_EQ(in.SetPos(0), 0);
  EXPECT_EQ(in.GetByte(), 'a');
}

TEST_F(VStreamsTest, PictureKindsAndTheirCodes) {
  EXPECT_EQ(GetPictureKind(MakeFourCharCode('G', 'I', 'F', ' ')), 101);
  EXPECT_EQ(GetPictureKind(MakeFourCharCode('P', 'I', 'C', 'T')), 1);
  EXPECT_EQ(GetPictureKind(MakeFourCharCode('P', 'N', 'G', 'f')), 0);  // written only
  EXPECT_EQ(GetPictureKind(0), 0);
  EXPECT_EQ(GetPictureFileType(101), MakeFourCharCode('G', 'I', 'F', 'f'));
  EXPECT_EQ(GetPictureFileType(108), MakeFourCharCode('8', 'B', 'P', 'S'));
  EXPECT_EQ(GetPictureFileType(2), 0u);
  EXPECT_EQ(NewPictureData(105), nullptr);
  EXPECT_EQ(NewPictureParser(107, nullptr, false), nullptr);
  // A picture value of a kind nothing makes: the two kinds are read, no value.
  std::string bytes("\x0A\0\0\0\x69\0\0\0", 8);
  VPtrStream in(bytes.data(), 8);
  in.OpenReading();
  EXPECT_EQ(in.GetValue(), nullptr);
  EXPECT_EQ(in.GetError(), 0);
  // A QuickDraw picture value comes back with its bytes.
  std::string pict("\x0A\0\0\0\x01\0\0\0\x02\0\0\0\x0E\0", 14);
  VPtrStream withPicture(pict.data(), sLONG(pict.size()));
  withPicture.OpenReading();
  std::unique_ptr<VValue> value(withPicture.GetValue());
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->GetValueKind(), 10);
  EXPECT_EQ(static_cast<VImageData*>(value.get())->GetDataSize(), 2);
}
