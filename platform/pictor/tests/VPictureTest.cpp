#include "platform/pictor/VPicture.h"

#include <gtest/gtest.h>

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
