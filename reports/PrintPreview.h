#pragma once
// The pages of a print preview: shown in a window with someone at the screen (one page at a time,
// Previous and Next), and kept until the next preview so that what was previewed can be read
// back. Under the headless display the page count also goes to standard output, the one trace
// a run without a screen leaves.
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/PictorTypes.h"

namespace nexa {
class VDrawSurface;
class VPicture;
}  // namespace nexa

void ShowPrintPreview(const nexa::VString& title, std::vector<nexa::VRefPtr<nexa::VDrawSurface>> pages);
const std::vector<nexa::VRefPtr<nexa::VDrawSurface>>& GetLastPrintPreviewPages();
nexa::VString GetLastPrintPreviewTitle();

// A picture of the box's size with the page in its middle, made small enough to fit (never larger).
nexa::VPicture* NewPreviewPagePicture(nexa::VDrawSurface* page, nexa::GReal boxWidth, nexa::GReal boxHeight);
