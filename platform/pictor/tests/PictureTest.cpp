#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <unistd.h>

#include "platform/fundus/VFile.h"
#include "platform/fundus/VFolder.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTime.h"
#include "platform/pictor/PictorErrors.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VPictureData_Meta.h"
#include "platform/pictor/VPictureProxyCache.h"
#include "platform/pictor/VPictureQDBridgeBase.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

using namespace nexa;

namespace {

const VColor kPictureRed(255, 0, 0), kPictureBlue(0, 0, 255), kPictureWhite(255, 255, 255);

// A w x h picture: red, its right half blue.
VPicture TwoColours(sLONG w, sLONG h) {
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(w, h));
  gc->SetFillColor(kPictureRed);
  gc->FillRect(VRect(0, 0, w, h));
  gc->SetFillColor(kPictureBlue);
  gc->FillRect(VRect(w / 2, 0, w - w / 2, h));
  gc->Flush();
  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(gc->GetDrawSurface()));
  return VPicture(data.Get());
}

VRefPtr<VDrawSurface> Draw(const VPicture& picture, const VRect& rect, sWORD mode, sLONG w = 40, sLONG h = 40) {
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(w, h));
  VPictureDrawSettings settings(&picture);
  settings.SetScaleMode(mode);
  EXPECT_EQ(gc->DrawPicture(picture, rect, &settings), VE_OK);
  gc->Flush();
  return VRefPtr<VDrawSurface>(gc->GetDrawSurface());
}

}  // namespace

TEST(Picture, ScaleModesPlaceThePicture) {
  const VPicture p = TwoColours(20, 10);  // red 0..9, blue 10..19
  const VRect cell(0, 0, 40, 40);
  struct Case {
    sWORD mode;
    sLONG x, y;
    const char* expected;
  } cases[] = {
      {PM_TOPLEFT, 5, 5, "#FF0000FF"},           {PM_TOPLEFT, 15, 5, "#0000FFFF"},   {PM_TOPLEFT, 25, 5, "#00000000"},
      {PM_CENTER, 15, 20, "#FF0000FF"},          {PM_CENTER, 25, 20, "#0000FFFF"},   {PM_CENTER, 5, 5, "#00000000"},
      {PM_TILE, 25, 15, "#FF0000FF"},            {PM_TILE, 35, 35, "#0000FFFF"},
      {PM_SCALE_TO_FIT, 5, 35, "#FF0000FF"},     {PM_SCALE_TO_FIT, 35, 35, "#0000FFFF"},
      {PM_SCALE_EVEN, 35, 5, "#0000FFFF"},       {PM_SCALE_EVEN, 35, 25, "#00000000"},  // 40 x 20 at the top
      {PM_SCALE_EVEN_CENTER, 35, 5, "#00000000"}, {PM_SCALE_EVEN_CENTER, 35, 25, "#0000FFFF"},
      {PM_SHRINK_CENTER, 15, 20, "#FF0000FF"},   {PM_SHRINK_CENTER, 5, 5, "#00000000"},  // fits: not enlarged
      {PM_MATRIX, 5, 5, "#FF0000FF"},
  };
  for (const Case& c : cases) {
    VRefPtr<VDrawSurface> s = Draw(p, cell, c.mode);
    EXPECT_EQ(PixelText(*s, c.x, c.y), c.expected) << "mode " << c.mode << " at " << c.x << "," << c.y;
  }
  // Too big for the cell, the shrinking modes shrink it proportionally.
  const VPicture big = TwoColours(80, 20);
  VRefPtr<VDrawSurface> s = Draw(big, cell, PM_SHRINK_TOPLEFT);
  EXPECT_EQ(PixelText(*s, 35, 5), "#0000FFFF");
  EXPECT_EQ(PixelText(*s, 5, 15), "#00000000");  // 40 x 10
}

