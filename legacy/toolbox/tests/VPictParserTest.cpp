// QuickDraw pictures read opcode by opcode, and the pass that narrows wide direct pixel
// components in place.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/core/VPictureKinds.h"
#include "legacy/toolbox/graphics/VPictParser.h"
#include "legacy/toolbox/streams/VStream.h"

using namespace oldbox;

namespace {

// A picture put together field by field, big-endian.
struct PictBytes {
  std::vector<uBYTE> b;
  PictBytes& W(uLONG v) {
    b.push_back(uBYTE(v >> 8));
    b.push_back(uBYTE(v));
    return *this;
  }
  PictBytes& L(uLONG v) { return W(v >> 16).W(v & 0xFFFF); }
  PictBytes& B(uBYTE v) {
    b.push_back(v);
    return *this;
  }
  PictBytes& Rect(sWORD top, sWORD left, sWORD bottom, sWORD right) {
    return W(uWORD(top)).W(uWORD(left)).W(uWORD(bottom)).W(uWORD(right));
  }
  PictBytes& Pad() {
    if (b.size() & 1) b.push_back(0);
    return *this;
  }
  sLONG Here() const { return sLONG(b.size()); }
};

// A direct pixel map of one row of two 32-bit pixels: the opcode, the base address, the pixel
// map (component size at 38 bytes from the opcode), the rectangles, the mode, a mask region for
// 0x9B, the rows (unpacked for packing type 1, else behind a count byte).
void PutDirectBits(PictBytes& p, uWORD opcode, uWORD packType, uWORD componentSize) {
  p.W(opcode).L(0xFF);
  p.W(0x8000 | 8).Rect(0, 0, 1, 2);
  p.W(0).W(packType).L(0).L(0x00480000).L(0x00480000);
  p.W(16).W(32).W(3).W(componentSize).L(0).L(0).L(0);
  p.Rect(0, 0, 1, 2).Rect(0, 0, 1, 2).W(0);
  if (opcode == 0x9B) p.W(10).Rect(0, 0, 1, 2);
  if (packType != 1) p.B(8);
  for (int i = 0; i < 8; ++i) p.B(uBYTE(0x10 + i));
  p.Pad();
}

struct SamplePict {
  PictBytes p;
  sLONG comment = 0, direct = 0, directRgn = 0, end = 0;
};

SamplePict MakeVersion2Pict(uWORD componentSize) {
  SamplePict s;
  PictBytes& p = s.p;
  p.W(0).Rect(0, 0, 10, 10).W(0x0011).W(0x02FF);
  p.W(0x0C00).L(0xFFFE0000).L(0x00480000).L(0x00480000).Rect(0, 0, 10, 10).L(0);
  p.W(0x001E);                           // no data
  p.W(0x0001).W(10).Rect(0, 0, 10, 10);  // clip region
  p.W(0x0009).L(0x55AA55AA).L(0x55AA55AA);
  s.comment = p.Here();
  p.W(0x00A1).W(100).W(3).B('a').B('b').B('c').Pad();
  p.W(0x0028).W(5).W(5).B(2).B('h').B('i').Pad();  // a long text
  p.W(0x0070).W(18).Rect(0, 0, 4, 4).W(0).W(0).W(4).W(4);  // a polygon of two points
  s.direct = p.Here();
  PutDirectBits(p, 0x9A, 1, componentSize);
  s.directRgn = p.Here();
  PutDirectBits(p, 0x9B, 4, componentSize);
  p.W(0x8201).L(3).B(1).B(2).B(3).Pad();  // a long reserved one
  s.end = p.Here();
  p.W(0x00FF);
  return s;
}

class VPictParserTest : public ToolboxTest {
 protected:
  VHandle HandleOf(const std::vector<uBYTE>& bytes) {
    return Memory()->NewHandleFromData(bytes.data(), sLONG(bytes.size()));
  }
  std::vector<uBYTE> BytesOf(VHandle h) {
    const char* data = *h;
    return std::vector<uBYTE>(data, data + Memory()->GetHandleSize(h));
  }
};

}  // namespace

