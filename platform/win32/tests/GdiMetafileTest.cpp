// Enhanced metafiles: the records a metafile DC writes, their bytes kept exactly, playing them
// back (scaled, skipping unknown records) and refusing bytes that do not hold together.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/win32/gdi/Gdi.h"

using namespace win32;

namespace {

constexpr COLORREF kMetaRed = RGB(255, 0, 0);
constexpr COLORREF kMetaPaper = RGB(255, 255, 255);

std::vector<uint8_t> Bits(HENHMETAFILE m) {
  std::vector<uint8_t> out(GetEnhMetaFileBits(m, 0, nullptr));
  EXPECT_EQ(GetEnhMetaFileBits(m, UINT(out.size()), out.data()), out.size());
  return out;
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

std::vector<uint32_t> RecordTypes(const std::vector<uint8_t>& b) {
  std::vector<uint32_t> types;
  for (size_t at = 0; at + 8 <= b.size();) {
    types.push_back(U32(b, at));
    const uint32_t size = U32(b, at + 4);
    if (size < 8) break;
    at += size;
  }
  return types;
}

struct Surface {
  nexa::VRefPtr<nexa::VDrawSurface> surface;
  HDC dc;
  Surface(int w, int h) {
    surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(w, h));
    dc = CreateSurfaceDC(surface.Get());
    RECT all{0, 0, w, h};
    FillRect(dc, &all, GetStockObject(WHITE_BRUSH));
  }
  ~Surface() { DeleteDC(dc); }
};

// A scene drawn on any DC: shapes, a region, text, a copied bitmap.
void DrawScene(HDC dc, HDC bitmapSource) {
  HBRUSH red = CreateSolidBrush(kMetaRed);
  HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  HGDIOBJ oldBrush = SelectObject(dc, red), oldPen = SelectObject(dc, blue);
  Rectangle(dc, 2, 2, 30, 20);
  SelectObject(dc, GetStockObject(GRAY_BRUSH));
  Ellipse(dc, 32, 2, 60, 20);
  const POINT triangle[] = {{5, 40}, {25, 25}, {45, 40}};
  Polygon(dc, triangle, 3);
  MoveToEx(dc, 0, 45, nullptr);
  LineTo(dc, 60, 45);
  HRGN region = CreateRectRgn(50, 25, 60, 35);
  FillRgn(dc, region, red);
  DeleteObject(region);
  LOGFONTW lf;
  lf.lfHeight = -12;
  std::u16string face = u"Arial";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 128, 0));
  TextOutW(dc, 2, 47, u"Meta", 4);
  if (bitmapSource) BitBlt(dc, 62, 2, 8, 8, bitmapSource, 0, 0, SRCCOPY);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(font);
  DeleteObject(red);
  DeleteObject(blue);
}

// A checked 8 x 8 bitmap in a memory DC.
struct Checker {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  Checker() {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi;
    bi.bmiHeader.biWidth = 8;
    bi.bmiHeader.biHeight = -8;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) SetPixel(dc, x, y, (x + y) % 2 ? RGB(0, 0, 0) : RGB(255, 255, 0));
  }
  ~Checker() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

}  // namespace

TEST(GdiMetafile, RecordsTheDrawingAsRecords) {
  Surface reference(80, 60);
  Checker checker;
  HDC meta = CreateEnhMetaFileW(reference.dc, nullptr, nullptr, u"Test\0Scene\0");
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(GetDeviceCaps(meta, TECHNOLOGY), DT_RASDISPLAY);
  EXPECT_EQ(GetDeviceCaps(meta, HORZRES), 80);
  DrawScene(meta, checker.dc);
  HENHMETAFILE m = CloseEnhMetaFile(meta);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetDeviceCaps(meta, HORZRES), 0);  // the DC is gone
  const std::vector<uint8_t> bits = Bits(m);
  ENHMETAHEADER header;
  ASSERT_EQ(GetEnhMetaFileHeader(m, sizeof header, &header), sizeof header);
  EXPECT_EQ(header.iType, EMR_HEADER);
  EXPECT_EQ(header.dSignature, 0x464D4520u);
  EXPECT_EQ(header.nBytes, bits.size());
  EXPECT_EQ(header.szlDevice.cx, 80);
  EXPECT_EQ(header.nDescription, 12u);
  EXPECT_EQ(header.rclBounds.left, 0);
  EXPECT_EQ(header.rclBounds.right, 69);
  const std::vector<uint32_t> types = RecordTypes(bits);
  EXPECT_EQ(types.size(), header.nRecords);
  EXPECT_EQ(types.front(), EMR_HEADER);
  EXPECT_EQ(types.back(), EMR_EOF);
  for (uint32_t wanted : {EMR_CREATEBRUSHINDIRECT, EMR_CREATEPEN, EMR_SELECTOBJECT, EMR_RECTANGLE, EMR_ELLIPSE,
                          EMR_POLYGON16, EMR_MOVETOEX, EMR_LINETO, EMR_FILLRGN, EMR_EXTCREATEFONTINDIRECTW,
                          EMR_SETBKMODE, EMR_SETTEXTCOLOR, EMR_EXTTEXTOUTW, EMR_BITBLT, EMR_DELETEOBJECT})
    EXPECT_NE(std::find(types.begin(), types.end(), wanted), types.end()) << "record " << wanted;
  DeleteEnhMetaFile(m);
}

