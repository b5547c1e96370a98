// The program's pictures as the legacy toolbox's host pictures: made from the QuickDraw pictures
// the toolbox hands over, sized, flattened back, drawn by a painter in their draw mode, and
// converted to metafiles for the toolbox's own QuickDraw pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/QzLegacyPrinting.h"
#include "app/QzLegacyToolbox.h"
#include "app/base/VQzDialogResponder.h"
#include "legacy/compat/VPictureQDBridge.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/graphics/NEXA_VPictureData.h"
#include "legacy/toolbox/graphics/VImageData.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/streams/VStream.h"
#include "legacy/toolbox/system/VQuickTimeBridge.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/win32/Winspool.h"
#include "platform/win32/gdi/Gdi.h"
#include "plugins/host/PluginHostPrinting.h"

namespace {

using oldbox::sLONG;

class HostPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallPictureQDBridge();
    ASSERT_TRUE(StartProgramLegacyToolbox(std::string(QZ_SOURCE_DIR) + "app/Resources"));
  }
  void TearDown() override { StopProgramLegacyToolbox(); }
};

// A QuickDraw picture of 20 x 10 pixels, red on the left half and blue on the right, as a
// legacy handle holds it (header in the machine's order).
std::vector<nexa::uBYTE> RedBlueHandleBytes() {
  auto surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(20, 10));
  nexa::uBYTE* bits = surface->GetPixelsForWrite();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      nexa::uBYTE* px = bits + y * surface->GetStride() + x * 4;
      px[0] = x < 10 ? 0 : 255, px[1] = 0, px[2] = x < 10 ? 255 : 0, px[3] = 255;
    }
  surface->MarkDirty();
  std::vector<nexa::uBYTE> handle;
  EXPECT_TRUE(VPictureQDBridge::CreatePictFromBitmap(*surface, handle));
  return handle;
}

}  // namespace

TEST_F(HostPicturesTest, AHostPictureIsSizedFlattenedAndDrawnInItsMode) {
  const std::vector<nexa::uBYTE> pict = RedBlueHandleBytes();
  ASSERT_FALSE(pict.empty());
  const oldbox::uLONG reference = oldbox::VEngine::NewPicture(pict.data(), sLONG(pict.size()));
  ASSERT_NE(reference, 0u);
  auto* value = new oldbox::NEXA_VPictureData(reference, true);
  EXPECT_EQ(value->GetWidth(), 20);
  EXPECT_EQ(value->GetHeight(), 10);
  // Flattened, it is a QuickDraw picture of the same frame, header in the machine's order.
  oldbox::VHandle flat = oldbox::VEngine::FlattenPicture(reference);
  ASSERT_NE(flat, nullptr);
  oldbox::sWORD frame[5];
  std::memcpy(frame, *flat, 10);
  EXPECT_EQ(frame[3] - frame[1], 10);
  EXPECT_EQ(frame[4] - frame[2], 20);
  oldbox::VMemoryMgr::Get()->DisposeHandle(flat);

  // Stretched to 40 x 20 at (2, 3) with the origin moved by (5, 0).
  oldbox::VOffscreenPainter painter(60, 30, 32);
  win32::PatBlt(painter.GetDC(), 0, 0, 60, 30, win32::WHITENESS);
  painter.PushOrigin(5, 0);
  oldbox::VPicture picture(value);
  picture.SetOrigin(2, 3);
  picture.SetSize(40, 20);
  picture.SetDrawMode(5);
  painter.DrawPicture(picture, 1.0);
  win32::HDC dc = painter.GetDC();
  EXPECT_EQ(win32::GetPixel(dc, 8, 5), win32::RGB(255, 0, 0));
  EXPECT_EQ(win32::GetPixel(dc, 45, 21), win32::RGB(0, 0, 255));
  EXPECT_EQ(win32::GetPixel(dc, 6, 5), win32::RGB(255, 255, 255)) << "nothing left of the bounds";
  EXPECT_EQ(win32::GetPixel(dc, 47, 10), win32::RGB(255, 255, 255)) << "nothing right of the bounds";
}

TEST_F(HostPicturesTest, TheToolboxsQuickDrawPicturesPlayThroughTheHostsMetafile) {
  const std::vector<nexa::uBYTE> pict = RedBlueHandleBytes();
  oldbox::VHandle handle = oldbox::VMemoryMgr::Get()->NewHandleFromData(reinterpret_cast<const char*>(pict.data()),
                                                                         sLONG(pict.size()));
  auto metafile = static_cast<win32::HENHMETAFILE>(oldbox::VEngine::PictToEmf(handle));
  oldbox::VMemoryMgr::Get()->DisposeHandle(handle);
  ASSERT_NE(metafile, nullptr);
  oldbox::VOffscreenPainter painter(20, 10, 32);
  const win32::RECT at{0, 0, 20, 10};
  win32::PlayEnhMetaFile(painter.GetDC(), metafile, &at);
  EXPECT_EQ(win32::GetPixel(painter.GetDC(), 3, 3), win32::RGB(255, 0, 0));
  EXPECT_EQ(win32::GetPixel(painter.GetDC(), 15, 7), win32::RGB(0, 0, 255));
  win32::DeleteEnhMetaFile(metafile);
}

