#include "forms/VGraphicContextHelpers.h"

#include <atomic>
#include <cmath>

#include "forms/VFormContext.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"

namespace {

std::atomic<bool> gDirect2DBitmapsAllowed{true};

// The metrics type codes of the graphics library.
constexpr nexa::sLONG kMetricsDirect2D = 0, kMetricsPrinting = 3, kMetricsGDI = 4;

}  // namespace

bool UseDirect2D(bool* outHardware) {
  const bool used = nexa::VGraphicContext::IsD2DAvailable();
  if (outHardware) *outHardware = used && nexa::VGraphicContext::IsHardwareEnabled();
  return used;
}

void SetDirect2DBitmapsAllowed(bool allowed) { gDirect2DBitmapsAllowed = allowed; }

bool AreDirect2DBitmapsAllowed() { return gDirect2DBitmapsAllowed; }

nexa::sLONG MetricsGraphicContextType(const VFormContext* owner) {
  if (owner && owner->IsPrinting()) return kMetricsPrinting;
  return UseDirect2D() ? kMetricsDirect2D : kMetricsGDI;
}

nexa::VGraphicContext* CreateMetricsGraphicContext(const VFormContext* owner) {
  return nexa::VGraphicContext::CreateForComputingMetrics(MetricsGraphicContextType(owner));
}

nexa::VGraphicContext* CreateWindowGraphicContext(nexa::VDrawSurface* device, const nexa::VRect& rect, bool forceGDI) {
  if (!device) return nullptr;
  bool hardware = false;
  if (!forceGDI && UseDirect2D(&hardware)) {
    if (nexa::VGraphicContext* shared = nexa::VGraphicContext::CreateShared(device, rect, hardware)) return shared;
  }
  // The device's own context, as the window set it up: the rectangle only places a shared one.
  return nexa::VGraphicContext::Create(device);
}

nexa::VGraphicContext* CreateFormGraphicContext(const VFormContext& context, nexa::VDrawSurface* device) {
  // No form is drawn through GDI alone here: the Cairo context serves both.
  return CreateWindowGraphicContext(device, context.GetFrameRect(), false);
}

nexa::VGraphicContext* NewBitmapGraphicContext(const nexa::VRect& rect) {
  // Direct2D's bitmap (when allowed and in use) and GDI+'s are both stood in for by a Cairo bitmap,
  // its sides rounded up (a fraction cut off would lose the last column); none rather than an
  // empty context when it cannot be made.
  return nexa::VGraphicContext::CreateBitmapGraphicContext(std::ceil(rect.GetWidth()), std::ceil(rect.GetHeight()));
}

StUseComputingGraphicContext::StUseComputingGraphicContext(const VFormContext* owner, nexa::VGraphicContext* context)
    : fContext(context) {
  if (fContext) fContext->Retain();
  else fContext = CreateMetricsGraphicContext(owner);
  if (fContext) fContext->BeginUsingContext(true);
}

StUseComputingGraphicContext::~StUseComputingGraphicContext() {
  if (!fContext) return;
  fContext->EndUsingContext();
  fContext->Release();
}

float CeilToFloat(float value) { return std::ceil(value); }