TEST(Picture, MapPointAgreesWithWhatIsDrawn) {
  // At every pixel centre of a cell, in every mode and with a flipped picture: where the point
  // maps onto the picture, the drawn pixel has the colour of the picture there; elsewhere nothing
  // is drawn.
  VPicture p = TwoColours(20, 10);
  const VRect cell(3, 2, 34, 36);
  for (bool flipped : {false, true}) {
    if (flipped) {
      VAffineTransform flip;
      flip.Scale(-1, 1);
      p.MultiplyMatrix(flip);
    }
    for (sWORD mode : {PM_TOPLEFT, PM_CENTER, PM_TILE, PM_SCALE_TO_FIT, PM_SCALE_EVEN, PM_SCALE_EVEN_CENTER,
                       PM_SHRINK_CENTER, PM_MATRIX}) {
      VRefPtr<VDrawSurface> s = Draw(p, cell, mode);
      VPictureDrawSettings settings(&p);
      settings.SetScaleMode(mode);
      VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(p.RetainPictDataForDisplay());
      sLONG compared = 0;
      for (sLONG y = 0; y < 40; ++y) {
        for (sLONG x = 0; x < 40; ++x) {
          VPoint pt(x + 0.5, y + 0.5);
          const bool on = data->MapPoint(pt, cell, settings);
          // Pixels along the picture's edges are blended: only clear-cut ones are compared.
          if (on && (std::fabs(pt.GetX() - 10) < 0.75 || pt.GetX() < 0.75 || pt.GetX() > 19.25 || pt.GetY() < 0.75 ||
                     pt.GetY() > 9.25))
            continue;
          const std::string expected = !on ? "#00000000" : pt.GetX() < 10 ? "#FF0000FF" : "#0000FFFF";
          if (!on && s->GetPixelColor(x, y).GetAlpha() != 0 && s->GetPixelColor(x, y).GetAlpha() != 255) continue;
          ASSERT_EQ(PixelText(*s, x, y), expected) << "mode " << mode << (flipped ? " flipped" : "") << " at " << x << "," << y;
          compared += on;
        }
      }
      // Flipped through its matrix alone, the picture lies left of the cell.
      if (!(flipped && mode == PM_MATRIX)) {
        EXPECT_GT(compared, 40) << "mode " << mode;
      }
    }
  }
}

TEST(Picture, MatrixOpacityAndTransparentColour) {
  VPicture p = TwoColours(20, 10);
  VAffineTransform flip;
  flip.Scale(-1, 1);
  p.MultiplyMatrix(flip);
  EXPECT_EQ(p.GetWidth(), 20);
  VRefPtr<VDrawSurface> s = Draw(p, VRect(0, 0, 20, 10), PM_TOPLEFT);
  EXPECT_EQ(PixelText(*s, 2, 2), "#0000FFFF");  // flipped: blue on the left
  p.ResetMatrix();
  VAffineTransform scale;
  scale.Scale(2, 3);
  p.MultiplyMatrix(scale);
  EXPECT_EQ(p.GetWidth(), 40);
  EXPECT_EQ(p.GetHeight(), 30);
  p.ResetMatrix();

  VPictureDrawSettings settings(&p);
  settings.SetTransparentColor(kPictureRed);
  settings.SetScaleMode(PM_TOPLEFT);
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(20, 10));
  gc->DrawPicture(p, VRect(0, 0, 20, 10), &settings);
  gc->Flush();
  EXPECT_EQ(PixelText(*gc->GetDrawSurface(), 2, 2), "#00000000");
  EXPECT_EQ(PixelText(*gc->GetDrawSurface(), 15, 2), "#0000FFFF");

  settings.ClearTransparentColor();
  settings.SetAlphaBlend(128);
  gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(20, 10));
  gc->DrawPicture(p, VRect(0, 0, 20, 10), &settings);
  gc->Flush();
  EXPECT_PIXEL(*gc->GetDrawSurface(), 2, 2, VColor(255, 0, 0, 128), 1);
}

