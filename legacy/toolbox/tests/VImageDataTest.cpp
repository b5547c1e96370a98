// Picture values: the stream and hexadecimal forms byte for byte, handles owned or only
// referenced, sizes from headers and frames, and lengths that claim more than there is.
#include <gtest/gtest.h>

#include <string>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/core/VPictureKinds.h"
#include "legacy/toolbox/graphics/VGraphics.h"
#include "legacy/toolbox/graphics/VImageData.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/streams/VStream.h"

using namespace oldbox;

namespace {

using ImageDataTest = ToolboxTest;

// A picture of 14 bytes: size 14, frame (1, 2, 21, 42) in the machine's order, then two opcodes.
std::string NativePicture() {
  const sWORD header[5] = {14, 1, 2, 21, 42};
  std::string bytes(reinterpret_cast<const char*>(header), 10);
  return bytes + std::string("\x00\x11\x02\xFF", 4);
}
// The same picture as streams and files hold it: the header big-endian.
const std::string kBigEndianPicture("\x00\x0E\x00\x01\x00\x02\x00\x15\x00\x2A\x00\x11\x02\xFF", 14);

std::string HandleBytes(VHandle h) {
  return std::string(*h, size_t(VMemoryMgr::Get()->GetHandleSize(h)));
}

// A big-endian stream reading its own copy of the bytes.
struct BigEndianIn {
  std::string bytes;
  VPtrStream stream;
  explicit BigEndianIn(std::string b) : bytes(std::move(b)), stream(bytes.data(), sLONG(bytes.size())) {
    stream.OpenReading();
    stream.SetPlatforms(1, 2);
  }
  VStream* get() { return &stream; }
};

}  // namespace

TEST_F(ImageDataTest, EmptyPicturesStreamAsSizeZero) {
  VPictData empty;
  EXPECT_EQ(empty.GetWidth(), 0);
  EXPECT_EQ(empty.GetHeight(), 0);
  EXPECT_FALSE(empty.HasData());
  const std::string tagged = WriteThroughHandleStream(2, 1, [&](VStream& s) { empty.WriteToStream(&s, 0x5656414C); });
  EXPECT_EQ(tagged, std::string("\x00\x00\x00\x0A\x00\x00\x00\x01\x00\x00\x00\x00", 12));
  EXPECT_EQ(WriteThroughHandleStream(2, 1, [&](VStream& s) { empty.WriteToStream(&s, 0); }), std::string(4, '\0'));
  BigEndianIn in(std::string(4, '\0'));
  VPictData back(NativePicture().data(), 14);
  EXPECT_EQ(back.ReadFromStream(in.get(), 0), 0);
  EXPECT_FALSE(back.HasData());
  EXPECT_EQ(back.GetValueKind(), 10);
  EXPECT_FALSE(back.IsSingle());
  EXPECT_EQ(back.CompareTo(empty, false), -1000);
}

TEST_F(ImageDataTest, PicturesAreBigEndianOnlyInsideTheStream) {
  const std::string native = NativePicture();
  VPictData picture(native.data(), sLONG(native.size()));
  EXPECT_EQ(picture.GetWidth(), 40);
  EXPECT_EQ(picture.GetHeight(), 20);
  const std::string streamed = WriteThroughHandleStream(2, 1, [&](VStream& s) { picture.WriteToStream(&s, 0); });
  EXPECT_EQ(streamed, std::string("\x00\x00\x00\x0E", 4) + kBigEndianPicture);
  // The value's own bytes are as they were.
  EXPECT_EQ(HandleBytes(static_cast<VHandle>(picture.GetHandle())), native);
  BigEndianIn in(streamed);
  VPictData back;
  EXPECT_EQ(back.ReadFromStream(in.get(), 0), 0);
  EXPECT_EQ(HandleBytes(static_cast<VHandle>(back.GetHandle())), native);
  // The hexadecimal form holds the same bytes; line breaks anywhere read the same.
  const std::string hex = WriteThroughHandleStream(2, 1, [&](VStream& s) { picture.WriteHex(&s); });
  EXPECT_EQ(hex, "000E000100020015002A001102FF");
  const std::string broken = "00\r\n0E0\n00100020015002A001102F\r\nF;rest";
  BigEndianIn text(broken);
  VPictData fromHex;
  fromHex.ReadHex(text.get(), ';', 1);
  EXPECT_EQ(HandleBytes(static_cast<VHandle>(fromHex.GetHandle())), native);
  // Without the terminator the stream's end stops the reading.
  BigEndianIn cut("000E00");
  fromHex.ReadHex(cut.get(), ';', 0);
  EXPECT_EQ(fromHex.GetDataSize(), 3);
  EXPECT_EQ(fromHex.GetWidth(), 0);  // shorter than its header: no size, nothing read past it
}

