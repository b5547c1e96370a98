// Pictures of the host: values that hold only a reference and ask the host for everything, how
// they stream, clone and detach, and how the painter has the host draw them; QuickDraw pictures
// that are not one pixel map drawn through the host's conversion to a metafile.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/core/VPictureKinds.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/graphics/NEXA_VPictureData.h"
#include "legacy/toolbox/graphics/VGraphics.h"
#include "legacy/toolbox/graphics/VImageData.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/streams/VStream.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "platform/pictor/VPicture.h"
#include "platform/win32/gdi/Gdi.h"

using namespace oldbox;

namespace {

// A host whose pictures are byte strings; its flattened form is "PICT:" and the bytes. Each
// draw is noted; its conversion of QuickDraw pictures is a metafile filling the frame in blue.
class FakePictureHost : public IEngineDelegate {
 public:
  struct Draw {
    uLONG picture;
    win32::RECT rect;
    sWORD mode, flags;
    bool printing;
    win32::RECT clip;
  };
  VResourceFile* GetResourceFile() override { return nullptr; }
  bool GetConverterTables(sLONG, VConverterDescriptor*) override { return false; }
  uLONG NewHostPicture(const void* data, sLONG size) override {
    fPictures[++fLast] = data ? std::string(static_cast<const char*>(data), size_t(size)) : std::string();
    return fLast;
  }
  void DisposeHostPicture(uLONG picture) override { fPictures.erase(picture); }
  VHandle FlattenHostPicture(uLONG picture) override {
    if (fRefuseFlatten || !fPictures.count(picture)) return nullptr;
    const std::string flat = "PICT:" + fPictures[picture];
    return VMemoryMgr::Get()->NewHandleFromData(flat.data(), sLONG(flat.size()));
  }
  void SetHostPictureData(uLONG picture, const void* data, sLONG size) override {
    fPictures[picture] = data ? std::string(static_cast<const char*>(data), size_t(size)) : std::string();
  }
  void GetHostPictureSize(uLONG picture, sLONG* w, sLONG* h) override {
    ++fSizeQuestions;
    *w = fPictures.count(picture) ? sLONG(fPictures[picture].size()) : 0;
    *h = 7;
  }
  sLONG DrawHostPicture(uLONG picture, win32::DeviceContext* dc, const win32::RECT& rect, sWORD mode, sWORD flags,
                        bool printing) override {
    Draw d{picture, rect, mode, flags, printing, {}};
    win32::GetClipBox(dc, &d.clip);
    fDraws.push_back(d);
    return 0;
  }
  void* ConvertPictToMetafile(VHandle pict, uLONG type) override {
    ++fConversions;
    if (type != MakeFourCharCode('E', 'M', 'F', ' ') || !pict) return nullptr;
    win32::HDC recorder = win32::CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    win32::HBRUSH blue = win32::CreateSolidBrush(win32::RGB(0, 0, 255));
    const win32::RECT all{0, 0, 20, 10};
    win32::FillRect(recorder, &all, blue);
    win32::DeleteObject(blue);
    return win32::CloseEnhMetaFile(recorder);
  }

  std::map<uLONG, std::string> fPictures;
  uLONG fLast = 0;
  bool fRefuseFlatten = false;
  int fSizeQuestions = 0, fConversions = 0;
  std::vector<Draw> fDraws;
};

class HostPictureTest : public GraphicsToolboxTest {
 protected:
  void SetUp() override {
    GraphicsToolboxTest::SetUp();
    fBefore = VEngine::GetEngineDelegate();
    VEngine::SetEngineDelegate(&fHost);
  }
  void TearDown() override {
    VEngine::SetEngineDelegate(fBefore);
    EXPECT_TRUE(fHost.fPictures.empty()) << "a host picture was left behind";
    GraphicsToolboxTest::TearDown();
  }
  FakePictureHost fHost;

 private:
  IEngineDelegate* fBefore = nullptr;
};

std::string Written(VImageData& value, uLONG tag, sLONG* result) {
  return WriteThroughHandleStream(2, 1, [&](VStream& s) { *result = value.WriteToStream(&s, tag); });
}

}  // namespace