TEST(GdiMetafile, PlayingDrawsWhatWasRecorded) {
  Checker checker;
  Surface direct(80, 60);
  DrawScene(direct.dc, checker.dc);
  Surface reference(80, 60);
  SetDeviceSizeMillimetres(reference.dc, 80, 60);  // a millimetre a pixel
  const RECT mmFrame{0, 0, 8000, 6000};
  HDC meta = CreateEnhMetaFileW(reference.dc, nullptr, &mmFrame, nullptr);
  DrawScene(meta, checker.dc);
  HENHMETAFILE m = CloseEnhMetaFile(meta);
  Surface played(80, 60);
  const RECT all{0, 0, 80, 60};
  ASSERT_TRUE(PlayEnhMetaFile(played.dc, m, &all));
  EXPECT_EQ(nexa::VDrawSurface::CountDifferentPixels(*direct.surface, *played.surface, 0), 0);
  // The DC's own state is as it was.
  EXPECT_EQ(GetTextColor(played.dc), RGB(0, 0, 0));
  EXPECT_EQ(GetCurrentObject(played.dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  // Twice as large into a rectangle twice the frame's size.
  Surface large(160, 120);
  const RECT twice{0, 0, 160, 120};
  PlayEnhMetaFile(large.dc, m, &twice);
  EXPECT_EQ(GetPixel(large.dc, 100, 55), kMetaRed);  // the region (50, 25)-(60, 35), doubled
  EXPECT_EQ(GetPixel(large.dc, 121, 55), kMetaPaper);
  EXPECT_EQ(GetPixel(large.dc, 124, 4), RGB(255, 255, 0));  // the bitmap's first cell, 2 x 2
  EXPECT_EQ(GetPixel(large.dc, 125, 5), RGB(255, 255, 0));
  EXPECT_EQ(GetPixel(large.dc, 126, 4), RGB(0, 0, 0));
  DeleteEnhMetaFile(m);
}

TEST(GdiMetafile, FramesComeFromTheReferenceDevice) {
  // 1280 pixels across 320 mm: a pixel is 25 hundredths of a millimetre.
  Surface reference(1280, 100);
  SetDeviceSizeMillimetres(reference.dc, 320, 25);
  HDC meta = CreateEnhMetaFileW(reference.dc, nullptr, nullptr, nullptr);
  Rectangle(meta, 10, 20, 110, 70);  // 100 x 50 pixels
  HENHMETAFILE m = CloseEnhMetaFile(meta);
  ENHMETAHEADER header;
  GetEnhMetaFileHeader(m, sizeof header, &header);
  EXPECT_EQ(header.rclFrame.left, 250);
  EXPECT_EQ(header.rclFrame.right, 2750);
  EXPECT_EQ(header.szlMillimeters.cx, 320);
  EXPECT_EQ(header.szlMicrometers.cx, 320000);
  DeleteEnhMetaFile(m);
}

TEST(GdiMetafile, AMemoryDCReferenceAnswersForItsDevice) {
  // Recorded on a memory DC made compatible with the 320 mm, 1280-pixel page: the page frames it.
  Surface page(1280, 100);
  SetDeviceSizeMillimetres(page.dc, 320, 25);
  HDC mem = CreateCompatibleDC(page.dc);
  HDC meta = CreateEnhMetaFileW(mem, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(meta, HORZRES), 1280);
  EXPECT_EQ(GetDeviceCaps(meta, HORZSIZE), 320);
  // And a memory DC made compatible with the recording answers for the same device.
  HDC fromMeta = CreateCompatibleDC(meta);
  EXPECT_EQ(GetDeviceCaps(fromMeta, HORZRES), 1280);
  EXPECT_EQ(GetDeviceCaps(fromMeta, HORZSIZE), 320);
  DeleteDC(fromMeta);
  Rectangle(meta, 10, 20, 110, 70);
  HENHMETAFILE m = CloseEnhMetaFile(meta);
  ENHMETAHEADER header;
  GetEnhMetaFileHeader(m, sizeof header, &header);
  EXPECT_EQ(header.rclFrame.left, 250);
  EXPECT_EQ(header.rclFrame.right, 2750);
  DeleteEnhMetaFile(m);
  DeleteDC(mem);
}

TEST(GdiMetafile, BytesRoundTripExactly) {
  Surface reference(40, 40);
  HDC meta = CreateEnhMetaFileW(reference.dc, nullptr, nullptr, nullptr);
  DrawScene(meta, nullptr);
  HENHMETAFILE m = CloseEnhMetaFile(meta);
  const std::vector<uint8_t> recorded = Bits(m);
  HENHMETAFILE again = SetEnhMetaFileBits(UINT(recorded.size()), recorded.data());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Bits(again), recorded);
  HENHMETAFILE copy = CopyEnhMetaFileW(again, nullptr);
  EXPECT_EQ(Bits(copy), recorded);
  for (HENHMETAFILE h : {m, again, copy}) DeleteEnhMetaFile(h);
}

// A metafile made by hand from the record layouts: the header (108 bytes, no description), a
// background colour, a record of a type nobody knows, a brush, its selection, a rectangle and
// the end.
std::vector<uint8_t> HandMadeMetafile(uint32_t unknownSize) {
  std::vector<uint8_t> b;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  u32(1), u32(108);
  u32(0), u32(0), u32(9), u32(9);        // bounds
  u32(0), u32(0), u32(1000), u32(1000);  // frame: 10 mm
  u32(0x464D4520), u32(0x10000);
  const size_t bytesAt = b.size();
  u32(0), u32(7);  // bytes (set below), records
  u32(2);          // two handles, no reserved
  u32(0), u32(0), u32(0);
  u32(10), u32(10), u32(10), u32(10);  // 10 pixels in 10 mm
  u32(0), u32(0), u32(0);
  u32(10000), u32(10000);
  u32(0x7777), u32(unknownSize);  // unknown
  for (uint32_t i = 8; i < unknownSize; i += 4) u32(0xDEADBEEF);
  u32(39), u32(24), u32(1), u32(0), u32(RGB(255, 0, 0)), u32(0);  // brush 1: solid red
  u32(37), u32(12), u32(1);                                       // select it
  u32(37), u32(12), u32(0x80000000 | 8);                          // the null pen
  u32(43), u32(24), u32(2), u32(2), u32(8), u32(8);               // rectangle
  u32(14), u32(20), u32(0), u32(16), u32(20);                     // end
  const uint32_t total = uint32_t(b.size());
  for (int i = 0; i < 4; ++i) b[bytesAt + size_t(i)] = uint8_t(total >> (8 * i));
  return b;
}

TEST(GdiMetafile, HandMadeBytesPlayAndUnknownRecordsAreSkipped) {
  const std::vector<uint8_t> bytes = HandMadeMetafile(16);
  HENHMETAFILE m = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Bits(m), bytes);
  Surface s(10, 10);
  const RECT all{0, 0, 10, 10};
  ASSERT_TRUE(PlayEnhMetaFile(s.dc, m, &all));
  // Without a pen, (2, 2, 8, 8) is 6 x 6 less a pixel right and below.
  EXPECT_EQ(GetPixel(s.dc, 2, 2), kMetaRed);
  EXPECT_EQ(GetPixel(s.dc, 6, 6), kMetaRed);
  EXPECT_EQ(GetPixel(s.dc, 7, 7), kMetaPaper);
  EXPECT_EQ(GetPixel(s.dc, 1, 1), kMetaPaper);
  DeleteEnhMetaFile(m);
}