TEST(Picture, ThumbnailsGreySubPicturesAndComparison) {
  const VPicture p = TwoColours(40, 20);
  std::unique_ptr<VPicture> thumb(p.BuildThumbnail(48, 48, PM_SCALE_EVEN_CENTER, false, kPictureWhite));
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->GetWidth(), 48);
  VRefPtr<VDrawSurface> s = Draw(*thumb, VRect(0, 0, 48, 48), PM_TOPLEFT, 48, 48);
  EXPECT_EQ(PixelText(*s, 5, 5), "#FFFFFFFF");   // the background above the centred picture
  EXPECT_EQ(PixelText(*s, 5, 24), "#FF0000FF");
  EXPECT_FALSE(VPicture().BuildThumbnail(48, 48, PM_SCALE_TO_FIT, false, kPictureWhite));
  EXPECT_FALSE(p.BuildThumbnail(0, 48, PM_SCALE_TO_FIT, false, kPictureWhite));

  std::unique_ptr<VPicture> grey(p.CreateGrayPicture());
  ASSERT_TRUE(grey);
  VRefPtr<VDrawSurface> g = Draw(*grey, VRect(0, 0, 40, 20), PM_TOPLEFT);
  const VColor red = g->GetPixelColor(5, 5);
  EXPECT_EQ(red.GetRed(), red.GetGreen());
  EXPECT_EQ(red.GetRed(), 76);  // 0.299 of full red

  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(p.RetainPictDataForDisplay());
  VRefPtr<VPictureData> part = VRefPtr<VPictureData>::Adopt(data->CreateSubPicture(VRect(15, 5, 10, 10)));
  ASSERT_TRUE(part);
  EXPECT_EQ(part->GetWidth(), 10);
  VRefPtr<VPictureData> outside = VRefPtr<VPictureData>::Adopt(data->CreateSubPicture(VRect(100, 100, 5, 5)));
  EXPECT_FALSE(outside);

  EXPECT_TRUE(data->Compare(data.Get()));
  VRefPtr<VPictureData> other = VRefPtr<VPictureData>::Adopt(TwoColours(40, 20).RetainPictDataForDisplay());
  EXPECT_TRUE(data->Compare(other.Get()));
  VRefPtr<VPictureData> different = VRefPtr<VPictureData>::Adopt(TwoColours(40, 21).RetainPictDataForDisplay());
  EXPECT_FALSE(data->Compare(different.Get()));
  VPictureData* mask = nullptr;
  VRefPtr<VPictureData> grey40 = VRefPtr<VPictureData>::Adopt(grey->RetainPictDataForDisplay());
  EXPECT_FALSE(data->Compare(grey40.Get(), &mask));
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->GetWidth(), 40);
  mask->Release();
}

TEST(Picture, StoredFormKeepsEncodingsSettingsAndName) {
  VPicture p = TwoColours(8, 4);
  VPictureCodecFactoryRef factory;
  ASSERT_EQ(factory->Encode(p, VString(".jpg"), p), VE_OK);  // a second encoding, now current
  EXPECT_EQ(p.CountPictData(), 2);
  EXPECT_EQ(p.GetData()[0], 0xFF);
  ASSERT_TRUE(p.SelectPictureDataByExtension(VString("png")));
  EXPECT_EQ(p.GetData()[1], 'P');
  p.SetSourceFileName(VString("photo.png"));
  p.SetPicEndPos(7, -3);
  p.Translate(2, 0);

  std::vector<uBYTE> blob;
  ASSERT_EQ(p.SaveToBlob(blob), VE_OK);
  EXPECT_EQ(blob[4], 3);  // the container
  ASSERT_TRUE(VPicture::IsVPictureData(blob.data(), blob.size()));
  VPicture q;
  ASSERT_EQ(q.ReadFromBlob(blob.data(), blob.size()), VE_OK);
  EXPECT_TRUE(q.IsSamePictData(&p));
  EXPECT_EQ(q.GetSourceFileName(), VString("photo.png"));
  EXPECT_EQ(q.GetPicEnd_PosY(), -3);
  EXPECT_EQ(q.GetData()[1], 'P');  // the current encoding stays current
  VRefPtr<VPictureData> jpeg = VRefPtr<VPictureData>::Adopt(q.RetainPictDataByIdentifier(VString("image/jpeg")));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->GetWidth(), 8);

  // Through a stream, as value cells carry pictures.
  VPtrStream stream;
  ASSERT_EQ(stream.OpenWriting(), VE_OK);
  ASSERT_EQ(p.WriteToStream(&stream), VE_OK);
  ASSERT_EQ(stream.CloseWriting(), VE_OK);
  ASSERT_EQ(stream.OpenReading(), VE_OK);
  VPicture r;
  ASSERT_EQ(r.ReadFromStream(&stream), VE_OK);
  stream.CloseReading();
  EXPECT_TRUE(r.IsSamePictData(&p));

  // Damaged containers are refused and leave the picture alone.
  for (size_t cut : {size_t(14), size_t(20), blob.size() - 1}) {
    std::vector<uBYTE> bad(blob.begin(), blob.begin() + long(cut));
    const uLONG n = uLONG(bad.size() - 12);
    for (int i = 0; i < 4; ++i) bad[8 + i] = uBYTE(n >> (24 - 8 * i));  // an honest header
    VPicture kept(r);
    EXPECT_NE(kept.ReadFromBlob(bad.data(), bad.size()), VE_OK) << cut;
    EXPECT_TRUE(kept.IsSamePictData(&p));
  }

  // One encoding and default settings keep the short form.
  VPicture single = TwoColours(4, 4);
  ASSERT_EQ(single.SaveToBlob(blob), VE_OK);
  EXPECT_EQ(blob[4], 1);
  EXPECT_EQ(blob[13], 'P');
}