TEST_F(ImageDataTest, LengthsPastTheBytesThereAreReadNothing) {
  // The size claims a gigabyte; four bytes follow.
  const std::string lying("\x40\x00\x00\x00\x00\x0E\x00\x01", 8);
  BigEndianIn in(lying);
  VPictData p;
  EXPECT_EQ(p.ReadFromStream(in.get(), 0), kStreamNoMemory);
  EXPECT_NE(in.stream.GetError(), kStreamOK);  // whoever reads on learns of it
  EXPECT_FALSE(p.HasData());
  BigEndianIn again(lying);
  VEmfData e;
  EXPECT_EQ(e.ReadFromStream(again.get(), 0), kStreamNoMemory);
  EXPECT_FALSE(e.HasData());
  BigEndianIn negative(std::string("\xFF\xFF\xFF\xF0\x00\x00", 6));
  EXPECT_EQ(p.ReadFromStream(negative.get(), 0), kStreamNoMemory);
  // A value read through the stream's value reader fails as a whole.
  BigEndianIn tagged(std::string("\x00\x00\x00\x0A\x00\x00\x00\x01\x40\x00\x00\x00\x00\x0E", 14));
  std::unique_ptr<VValue> value(tagged.stream.GetValue());
  EXPECT_NE(tagged.stream.GetError(), kStreamOK);
  // A picture shorter than its header answers no size and its header is not read past.
  VPictData tiny("\x01\x02\x03", 3);
  EXPECT_EQ(tiny.GetWidth(), 0);
  EXPECT_EQ(WriteThroughHandleStream(2, 1, [&](VStream& s) { tiny.WriteToStream(&s, 0); }),
            std::string("\x00\x00\x00\x03\x02\x01\x03", 7));
}

TEST_F(ImageDataTest, ReferencedHandlesStayTheCallers) {
  const std::string native = NativePicture();
  VHandle mine = Memory()->NewHandleFromData(native.data(), sLONG(native.size()));
  {
    VPictData referencing(mine, false);
    BigEndianIn in(std::string("\x00\x00\x00\x0E", 4) + kBigEndianPicture);
    EXPECT_EQ(referencing.ReadFromStream(in.get(), 0), 0);
    EXPECT_NE(referencing.GetHandle(), mine);
    EXPECT_TRUE(referencing.OwnsHandle());
  }
  EXPECT_EQ(HandleBytes(mine), native);
  // Detached, the handle is the caller's; a copy owns its own.
  VPictData owner(mine, true);
  VPictData copy(owner);
  EXPECT_NE(copy.GetHandle(), owner.GetHandle());
  EXPECT_EQ(owner.DetachHandle(), mine);
  EXPECT_FALSE(owner.OwnsHandle());
  EXPECT_FALSE(owner.HasData());  // the handle is the caller's now
  // Its own handle given back is kept, not disposed.
  VPictData again(mine, true);
  again.SetHandle(mine, true);
  EXPECT_EQ(again.GetWidth(), 40);
  again.DetachHandle();
  Memory()->DisposeHandle(mine);
}