// The hexadecimal form a picture value writes, as bytes again.
std::vector<nexa::uBYTE> HexBytesOf(oldbox::VImageData& picture) {
  oldbox::VMemoryMgr* memory = oldbox::VMemoryMgr::Get();
  oldbox::VHandle handle = memory->NewEmptyHandle();
  {
    oldbox::VHandleStream stream(handle);
    EXPECT_EQ(stream.OpenWriting(), 0);
    picture.WriteHex(&stream);
    stream.CloseWriting(true);
  }
  const std::string hex(*handle, size_t(memory->GetHandleSize(handle)));
  memory->DisposeHandle(handle);
  std::vector<nexa::uBYTE> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(nexa::uBYTE(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The toolbox's QuickDraw picture values as metafiles through the host: an enhanced one, and a
// Windows one whose bits play as the picture; a Windows metafile of anything else holds nothing.
TEST_F(HostPicturesTest, QuickDrawPictureValuesBecomeMetafilesOfBothKinds) {
  const std::vector<nexa::uBYTE> bytes = RedBlueHandleBytes();
  oldbox::VPictData pict(bytes.data(), sLONG(bytes.size()));
  auto play = [](win32::HENHMETAFILE metafile) {
    oldbox::VOffscreenPainter painter(20, 10, 32);
    const win32::RECT at{0, 0, 20, 10};
    EXPECT_TRUE(win32::PlayEnhMetaFile(painter.GetDC(), metafile, &at));
    return std::vector<win32::COLORREF>{win32::GetPixel(painter.GetDC(), 3, 3), win32::GetPixel(painter.GetDC(), 15, 7)};
  };
  const std::vector<win32::COLORREF> redBlue{win32::RGB(255, 0, 0), win32::RGB(0, 0, 255)};
  oldbox::VEmfData enhanced(pict);
  ASSERT_TRUE(enhanced.HasData());
  EXPECT_EQ(play(static_cast<win32::HENHMETAFILE>(enhanced.GetHandle())), redBlue);

  oldbox::VWmfData windows(pict);
  ASSERT_TRUE(windows.HasMetafile());
  const std::vector<nexa::uBYTE> bits = HexBytesOf(windows);
  ASSERT_GT(bits.size(), 18u);
  EXPECT_EQ(bits[0] | bits[1] << 8, 1) << "a memory metafile";
  EXPECT_EQ(bits[4] | bits[5] << 8, 0x300);
  win32::HENHMETAFILE played = win32::SetWinMetaFileBits(win32::UINT(bits.size()), bits.data(), nullptr, nullptr);
  ASSERT_NE(played, nullptr);
  EXPECT_EQ(play(played), redBlue);
  win32::DeleteEnhMetaFile(played);

  oldbox::VWmfData ofEnhanced(enhanced);
  EXPECT_FALSE(ofEnhanced.HasMetafile());
  EXPECT_TRUE(ofEnhanced.HasData());
  EXPECT_TRUE(HexBytesOf(ofEnhanced).empty());
}

// QuickTime's image settings in the program are its "SpatialSettings" form, answered here by the
// scripted responder; an export without a path asks the toolkit's save dialog, which nobody
// answers here: nothing is written and the picture stays as it was.
TEST_F(HostPicturesTest, QuickTimesSettingsAreTheProgramsFormAndAnExportAsksForItsFile) {
  InstallLegacyPrinting();
  ASSERT_EQ(oldbox::QTStartup(), 0x07008000);
  VQzScriptedDialogResponder responder;
  QzDialogAnswer settings;
  settings.hit = "bOK";
  settings.values = {{"vCodec", nexa::VString("png")}, {"vQuality", nexa::VString("high")}};
  responder.Push(settings);
  StDialogResponderInstaller installed(&responder);

  oldbox::VQTPictureParams params;
  params.codecType = oldbox::MakeFourCharCode('j', 'p', 'e', 'g');
  params.quality = 512;
  EXPECT_TRUE(oldbox::RunQTImageSettingsDialog(&params));
  EXPECT_EQ(params.codecType, oldbox::MakeFourCharCode('p', 'n', 'g', ' '));
  const sLONG quality = params.quality;
  EXPECT_EQ(quality, 768);
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  const QzDialogRequest& form = responder.GetRequests()[0];
  EXPECT_EQ(form.form, "SpatialSettings");
  EXPECT_EQ(form.Text("vCodec").ToUTF8(), "jpeg");
  EXPECT_EQ(form.Text("vQuality").ToUTF8(), "normal");

  const std::vector<nexa::uBYTE> pict = RedBlueHandleBytes();
  oldbox::VHandle picture =
      oldbox::VMemoryMgr::Get()->NewHandleFromData(reinterpret_cast<const char*>(pict.data()), sLONG(pict.size()));
  oldbox::VFile* made = nullptr;
  EXPECT_EQ(oldbox::QTExportPicture(nullptr, picture, oldbox::MakeFourCharCode('P', 'N', 'G', 'f'), 0, true, &made), -128);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(std::string(*picture, pict.size()), std::string(pict.begin(), pict.end())) << "the picture as it was";
  oldbox::VMemoryMgr::Get()->DisposeHandle(picture);
  oldbox::QTShutdown();
  win32::SetPrintDocumentPathProc(nullptr);
  win32::SetDialogFormProc(nullptr);
  SetHostLegacyPrintJob(nullptr);
}