TEST(Picture, FilesCodecsAndTheProgramsOwnForms) {
  const std::string dir = PictorTempFolder();
  VPicture p = TwoColours(6, 6);
  p.SetPicEndPos(1, 2);
  VPictureCodecFactoryRef factory;
  const VFile pic(VString((dir + "/a.pic").c_str())), png(VString((dir + "/b.png").c_str()));
  ASSERT_EQ(factory->Encode(p, VString(sCodec_qpct), pic), VE_OK);
  ASSERT_EQ(factory->Encode(p, VString(".PNG"), png), VE_OK);
  VPicture fromPic, fromPng;
  ASSERT_EQ(fromPic.FromVFile(pic), VE_OK);
  EXPECT_EQ(fromPic.GetPicEnd_PosY(), 2);  // the whole picture came back
  ASSERT_EQ(fromPng.FromVFile(png), VE_OK);
  EXPECT_EQ(fromPng.GetSourceFileName(), VString("b.png"));
  EXPECT_TRUE(factory->CheckData(png));
  const VFile text(VString((dir + "/c.png").c_str()));
  ASSERT_EQ(text.SetContent("not a picture", 13), VE_OK);
  VPicture none;
  EXPECT_TRUE(IsPictorError(none.FromVFile(text), kPictorErr_UnknownFormat));
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_FALSE(factory->CheckData(text));
  EXPECT_NE(none.FromVFile(VFile(VString((dir + "/missing.png").c_str()))), VE_OK);

  // The public list hides the program's private codecs; identifiers find codecs every way.
  std::vector<VRefPtr<VPictureCodec>> codecs;
  factory->GetCodecList(codecs);
  for (const auto& c : codecs) EXPECT_FALSE(c->IsPrivateCodec()) << c->GetDisplayName().ToUTF8();
  for (const char* id : {".jpg", "jpeg", "JPG", "image/jpeg", "JPEG"}) {
    VRefPtr<VPictureCodec> c = VRefPtr<VPictureCodec>::Adopt(factory->RetainDecoderByIdentifier(VString(id)));
    ASSERT_TRUE(c) << id;
    EXPECT_EQ(c->GetDefaultIdentifier(), VString(".jpg")) << id;
  }
  EXPECT_FALSE(factory->RetainEncoderByIdentifier(VString(".svg")));  // read only
  EXPECT_FALSE(factory->RetainDecoderByIdentifier(VString(".xyz")));

  // A BLOB kept as a picture gives its bytes back and never draws.
  VPicture blob;
  blob.FromData("just bytes", 10);
  EXPECT_FALSE(VRefPtr<VPictureData>::Adopt(blob.RetainPictDataForDisplay()));
  std::vector<uBYTE> out;
  ASSERT_EQ(factory->Encode(blob, VString(sCodec_blob), out), VE_OK);
  EXPECT_EQ(std::string(out.begin(), out.end()), "just bytes");
  VRefPtr<VPictureCodec> unknown = VRefPtr<VPictureCodec>::Adopt(factory->RetainUnknownDataCodec(VString(".xyz")));
  ASSERT_TRUE(unknown);
  VRefPtr<VPictureCodec> again = VRefPtr<VPictureCodec>::Adopt(factory->RetainDecoderByIdentifier(VString("xyz")));
  EXPECT_EQ(again.Get(), unknown.Get());
  VFolder(VFilePath(VString((dir + "/").c_str()))).Delete(true);
}