TEST_F(ImageDataTest, ReplacingAPictureDiscardsItsRendition) {
  const std::string native = NativePicture();
  VPictData p(native.data(), sLONG(native.size()));
  p.SetCachedRendition(new VEmfData);
  EXPECT_NE(p.GetCachedRendition(), nullptr);
  p.FromBlock(native.data(), sLONG(native.size()));
  EXPECT_EQ(p.GetCachedRendition(), nullptr);
  p.SetError(0);
  p.SetError(600);
  p.SetError(100);
  EXPECT_EQ(p.GetFirstError(), 600);
  EXPECT_EQ(p.GetLastError(), 100);
}

TEST_F(ImageDataTest, MetafilesMeasureInScreenPixelsAndStreamTheirBits) {
  InitGraphics();
  // One inch square, recorded on the screen's resolution.
  win32::HDC screen = win32::CreateCompatibleDC(nullptr);
  VPictureRecorder recorder(screen, 0, 0, 96, 96, false);
  recorder.FillRect(0, 0, 96, 96);
  VEmfData* emf = recorder.CloseAsEmfData();
  ASSERT_NE(emf, nullptr);
  win32::ENHMETAHEADER header;
  win32::GetEnhMetaFileHeader(static_cast<win32::HENHMETAFILE>(emf->GetHandle()), sizeof header, &header);
  EXPECT_EQ(header.rclFrame.right - header.rclFrame.left, 2540);
  EXPECT_EQ(emf->GetWidth(), 96);
  EXPECT_EQ(emf->GetHeight(), 96);
  const std::string streamed = WriteThroughHandleStream(2, 2, [&](VStream& s) { emf->WriteToStream(&s, 0x5656414C); });
  const sLONG bits = emf->GetDataSize();
  ASSERT_EQ(streamed.size(), size_t(12 + bits));
  EXPECT_EQ(streamed.substr(0, 8), std::string("\x0A\x00\x00\x00\x02\x00\x00\x00", 8));
  // Read into a value that only references a metafile: that one stays alive.
  VEmfData referencing(static_cast<win32::HENHMETAFILE>(emf->GetHandle()), false);
  VPtrStream in(streamed.data() + 8, sLONG(streamed.size() - 8));
  in.OpenReading();
  EXPECT_EQ(referencing.ReadFromStream(&in, 0), 0);
  EXPECT_EQ(referencing.GetDataSize(), bits);
  EXPECT_EQ(emf->GetDataSize(), bits);
  // Of a QuickDraw picture without a pixel map nothing is made here; a Windows metafile holds
  // nothing and says so.
  const std::string native = NativePicture();
  VPictData pict(native.data(), sLONG(native.size()));
  VEmfData fromPict(pict);
  EXPECT_FALSE(fromPict.HasData());
  VWmfData wmf(*emf);
  EXPECT_TRUE(wmf.HasData());
  EXPECT_EQ(WriteThroughHandleStream(2, 2, [&](VStream& s) { wmf.WriteHex(&s); }), "");
  VEmfData copy(*emf);
  EXPECT_NE(copy.GetHandle(), emf->GetHandle());
  EXPECT_EQ(copy.GetDataSize(), bits);
  delete emf;
  EXPECT_EQ(recorder.CloseAsEmfData(), nullptr);
  win32::DeleteDC(screen);
  ShutdownGraphics();
}

TEST_F(ImageDataTest, PictureShapesTakeTheirValuesSize) {
  const std::string native = NativePicture();
  VPicture fromBytes(native.data(), sLONG(native.size()), 1);
  ASSERT_NE(fromBytes.GetPictureData(), nullptr);
  EXPECT_EQ(fromBytes.GetWidth(), 40);
  EXPECT_EQ(fromBytes.GetHeight(), 20);
  EXPECT_EQ(fromBytes.GetDrawMode(), 1);
  EXPECT_EQ(fromBytes.GetDrawFlags(), 0);
  FakeResourceFile file;
  VPicture missing(&file, 128, nullptr);
  EXPECT_EQ(missing.GetPictureData(), nullptr);
  EXPECT_EQ(missing.GetWidth(), 0);
  file.Put(0x50494354, 128, native);
  VPicture fromResource(&file, 128, nullptr);
  ASSERT_NE(fromResource.GetPictureData(), nullptr);
  EXPECT_EQ(fromResource.GetWidth(), 40);
}
