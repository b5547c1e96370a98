#pragma once
// Guards that change a graphic context for a scope and put it back when the scope ends. The
// _NoRetain ones do not retain the context: it must outlive them.
#include "platform/pictor/VGraphicContext.h"

namespace nexa {

// SaveContext now, RestoreContext at the end.
class StSaveContext_NoRetain {
 public:
  explicit StSaveContext_NoRetain(VGraphicContext* context) : fContext(context) {
    if (fContext) fContext->SaveContext();
  }
  ~StSaveContext_NoRetain() {
    if (fContext) fContext->RestoreContext();
  }
  StSaveContext_NoRetain(const StSaveContext_NoRetain&) = delete;
  StSaveContext_NoRetain& operator=(const StSaveContext_NoRetain&) = delete;

 private:
  VGraphicContext* fContext;
};

// Anti-aliasing on or off, the previous setting back at the end.
class StSetAntiAliasing_NoRetain {
 public:
  StSetAntiAliasing_NoRetain(VGraphicContext* context, bool on) : fContext(context) {
    if (!fContext) return;
    fPrevious = fContext->GetAntiAliasing();
    fContext->SetAntiAliasing(on);
  }
  ~StSetAntiAliasing_NoRetain() {
    if (fContext) fContext->SetAntiAliasing(fPrevious);
  }
  StSetAntiAliasing_NoRetain(const StSetAntiAliasing_NoRetain&) = delete;
  StSetAntiAliasing_NoRetain& operator=(const StSetAntiAliasing_NoRetain&) = delete;

 private:
  VGraphicContext* fContext;
  bool fPrevious = true;
};

// Legacy text rendering (TRM_LEGACY_ON set, TRM_LEGACY_OFF cleared) for the scope: glyph
// advances in whole pixels, as the form objects measured their text.
class StUseTextLegacy {
 public:
  explicit StUseTextLegacy(VGraphicContext* context) : fContext(context) {
    if (!fContext) return;
    fPrevious = fContext->GetTextRenderingMode();
    fContext->SetTextRenderingMode((fPrevious & ~uLONG(TRM_LEGACY_OFF)) | TRM_LEGACY_ON);
  }
  ~StUseTextLegacy() {
    if (fContext) fContext->SetTextRenderingMode(fPrevious);
  }
  StUseTextLegacy(const StUseTextLegacy&) = delete;
  StUseTextLegacy& operator=(const StUseTextLegacy&) = delete;

 private:
  VGraphicContext* fContext;
  uLONG fPrevious = TRM_NORMAL;
};

// The clip narrowed to a rectangle for the scope.
class StSetClipping {
 public:
  StSetClipping(VGraphicContext* context, const VRect& rect, bool addToPrevious = false) : fContext(context) {
    if (!fContext) return;
    fContext->SaveClip();
    fContext->ClipRect(rect, addToPrevious);
  }
  ~StSetClipping() {
    if (fContext) fContext->RestoreClip();
  }
  StSetClipping(const StSetClipping&) = delete;
  StSetClipping& operator=(const StSetClipping&) = delete;

 private:
  VGraphicContext* fContext;
};

// BeginUsingContext now, EndUsingContext at the end.
class StUseContext_NoRetain {
 public:
  explicit StUseContext_NoRetain(VGraphicContext* context) : fContext(context) {
    if (fContext) fContext->BeginUsingContext();
  }
  ~StUseContext_NoRetain() {
    if (fContext) fContext->EndUsingContext();
  }
  StUseContext_NoRetain(const StUseContext_NoRetain&) = delete;
  StUseContext_NoRetain& operator=(const StUseContext_NoRetain&) = delete;

 private:
  VGraphicContext* fContext;
};

}  // namespace nexa
