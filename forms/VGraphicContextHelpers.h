#pragma once
// Which graphic context to make for measuring, for a window's drawing and for drawing off screen,
// chosen once here after the program's graphics mode. Direct2D is never in use on this platform
// (UseDirect2D answers false): the Cairo contexts stand in for the GDI and GDI+ ones.
#include "platform/fundus/Kernel.h"
#include "platform/pictor/VRect.h"

namespace nexa {
class VDrawSurface;
class VGraphicContext;
}  // namespace nexa
class VFormContext;

// Whether drawing goes through Direct2D (never here); outHardware: whether it runs on the hardware.
bool UseDirect2D(bool* outHardware = nullptr);
// Whether Direct2D bitmaps may be made; true at start.
void SetDirect2DBitmapsAllowed(bool allowed);
bool AreDirect2DBitmapsAllowed();

// The type code of the metrics context for an owner: 3 for a printing form context whatever the
// mode, else 0 with Direct2D and 4 without.
nexa::sLONG MetricsGraphicContextType(const VFormContext* owner);
// A new context for measuring for the owner (null for none).
nexa::VGraphicContext* CreateMetricsGraphicContext(const VFormContext* owner);
// A new context over what a window draws into (the rectangle serves a shared Direct2D context);
// null without a surface.
nexa::VGraphicContext* CreateWindowGraphicContext(nexa::VDrawSurface* device, const nexa::VRect& rect, bool forceGDI);
// The same over a form context's frame.
nexa::VGraphicContext* CreateFormGraphicContext(const VFormContext& context, nexa::VDrawSurface* device);
// A new bitmap context of the rectangle's size, each side rounded up to a whole pixel (a Cairo
// bitmap stands in for Direct2D's and GDI+'s alike); null when the bitmap cannot be made.
nexa::VGraphicContext* NewBitmapGraphicContext(const nexa::VRect& rect);

// A context in use for measuring while the helper lives: the one given (retained) or a new
// metrics context for the owner.
class StUseComputingGraphicContext {
 public:
  explicit StUseComputingGraphicContext(const VFormContext* owner, nexa::VGraphicContext* context = nullptr);
  virtual ~StUseComputingGraphicContext();
  StUseComputingGraphicContext(const StUseComputingGraphicContext&) = delete;
  StUseComputingGraphicContext& operator=(const StUseComputingGraphicContext&) = delete;

  nexa::VGraphicContext* GetContext() const { return fContext; }

 private:
  nexa::VGraphicContext* fContext;
};

float CeilToFloat(float value);