TEST(GdiMetafile, BytesThatDoNotHoldTogetherAreRefused) {
  const std::vector<uint8_t> good = HandMadeMetafile(16);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.end() - 20)});
  std::vector<uint8_t> zero = HandMadeMetafile(16);
  zero[108 + 4] = 0;  // the unknown record's size
  cases.push_back({"record of size 0", zero});
  std::vector<uint8_t> odd = HandMadeMetafile(16);
  odd[108 + 4] = 14;
  cases.push_back({"size not a multiple of 4", odd});
  std::vector<uint8_t> past = HandMadeMetafile(16);
  past[108 + 5] = 0x10;  // 4 KB past the end
  cases.push_back({"record past the end", past});
  std::vector<uint8_t> signature = good;
  signature[40] = 'X';
  cases.push_back({"signature", signature});
  cases.push_back({"empty", {}});
  for (const Case& k : cases) {
    SetLastError(0);
    EXPECT_EQ(SetEnhMetaFileBits(UINT(k.bytes.size()), k.bytes.data()), nullptr) << k.what;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << k.what;
  }
}

TEST(GdiMetafile, RecordsWithLengthsBeyondThemDrawNothing) {
  // A polygon claiming a million points, in a record of 40 bytes.
  std::vector<uint8_t> bytes = HandMadeMetafile(40);
  const size_t unknown = 108;
  bytes[unknown] = 86;                                           // EMR_POLYGON16
  bytes[unknown + 24] = 0x40, bytes[unknown + 25] = 0x42, bytes[unknown + 26] = 0x0F, bytes[unknown + 27] = 0;
  // (1000000 points)
  HENHMETAFILE m = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
  ASSERT_NE(m, nullptr);
  Surface s(10, 10);
  const RECT all{0, 0, 10, 10};
  EXPECT_TRUE(PlayEnhMetaFile(s.dc, m, &all));
  EXPECT_EQ(GetPixel(s.dc, 3, 3), kMetaRed);  // the rest still plays
  DeleteEnhMetaFile(m);
}

