#pragma once
// Forms drawn outside a window: a record shown in a view of its own, and a form laid out for
// printing, placed on its page by an offset. Both draw with the same code as a form in a window
// (VFormContext::Draw): into a picture, or into a printing context (a PDF document here).
#include "forms/VFormContext.h"
#include "forms/VFormContextContentView.h"

class VCurrentForm;
class VDBLanguageContext;

namespace nexa {
class VDrawSurface;
class VFilePath;
}  // namespace nexa

class VDisplayRecordFormContext : public VFormContext {
 public:
  using VFormContext::VFormContext;
  ~VDisplayRecordFormContext() override;
  bool IsRecordDisplay() const override { return true; }
  nexa::VContentView* GetContentView() const override { return fContentView.Get(); }
  // The view is made once the form is loaded, of the form's size, shown.
  void FormLoaded(nexa::sWORD geometry[23]) override;

 private:
  nexa::VRefPtr<VFormContextContentView> fContentView;
};

class VPrintingFormContext : public VFormContext {
 public:
  // The 23 marker positions of a printed form by index: 0 footer, 1 header, 2 detail, 3 to 12 the
  // break markers, 13 to 22 the header-level markers; from top to bottom those in use follow
  // each other as header, header levels 13 to 12 + m, detail, breaks 3 to 2 + n, footer.
  // The language's area codes: 0 detail, 100 footer, 200 header, 201 to 200 + m header levels,
  // 300 to 299 + n break levels (300, the level-0 break, is the last break marker); -1 for others.
  static nexa::sLONG AreaCodeToMarkerIndex(nexa::sLONG code, nexa::sLONG breaks, nexa::sLONG headers);
  // The marker just above (-1 above the header) or below (-1 below the footer) in that order.
  static nexa::sLONG PreviousMarkerIndex(nexa::sLONG index, nexa::sLONG breaks, nexa::sLONG headers);
  static nexa::sLONG NextMarkerIndex(nexa::sLONG index, nexa::sLONG breaks, nexa::sLONG headers);

  using VFormContext::VFormContext;
  // Where the form lies on the page.
  void SetPrintOffset(nexa::sWORD x, nexa::sWORD y) {
    fPrintOffsetX = x;
    fPrintOffsetY = y;
  }
  nexa::sWORD GetPrintOffsetX() const { return fPrintOffsetX; }
  nexa::sWORD GetPrintOffsetY() const { return fPrintOffsetY; }
  // Moved by the offset only: a page is neither framed nor scrolled.
  void ConvertRect(nexa::VRect& outWindowRect, const LegacyRect& formRect) const override;
  nexa::VRect GetFrameRect() const override;
  bool IsPrinting() const override { return true; }
  nexa::VContentView* GetContentView() const override { return fContentView.Get(); }
  // The view the print engine renders is made once the form is loaded, of the form's size; the
  // page places the form, so its bands are not reordered.
  void FormLoaded(nexa::sWORD geometry[23]) override;
  ~VPrintingFormContext() override;

 private:
  nexa::sWORD fPrintOffsetX = 0, fPrintOffsetY = 0;
  nexa::VRefPtr<VFormContextContentView> fContentView;
};

// The whole form drawn into a new picture of its size, at the resolution (null when it cannot
// be made).
nexa::VDrawSurface* DrawFormPicture(VFormContext& form, nexa::GReal dpi = 72);
// The form printed on one page of a PDF document written to the path: the page is the form's
// size with its offset kept as a margin on every side. The document is written whole or not at all.
nexa::VError PrintFormToPDF(VPrintingFormContext& form, const nexa::VFilePath& path);

// The process's printing form: the form that its printing commands lay out until another one is
// set or it is cleared. Set while a print job is open it is a printing context, else a plain form
// context. False (and no printing form) when the form does not load.
bool SetPrintingForm(VQzDatabase* database, VDBLanguageContext* context, const VCurrentForm& form, bool printJob);
void ClearPrintingForm(VDBLanguageContext* context);
// Null when the process has none.
VFormContext* GetPrintingForm(VDBLanguageContext* context);