TEST_F(VPictParserTest, AVersion2PictureIsWalkedOpcodeByOpcode) {
  SamplePict s = MakeVersion2Pict(16);
  VPtrStream stream(s.p.b.data(), s.p.Here());
  stream.OpenReading();
  VPictParser parser(&stream, false);
  ASSERT_EQ(parser.ReadHeader(), 0);
  EXPECT_EQ(parser.GetVersion(), 2);
  EXPECT_EQ(parser.GetFrame()[2], 10);
  EXPECT_EQ(stream.GetPos(), 14);
  EXPECT_EQ(parser.FindNextOpcode(0x009A), s.direct);
  EXPECT_EQ(parser.FindNextOpcode(0x009A), -1);
  stream.SetPos(0);
  EXPECT_EQ(parser.FindNextOpcode(0x00A1), s.comment);
  EXPECT_EQ(parser.FindNextOpcode(0x009B), s.directRgn);
  EXPECT_EQ(parser.FindNextOpcode(0x00FF), s.end);
  stream.SetPos(0);
  EXPECT_EQ(parser.FindNextOpcode(0x0090), -1);  // none before the end
  parser.Close();
  EXPECT_EQ(stream.CloseReading(), 0);
}

TEST_F(VPictParserTest, OpcodeDataLengths) {
  struct Case {
    uWORD opcode;
    std::vector<uBYTE> data;
    sLONG length;
  } cases[] = {
      {0x0000, {}, 0},
      {0x0003, {0, 0}, 2},
      {0x001A, {0, 0, 0, 0, 0, 0}, 6},
      {0x0060, std::vector<uBYTE>(12), 12},
      {0x0001, {0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9}, 12},
      {0x0001, {0, 8, 0, 0, 0, 0, 0, 0, 0, 0}, -1},   // a region shorter than its box
      {0x0001, {0, 40, 0, 0, 0, 0, 0, 0, 0, 0}, -1},  // beyond the bytes
      {0x002B, {1, 2, 3, 'a', 'b', 'c'}, 6},
      {0x00A1, {0, 1, 0, 2, 7, 7}, 6},
      {0x00D0, {0, 0, 0, 2, 7, 7}, 6},
      {0x00D0, {0x7F, 0xFF, 0xFF, 0xFF, 7, 7}, -1},
      {0x0C00, std::vector<uBYTE>(24), 24},
      {0x0C00, std::vector<uBYTE>(23), -1},
      {0x8000, {}, 0},
      {0x0012, {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6}, 16},
      {0x0011, {2, 0xFF}, 2},
  };
  for (const Case& c : cases) {
    std::vector<uBYTE> bytes = c.data;
    VPtrStream stream(bytes.data(), sLONG(bytes.size()));
    stream.OpenReading();
    EXPECT_EQ(GetPictOpcodeDataLength(&stream, sWORD(c.opcode)), c.length) << std::hex << c.opcode;
    EXPECT_EQ(stream.GetPos(), 0) << std::hex << c.opcode;
  }
}

TEST_F(VPictParserTest, AVersion1PictureHasByteOpcodes) {
  PictBytes p;
  p.W(0).Rect(0, 0, 4, 4).B(0x11).B(0x01);
  p.B(0x01).W(10).Rect(0, 0, 4, 4);  // clip region, no padding
  const sLONG text = p.Here();
  p.B(0x29).B(3).B(2).B('o').B('k');
  p.B(0xFF);
  VPtrStream stream(p.b.data(), p.Here());
  stream.OpenReading();
  VPictParser parser(&stream, false);
  ASSERT_EQ(parser.ReadHeader(), 0);
  EXPECT_EQ(parser.GetVersion(), 1);
  EXPECT_EQ(parser.FindNextOpcode(0x29), text);
  EXPECT_EQ(parser.FindNextOpcode(0x29), -1);
}

TEST_F(VPictParserTest, WideDirectComponentsAreCutTo8Once) {
  SamplePict s = MakeVersion2Pict(16);
  VHandle h = HandleOf(s.p.b);
  ASSERT_TRUE(LimitDirectBitsValue(h));
  std::vector<uBYTE> expected = s.p.b;
  for (sLONG at : {s.direct, s.directRgn}) {
    expected[size_t(at) + 38] = 0;
    expected[size_t(at) + 39] = 8;
  }
  EXPECT_EQ(BytesOf(h), expected);
  EXPECT_FALSE(LimitDirectBitsValue(h));
  EXPECT_EQ(BytesOf(h), expected);
  EXPECT_FALSE(Memory()->IsHandleLocked(h));  // its state is put back
  Memory()->LockHandle(h);
  EXPECT_FALSE(LimitDirectBitsValue(h));
  EXPECT_TRUE(Memory()->IsHandleLocked(h));
  Memory()->UnlockHandle(h);
  Memory()->DisposeHandle(h);

  SamplePict narrow = MakeVersion2Pict(8);
  h = HandleOf(narrow.p.b);
  EXPECT_FALSE(LimitDirectBitsValue(h));
  EXPECT_EQ(BytesOf(h), narrow.p.b);
  Memory()->DisposeHandle(h);
}

