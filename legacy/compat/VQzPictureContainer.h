#pragma once
// Application pictures as legacy values: the legacy toolbox's picture container kind (value
// kind 110) and the application's container, which holds a toolbox picture and its draw
// settings so that legacy editors, the plug-in host's picture selectors and the value bridges
// can hand pictures to legacy code and draw them there.
//
// Stream form: a 32-bit byte count in the stream's byte order, then the picture's stored form
// (VPicture::SaveToBlob). The draw settings do not travel.
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/core/VValue.h"
#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureDrawSettings.h"
#include "platform/win32/gdi/Gdi.h"

namespace oldbox {

class VPainter;

// The family's base: pictures are single values that are neither ordered nor "single" scalars.
class VPictureContainer : public VValueSingle {
 public:
  static constexpr sLONG kValueKindPicture = 110;

  sLONG GetValueKind() const override { return kValueKindPicture; }
  bool IsSingle() const override { return false; }
  sLONG CompareTo(const VValue&, bool, sLONG = -1) const override { return kNotComparable; }

  virtual bool IsEmptyPicture() const = 0;
  virtual bool IsAnimated() const = 0;
  virtual sLONG GetPictureWidth() const = 0;
  virtual sLONG GetPictureHeight() const = 0;
  virtual void SetTransparentColor(uLONG rgb) = 0;
  virtual void SetScaleMode(sWORD mode) = 0;
  virtual void SetAlphaBlend(uBYTE alpha) = 0;
  virtual void SetOpaque() = 0;
  virtual sWORD GetDrawingMode() const = 0;
  virtual uBYTE GetAlpha() const = 0;
  virtual uLONG GetTransparentColor() const = 0;
  virtual void SetFrameNumber(sLONG frame) = 0;
  virtual sLONG GetFrameNumber() const = 0;
  virtual sWORD GetScaleMode() const = 0;
  virtual void SetOrigin(sLONG x, sLONG y) = 0;
  virtual void GetOrigin(sLONG& outX, sLONG& outY) const = 0;
  virtual void DrawInCurrentPort(const oldbox::VRect& rect) = 0;
  virtual sLONG GetInterpolationMode() const = 0;
  virtual void SetInterpolationMode(sLONG mode) = 0;
  virtual void SetDevicePrinter(bool printer) = 0;
  virtual void DrawInPort(win32::HDC dc, const oldbox::VRect& rect) = 0;
  virtual sLONG GetReserved1() const = 0;
  virtual sLONG GetReserved2() const = 0;
  virtual sLONG GetReserved3() const = 0;
  virtual sLONG GetDataSize() const = 0;
  virtual void SetPictureMatrix(const nexa::VAffineTransform& matrix) = 0;
  virtual void SetDrawingMatrix(const nexa::VAffineTransform& matrix) = 0;
};

}  // namespace oldbox

// The settings the toolbox's picture settings do not keep, held beside them.
struct VQzPictureExtraSettings {
  nexa::sLONG frameNumber = 0;
  nexa::sLONG interpolationMode = 0;
  nexa::VAffineTransform drawingMatrix;
};

class VQzPictureContainer : public oldbox::VPictureContainer {
 public:
  // Stream codes of the container itself.
  enum : oldbox::sLONG { kErrCannotSize = 100, kErrCannotSave = 601 };

  VQzPictureContainer() = default;
  VQzPictureContainer(const VQzPictureContainer& other);
  // The picture's data are shared; the settings are the picture's own.
  explicit VQzPictureContainer(const nexa::VPicture& picture);
  explicit VQzPictureContainer(const nexa::VPicture* picture);
  // From picture data; the settings are those of `settingsOf` when given, else the defaults.
  VQzPictureContainer(const nexa::VPictureData* data, const nexa::VPicture* settingsOf);
  ~VQzPictureContainer() override = default;

  const nexa::VPicture& GetPicture() const { return fPicture; }
  const nexa::VPictureDrawSettings& GetDrawSettings() const { return fSettings; }

  oldbox::sLONG ReadFromStream(oldbox::VStream* stream, oldbox::uLONG tag) override;
  oldbox::sLONG WriteToStream(oldbox::VStream* stream, oldbox::uLONG tag) override;
  oldbox::VValue* Clone() const override;
  void FromValue(const oldbox::VValue& value, oldbox::sLONG index = -1) override;

  bool IsEmptyPicture() const override { return false; }
  bool IsAnimated() const override { return false; }
  oldbox::sLONG GetPictureWidth() const override;
  oldbox::sLONG GetPictureHeight() const override;
  void SetTransparentColor(oldbox::uLONG rgb) override;
  void SetScaleMode(oldbox::sWORD mode) override { fSettings.SetScaleMode(mode); }
  void SetAlphaBlend(oldbox::uBYTE alpha) override { fSettings.SetAlphaBlend(alpha); }
  void SetOpaque() override;
  oldbox::sWORD GetDrawingMode() const override;
  oldbox::uBYTE GetAlpha() const override { return fSettings.GetAlphaBlend(); }
  oldbox::uLONG GetTransparentColor() const override;
  void SetFrameNumber(oldbox::sLONG frame) override { fExtra.frameNumber = frame; }
  oldbox::sLONG GetFrameNumber() const override { return fExtra.frameNumber; }
  oldbox::sWORD GetScaleMode() const override { return fSettings.GetScaleMode(); }
  void SetOrigin(oldbox::sLONG x, oldbox::sLONG y) override { fSettings.SetOrigin(x, y); }
  void GetOrigin(oldbox::sLONG& outX, oldbox::sLONG& outY) const override;
  void DrawInCurrentPort(const oldbox::VRect& rect) override;
  oldbox::sLONG GetInterpolationMode() const override { return fExtra.interpolationMode; }
  void SetInterpolationMode(oldbox::sLONG mode) override { fExtra.interpolationMode = mode; }
  void SetDevicePrinter(bool printer) override { fSettings.SetDevicePrinter(printer); }
  void DrawInPort(win32::HDC dc, const oldbox::VRect& rect) override;
  oldbox::sLONG GetReserved1() const override { return 0; }
  oldbox::sLONG GetReserved2() const override { return 0; }
  oldbox::sLONG GetReserved3() const override { return 0; }
  oldbox::sLONG GetDataSize() const override { return oldbox::sLONG(fPicture.GetDataSize()); }
  void SetPictureMatrix(const nexa::VAffineTransform& matrix) override { fSettings.SetPictureMatrix(matrix); }
  void SetDrawingMatrix(const nexa::VAffineTransform& matrix) override { fExtra.drawingMatrix = matrix; }
  const nexa::VAffineTransform& GetDrawingMatrix() const { return fExtra.drawingMatrix; }

  // At natural size, its top left at (x, y) in the painter's coordinates, blended over what is
  // there when the painter draws into a window's offscreen bitmap (small pictures: icons, marks).
  void DrawWithPainter(oldbox::VPainter& painter, oldbox::sLONG x, oldbox::sLONG y);

 private:
  // Draws the picture into the device context's surface with these settings.
  void DrawOnDC(win32::HDC dc, const oldbox::VRect& rect, const nexa::VPictureDrawSettings& settings) const;

  nexa::VPictureDrawSettings fSettings;
  VQzPictureExtraSettings fExtra;
  nexa::VPicture fPicture;
};
