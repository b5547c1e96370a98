#include "platform/pictor/VPicture.h"

#include <gtest/gtest.h>

#include "platform/fundus/VBlob.h"
#include "platform/pictor/VPictureData.h"

using nexa::VPicture;

TEST(VPicture, BlobFormRoundTripsAndIsToldApartFromAPict) {
  const uint8_t png[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
  VPicture p;
  p.FromData(png, sizeof png);
  std::vector<uint8_t> blob;
  ASSERT_EQ(p.SaveToBlob(blob), nexa::VE_OK);
  const std::vector<uint8_t> expected = {'V', 'P', 'i', 'c', 1, 0, 0, 0, 0, 0, 0, 7, 0x89, 'P', 'N', 'G', 1, 2, 3};
  EXPECT_EQ(blob, expected);
  ASSERT_TRUE(VPicture::IsVPictureData(blob.data(), blob.size()));
  VPicture q;
  ASSERT_EQ(q.ReadFromBlob(blob.data(), blob.size()), nexa::VE_OK);
  EXPECT_TRUE(q.IsSamePictData(&p));
  EXPECT_EQ(q.GetDataSize(), sizeof png);

  const uint8_t pict[] = {0x00, 0x0A, 0, 0, 0, 0, 0, 10, 0, 10};
  EXPECT_FALSE(VPicture::IsVPictureData(pict, sizeof pict));
  blob.pop_back();  // a cut blob is not picture data
  EXPECT_FALSE(VPicture::IsVPictureData(blob.data(), blob.size()));
}

TEST(VPicture, AnEncapsulatedBlobStaysItsBytes) {
  // Even bytes a codec would read stay a BLOB: kept, stored and read back as they are, never
  // decoded.
  const uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 9, 9};
  VPicture p;
  p.EncapsulateBlob(nexa::VBlobWithPtr(png, sizeof png));
  ASSERT_EQ(p.CountPictData(), 1);
  nexa::VRefPtr<nexa::VPictureData> data = nexa::VRefPtr<nexa::VPictureData>::Adopt(p.RetainNthPictData(1));
  EXPECT_EQ(data->GetIdentifier().ToUTF8(), ".blob");
  EXPECT_FALSE(data->IsRenderable());
  EXPECT_EQ(p.GetData(), std::vector<uint8_t>(png, png + sizeof png));
  std::vector<uint8_t> blob;
  ASSERT_EQ(p.SaveToBlob(blob), nexa::VE_OK);
  VPicture q;
  ASSERT_EQ(q.ReadFromBlob(blob.data(), blob.size()), nexa::VE_OK);
  data = nexa::VRefPtr<nexa::VPictureData>::Adopt(q.RetainNthPictData(1));
  EXPECT_EQ(data->GetIdentifier().ToUTF8(), ".blob");
  EXPECT_EQ(q.GetData(), p.GetData());

  p.EncapsulateBlob(nexa::VBlobWithPtr());
  EXPECT_TRUE(p.IsEmpty());
}
