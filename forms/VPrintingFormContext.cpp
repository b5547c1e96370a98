#include "forms/VPrintingFormContext.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "design/VCurrentForm.h"
#include "language/interpreter/VDBLanguageContext.h"

#include "legacy/compat/LegacyRect.h"
#include "platform/fundus/VFilePath.h"
#include "platform/pictor/PictorErrors.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"

using namespace nexa;

namespace {

VRefPtr<VFormContextContentView> NewFormView(VFormContext& form) {
  auto view = VRefPtr<VFormContextContentView>::Adopt(new VFormContextContentView(&form));
  sWORD width = 0, height = 0;
  form.GetSize(&width, &height);
  view->SetEnabled(true);
  view->SetSize(std::max<sWORD>(0, width), std::max<sWORD>(0, height));
  view->SetVisible(true);
  return view;
}

// The view's children go before the view: none of them outlives the form it shows.
void DisposeFormView(VRefPtr<VFormContextContentView>& view) {
  if (!view) return;
  std::vector<VRefPtr<VFrame>> children;
  for (sLONG i = 0; i < view->CountChildren(); ++i) children.emplace_back(view->GetChild(i));
  for (auto& child : children) view->RemoveChild(child.Get());
  view = nullptr;
}

}  // namespace

VDisplayRecordFormContext::~VDisplayRecordFormContext() { DisposeFormView(fContentView); }

void VDisplayRecordFormContext::FormLoaded(sWORD geometry[23]) {
  VFormContext::FormLoaded(geometry);
  fContentView = NewFormView(*this);
}

VPrintingFormContext::~VPrintingFormContext() { DisposeFormView(fContentView); }

void VPrintingFormContext::FormLoaded(sWORD*) { fContentView = NewFormView(*this); }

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

namespace {

// Keeps the printing form with the process's other state, which holds only counted objects.
class PrintingFormHolder : public VRefCountable {
 public:
  explicit PrintingFormHolder(std::unique_ptr<VFormContext> form) : fForm(std::move(form)) {}
  VFormContext* Get() const { return fForm.get(); }

 private:
  std::unique_ptr<VFormContext> fForm;
};

}  // namespace

bool SetPrintingForm(VQzDatabase* database, VDBLanguageContext* context, const VCurrentForm& form, bool printJob) {
  if (!context) return false;
  ClearPrintingForm(context);
  std::unique_ptr<VFormContext> made =
      printJob ? std::make_unique<VPrintingFormContext>(database, context, form.GetTable(), 0)
               : std::make_unique<VFormContext>(database, context, form.GetTable(), 0);
  if (!made->LoadFormFromReference(form, 1, 0, 0)) return false;
  context->SetPrintingFormState(VRefPtr<PrintingFormHolder>::Adopt(new PrintingFormHolder(std::move(made))).Get());
  return true;
}

void ClearPrintingForm(VDBLanguageContext* context) {
  if (context) context->SetPrintingFormState(nullptr);
}

VFormContext* GetPrintingForm(VDBLanguageContext* context) {
  auto* holder = context ? static_cast<PrintingFormHolder*>(context->GetPrintingFormState()) : nullptr;
  return holder ? holder->Get() : nullptr;
}

namespace {
// The marker indexes in use, from top to bottom.
std::vector<sLONG> PfcMarkerOrder(sLONG breaks, sLONG headers) {
  breaks = std::clamp<sLONG>(breaks, 0, 10);
  headers = std::clamp<sLONG>(headers, 0, 10);
  std::vector<sLONG> order{1};
  for (sLONG k = 1; k <= headers; ++k) order.push_back(12 + k);
  order.push_back(2);
  for (sLONG k = 1; k <= breaks; ++k) order.push_back(2 + k);
  order.push_back(0);
  return order;
}
}  // namespace

sLONG VPrintingFormContext::AreaCodeToMarkerIndex(sLONG code, sLONG breaks, sLONG headers) {
  if (code == 0) return 2;
  if (code == 100) return 0;
  if (code == 200) return 1;
  if (code >= 201 && code <= 200 + headers) return code - 188;
  if (code >= 300 && code <= 299 + breaks) return breaks + 302 - code;
  return -1;
}

sLONG VPrintingFormContext::PreviousMarkerIndex(sLONG index, sLONG breaks, sLONG headers) {
  const std::vector<sLONG> order = PfcMarkerOrder(breaks, headers);
  const auto at = std::find(order.begin(), order.end(), index);
  return at == order.end() || at == order.begin() ? -1 : *(at - 1);
}

sLONG VPrintingFormContext::NextMarkerIndex(sLONG index, sLONG breaks, sLONG headers) {
  const std::vector<sLONG> order = PfcMarkerOrder(breaks, headers);
  const auto at = std::find(order.begin(), order.end(), index);
  return at == order.end() || at + 1 == order.end() ? -1 : *(at + 1);
}
