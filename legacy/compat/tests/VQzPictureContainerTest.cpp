// Application pictures as legacy values: their size through the picture matrix, their stream
// form, their draw settings and their drawing.
#include "legacy/compat/VQzPictureContainer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/streams/VStream.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPictureData.h"
#include "platform/vuzorere/PortDevices.h"
#include "platform/win32/gdi/Gdi.h"

namespace picture_container_test {

using nexa::VRefPtr;

// A picture of width x height pixels, all of one colour.
nexa::VPicture SolidPicture(int width, int height, const nexa::VColor& color) {
  auto surface = VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(width, height));
  {
    auto context = VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::Create(surface.Get()));
    context->SetFillColor(color);
    context->FillRect(nexa::VRect(0, 0, width, height));
  }
  auto data = VRefPtr<nexa::VPictureData_Bitmap>::Adopt(nexa::VPictureData_Bitmap::CreateFromSurface(surface.Get()));
  return nexa::VPicture(data.Get());
}

std::vector<uint8_t> StoredForm(const nexa::VPicture& picture) {
  std::vector<uint8_t> blob;
  picture.SaveToBlob(blob);
  return blob;
}

TEST(PictureContainer, TheSizeIsThePicturesThroughItsMatrix) {
  VQzPictureContainer container(SolidPicture(100, 50, nexa::VColor(255, 0, 0)));
  EXPECT_EQ(container.GetPictureWidth(), 100);
  EXPECT_EQ(container.GetPictureHeight(), 50);
  nexa::VAffineTransform twice;
  twice.Scale(2, 2);
  container.SetPictureMatrix(twice);
  EXPECT_EQ(container.GetPictureWidth(), 200);
  EXPECT_EQ(container.GetPictureHeight(), 100);
  // A quarter turn takes the width to the other axis: none is left along x.
  nexa::VAffineTransform turned;
  turned.Rotate(90);
  container.SetPictureMatrix(turned);
  EXPECT_LE(container.GetPictureWidth(), 0);
}

TEST(PictureContainer, AStreamedContainerComesBackWithItsPictureAndDefaultSettings) {
  const nexa::VPicture picture = SolidPicture(8, 4, nexa::VColor(0, 0, 255));
  VQzPictureContainer written(picture);
  written.SetAlphaBlend(100);
  written.SetTransparentColor(0x00FF00);
  oldbox::VHandleStream out;
  ASSERT_EQ(out.OpenWriting(), 0);
  ASSERT_EQ(written.WriteToStream(&out, 0), 0);
  out.CloseWriting(true);
  const std::vector<uint8_t> blob = StoredForm(picture);
  ASSERT_EQ(out.GetSize(), oldbox::sLONG(4 + blob.size()));

  oldbox::VHandleStream in(out.GetStreamHandle());
  ASSERT_EQ(in.OpenReading(), 0);
  VQzPictureContainer read;
  ASSERT_EQ(read.ReadFromStream(&in, 0), 0);
  in.CloseReading();
  EXPECT_EQ(StoredForm(read.GetPicture()), blob);
  EXPECT_EQ(read.GetPictureWidth(), 8);
  // The settings are not part of the stream form.
  EXPECT_EQ(read.GetAlpha(), 255);
  EXPECT_EQ(read.GetDrawingMode(), 0);
  EXPECT_EQ(written.GetDrawingMode(), 1);
}

TEST(PictureContainer, ACountBeyondTheStreamSizesNothing) {
  // 0x7FFFFFF0 bytes announced, four present.
  const uint8_t bytes[] = {0x7F, 0xFF, 0xFF, 0xF0, 1, 2, 3, 4};
  oldbox::VPtrStream in(bytes, sizeof bytes);
  in.SetPlatforms(oldbox::kPlatformMacPPC, -1);
  ASSERT_EQ(in.OpenReading(), 0);
  VQzPictureContainer read;
  EXPECT_EQ(read.ReadFromStream(&in, 0), VQzPictureContainer::kErrCannotSize);
  const uint8_t negative[] = {0xFF, 0xFF, 0xFF, 0xFF};
  oldbox::VPtrStream in2(negative, sizeof negative);
  ASSERT_EQ(in2.OpenReading(), 0);
  EXPECT_EQ(read.ReadFromStream(&in2, 0), VQzPictureContainer::kErrCannotSize);
  EXPECT_TRUE(read.GetPicture().IsEmpty());
}

TEST(PictureContainer, PicturesAreNotOrderedAndTakeOnlyPictures) {
  VQzPictureContainer container(SolidPicture(10, 10, nexa::VColor(1, 2, 3)));
  VQzPictureContainer other(SolidPicture(20, 20, nexa::VColor(1, 2, 3)));
  oldbox::VLong number(7);
  EXPECT_EQ(container.GetValueKind(), 110);
  EXPECT_FALSE(container.IsSingle());
  EXPECT_EQ(container.CompareTo(other, false), -1000);
  EXPECT_EQ(container.CompareTo(number, false), -1000);
  EXPECT_EQ(container.CompareTo(container, true), -1000);
  container.FromValue(number);
  EXPECT_EQ(container.GetPictureWidth(), 10);
  other.SetAlphaBlend(50);
  container.FromValue(other);
  EXPECT_EQ(container.GetPictureWidth(), 20);
  EXPECT_EQ(container.GetAlpha(), 50);
  std::unique_ptr<oldbox::VValue> clone(container.Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(static_cast<VQzPictureContainer*>(clone.get())->GetPictureHeight(), 20);
  EXPECT_EQ(StoredForm(static_cast<VQzPictureContainer*>(clone.get())->GetPicture()), StoredForm(container.GetPicture()));
}

TEST(PictureContainer, DrawingIntoADeviceContextKeepsTheSettings) {
  auto surface = VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(20, 20, 72, true));
  win32::HDC dc = win32::CreateSurfaceDC(surface.Get());
  ASSERT_NE(dc, nullptr);
  VQzPictureContainer container(SolidPicture(4, 4, nexa::VColor(255, 0, 0)));
  container.DrawInPort(dc, oldbox::VRect(2, 2, 10, 10));
  uint32_t pixel = 0;
  std::memcpy(&pixel, surface->GetPixels() + 5 * surface->GetStride() + 5 * 4, 4);
  EXPECT_EQ(pixel, 0xFFFF0000u);  // red, opaque
  std::memcpy(&pixel, surface->GetPixels() + 15 * surface->GetStride() + 15 * 4, 4);
  EXPECT_EQ(pixel, 0u);  // outside the rectangle
  EXPECT_FALSE(container.GetDrawSettings().IsDevicePrinter());
  win32::DeleteDC(dc);
}

TEST(PictureContainer, DrawingInAPrintingCurrentPortLeavesTheSettingsAlone) {
  auto surface = VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(20, 20, 72, true));
  vuzorere::GrafPtr before = nullptr;
  vuzorere::GetPort(&before);
  VQzPictureContainer container(SolidPicture(4, 4, nexa::VColor(0, 0, 255)));
  {
    vuzorere::GrafPort port;
    ASSERT_EQ(vuzorere::OpenPortOnSurface(&port, surface.Get()), vuzorere::noErr);
    container.DrawInCurrentPort(oldbox::VRect(0, 0, 10, 10));
    vuzorere::SetPort(before);
  }
  uint32_t pixel = 0;
  std::memcpy(&pixel, surface->GetPixels() + 3 * surface->GetStride() + 3 * 4, 4);
  EXPECT_EQ(pixel, 0xFF0000FFu);  // blue, opaque
  EXPECT_FALSE(container.GetDrawSettings().IsDevicePrinter());
}

}  // namespace picture_container_test