TEST(GdiMetafile, FilesAreWrittenWholeOrNotAtAll) {
  char folder[] = "/tmp/gdi-metafile-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/scene.emf";
  std::u16string wide(path.begin(), path.end());
  HDC meta = CreateEnhMetaFileW(nullptr, wide.c_str(), nullptr, nullptr);
  DrawScene(meta, nullptr);
  HENHMETAFILE m = CloseEnhMetaFile(meta);
  ASSERT_NE(m, nullptr);
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, Bits(m));
  DeleteEnhMetaFile(m);
  // A folder that does not exist: no metafile, and nothing left behind.
  const std::string missing = std::string(folder) + "/no/such/scene.emf";
  std::u16string wideMissing(missing.begin(), missing.end());
  HDC other = CreateEnhMetaFileW(nullptr, wideMissing.c_str(), nullptr, nullptr);
  Rectangle(other, 0, 0, 5, 5);
  EXPECT_EQ(CloseEnhMetaFile(other), nullptr);
  EXPECT_NE(GetLastError(), 0u);
  std::remove(path.c_str());
  rmdir(folder);
}

TEST(GdiWinMetafile, EnhancedToWindowsAndBack) {
  Checker checker;
  Surface reference(80, 60);
  SetDeviceSizeMillimetres(reference.dc, 80, 60);
  const RECT frame{0, 0, 8000, 6000};
  HDC meta = CreateEnhMetaFileW(reference.dc, nullptr, &frame, nullptr);
  DrawScene(meta, checker.dc);
  HENHMETAFILE m = CloseEnhMetaFile(meta);
  std::vector<uint8_t> wmf(GetWinMetaFileBits(m, 0, nullptr, MM_TEXT, nullptr));
  ASSERT_GT(wmf.size(), 18u);
  ASSERT_EQ(GetWinMetaFileBits(m, UINT(wmf.size()), wmf.data(), MM_TEXT, nullptr), wmf.size());
  // The header: a memory metafile of 9 words, version 3, its size in words; the end record last.
  EXPECT_EQ(wmf[0], 1);
  EXPECT_EQ(wmf[2], 9);
  EXPECT_EQ(wmf[4] | wmf[5] << 8, 0x300);
  EXPECT_EQ(size_t(U32(wmf, 6)) * 2, wmf.size());
  const std::vector<uint8_t> end(wmf.end() - 6, wmf.end());
  EXPECT_EQ(end, (std::vector<uint8_t>{3, 0, 0, 0, 0, 0}));
  METAFILEPICT picture;
  picture.xExt = 8000, picture.yExt = 6000;
  HENHMETAFILE back = SetWinMetaFileBits(UINT(wmf.size()), wmf.data(), reference.dc, &picture);
  ASSERT_NE(back, nullptr);
  Surface direct(80, 60), played(80, 60);
  DrawScene(direct.dc, checker.dc);
  const RECT all{0, 0, 80, 60};
  PlayEnhMetaFile(played.dc, back, &all);
  EXPECT_EQ(nexa::VDrawSurface::CountDifferentPixels(*direct.surface, *played.surface, 0), 0);
  DeleteEnhMetaFile(m);
  DeleteEnhMetaFile(back);
}

