// Colour icons from resources, the conversions of Mac bit and pixel maps, and the painter's
// raster operations: icon renditions, transparent and blended copies, pictures by draw mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/graphics/VColorIcon.h"
#include "legacy/toolbox/graphics/VGraphics.h"
#include "legacy/toolbox/graphics/VIcon.h"
#include "legacy/toolbox/graphics/VImageData.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/strings/VByteString.h"

using namespace oldbox;
using win32::COLORREF;
using win32::RGB;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// 4 × 3: a red square of 2 × 2 at (1, 1) and a blue first row inside the mask, white (what
// the colours are ANDed with) outside it.
std::vector<uBYTE> SampleIcon() {
  std::vector<uBYTE> indexes(12, 0);
  std::vector<bool> mask(12, false);
  for (sLONG x = 0; x < 4; ++x) mask[size_t(x)] = true, indexes[size_t(x)] = 2;
  for (sLONG y = 1; y < 3; ++y)
    for (sLONG x = 1; x < 3; ++x) indexes[size_t(y * 4 + x)] = 1, mask[size_t(y * 4 + x)] = true;
  return MakeColorIconData(4, 3, indexes, mask, {{0, 0xFFFF, 0xFFFF, 0xFFFF}, {1, 0xFFFF, 0, 0}, {2, 0, 0, 0xFFFF}});
}

COLORREF PixelOf(win32::HBITMAP bitmap, int x, int y) {
  win32::HDC dc = win32::CreateCompatibleDC(nullptr);
  win32::HGDIOBJ was = win32::SelectObject(dc, bitmap);
  const COLORREF c = win32::GetPixel(dc, x, y);
  win32::SelectObject(dc, was);
  win32::DeleteDC(dc);
  return c;
}

class IconTest : public ToolboxTest {
 protected:
  // The graphics' own blocks and those the first painter keeps are made before the count.
  void SetUp() override {
    InitGraphics();
    { VOffscreenPainter warmUp(8, 1, 32); }
    ToolboxTest::SetUp();
    fHostBefore = GetHostResourceFile();
  }
  void TearDown() override {
    SetHostResourceFile(fHostBefore);
    ToolboxTest::TearDown();
    ShutdownGraphics();
  }
  // A white 32-bit painter.
  static std::unique_ptr<VOffscreenPainter> White(sLONG w, sLONG h) {
    auto p = std::make_unique<VOffscreenPainter>(sWORD(w), sWORD(h), 32);
    p->SetFillRGB(kWhite);
    p->FillRect(0, 0, w, h);
    return p;
  }
  VResourceFile* fHostBefore = nullptr;
};

}  // namespace

TEST_F(IconTest, AnIconComesFromItsFileOrTheEnginesAndIsEmptyWithoutEither) {
  FakeResourceFile own, engine;
  own.Put(kColorIconType, 200, SampleIcon());
  engine.Put(kColorIconType, 201, SampleIcon());
  VStr<31> name;
  name.SetAnsiCString("Bullet");
  const std::vector<uBYTE> icon = SampleIcon();
  engine.AddResource(kColorIconType, 202, &name, icon.data(), sLONG(icon.size()));
  SetHostResourceFile(&engine);

  VIcon mine(nullptr, &own, 200);
  EXPECT_TRUE(mine.HasData());
  EXPECT_EQ(mine.GetWidth(), 4);
  EXPECT_EQ(mine.GetHeight(), 3);
  VIcon fallback(nullptr, &own, 201);
  EXPECT_TRUE(fallback.HasData());
  VIcon noFile(nullptr, nullptr, 201);
  EXPECT_TRUE(noFile.HasData());
  VIcon byName(nullptr, &own, "Bullet");
  EXPECT_EQ(byName.GetResourceId(), 202);
  EXPECT_TRUE(byName.HasData());
  const uBYTE pascal[] = {6, 'B', 'u', 'l', 'l', 'e', 't'};
  EXPECT_EQ(VIcon(nullptr, &own, pascal).GetResourceId(), 202);
  EXPECT_EQ(VIcon(nullptr, &own, name).GetResourceId(), 202);

  VIcon missing(nullptr, &own, 300);
  EXPECT_EQ(missing.GetResourceId(), 300);
  EXPECT_FALSE(missing.HasData());
  EXPECT_EQ(missing.GetLeft(), 0);
  EXPECT_EQ(missing.GetTop(), 0);
  EXPECT_EQ(missing.GetWidth(), 0);
  EXPECT_EQ(missing.GetHeight(), 0);
  EXPECT_EQ(VIcon(nullptr, &own, "Nothing").GetResourceId(), -1);
  // Drawing an empty icon does nothing.
  auto p = White(8, 8);
  p->DrawIcon(missing, 0);
  EXPECT_EQ(win32::GetPixel(p->GetDC(), 0, 0), kWhite);
}