TEST_F(HostPictureTest, AValueAsksTheHostForEverything) {
  {
    NEXA_VPictureData empty;
    EXPECT_EQ(empty.GetPictureKind(), 109);
    EXPECT_EQ(empty.GetValueKind(), 10);
    EXPECT_TRUE(empty.HasData()) << "even an empty host picture";
    EXPECT_EQ(fHost.fPictures.size(), 1u);
    EXPECT_EQ(empty.GetDataSize(), 0);
    fHost.fPictures[empty.GetPictureReference()] = "abcde";
    sLONG w = 0, h = 0;
    empty.GetSize(w, h);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 7);
    EXPECT_EQ(fHost.fSizeQuestions, 1) << "one question answers both";
    EXPECT_EQ(empty.GetWidth(), 5);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(empty.GetHandle()), empty.GetPictureReference());

    // Streamed as the flattened picture behind its size, the kinds first with 'VVAL'.
    sLONG result = -1;
    EXPECT_EQ(Written(empty, kValueStreamTag, &result),
              std::string("\x00\x00\x00\x0A\x00\x00\x00\x6D\x00\x00\x00\x0A" "PICT:abcde", 22));
    EXPECT_EQ(result, 0);
    // The host makes no flattened picture: 100 and nothing written, not even the kinds.
    fHost.fRefuseFlatten = true;
    EXPECT_EQ(Written(empty, kValueStreamTag, &result), "");
    EXPECT_EQ(result, 100);
    EXPECT_EQ(empty.Clone(), nullptr);
    fHost.fRefuseFlatten = false;

    // A clone is a new host picture of the same content, owned.
    VValue* clone = empty.Clone();
    ASSERT_NE(clone, nullptr);
    auto* copy = static_cast<NEXA_VPictureData*>(clone);
    EXPECT_NE(copy->GetPictureReference(), empty.GetPictureReference());
    EXPECT_EQ(fHost.fPictures[copy->GetPictureReference()], "PICT:abcde");
    delete clone;
    EXPECT_EQ(fHost.fPictures.size(), 1u);

    // Detached, the reference is the caller's and the value holds a new empty picture.
    const uLONG old = empty.GetPictureReference();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(empty.DetachHandle()), old);
    EXPECT_NE(empty.GetPictureReference(), old);
    EXPECT_NE(empty.GetPictureReference(), 0u);
    EXPECT_EQ(fHost.fPictures.count(old), 1u);
    VEngine::DisposePicture(old);
  }
  EXPECT_TRUE(fHost.fPictures.empty()) << "an owned picture goes with its value";
  // Adopted without ownership, the picture stays with the host.
  const uLONG kept = VEngine::NewPicture("xy", 2);
  delete new NEXA_VPictureData(kept, false);
  EXPECT_EQ(fHost.fPictures[kept], "xy");
  VEngine::DisposePicture(kept);
}

TEST_F(HostPictureTest, ReadingGivesTheBytesToTheHostAndTrustsNoSizeThatIsNotThere) {
  // A 'VVAL' stream of a host picture reads back as a host picture holding those bytes.
  const std::string stream("\x00\x00\x00\x0A\x00\x00\x00\x6D\x00\x00\x00\x03" "abc", 15);
  VPtrStream in(stream.data(), sLONG(stream.size()));
  in.OpenReading();
  in.SetPlatforms(1, 2);
  EXPECT_EQ(in.GetLong(), 10);
  EXPECT_EQ(in.GetLong(), 109);
  VValue* value = NewPictureData(109);
  ASSERT_NE(value, nullptr);
  auto* picture = static_cast<NEXA_VPictureData*>(value);
  EXPECT_EQ(picture->ReadFromStream(&in, kValueStreamTag), 0);
  EXPECT_EQ(fHost.fPictures[picture->GetPictureReference()], "abc");
  // A size past the stream's end: an error, nothing read, the content unchanged.
  const std::string cut("\x00\x00\x10\x00" "abc", 7);
  VPtrStream short_(cut.data(), sLONG(cut.size()));
  short_.OpenReading();
  short_.SetPlatforms(1, 2);
  EXPECT_NE(picture->ReadFromStream(&short_, 0), 0);
  EXPECT_EQ(fHost.fPictures[picture->GetPictureReference()], "abc");
  delete value;
}

// The host draws the picture in its bounds moved by the origin, clipped to them, with the draw
// mode and flags; the factor sizes the bounds; the painter's clip is given back.
TEST_F(HostPictureTest, ThePainterHasTheHostDrawInThePicturesBounds) {
  VOffscreenPainter painter(100, 80, 32);
  painter.PushOrigin(10, 5);
  auto* value = new NEXA_VPictureData;
  VPicture picture(value);
  picture.SetOrigin(4, 6);
  picture.SetSize(30, 20);
  picture.SetDrawMode(6);
  picture.SetDrawFlags(8);
  painter.DrawPicture(picture, 1.0);
  painter.DrawPicture(picture, 0.5);
  ASSERT_EQ(fHost.fDraws.size(), 2u);
  const FakePictureHost::Draw& d = fHost.fDraws[0];
  EXPECT_EQ(d.picture, value->GetPictureReference());
  EXPECT_EQ((std::vector<sLONG>{d.rect.left, d.rect.top, d.rect.right, d.rect.bottom}), (std::vector<sLONG>{14, 11, 44, 31}));
  EXPECT_EQ((std::vector<sLONG>{d.clip.left, d.clip.top, d.clip.right, d.clip.bottom}), (std::vector<sLONG>{14, 11, 44, 31}));
  EXPECT_EQ(d.mode, 6);
  EXPECT_EQ(d.flags, 8);
  EXPECT_FALSE(d.printing);
  const FakePictureHost::Draw& half = fHost.fDraws[1];
  EXPECT_EQ((std::vector<sLONG>{half.rect.left, half.rect.top, half.rect.right, half.rect.bottom}),
            (std::vector<sLONG>{14, 11, 29, 21}));
  win32::RECT after;
  EXPECT_EQ(win32::GetClipBox(painter.GetDC(), &after), win32::SIMPLEREGION);
  EXPECT_EQ(after.right - after.left, 100) << "the clip given back";
  EXPECT_EQ(painter.CountSavedClips(), 0);
}