TEST_F(VPictParserTest, WhatIsNoPictureOrLiesAboutItsSizesIsLeftAlone) {
  EXPECT_FALSE(LimitDirectBitsValue(nullptr));
  std::vector<uBYTE> notPict(64, 0x9A);
  VHandle h = HandleOf(notPict);
  EXPECT_FALSE(LimitDirectBitsValue(h));
  EXPECT_EQ(BytesOf(h), notPict);
  Memory()->DisposeHandle(h);

  // The first direct pixel map's rows claim more bytes than the picture has: the walk stops
  // there, nothing is read beyond the bytes and nothing changes.
  SamplePict s = MakeVersion2Pict(16);
  std::vector<uBYTE> cut(s.p.b.begin(), s.p.b.begin() + s.direct + 60);
  h = HandleOf(cut);
  EXPECT_FALSE(LimitDirectBitsValue(h));
  EXPECT_EQ(BytesOf(h), cut);
  Memory()->DisposeHandle(h);

  // Every prefix of the sample reads without going past its end.
  for (size_t n = 0; n < s.p.b.size(); ++n) {
    std::vector<uBYTE> prefix(s.p.b.begin(), s.p.b.begin() + sLONG(n));
    h = Memory()->NewHandleFromData(prefix.data(), sLONG(n));
    LimitDirectBitsValue(h);
    Memory()->DisposeHandle(h);
  }
}

TEST_F(VPictParserTest, TheFactoryMakesPictParsersForPictAndQuickTime) {
  std::vector<uBYTE> bytes = MakeVersion2Pict(8).p.b;
  VPtrStream stream(bytes.data(), sLONG(bytes.size()));
  stream.OpenReading();
  for (sLONG kind : {1, 105}) {
    std::unique_ptr<VPictureParser> parser(NewPictureParser(kind, &stream, true));
    ASSERT_NE(dynamic_cast<VPictParser*>(parser.get()), nullptr) << kind;
    EXPECT_TRUE(parser->GetFlag());
    stream.SetPos(0);
    EXPECT_EQ(parser->ReadHeader(), 0);
  }
  // The other formats have parsers that do not open and read nothing.
  for (sLONG kind : {2, 3, 4, 5, 100, 101, 102, 103, 104, 106}) {
    std::unique_ptr<VPictureParser> parser(NewPictureParser(kind, &stream, false));
    ASSERT_NE(parser, nullptr) << kind;
    EXPECT_EQ(dynamic_cast<VPictParser*>(parser.get()), nullptr) << kind;
    EXPECT_EQ(parser->Open(), -2) << kind;
    EXPECT_EQ(parser->GetStatus(), 0);
    EXPECT_EQ(parser->ReadAsPict(), nullptr);
    EXPECT_EQ(parser->ReadAsMetafile(), nullptr);
    parser->Close();
  }
  EXPECT_EQ(NewPictureParser(107, &stream, false), nullptr);
}

namespace {

// A version 2 picture as the opcode search sees it: size and frame, then opcodes from offset
// 10 (522 behind a file header).
PictBytes SearchedPict(bool fileHeader) {
  PictBytes p;
  if (fileHeader) p.b.assign(512, 0xEE);
  p.W(0).Rect(0, 0, 10, 10);
  return p;
}

}  // namespace