TEST_F(IconTest, TheLayoutRefusesWhatItsSizesDoNotHold) {
  const std::vector<uBYTE> icon = SampleIcon();
  VColorIconLayout layout;
  ASSERT_TRUE(ReadColorIconLayout(icon.data(), icon.size(), layout));
  EXPECT_EQ(layout.pixels.colorCount, 3);
  // Every cut is refused; an exact copy of the bytes catches a read past them.
  for (size_t size = 0; size < icon.size(); ++size) {
    std::unique_ptr<uBYTE[]> cut(new uBYTE[size + 1]);
    std::copy(icon.begin(), icon.begin() + long(size), cut.get());
    EXPECT_FALSE(ReadColorIconLayout(cut.get(), size, layout)) << size;
  }
  struct Lie {
    size_t at;
    uWORD value;
  } lies[] = {
      {10, 300},    // a pixel map 300 pixels high
      {12, 257},    // and 257 wide
      {32, 3},      // a pixel size no icon has
      {4, 0x8001},  // rows shorter than their pixels
      {54, 0},      // a mask without rows for its width
      {82 + 12 + 6, 300},  // a colour table of 301 entries
  };
  for (const Lie& lie : lies) {
    std::vector<uBYTE> bad = icon;
    bad[lie.at] = uBYTE(lie.value >> 8);
    bad[lie.at + 1] = uBYTE(lie.value);
    EXPECT_FALSE(ReadColorIconLayout(bad.data(), bad.size(), layout)) << lie.at;
  }
}