TEST(Picture, MetaPicturesCombineTwo) {
  const VPicture a = TwoColours(10, 4), b = TwoColours(6, 8);
  struct Case {
    sLONG mode, dx, dy, width, height;
  } cases[] = {{VPictureData_Meta::kSideBySide, 0, 0, 16, 8},
               {VPictureData_Meta::kStacked, 0, 0, 10, 12},
               {VPictureData_Meta::kSuperimposed, 8, -2, 14, 8}};
  for (const Case& c : cases) {
    VRefPtr<VPictureData> meta = VRefPtr<VPictureData>::Adopt(VPictureData_Meta::Create(a, b, c.mode, c.dx, c.dy));
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->GetWidth(), c.width) << c.mode;
    EXPECT_EQ(meta->GetHeight(), c.height) << c.mode;
    VPicture combined(meta.Get());
    std::vector<uBYTE> blob;
    ASSERT_EQ(combined.SaveToBlob(blob), VE_OK);
    VPicture back;
    ASSERT_EQ(back.ReadFromBlob(blob.data(), blob.size()), VE_OK);
    EXPECT_EQ(back.GetWidth(), c.width);
  }
  VRefPtr<VPictureData> side = VRefPtr<VPictureData>::Adopt(VPictureData_Meta::Create(a, b, VPictureData_Meta::kSideBySide));
  VRefPtr<VDrawSurface> s = Draw(VPicture(side.Get()), VRect(0, 0, 16, 8), PM_TOPLEFT);
  EXPECT_EQ(PixelText(*s, 1, 1), "#FF0000FF");
  EXPECT_EQ(PixelText(*s, 1, 6), "#00000000");  // under the first, shorter picture
  EXPECT_EQ(PixelText(*s, 11, 6), "#FF0000FF"); // the second one's red half
  EXPECT_FALSE(static_cast<VPictureData_Meta*>(side.Get())->FindDeprecatedPictureData());
  EXPECT_FALSE(VPictureData_Meta::Create(a, b, 7));
}

namespace {
// A stand-in for the compatibility layer: draws every PICT as a green rectangle.
class GreenBridge : public VPictureQDBridgeBase {
 public:
  VError DrawPict(VGraphicContext& gc, const uBYTE*, VSize, const VRect& rect, bool, bool) override {
    gc.SetFillColor(VColor(0, 255, 0));
    gc.FillRect(rect);
    ++fDrawn;
    return VE_OK;
  }
  bool CreatePictFromPictureData(const VPictureData&, const VPictureDrawSettings_Base*, std::vector<uBYTE>& out) override {
    out = {0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0x11, 0x01, 0xFF};
    return true;
  }
  int fDrawn = 0;
};
}  // namespace

TEST(Picture, QuickDrawPicturesNeedTheCompatibilityLayer) {
  // A version 2 PICT with a 20 x 10 frame (just the header opcodes).
  const uBYTE pict[] = {0x00, 0x20, 0, 0, 0, 0, 0, 10, 0, 20, 0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00, 0x00, 0xFF};
  VPicture p;
  p.FromPtr(pict, sizeof pict);
  EXPECT_EQ(p.GetDataKind(), VPicture::DataKind::MacPict);
  EXPECT_EQ(p.GetWidth(), 20);
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(20, 10));
  EXPECT_TRUE(IsPictorError(gc->DrawPicture(p, VRect(0, 0, 20, 10)), kPictorErr_NoQDBridge));
  gc->Flush();
  EXPECT_EQ(PixelText(*gc->GetDrawSurface(), 5, 5), "#00000000");  // drawn as empty
  std::vector<uBYTE> handle;
  EXPECT_TRUE(p.GetPicHandle(handle));  // its own bytes, bridge or not
  EXPECT_EQ(handle.size(), sizeof pict);

  GreenBridge bridge;
  VPicture::InitQDBridge(&bridge);
  EXPECT_EQ(gc->DrawPicture(p, VRect(0, 0, 20, 10)), VE_OK);
  gc->Flush();
  EXPECT_EQ(PixelText(*gc->GetDrawSurface(), 5, 5), "#00FF00FF");
  EXPECT_EQ(bridge.fDrawn, 1);
  EXPECT_TRUE(TwoColours(2, 2).GetPicHandle(handle));  // made by the bridge
  VPicture::InitQDBridge(nullptr);

  // Legacy handles: the stored form, image bytes, else a PICT.
  VPicture fromHandle;
  fromHandle.FromMacHandle(pict, sizeof pict);
  EXPECT_EQ(fromHandle.GetDataKind(), VPicture::DataKind::MacPict);
  std::vector<uBYTE> blob;
  TwoColours(3, 3).SaveToBlob(blob);
  fromHandle.FromMacHandle(blob.data(), blob.size());
  EXPECT_EQ(fromHandle.GetDataKind(), VPicture::DataKind::Native);
  EXPECT_EQ(fromHandle.GetWidth(), 3);
}