TEST_F(VPictParserTest, TheSearchStartsAtTheFirstOpcodeWithOrWithoutTheFileHeader) {
  for (bool fileHeader : {false, true}) {
    PictBytes p = SearchedPict(fileHeader);
    p.W(0x0011).W(0x02FF).W(0x0C00).L(0xFFFFFFFF).L(0).L(0).L(0).L(0).L(0);
    p.W(0x00FF);
    VPtrStream stream(p.b.data(), p.Here());
    VPictParser parser(&stream, fileHeader);
    EXPECT_EQ(parser.FindOpcode(0x0011), -1);  // closed
    ASSERT_EQ(parser.Open(), 0);
    EXPECT_EQ(parser.Open(), kStreamAlreadyOpen);
    EXPECT_EQ(parser.FindOpcode(0x0011), fileHeader ? 522 : 10);
    EXPECT_EQ(stream.GetPos(), fileHeader ? 526 : 14);  // after its data
    EXPECT_EQ(parser.FindOpcode(0x0C00), fileHeader ? 526 : 14);
    EXPECT_EQ(parser.FindOpcode(0x0C00), -1);
    parser.Close();
    EXPECT_FALSE(parser.IsOpen());
    EXPECT_EQ(stream.OpenReading(), kStreamOK);  // closed by the parser
    stream.CloseReading();
  }
}

TEST_F(VPictParserTest, EachSearchGoesOnAfterThePreviousMatch) {
  PictBytes p = SearchedPict(false);
  p.W(0x0011).W(0x02FF);
  const sLONG first = p.Here();
  p.W(0x00A1).W(100).W(3).B('a').B('b').B('c').Pad();
  const sLONG second = p.Here();
  p.W(0x00A1).W(101).W(0);
  // A text of 200 characters (its count is unsigned), an odd length padded.
  p.W(0x0028).W(1).W(1).B(200);
  for (int i = 0; i < 200; ++i) p.B('x');
  p.Pad();
  // A compressed image skipped by its 32-bit length.
  p.W(0x8200).L(5).B(1).B(2).B(3).B(4).B(5).Pad();
  const sLONG third = p.Here();
  p.W(0x00A1).W(102).W(2).W(0x4142);
  p.W(0x00FF);
  VPtrStream stream(p.b.data(), p.Here());
  VPictParser parser(&stream, false);
  ASSERT_EQ(parser.Open(), 0);
  EXPECT_EQ(parser.FindOpcode(0x00A1), first);
  EXPECT_EQ(parser.FindOpcode(0x00A1), second);
  EXPECT_EQ(parser.FindOpcode(0x00A1), third);
  EXPECT_EQ(parser.FindOpcode(0x00A1), -1);
  // The whole picture is searched whatever was searched before.
  const sWORD some[] = {0x0090, sWORD(0x8200)};
  EXPECT_TRUE(parser.ContainsAnyOpcode(some, 2));
  EXPECT_FALSE(parser.ContainsAnyOpcode(some, 1));
  EXPECT_FALSE(parser.ContainsAnyOpcode(some, 0));
  EXPECT_FALSE(parser.ContainsAnyOpcode(nullptr, 2));
  const sWORD text[] = {0x0028};
  stream.SetPos(first);
  EXPECT_TRUE(parser.ContainsAnyOpcode(text, 1));
  parser.Close();
  EXPECT_FALSE(parser.ContainsAnyOpcode(text, 1));
}

TEST_F(VPictParserTest, APictureCutInMidOpcodeEndsTheSearch) {
  PictBytes whole = SearchedPict(false);
  whole.W(0x0011).W(0x02FF).W(0x00A1).W(100).W(40);
  for (int i = 0; i < 40; ++i) whole.B(uBYTE(i));
  whole.W(0x0022).W(1).W(2).W(3).W(0x00FF);
  // Every cut inside the comment's data or the line after it: exactly the bytes kept, so a read
  // past them is caught.
  for (sLONG cut = 16; cut < whole.Here() - 2; ++cut) {
    std::unique_ptr<uBYTE[]> bytes(new uBYTE[size_t(cut)]);
    std::memcpy(bytes.get(), whole.b.data(), size_t(cut));
    VPtrStream stream(bytes.get(), cut);
    VPictParser parser(&stream, false);
    ASSERT_EQ(parser.Open(), 0);
    EXPECT_EQ(parser.FindOpcode(0x0022), -1) << cut;
    const sWORD line[] = {0x0022};
    EXPECT_FALSE(parser.ContainsAnyOpcode(line, 1)) << cut;
    parser.Close();
  }
  VPtrStream stream(whole.b.data(), whole.Here());
  VPictParser parser(&stream, false);
  ASSERT_EQ(parser.Open(), 0);
  EXPECT_EQ(parser.FindOpcode(0x0022), 60);
}