TEST(GdiWinMetafile, HandMadeRecordsPlayAndBadOnesStop) {
  std::vector<uint8_t> w;
  auto u16 = [&](uint16_t v) { w.push_back(uint8_t(v)), w.push_back(uint8_t(v >> 8)); };
  auto record = [&](uint16_t function, std::initializer_list<uint16_t> words) {
    const uint32_t size = uint32_t(3 + words.size());
    u16(uint16_t(size)), u16(uint16_t(size >> 16)), u16(function);
    for (uint16_t x : words) u16(x);
  };
  u16(1), u16(9), u16(0x300), u16(0), u16(0), u16(1), u16(8), u16(0), u16(0);
  record(0x02FC, {0, 0x00FF, 0x0000, 0});  // brush: solid red
  record(0x012D, {0});                      // select it
  record(0x7777, {1, 2, 3});                // unknown
  record(0x041B, {8, 8, 2, 2});             // rectangle (bottom, right, top, left)
  record(0x0000, {});
  const uint32_t words = uint32_t(w.size() / 2);
  w[6] = uint8_t(words), w[7] = uint8_t(words >> 8);
  Surface s(10, 10);
  ASSERT_TRUE(PlayWinMetaFileBits(s.dc, UINT(w.size()), w.data()));
  EXPECT_EQ(GetPixel(s.dc, 4, 4), kMetaRed);
  EXPECT_EQ(GetPixel(s.dc, 2, 2), RGB(0, 0, 0));  // the default pen's frame
  EXPECT_EQ(GetPixel(s.dc, 8, 8), kMetaPaper);
  // A record claiming more words than there are ends the playing there.
  std::vector<uint8_t> cut = w;
  cut[18 + 14] = 0xFF;  // the select record's size
  Surface t(10, 10);
  EXPECT_TRUE(PlayWinMetaFileBits(t.dc, UINT(cut.size()), cut.data()));
  EXPECT_EQ(GetPixel(t.dc, 4, 4), kMetaPaper);
  // Not a metafile at all.
  const uint8_t junk[4] = {1, 2, 3, 4};
  EXPECT_FALSE(PlayWinMetaFileBits(t.dc, 4, junk));
  EXPECT_EQ(SetWinMetaFileBits(4, junk, nullptr, nullptr), nullptr);
}

TEST(GdiWinMetafile, HandlesKeepTheBitsTheyWereMadeOf) {
  Checker checker;
  HDC meta = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  DrawScene(meta, checker.dc);
  HENHMETAFILE m = CloseEnhMetaFile(meta);
  std::vector<uint8_t> bits(GetWinMetaFileBits(m, 0, nullptr, MM_ANISOTROPIC, nullptr));
  ASSERT_EQ(GetWinMetaFileBits(m, UINT(bits.size()), bits.data(), MM_ANISOTROPIC, nullptr), bits.size());
  DeleteEnhMetaFile(m);
  HMETAFILE wmf = SetMetaFileBitsEx(UINT(bits.size()), bits.data());
  ASSERT_NE(wmf, nullptr);
  EXPECT_EQ(GetObjectType(wmf), UINT(OBJ_METAFILE));
  ASSERT_EQ(GetMetaFileBitsEx(wmf, 0, nullptr), bits.size());
  std::vector<uint8_t> back(bits.size());
  EXPECT_EQ(GetMetaFileBitsEx(wmf, UINT(back.size() - 1), back.data()), 0u) << "a buffer too small";
  ASSERT_EQ(GetMetaFileBitsEx(wmf, UINT(back.size()), back.data()), bits.size());
  EXPECT_EQ(back, bits);
  EXPECT_FALSE(DeleteEnhMetaFile(wmf)) << "no enhanced metafile";
  EXPECT_TRUE(DeleteMetaFile(wmf));
  EXPECT_FALSE(DeleteMetaFile(wmf)) << "gone";
  EXPECT_EQ(GetMetaFileBitsEx(wmf, 0, nullptr), 0u);
  // Headers of no Windows metafile: another type, another header size, another version, bits
  // shorter than the header says.
  for (const size_t at : {size_t(0), size_t(2), size_t(4), size_t(8)}) {
    std::vector<uint8_t> bad = bits;
    bad[at] = 7;
    EXPECT_EQ(SetMetaFileBitsEx(UINT(bad.size()), bad.data()), nullptr) << at;
  }
  EXPECT_EQ(SetMetaFileBitsEx(10, bits.data()), nullptr);
  EXPECT_EQ(SetMetaFileBitsEx(UINT(bits.size()), nullptr), nullptr);
}