// A QuickDraw picture of opcodes other than one pixel map is drawn from the host's metafile,
// converted once and kept; without a host it draws nothing.
TEST_F(HostPictureTest, AVectorPictureDrawsTheHostsMetafileMadeOnce) {
  // Size, frame (0, 0, 10, 20), version 2, a header, a white frame rectangle, the end.
  const std::string big("\x00\x00\x00\x00\x00\x00\x00\x0A\x00\x14\x00\x11\x02\xFF\x0C\x00"
                        "\xFF\xFE\x00\x00\x00\x48\x00\x00\x00\x48\x00\x00\x00\x00\x00\x00\x00\x0A\x00\x14\x00\x00\x00\x00"
                        "\x00\x30\x00\x00\x00\x00\x00\x0A\x00\x14\x00\xFF",
                        52);
  std::string native = big;
  for (size_t i = 0; i < 10; i += 2) std::swap(native[i], native[i + 1]);
  auto* pict = new VPictData(native.data(), sLONG(native.size()));
  VPicture picture(pict);
  picture.SetOrigin(0, 0);
  picture.SetSize(20, 10);
  picture.SetDrawMode(5);
  VOffscreenPainter painter(40, 30, 32);
  win32::PatBlt(painter.GetDC(), 0, 0, 40, 30, win32::WHITENESS);
  painter.DrawPicture(picture, 1.0);
  painter.DrawPicture(picture, 1.0);
  EXPECT_EQ(fHost.fConversions, 1) << "converted once, then kept";
  EXPECT_NE(pict->GetCachedRendition(), nullptr);
  EXPECT_EQ(win32::GetPixel(painter.GetDC(), 5, 5), win32::RGB(0, 0, 255));
  EXPECT_EQ(win32::GetPixel(painter.GetDC(), 25, 5), win32::RGB(255, 255, 255));

  VEngine::SetEngineDelegate(nullptr);
  auto* alone = new VPictData(native.data(), sLONG(native.size()));
  VPicture withoutHost(alone);
  withoutHost.SetSize(20, 10);
  win32::PatBlt(painter.GetDC(), 0, 0, 40, 30, win32::WHITENESS);
  painter.DrawPicture(withoutHost, 1.0);
  EXPECT_EQ(alone->GetCachedRendition(), nullptr);
  EXPECT_EQ(win32::GetPixel(painter.GetDC(), 5, 5), win32::RGB(255, 255, 255));
  VEngine::SetEngineDelegate(&fHost);
}

namespace {

// What the painter asks of a picture container of the host, noted.
struct NotingContainer {
  sWORD mode = 0;
  std::vector<bool> printing;
  win32::HDC dc = nullptr;
  VRect rect;
  void SetScaleMode(sWORD m) { mode = m; }
  void SetDevicePrinter(bool p) { printing.push_back(p); }
  void DrawInPort(win32::HDC d, const VRect& r) {
    dc = d;
    rect = r;
  }
};

}  // namespace

// A container draws in the shape's bounds moved by the origin alone (the origin in device pixels,
// which the scale moved to (14, 6); the shape itself not scaled), in the scale mode given, told for
// that drawing whether the device prints.
TEST_F(HostPictureTest, APictureContainerDrawsInTheShapeMovedByTheOriginOnly) {
  VOffscreenPainter painter(50, 50, 32);
  painter.PushOrigin(7, 3);
  painter.PushScale(2.0, 2.0);
  NotingContainer container;
  painter.DrawObjectInRect(container, VRect(1, 2, 30, 20), 4);
  EXPECT_EQ(container.mode, 4);
  EXPECT_EQ(container.dc, painter.GetDC());
  EXPECT_EQ((std::vector<sLONG>{container.rect.GetLeft(), container.rect.GetTop(), container.rect.GetWidth(),
                                container.rect.GetHeight()}),
            (std::vector<sLONG>{15, 8, 30, 20}));
  EXPECT_EQ(container.printing, (std::vector<bool>{false, false}));
}