TEST(Picture, FolderCacheFollowsFilesAndWashesUnusedBlocks) {
  const std::string dir = PictorTempFolder();
  VPictureCodecFactoryRef factory;
  const VFile file(VString((dir + "/logo.png").c_str()));
  ASSERT_EQ(factory->Encode(TwoColours(4, 4), VString(".png"), file), VE_OK);
  VVirtualClock clock(5000);
  StClockInstaller installClock(&clock);
  VRefPtr<VPictureProxyCache_LocalizedFolder> cache = VRefPtr<VPictureProxyCache_LocalizedFolder>::Adopt(
      new VPictureProxyCache_LocalizedFolder(VFilePath(VString((dir + "/").c_str()))));
  EXPECT_EQ(cache->GetKind(), VPictureProxyCache::kKindFolder);
  VPicture p;
  ASSERT_EQ(cache->GetPicture(VString("logo.png"), p), VE_OK);
  EXPECT_EQ(p.GetWidth(), 4);
  EXPECT_NE(cache->GetTimeStamp(VString("logo.png")), 0u);
  EXPECT_EQ(cache->GetPicture(VString("../etc/passwd"), p), VPictureProxyCache::kErrNotFound);
  EXPECT_TRUE(p.IsEmpty());
  EXPECT_EQ(cache->GetPicture(VString("none.png"), p), VPictureProxyCache::kErrNotFound);

  // A changed file is read again when checked.
  ASSERT_EQ(factory->Encode(TwoColours(9, 4), VString(".png"), file), VE_OK);
  VTime later;
  later.FromSystemTime();
  later.FromStamp(later.GetMilliseconds() + 86400000);
  ASSERT_EQ(file.SetTimeAttributes(&later), VE_OK);
  ASSERT_EQ(cache->GetPicture(VString("logo.png"), p), VE_OK);
  EXPECT_EQ(p.GetWidth(), 9);

  // In use, a block survives even a forced wash; unused, it goes after ten minutes.
  cache->AutoWash(true);
  EXPECT_NE(cache->GetTimeStamp(VString("logo.png")), 0u);
  p.Clear();
  clock.AdvanceMilliseconds(9 * 60000);
  cache->AutoWash(false);
  ASSERT_EQ(cache->GetPicture(VString("logo.png"), p, false), VE_OK);  // still cached: touched now
  p.Clear();
  clock.AdvanceMilliseconds(11 * 60000);
  cache->AutoWash(false);
  VFile(VFilePath(VString((dir + "/logo.png").c_str()))).Delete();
  EXPECT_EQ(cache->GetPicture(VString("logo.png"), p, false), VPictureProxyCache::kErrNotFound);
  VFolder(VFilePath(VString((dir + "/").c_str()))).Delete(true);
}

TEST(Picture, DeeplyNestedStoredPicturesAreCutShort) {
  // A stored picture whose one encoding is a stored picture, 300 deep, as a crafted file could
  // be: read without exhausting the stack.
  std::vector<uBYTE> blob;
  ASSERT_EQ(TwoColours(2, 2).SaveToBlob(blob), VE_OK);
  std::vector<uBYTE> settings;
  VPictureDrawSettings_Base().ToBytes(settings);
  auto be32 = [](std::vector<uBYTE>& out, uLONG v) {
    for (int i = 3; i >= 0; --i) out.push_back(uBYTE(v >> (8 * i)));
  };
  for (int level = 0; level < 300; ++level) {
    std::vector<uBYTE> payload = {0, 1, 0, 1};
    be32(payload, uLONG(settings.size()));
    payload.insert(payload.end(), settings.begin(), settings.end());
    be32(payload, 0);
    payload.insert(payload.end(), {1, 4, '.', 'p', 'i', 'c'});
    be32(payload, uLONG(blob.size()));
    payload.insert(payload.end(), blob.begin(), blob.end());
    std::vector<uBYTE> outer = {'V', 'P', 'i', 'c', 3, 0, 0, 0};
    be32(outer, uLONG(payload.size()));
    outer.insert(outer.end(), payload.begin(), payload.end());
    blob.swap(outer);
  }
  VPicture p;
  ASSERT_EQ(p.ReadFromBlob(blob.data(), blob.size()), VE_OK);
  EXPECT_EQ(p.CountPictData(), 1);
  EXPECT_EQ(p.GetWidth(), 0);  // kept as bytes past the depth the reader follows
}
