#include "forms/VPrintingFormContext.h"

#include <algorithm>

#include "legacy/compat/LegacyRect.h"
#include "platform/fundus/VFilePath.h"
#include "platform/pictor/PictorErrors.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"

using namespace nexa;

void VPrintingFormContext::ConvertRect(VRect& out, const LegacyRect& formRect) const {
  const LegacyRect r = formRect.Normalized();
  out.Assign(GReal(r.left) + fPrintOffsetX, GReal(r.top) + fPrintOffsetY, r.right - r.left, r.bottom - r.top);
}

VRect VPrintingFormContext::GetFrameRect() const {
  sWORD width = 0, height = 0;
  GetSize(&width, &height);
  return VRect(fPrintOffsetX, fPrintOffsetY, std::max<sWORD>(0, width), std::max<sWORD>(0, height));
}

VDrawSurface* DrawFormPicture(VFormContext& form, GReal dpi) {
  sWORD width = 0, height = 0;
  form.GetSize(&width, &height);
  if (width <= 0 || height <= 0) return nullptr;
  const GReal scale = dpi / 72;
  VDrawSurface* surface = VDrawSurface::Create(sLONG(width * scale + 0.5), sLONG(height * scale + 0.5), dpi);
  if (!surface) return nullptr;
  auto gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface));
  if (!gc) {
    surface->Release();
    return nullptr;
  }
  // The form's own corner at the picture's, whatever window it shows in.
  const GReal x = form.GetOriginX(), y = form.GetOriginY();
  form.SetOrigin(0, 0);
  gc->BeginUsingContext();
  form.Draw(gc.Get(), VRect(0, 0, width, height));
  gc->EndUsingContext();
  form.SetOrigin(x, y);
  return surface;
}

VError PrintFormToPDF(VPrintingFormContext& form, const VFilePath& path) {
  sWORD width = 0, height = 0;
  form.GetSize(&width, &height);
  const GReal pageWidth = std::max<GReal>(1, width + 2 * form.GetPrintOffsetX());
  const GReal pageHeight = std::max<GReal>(1, height + 2 * form.GetPrintOffsetY());
  auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::CreatePDF(path, pageWidth, pageHeight));
  if (!surface) return MakePictorError(kPictorErr_Empty);
  {
    auto gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
    if (!gc) return MakePictorError(kPictorErr_Empty);
    gc->BeginUsingContext();
    form.Draw(gc.Get(), VRect(0, 0, pageWidth, pageHeight));
    gc->EndUsingContext();
  }
  return surface->Finish();
}