TEST_F(IconTest, BitMapsDropTheirRowFlagAndInvertTheirBits) {
  // 10 pixels wide, row bytes 0x8004: the stride is 4, two bytes of each row are used.
  const uBYTE rows[] = {0xC0, 0x40, 0xEE, 0xEE, 0x00, 0x80, 0xEE, 0xEE};
  VMacBitMap map;
  map.bits = rows;
  map.size = sizeof rows;
  map.rowBytes = 0x8004;
  map.bottom = 2;
  map.right = 10;
  VOffscreenPainter painter(8, 8, 32);
  win32::HBITMAP bitmap = painter.MonoBitmapFromMacBitMap(map);
  ASSERT_NE(bitmap, nullptr);
  win32::BITMAP b;
  win32::GetObjectW(bitmap, sizeof b, &b);
  EXPECT_EQ(b.bmWidth, 10);
  EXPECT_EQ(b.bmHeight, 2);
  EXPECT_EQ(b.bmWidthBytes, 2);
  const bool black[2][10] = {{1, 1, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(PixelOf(bitmap, x, y), black[y][x] ? RGB(0, 0, 0) : kWhite) << x << "," << y;
  win32::HBITMAP copy = painter.CopyBitmap(bitmap);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(PixelOf(copy, 9, 0), RGB(0, 0, 0));
  EXPECT_EQ(PixelOf(copy, 8, 0), kWhite);
  win32::DeleteObject(copy);
  win32::DeleteObject(bitmap);
  // A negative height gives an empty bitmap.
  map.top = 3;
  bitmap = painter.MonoBitmapFromMacBitMap(map);
  if (bitmap) {
    win32::GetObjectW(bitmap, sizeof b, &b);
    EXPECT_EQ(b.bmHeight, 0);
    win32::DeleteObject(bitmap);
  }
}

TEST_F(IconTest, PixelMapsBecomeDibsWithTheirColours) {
  VOffscreenPainter painter(8, 8, 32);
  // Indexed, 2 bits, row bytes 6 (read unpacked whatever the pack type), no colour for value 0.
  const uBYTE indexed[] = {0x1B, 0, 0, 0, 0, 0, 0xE4, 0, 0, 0, 0, 0};
  const uBYTE table[] = {0, 1, 0xFF, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0xFF, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0xFF, 0,
                         0x01, 0x00, 0, 0, 0, 0, 0, 0};  // value 256 is ignored
  VMacPixMap map;
  map.bits = indexed;
  map.size = sizeof indexed;
  map.rowBytes = 0x8006;
  map.bottom = 2;
  map.right = 4;
  map.packType = 3;
  map.pixelSize = map.componentSize = 2;
  map.componentCount = 1;
  map.colors = table;
  map.colorCount = 4;
  win32::HBITMAP dib = painter.DibFromMacPixMap(map);
  ASSERT_NE(dib, nullptr);
  const COLORREF expected[2][4] = {{kWhite, kRed, RGB(0, 255, 0), kBlue}, {kBlue, RGB(0, 255, 0), kRed, kWhite}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelOf(dib, x, y), expected[y][x]) << x << "," << y;
  win32::DeleteObject(dib);
  // Several components of indexed pixels are refused.
  map.componentCount = 3;
  EXPECT_EQ(painter.DibFromMacPixMap(map), nullptr);

  // Direct pixels, unpacked (pad, red, green, blue) and as packed planes: red stays red.
  const uBYTE direct[] = {0, 255, 0, 0, 0, 0, 0, 255, 0, 10, 20, 30, 0, 0, 0, 0};
  VMacPixMap rgb;
  rgb.bits = direct;
  rgb.size = sizeof direct;
  rgb.rowBytes = 0x8000 | 16;
  rgb.packType = 1;
  rgb.bottom = 1;
  rgb.right = 3;
  rgb.pixelType = 16;
  rgb.pixelSize = 32;
  rgb.componentCount = 3;
  rgb.componentSize = 8;
  // Red, blue and (10, 20, 30), however the row is stored.
  auto expectThreePixels = [&](const char* stored) {
    win32::HBITMAP three = painter.DibFromMacPixMap(rgb);
    ASSERT_NE(three, nullptr) << stored;
    EXPECT_EQ(PixelOf(three, 0, 0), kRed) << stored;
    EXPECT_EQ(PixelOf(three, 1, 0), kBlue) << stored;
    EXPECT_EQ(PixelOf(three, 2, 0), RGB(10, 20, 30)) << stored;
    win32::DeleteObject(three);
  };
  expectThreePixels("direct");
  // Planes packed behind a one-byte length: red 255 0 10, green 0 0 20, blue 0 255 30.
  const uBYTE planes[] = {10, 8, 255, 0, 10, 0, 0, 20, 0, 255, 30};
  rgb.bits = planes;
  rgb.size = sizeof planes;
  rgb.packType = 4;
  rgb.rowBytes = 0x8000 | 12;
  expectThreePixels("planes");
  // A packed row longer than the bytes leaves the row as it was, read no further.
  rgb.size = 5;
  dib = painter.DibFromMacPixMap(rgb);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(PixelOf(dib, 0, 0), RGB(0, 0, 0));
  win32::DeleteObject(dib);
}

TEST_F(IconTest, MapsOfMoreThan64MegapixelsAreRefusedBeforeAllocating) {
  VOffscreenPainter painter(8, 8, 32);
  const uBYTE byte = 0;
  VMacPixMap huge;
  huge.bits = &byte;
  huge.size = 1;
  huge.rowBytes = 0x7FFF;
  huge.right = 30000;
  huge.bottom = 30000;
  huge.pixelType = 16;
  huge.pixelSize = 32;
  huge.componentCount = 3;
  huge.componentSize = 8;
  EXPECT_EQ(painter.DibFromMacPixMap(huge), nullptr);
  EXPECT_EQ(painter.MonoBitmapFromMacBitMap(huge), nullptr);
  // 8192 × 8192 is the most a map may hold: a one-bit one of that size is made (rows unread stay white).
  huge.right = 8192;
  huge.bottom = 8192;
  win32::HBITMAP most = painter.MonoBitmapFromMacBitMap(huge);
  EXPECT_NE(most, nullptr);
  if (most) win32::DeleteObject(most);
  huge.right = 8193;
  EXPECT_EQ(painter.MonoBitmapFromMacBitMap(huge), nullptr);
}

TEST_F(IconTest, IconsDrawInTheirFourRenditions) {
  FakeResourceFile file;
  file.Put(kColorIconType, 128, SampleIcon());
  VIcon icon(nullptr, &file, 128);
  ASSERT_TRUE(icon.HasData());
  icon.SetOrigin(2, 1);

  auto p = White(10, 8);
  p->SetFillRGB(RGB(0, 255, 0));
  p->FillRect(0, 0, 10, 8);
  p->DrawIcon(icon, 0);
  win32::HDC dc = p->GetDC();
  // The mask's pixels take the icon's colours; the rest is left.
  EXPECT_EQ(win32::GetPixel(dc, 2, 1), kBlue);
  EXPECT_EQ(win32::GetPixel(dc, 3, 2), kRed);
  EXPECT_EQ(win32::GetPixel(dc, 4, 3), kRed);
  EXPECT_EQ(win32::GetPixel(dc, 2, 2), RGB(0, 255, 0));
  EXPECT_EQ(win32::GetPixel(dc, 5, 3), RGB(0, 255, 0));

  // The one-bit form in look colour 21; embossed, its copy one pixel right and down is white.
  const COLORREF shade = p->GetLookColor(21);
  for (sWORD mode : {1, 2, 3}) {
    p->SetFillRGB(RGB(0, 255, 0));
    p->FillRect(0, 0, 10, 8);
    p->DrawIcon(icon, mode);
    EXPECT_EQ(win32::GetPixel(dc, 3, 2), mode == 3 ? kWhite : shade) << mode;
    EXPECT_EQ(win32::GetPixel(dc, 5, 3), mode == 2 ? kWhite : RGB(0, 255, 0)) << mode;
    EXPECT_EQ(win32::GetPixel(dc, 2, 2), RGB(0, 255, 0)) << mode;
  }
  // A copy has the data and none of the bitmaps.
  ASSERT_TRUE(icon.HasBitmaps());
  VIcon copy(icon);
  EXPECT_FALSE(copy.HasBitmaps());
  EXPECT_EQ(copy.GetWidth(), 4);
  EXPECT_EQ(copy.GetLeft(), 0);
  p->DrawIcon(copy, 0);
  EXPECT_TRUE(copy.HasBitmaps());
  EXPECT_NE(copy.GetColorBitmap(), icon.GetColorBitmap());
}

TEST_F(IconTest, TransparentCopiesLeaveWhiteOutWithOrWithoutTheSystemEntry) {
  std::vector<std::vector<COLORREF>> results;
  for (bool withEntry : {true, false}) {
    if (!withEntry) {
      ShutdownGraphics();
      setenv("QZ_TEST_NO_MSIMG32", "1", 1);
      InitGraphics();
      unsetenv("QZ_TEST_NO_MSIMG32");
      ASSERT_EQ(GetTransparentBltEntry(), nullptr);
    }
    auto source = White(12, 12);
    source->SetFillRGB(kRed);
    source->FillRect(4, 5, 3, 2);
    source->SetFillRGB(RGB(1, 2, 3));
    source->FillRect(8, 8, 1, 1);
    auto target = White(8, 8);
    target->SetFillRGB(kBlue);
    target->FillRect(0, 0, 8, 4);
    EXPECT_EQ(target->TransparentCopy(target->GetDC(), 1, 1, 6, 6, source->GetDC(), 3, 4), 1);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) pixels.push_back(win32::GetPixel(target->GetDC(), x, y));
    // The red block from (4, 5) lands at (2, 2); white source pixels keep the target's.
    EXPECT_EQ(pixels[2 * 8 + 2], kRed);
    EXPECT_EQ(pixels[3 * 8 + 4], kRed);
    EXPECT_EQ(pixels[1 * 8 + 1], kBlue);
    EXPECT_EQ(pixels[5 * 8 + 5], kWhite);
    EXPECT_EQ(pixels[5 * 8 + 6], RGB(1, 2, 3));
    results.push_back(pixels);
  }
  EXPECT_EQ(results[0], results[1]);
}

TEST_F(IconTest, BlendsMixChannelsAndKeepTheColourOverWhite) {
  const COLORREF a = RGB(200, 100, 50);
  EXPECT_EQ(VPainter::BlendColors(a, 0xFFFFFF, 128, true), a);
  EXPECT_EQ(VPainter::BlendColors(a, 0xFFFFFF, 255, false), a);
  EXPECT_EQ(VPainter::BlendColors(a, RGB(0, 0, 0), 0, false), RGB(0, 0, 0));
  // 128 × 200 / 255 + 127 / 255 × 0 = 100.39
  EXPECT_EQ(VPainter::BlendColors(a, RGB(0, 50, 255), 128, true), RGB(100, 75, 152));
  EXPECT_EQ(VPainter::BlendColors(a | 0xFF000000, RGB(0, 0, 0), 255, false) >> 24, 0u);
}

namespace {

// A recorded picture of a red rectangle of its whole frame, w × h.
VPicture* RedPicture(sLONG w, sLONG h) {
  VPictureRecorder recorder(nullptr, 0, 0, w, h, false);
  recorder.SetFillRGB(kRed);
  recorder.FillRect(0, 0, w, h);
  return recorder.CloseAsPicture();
}

// The bounds of the red pixels; left > right when none.
win32::RECT RedInk(VPainter& p, sLONG w, sLONG h) {
  win32::RECT r{w, h, -1, -1};
  for (sLONG y = 0; y < h; ++y)
    for (sLONG x = 0; x < w; ++x)
      if (win32::GetPixel(p.GetDC(), x, y) == kRed)
        r.left = std::min(r.left, x), r.top = std::min(r.top, y), r.right = std::max(r.right, x + 1),
        r.bottom = std::max(r.bottom, y + 1);
  return r;
}

}  // namespace

TEST_F(IconTest, PicturesDrawByTheirMode) {
  std::unique_ptr<VPicture> picture(RedPicture(20, 10));
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture->GetPictureData(), nullptr);
  sLONG w = 0, h = 0;
  picture->GetPictureData()->GetSize(w, h);
  ASSERT_EQ(w, 20);
  ASSERT_EQ(h, 10);
  struct Case {
    sWORD mode;
    sLONG left, top, width, height;
    win32::RECT ink;
  } cases[] = {
      {5, 3, 4, 30, 7, {3, 4, 33, 11}},      // stretched to the rectangle exactly
      {6, 2, 2, 40, 40, {2, 12, 42, 32}},    // 2:1 centred in a square
      {4, 2, 2, 40, 40, {2, 2, 42, 22}},     // scaled at the top-left
      {1, 5, 5, 8, 8, {5, 5, 13, 13}},       // natural size, clipped to its frame
      {2, 5, 5, 30, 20, {10, 10, 30, 20}},   // natural size centred
      {3, 0, 0, 45, 25, {0, 0, 45, 25}},     // tiled over the frame
  };
  for (const Case& c : cases) {
    auto p = White(50, 50);
    picture->SetOrigin(c.left, c.top);
    picture->SetSize(c.width, c.height);
    picture->SetDrawMode(c.mode);
    p->DrawPicture(*picture, 1.0);
    const win32::RECT ink = RedInk(*p, 50, 50);
    EXPECT_EQ(ink.left, c.ink.left) << c.mode;
    EXPECT_EQ(ink.top, c.ink.top) << c.mode;
    EXPECT_EQ(ink.right, c.ink.right) << c.mode;
    EXPECT_EQ(ink.bottom, c.ink.bottom) << c.mode;
    win32::HRGN clip = win32::CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(win32::GetClipRgn(p->GetDC(), clip), 0) << "the clip is left as it was";
    win32::DeleteObject(clip);
  }
  // A picture value of a kind that cannot play draws nothing.
  VPicture empty(new VWmfData);
  empty.SetSize(10, 10);
  auto p = White(20, 20);
  p->DrawPicture(empty, 1.0);
  EXPECT_EQ(RedInk(*p, 20, 20).right, -1);
}

TEST_F(IconTest, TranslucentRectanglesBlendWithWhatIsUnder) {
  auto p = White(10, 10);
  p->FillRectTranslucent(2, 2, 4, 4, 128, 10);  // black at half
  const COLORREF c = win32::GetPixel(p->GetDC(), 3, 3);
  EXPECT_NEAR(win32::GetRValue(c), 127, 2);
  EXPECT_EQ(win32::GetPixel(p->GetDC(), 1, 1), kWhite);
  EXPECT_EQ(win32::GetPixel(p->GetDC(), 6, 6), kWhite);
}
