#include "legacy/compat/VQzPictureContainer.h"

#include <cmath>
#include <new>
#include <vector>

#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/streams/VStream.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPictureData.h"
#include "platform/vuzorere/PortDevices.h"

using oldbox::sLONG;
using oldbox::sWORD;
using oldbox::uBYTE;
using oldbox::uLONG;

namespace {

// The drawing modes the legacy side knows of a picture.
enum : sWORD { kModeOpaque = 0, kModeTransparent = 1, kModeBlend = 2 };

}  // namespace

VQzPictureContainer::VQzPictureContainer(const VQzPictureContainer& other)
    : oldbox::VPictureContainer(other), fSettings(other.fSettings), fExtra(other.fExtra) {
  fPicture.FromVPicture_Retain(other.fPicture);
}

VQzPictureContainer::VQzPictureContainer(const nexa::VPicture& picture) : fSettings(picture.GetSettings()) {
  fPicture.FromVPicture_Retain(picture, false, false);
}

VQzPictureContainer::VQzPictureContainer(const nexa::VPicture* picture) {
  if (!picture) return;
  fSettings = nexa::VPictureDrawSettings(picture->GetSettings());
  fPicture.FromVPicture_Retain(*picture, false, false);
}

VQzPictureContainer::VQzPictureContainer(const nexa::VPictureData* data, const nexa::VPicture* settingsOf) {
  fPicture.FromVPictureData(data);
  if (settingsOf) fSettings = nexa::VPictureDrawSettings(settingsOf->GetSettings());
}

sLONG VQzPictureContainer::WriteToStream(oldbox::VStream* stream, uLONG) {
  std::vector<uint8_t> blob;
  if (!stream || fPicture.SaveToBlob(blob) != nexa::VE_OK || blob.size() > 0x7FFFFFFF) return kErrCannotSave;
  if (sWORD error = stream->PutLong(sLONG(blob.size())); error != 0) return error;
  return stream->PutData(blob.data(), sLONG(blob.size()));
}

sLONG VQzPictureContainer::ReadFromStream(oldbox::VStream* stream, uLONG) {
  if (!stream) return kErrCannotSize;
  const sLONG count = stream->GetLong();
  if (sWORD error = stream->GetError(); error != 0) return error;
  // The count comes from the stream: nothing is sized for more than the stream still holds.
  if (count < 0 || stream->CheckReadLength(count) != 0) return kErrCannotSize;
  std::vector<uint8_t> blob;
  try {
    blob.resize(size_t(count));
  } catch (const std::bad_alloc&) {
    return kErrCannotSize;
  }
  sLONG read = count;
  if (count > 0) stream->GetData(blob.data(), &read);
  // The stream keeps its own error; a picture that does not rebuild leaves the container empty.
  if (fPicture.ReadFromBlob(blob.data(), size_t(read)) != nexa::VE_OK) fPicture.Clear();
  return 0;
}

oldbox::VValue* VQzPictureContainer::Clone() const { return new (std::nothrow) VQzPictureContainer(*this); }

void VQzPictureContainer::FromValue(const oldbox::VValue& value, sLONG) {
  if (value.GetValueKind() != kValueKindPicture) return;
  const auto* other = dynamic_cast<const VQzPictureContainer*>(&value);
  if (!other || other == this) return;
  fPicture.FromVPicture_Retain(other->fPicture);
  fSettings = other->fSettings;
  fExtra = other->fExtra;
}

sLONG VQzPictureContainer::GetPictureWidth() const {
  const nexa::VPoint corner = fSettings.GetPictureMatrix().TransformPoint(nexa::VPoint(fPicture.GetWidth(), 0));
  return sLONG(std::trunc(corner.GetX()));
}

sLONG VQzPictureContainer::GetPictureHeight() const {
  const nexa::VPoint corner = fSettings.GetPictureMatrix().TransformPoint(nexa::VPoint(0, fPicture.GetHeight()));
  return sLONG(std::trunc(corner.GetY()));
}

