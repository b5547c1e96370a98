#pragma once
// Forms drawn outside a window: a record shown in a view of its own, and a form laid out for
// printing, placed on its page by an offset. Both draw with the same code as a form in a window
// (VFormContext::Draw): into a picture, or into a printing context (a PDF document here).
#include <utility>
#include <vector>

#include "forms/VFormContext.h"
#include "forms/VFormContextContentView.h"
#include "forms/VPrintPageState.h"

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
  // Where the form lies on the page (the print origin): to draw the area that starts at form
  // position t at page position p, the origin is (frame left, p + frame top - t).
  void SetPrintOffset(nexa::sWORD x, nexa::sWORD y) {
    fPrintOffsetX = x;
    fPrintOffsetY = y;
  }
  nexa::sWORD GetPrintOffsetX() const { return fPrintOffsetX; }
  nexa::sWORD GetPrintOffsetY() const { return fPrintOffsetY; }

  // --- markers and areas (form positions; an area runs from its top to before its bottom) ---
  // The counts of break markers (n) and header-level markers (m), 0 to 10 each: the form's bounds
  // A and B; a form that gives no break count and whose break marker lies below its detail
  // marker has the one break area of list forms.
  nexa::sLONG CountBreakMarkers() const;
  nexa::sLONG CountHeaderMarkers() const;
  // The marker of that index; 0 for an index outside 0..22.
  nexa::sLONG GetMarkerPosition(nexa::sLONG index) const;
  void SetMarkerPosition(nexa::sLONG index, nexa::sLONG position);
  void GetHeaderArea(nexa::sLONG* outTop, nexa::sLONG* outBottom) const;
  // Level 1..m.
  void GetHeaderLevelArea(nexa::sLONG level, nexa::sLONG* outTop, nexa::sLONG* outBottom) const;
  void GetDetailArea(nexa::sLONG* outTop, nexa::sLONG* outBottom) const;
  // The break area of a break level: level i uses the break area n - i counted from the detail
  // marker, levels deeper than n - 1 the first; level 0 the last. False without break areas.
  bool GetBreakArea(nexa::sLONG level, nexa::sLONG* outTop, nexa::sLONG* outBottom) const;
  void GetFooterArea(nexa::sLONG* outTop, nexa::sLONG* outBottom) const;
  // The form as a label of a sheet (labels printed with the form): the width of one label (0:
  // the whole printable width) and the two horizontal offsets kept beside the labels, from the
  // form's descriptor; 0 without a form.
  nexa::sLONG GetLabelWidth() const;
  void GetHorizontalOffsets(nexa::sLONG* outLeft, nexa::sLONG* outRight) const;

  // The event goes to the methods of the objects that meet [top, bottom] (both included) until
  // one answers something else than 0, then to the form method when the form takes it.
  nexa::sWORD SendEventToArea(nexa::sLONG event, nexa::sLONG top, nexa::sLONG bottom);
  // Every object whose top is at or below the position moves down by the offset; one that only
  // reaches below it moves with a vertical "move" resizing, grows with "grow", else stays.
  // Recorded shifts are applied again once the form is loaded again.
  void ShiftObjects(nexa::sLONG position, nexa::sLONG offset, bool record);
  void ApplyObjectShifts();

  // What printing asks of the form objects (they install it): an object's bounds changed, and
  // the height of an entry object's whole text in its width with its line height and the space
  // above its first line (false when the object has no text to measure).
  struct PrintObjectServices {
    void (*setBounds)(VObjectRecord& record, const LegacyRect& bounds) = nullptr;
    bool (*measureText)(VObjectRecord& record, nexa::VGraphicContext* gc, nexa::GReal* outHeight,
                        nexa::GReal* outLineHeight, nexa::GReal* outTopInset) = nullptr;
  };
  static void SetPrintObjectServices(const PrintObjectServices& services);

  // --- the page machinery ---
  // Draws the form area [top, bottom) at the page's position (clipped to it and to the page).
  // The filter leaves objects out (null: all are drawn).
  void DrawArea(VPrintPageState& page, nexa::sLONG top, nexa::sLONG bottom, RecordFilter filter = nullptr);
  // The detail of the current record in bands from the position, ejecting pages when a band
  // reaches the page's bottom; measured first when asked. True when the detail ran out of the
  // page (the caller ejects the page after the record).
  bool PrintDetail(VPrintPageState& page, bool measureFirst);
  nexa::sLONG ComputeDetailHeight();
  // The header-level areas from that level on, and the break areas from the deepest level up to
  // that one, each after a page ejection when it does not fit.
  void PrintBreakHeaders(nexa::sLONG firstLevel, VPrintPageState& page);
  // From firstLevel (-1: the deepest) down to lastLevel.
  void PrintBreakFooters(nexa::sLONG lastLevel, VPrintPageState& page, nexa::sLONG firstLevel = -1);

  // Print object: each object the test accepts drawn on the page, its left, top, width and height
  // (form points from the page's printable corner) replaced by the values given; its own bounds
  // come back afterwards. False when no object matched, one did not lie wholly on the page, or
  // the page has no context.
  bool PrintObjects(VPrintPageState& page, bool (*accepts)(const VObjectRecord& record, void* data), void* data,
                    const nexa::sLONG values[4], const bool given[4]);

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
  // The entry objects of the detail whose height follows their text when printed, by their top.
  std::vector<VObjectRecord*> CollectExpandingObjects() const;
  // The band [from, to) of the detail without its expanding objects, in pieces that end at the
  // page's bottom (a new page begins without footer or header); false when printing stops.
  bool PrintStaticBand(VPrintPageState& page, nexa::sLONG from, nexa::sLONG to, bool& ranOut);
  // The whole text of an expanding object from the position, cut at whole lines at the page's
  // bottom, the page then ejected and the rest printed below the next page's header.
  bool PrintTextObject(VPrintPageState& page, VObjectRecord& record, bool& ranOut);
  // The height of an expanding object's text; its own height when it cannot be measured.
  nexa::sLONG MeasureTextHeight(VPrintPageState& page, VObjectRecord& record, nexa::GReal* outLineHeight,
                                nexa::GReal* outTopInset = nullptr);
  // An area drawn at the position, with its event sent first; the position moves past it.
  void PrintAreaAt(VPrintPageState& page, nexa::sLONG event, nexa::sLONG top, nexa::sLONG bottom, bool advance);

  nexa::sWORD fPrintOffsetX = 0, fPrintOffsetY = 0;
  nexa::VRefPtr<VFormContextContentView> fContentView;
  std::vector<std::pair<nexa::sWORD, nexa::sWORD>> fShifts;
};

// The page is full: the open areas are closed (the first break area of nested contexts, and of
// the outermost when nothing is accumulated; the footer at the page's bottom), the next page is
// begun (unless the print record's last page was reached: printing is then interrupted) and
// every context's header is drawn at its top. False when printing stops.
bool EjectPage(VPrintPageState& page);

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