// A picture value as a QuickDraw picture handle: a QuickDraw picture's own bytes, copied or
// taken from the value; a metafile drawn into a picture of its pixels; other values give none.
TEST_F(HostPictureTest, PictureValuesBecomeQuickDrawPictureHandles) {
  const std::string header("\x0E\x00\x00\x00\x00\x00\x0A\x00\x14\x00\x00\x11\x02\xFF", 14);
  VPictData pict(header.data(), sLONG(header.size()));
  VHandle copy = VEngine::PictureValueToPictHandle(pict, true, false);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(static_cast<void*>(copy), pict.GetHandle());
  EXPECT_EQ(std::string(*copy, 14), header);
  Memory()->DisposeHandle(copy);
  VHandle taken = VEngine::PictureValueToPictHandle(pict, false, false);
  ASSERT_NE(taken, nullptr);
  EXPECT_FALSE(pict.HasData()) << "detached from the value";
  EXPECT_EQ(VEngine::PictureValueToPictHandle(pict, true, false), nullptr) << "nothing left";
  Memory()->DisposeHandle(taken);

  // A blue metafile of 20 x 10 pixels (its frame in hundredths of a millimetre at 96 dpi).
  const win32::RECT frame{0, 0, 529, 264};
  win32::HDC recorder = win32::CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  win32::HBRUSH blue = win32::CreateSolidBrush(win32::RGB(0, 0, 255));
  const win32::RECT all{0, 0, 20, 10};
  win32::FillRect(recorder, &all, blue);
  win32::DeleteObject(blue);
  VEmfData emf(win32::CloseEnhMetaFile(recorder), true);
  VHandle drawn = VEngine::PictureValueToPictHandle(emf, false, true);
  ASSERT_NE(drawn, nullptr);
  EXPECT_TRUE(emf.HasData()) << "the metafile stays the value's";
  VPicture picture(new VPictData(drawn, true));
  sLONG w = 0, h = 0;
  picture.GetPictureData()->GetSize(w, h);
  EXPECT_GE(w, 20);
  EXPECT_GE(h, 10);
  picture.SetSize(w, h);
  VOffscreenPainter painter(40, 30, 32);
  win32::PatBlt(painter.GetDC(), 0, 0, 40, 30, win32::BLACKNESS);
  painter.DrawPicture(picture, 1.0);
  EXPECT_EQ(win32::GetPixel(painter.GetDC(), 5, 5), win32::RGB(0, 0, 255));
  EXPECT_EQ(win32::GetPixel(painter.GetDC(), 35, 25), win32::RGB(0, 0, 0));

  VStr<31> text;
  EXPECT_EQ(VEngine::PictureValueToPictHandle(text, true, false), nullptr);
}

// The host lends its picture in a value record: the legacy value holds a host picture of its own,
// a copy of the picture's stored form, and the loan is left as it was.
TEST_F(HostPictureTest, APictureRecordOfTheHostBecomesAHostPictureOfItsOwn) {
  const uBYTE pict[] = {0, 20, 0, 0, 0, 0, 0, 3, 0, 4, 0x11, 0x01, 0xFF};
  nexa::VPicture lent;
  lent.FromPtr(pict, sizeof pict);
  std::vector<uint8_t> stored;
  ASSERT_EQ(lent.SaveToBlob(stored), nexa::VE_OK);
  VHostValueRecord record;
  record.type = 10;
  record.picture = &lent;
  {
    std::unique_ptr<VValue> value(VEngine::ToLegacyValue(record, true));
    auto* picture = dynamic_cast<NEXA_VPictureData*>(value.get());
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->OwnsPicture());
    ASSERT_EQ(fHost.fPictures.count(picture->GetPictureReference()), 1u);
    EXPECT_EQ(fHost.fPictures[picture->GetPictureReference()], std::string(stored.begin(), stored.end()));
    EXPECT_EQ(record.picture, &lent) << "the loan stays the host's";
    EXPECT_EQ(lent.GetData().size(), sizeof pict);
  }
  EXPECT_TRUE(fHost.fPictures.empty()) << "the value's own picture goes with it";

  VHostValueRecord none;
  none.type = 10;
  none.picture = nullptr;
  std::unique_ptr<VValue> empty(VEngine::ToLegacyValue(none, false));
  auto* emptyPicture = dynamic_cast<NEXA_VPictureData*>(empty.get());
  ASSERT_NE(emptyPicture, nullptr);
  EXPECT_EQ(fHost.fPictures[emptyPicture->GetPictureReference()], "") << "no picture lent: an empty one";
}
