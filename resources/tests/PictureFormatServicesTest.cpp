#include <gtest/gtest.h>

#include <cstring>

#include "platform/fundus/VBlob.h"
#include "platform/fundus/VMemory.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "resources/VPictureFormatServices.h"

namespace {

using namespace nexa;

VPicture Filled(sLONG w, sLONG h) {
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(w, h));
  gc->SetFillColor(VColor(10, 200, 30));
  gc->FillRect(VRect(0, 0, w, h));
  gc->Flush();
  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(gc->GetDrawSurface()));
  return VPicture(data.Get());
}

// The picture's encoding in a codec's own bytes.
VPicture EncodedAs(const VPicture& source, const char* identifier) {
  std::vector<uBYTE> bytes;
  EXPECT_EQ(VPictureCodecFactoryRef()->Encode(source, VString(identifier), bytes), VE_OK);
  VPicture out;
  out.FromData(bytes.data(), bytes.size());
  return out;
}

VString Current(const VPicture& p) {
  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(p.RetainNthPictData(1));
  for (sLONG i = 1; i <= p.CountPictData(); ++i) {
    VRefPtr<VPictureData> each = VRefPtr<VPictureData>::Adopt(p.RetainNthPictData(i));
    if (each->GetData() == p.GetData()) return each->GetIdentifier();
  }
  return VString();
}

TEST(PictureFormatServices, SelectPictureFormatFollowsTheListOrder) {
  VPicture picture = EncodedAs(Filled(8, 8), ".jpg");
  VRefPtr<VPictureData> png =
      VRefPtr<VPictureData>::Adopt(EncodedAs(Filled(8, 8), ".png").RetainNthPictData(1));
  picture.AppendPictData(png.Get());
  picture.SelectPictureDataByExtension(VString(".jpg"));
  ASSERT_EQ(Current(picture).ToUTF8(), ".jpg");
  EXPECT_EQ(SelectPictureFormat(&picture, {VString(".png"), VString(".jpg")}), VE_OK);
  EXPECT_EQ(Current(picture).ToUTF8(), ".png");
  EXPECT_EQ(picture.CountPictData(), 2);
}

TEST(PictureFormatServices, SelectPictureFormatEncodesOrKeeps) {
  // Encoded to the first extension when it holds none of them.
  VPicture picture = EncodedAs(Filled(8, 8), ".png");
  EXPECT_EQ(SelectPictureFormat(&picture, {VString(".jpg"), VString(".gif")}), VE_OK);
  EXPECT_TRUE(picture.HasPictDataOfExtension(VString(".jpg")));
  EXPECT_EQ(Current(picture).ToUTF8(), ".jpg");
  // ".pic" first on a picture without such data: nothing changes.
  VPicture png = EncodedAs(Filled(8, 8), ".png");
  EXPECT_EQ(SelectPictureFormat(&png, {VString(".pic"), VString(".jpg")}), VE_OK);
  EXPECT_EQ(png.CountPictData(), 1);
  EXPECT_EQ(Current(png).ToUTF8(), ".png");
  // Not a picture, or no list.
  VString text("x");
  EXPECT_EQ(SelectPictureFormat(&text, {VString(".png")}), MakeVError(kCOMPONENT_NEXA, 3));
  EXPECT_EQ(SelectPictureFormat(&png, {}), MakeVError(kCOMPONENT_NEXA, 3));
}

TEST(PictureFormatServices, ScaleModes) {
  const sLONG formats[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 42};
  const sWORD modes[] = {2, 5, 1, 1, 7, 8, 3, 4, 6, 1, 1};
  for (size_t i = 0; i < std::size(formats); ++i) EXPECT_EQ(PictureFormatToScaleMode(formats[i]), modes[i]) << formats[i];
}

TEST(PictureFormatServices, PictureFromBlobBytes) {
  VBlobWithPtr empty;
  EXPECT_EQ(NewPictureFromBlobValue(&empty), nullptr);
  EXPECT_EQ(NewPictureFromBlobValue(nullptr), nullptr);
  std::vector<uBYTE> png;
  ASSERT_EQ(VPictureCodecFactoryRef()->Encode(Filled(5, 3), VString(".png"), png), VE_OK);
  VBlobWithPtr blob(png.data(), png.size());
  std::unique_ptr<VPicture> picture(NewPictureFromBlobValue(&blob));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->GetWidth(), 5);
  EXPECT_EQ(picture->GetHeight(), 3);
  // The program's own stored form is a private codec's: not a picture of the bytes.
  std::vector<uBYTE> stored;
  ASSERT_EQ(Filled(4, 4).SaveToBlob(stored), VE_OK);
  VBlobWithPtr own(stored.data(), stored.size());
  EXPECT_EQ(NewPictureFromBlobValue(&own), nullptr);
  const char junk[] = "not a picture at all";
  VBlobWithPtr bytes(junk, sizeof junk);
  EXPECT_EQ(NewPictureFromBlobValue(&bytes), nullptr);
}

TEST(PictureFormatServices, HandlesHoldTheStoredForm) {
  VPicture picture = EncodedAs(Filled(6, 6), ".png");
  std::vector<uint8_t> stored;
  ASSERT_EQ(picture.SaveToBlob(stored), VE_OK);
  VHandle h = PictureToMemoryHandle(picture);
  ASSERT_TRUE(h);
  ASSERT_EQ(VMemory::GetHandleSize(h), stored.size());
  EXPECT_EQ(std::memcmp(VMemory::LockHandle(h), stored.data(), stored.size()), 0);
  VMemory::UnlockHandle(h);
  VMemory::DisposeHandle(h);
  vuzorere::Handle legacy = PictureToLegacyHandle(picture);
  ASSERT_TRUE(legacy);
  ASSERT_EQ(size_t(vuzorere::GetHandleSize(legacy)), stored.size());
  EXPECT_EQ(std::memcmp(*legacy, stored.data(), stored.size()), 0);
  vuzorere::DisposeHandle(legacy);
  EXPECT_FALSE(IsLegacyPicture(picture));
}

}  // namespace