void VQzPictureContainer::SetTransparentColor(uLONG rgb) {
  fSettings.SetTransparentColor(nexa::VColor(uBYTE(rgb >> 16), uBYTE(rgb >> 8), uBYTE(rgb), 255));
}

uLONG VQzPictureContainer::GetTransparentColor() const { return fSettings.GetTransparentColor().GetRGBAColor(); }

void VQzPictureContainer::SetOpaque() {
  fSettings.ClearTransparentColor();
  fSettings.SetAlphaBlend(255);
}

sWORD VQzPictureContainer::GetDrawingMode() const {
  if (fSettings.HasTransparentColor()) return kModeTransparent;
  return fSettings.GetAlphaBlend() < 255 ? kModeBlend : kModeOpaque;
}

void VQzPictureContainer::GetOrigin(sLONG& outX, sLONG& outY) const {
  outX = sLONG(fSettings.GetOriginX());
  outY = sLONG(fSettings.GetOriginY());
}

void VQzPictureContainer::DrawOnDC(win32::HDC dc, const oldbox::VRect& rect,
                                   const nexa::VPictureDrawSettings& settings) const {
  nexa::VDrawSurface* surface = dc ? win32::GetSurfaceOfDC(dc) : nullptr;
  if (!surface || fPicture.IsEmpty()) return;
  auto context = nexa::VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::Create(surface));
  if (!context) return;
  fPicture.Draw(context.Get(),
                nexa::VRect(rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight()), &settings);
}

void VQzPictureContainer::DrawInCurrentPort(const oldbox::VRect& rect) {
  win32::HDC dc = vuzorere::GetCurrentPortDC();
  nexa::VDrawSurface* surface = dc ? win32::GetSurfaceOfDC(dc) : nullptr;
  // A copy, so that drawing for the printer leaves the container's own settings alone.
  nexa::VPictureDrawSettings settings = fSettings;
  if (surface && surface->IsPrinting()) settings.SetDevicePrinter(true);
  DrawOnDC(dc, rect, settings);
}

void VQzPictureContainer::DrawInPort(win32::HDC dc, const oldbox::VRect& rect) {
  const bool printer = fSettings.IsDevicePrinter();
  DrawOnDC(dc, rect, fSettings);
  fSettings.SetDevicePrinter(printer);
}

void VQzPictureContainer::DrawWithPainter(oldbox::VPainter& painter, oldbox::sLONG x, oldbox::sLONG y) {
  const oldbox::sLONG w = GetPictureWidth(), h = GetPictureHeight();
  if (w <= 0 || h <= 0) return;
  const win32::POINT at = painter.MapPoint(x, y);
  if (win32::GetSurfaceOfDC(painter.GetDC())) {
    DrawInPort(painter.GetDC(), oldbox::VRect(at.x, at.y, w, h));
    return;
  }
  // A window's offscreen buffer is a bitmap of the device context: the picture's pixels are
  // blended into it one by one.
  auto pixels = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(w, h));
  if (!pixels) return;
  {
    auto context = nexa::VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::Create(pixels.Get()));
    if (!context) return;
    fPicture.Draw(context.Get(), nexa::VRect(0, 0, w, h), &fSettings);
  }
  for (oldbox::sLONG py = 0; py < h; ++py)
    for (oldbox::sLONG px = 0; px < w; ++px) {
      const nexa::VColor c = pixels->GetPixelColor(px, py);
      if (c.GetAlpha() == 0) continue;
      const win32::COLORREF under = painter.GetPixel(x + px, y + py);
      const oldbox::sLONG a = c.GetAlpha();
      auto mix = [a](oldbox::sLONG top, oldbox::sLONG bottom) { return oldbox::uBYTE((top * a + bottom * (255 - a)) / 255); };
      painter.SetPixel(x + px, y + py,
                       win32::RGB(mix(c.GetRed(), win32::GetRValue(under)), mix(c.GetGreen(), win32::GetGValue(under)),
                                  mix(c.GetBlue(), win32::GetBValue(under))));
    }
}
