// A printed form's areas and pages: its markers divide it into header, header levels, detail,
// break areas and footer; areas are drawn at the page's position and pages ejected when full.
#include <algorithm>
#include <cmath>

#include "forms/VPrintingFormContext.h"
#include "forms/records/VFormList.h"
#include "forms/records/VFormRecords.h"
#include "platform/pictor/VGraphicContext.h"
#include "runtime/VQzLegacyGlobals.h"

using namespace nexa;

namespace {

constexpr sLONG kPfEventHeader = 5, kPfEventBreak = 6, kPfEventFooter = 7, kPfEventDetail = 23;
constexpr sLONG kPfBreakMarker0 = 2;   // break marker k is at index 2 + k
constexpr sLONG kPfHeaderMarker0 = 12;  // header-level marker k at 12 + k

VPrintingFormContext::PrintObjectServices gPfServices;

bool PfMeetsArea(const VObjectRecord& record, sLONG top, sLONG bottom) {
  const LegacyRect r = record.bounds.Normalized();
  return r.top <= bottom && r.bottom >= top;
}

}  // namespace

void VPrintingFormContext::SetPrintObjectServices(const PrintObjectServices& services) { gPfServices = services; }

sLONG VPrintingFormContext::CountBreakMarkers() const {
  const sLONG n = GetFormBoundA();
  if (n > 0) return std::min<sLONG>(n, 10);
  const sWORD* g = GetGeometryBlock();
  return g[kBreakMarker] > g[kDetailMarker] ? 1 : 0;
}

sLONG VPrintingFormContext::CountHeaderMarkers() const { return std::clamp<sLONG>(GetFormBoundB(), 0, 10); }

sLONG VPrintingFormContext::GetMarkerPosition(sLONG index) const {
  return index >= 0 && index < 23 ? GetGeometryBlock()[index] : 0;
}

namespace {

// A 32-bit value of the form's descriptor (big-endian); 0 without a form.
sLONG PfDescriptorLong(const VFormInfo* info, size_t offset) {
  if (!info) return 0;
  const uBYTE* d = info->GetDescriptor() + offset;
  return sLONG(uLONG(d[0]) << 24 | uLONG(d[1]) << 16 | uLONG(d[2]) << 8 | uLONG(d[3]));
}

constexpr size_t kPfLeftOffset = 40, kPfRightOffset = 44, kPfLabelWidth = 60;

}  // namespace

sLONG VPrintingFormContext::GetLabelWidth() const {
  return std::clamp<sLONG>(PfDescriptorLong(GetFormInfo(), kPfLabelWidth), 0, 32767);
}

void VPrintingFormContext::GetHorizontalOffsets(sLONG* outLeft, sLONG* outRight) const {
  *outLeft = std::clamp<sLONG>(PfDescriptorLong(GetFormInfo(), kPfLeftOffset), 0, 32767);
  *outRight = std::clamp<sLONG>(PfDescriptorLong(GetFormInfo(), kPfRightOffset), 0, 32767);
}

void VPrintingFormContext::SetMarkerPosition(sLONG index, sLONG position) {
  SetMarker(index, sWORD(std::clamp<sLONG>(position, -32768, 32767)));
}

void VPrintingFormContext::GetHeaderArea(sLONG* outTop, sLONG* outBottom) const {
  *outTop = 0;
  *outBottom = std::max<sLONG>(0, GetMarkerPosition(kHeaderMarker));
}

void VPrintingFormContext::GetHeaderLevelArea(sLONG level, sLONG* outTop, sLONG* outBottom) const {
  *outTop = GetMarkerPosition(level <= 1 ? sLONG(kHeaderMarker) : kPfHeaderMarker0 + level - 1);
  *outBottom = std::max(*outTop, GetMarkerPosition(kPfHeaderMarker0 + level));
}

void VPrintingFormContext::GetDetailArea(sLONG* outTop, sLONG* outBottom) const {
  const sLONG m = CountHeaderMarkers();
  *outTop = GetMarkerPosition(m == 0 ? sLONG(kHeaderMarker) : kPfHeaderMarker0 + m);
  *outBottom = std::max(*outTop, GetMarkerPosition(kDetailMarker));
}

bool VPrintingFormContext::GetBreakArea(sLONG level, sLONG* outTop, sLONG* outBottom) const {
  const sLONG n = CountBreakMarkers();
  if (n == 0) return false;
  const sLONG k = std::clamp<sLONG>(n - level, 1, n);
  *outTop = GetMarkerPosition(k == 1 ? sLONG(kDetailMarker) : kPfBreakMarker0 + k - 1);
  *outBottom = std::max(*outTop, GetMarkerPosition(kPfBreakMarker0 + k));
  return true;
}

void VPrintingFormContext::GetFooterArea(sLONG* outTop, sLONG* outBottom) const {
  const sLONG n = CountBreakMarkers();
  *outTop = GetMarkerPosition(n == 0 ? sLONG(kDetailMarker) : kPfBreakMarker0 + n);
  *outBottom = std::max(*outTop, GetMarkerPosition(kFooterMarker));
}

sWORD VPrintingFormContext::SendEventToArea(sLONG event, sLONG top, sLONG bottom) {
  sWORD result = 0;
  for (VObjectRecord* record = GetCurrentObjects(); record && result == 0; record = record->next) {
    sLONG delivered = event;
    if (PfMeetsArea(*record, top, bottom) && IsObjectEventEnabled(*record, event, &delivered))
      result = CallObjectMethod(*record, delivered);
  }
  if (result == 0 && IsFormEventWanted(GetFormDefinition(), event)) result = CallFormMethod(event);
  return result;
}

void VPrintingFormContext::ShiftObjects(sLONG position, sLONG offset, bool record) {
  for (VObjectRecord* r = GetCurrentObjects(); r; r = r->next) {
    LegacyRect bounds = r->bounds;
    if (bounds.top >= position) {
      bounds.top = sWORD(bounds.top + offset);
      bounds.bottom = sWORD(bounds.bottom + offset);
    } else if (bounds.bottom >= position && (r->resizeFlags & 8)) {
      bounds.top = sWORD(bounds.top + offset);
      bounds.bottom = sWORD(bounds.bottom + offset);
    } else if (bounds.bottom >= position && (r->resizeFlags & 4)) {
      bounds.bottom = sWORD(std::max<sLONG>(bounds.top, bounds.bottom + offset));
    } else {
      continue;
    }
    if (gPfServices.setBounds)
      gPfServices.setBounds(*r, bounds);
    else
      r->bounds = bounds;
  }
  if (record) fShifts.emplace_back(sWORD(position), sWORD(offset));
}

void VPrintingFormContext::ApplyObjectShifts() {
  for (const auto& [position, offset] : fShifts) ShiftObjects(position, offset, false);
}

void VPrintingFormContext::DrawArea(VPrintPageState& page, sLONG top, sLONG bottom, RecordFilter filter) {
  VGraphicContext* gc = page.GetGraphicContext();
  if (!gc || bottom <= top) return;
  const VRect& frame = page.pageFrame;
  SetPrintOffset(sWORD(frame.GetLeft()), sWORD(page.position + frame.GetTop() - top));
  // On the page: the area's own band, never beyond the frame.
  VRect area(frame.GetLeft(), frame.GetTop() + page.position, frame.GetWidth(), bottom - top);
  area.Intersect(frame);
  page.printAreaRect = area;
  if (area.IsEmpty()) return;
  gc->SaveContext();
  DrawObjects(gc, area, 1, filter, 0, true);
  gc->RestoreContext();
}

void VPrintingFormContext::PrintAreaAt(VPrintPageState& page, sLONG event, sLONG top, sLONG bottom, bool advance) {
  if (bottom <= top) return;
  SetPrintOffset(sWORD(page.pageFrame.GetLeft()), sWORD(page.position + page.pageFrame.GetTop() - top));
  SendEventToArea(event, top, bottom);
  // A method that failed stops printing at the next check.
  if (GetPendingLanguageErrorCode() != 0) page.Interrupt();
  DrawArea(page, top, bottom);
  page.ReportPrintError();
  if (advance) page.position += bottom - top;
  page.ProgressStep();
}

namespace {

bool PfIsExpanding(const VObjectRecord& record) {
  return record.kind == kRecordActive && static_cast<const VActiveObjectRecord&>(record).variablePrintFrame != 0;
}

bool PfLeavesOutExpanding(const VFormContext&, const VObjectRecord& record, sLONG) { return !PfIsExpanding(record); }

// The one object a text slice draws.
const VObjectRecord* gPfSliceRecord = nullptr;

// The height from `done` (in the text object) to the end of the last of its lines that fits in
// `space`: its lines lie one below the other from the inset on, and their height is seldom a
// whole number of points, so each cut is found from the top of the text, not from the last cut.
// The cut is rounded up into the next line's top, which holds no ink; 0 when no line fits.
sLONG WholeLinesSlice(sLONG done, sLONG space, GReal inset, GReal line) {
  const auto end = [&](sLONG lines) { return sLONG(std::ceil(inset + GReal(lines) * line - 1e-6)); };
  sLONG lines = std::max<sLONG>(0, sLONG(std::floor((GReal(done) + GReal(space) - inset) / line)));
  while (lines > 0 && end(lines) - done > space) --lines;
  return lines > 0 && end(lines) > done ? end(lines) - done : 0;
}
bool PfOnlySliceRecord(const VFormContext&, const VObjectRecord& record, sLONG) { return &record == gPfSliceRecord; }

}  // namespace

std::vector<VObjectRecord*> VPrintingFormContext::CollectExpandingObjects() const {
  sLONG top = 0, bottom = 0;
  GetDetailArea(&top, &bottom);
  std::vector<VObjectRecord*> found;
  for (VObjectRecord* r = GetCurrentObjects(); r; r = r->next) {
    const LegacyRect b = r->bounds.Normalized();
    if (PfIsExpanding(*r) && b.top >= top && b.bottom <= bottom) found.push_back(r);
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const VObjectRecord* a, const VObjectRecord* b) { return a->bounds.top < b->bounds.top; });
  return found;
}

sLONG VPrintingFormContext::MeasureTextHeight(VPrintPageState& page, VObjectRecord& record, GReal* outLineHeight,
                                             GReal* outTopInset) {
  const LegacyRect b = record.bounds.Normalized();
  GReal height = b.bottom - b.top, line = 0, inset = 0;
  if (!gPfServices.measureText || !gPfServices.measureText(record, page.GetGraphicContext(), &height, &line, &inset)) {
    height = b.bottom - b.top;
    inset = 0;
  }
  *outLineHeight = line > 0 ? line : 16;
  if (outTopInset) *outTopInset = std::max<GReal>(0, inset);
  return std::max<sLONG>(1, sLONG(std::ceil(height)));
}

sLONG VPrintingFormContext::ComputeDetailHeight() {
  sLONG top = 0, bottom = 0;
  GetDetailArea(&top, &bottom);
  return bottom - top;
}

bool VPrintingFormContext::PrintStaticBand(VPrintPageState& page, sLONG from, sLONG to, bool& ranOut) {
  sLONG printed = from;
  bool freshPage = false;
  while (printed < to && !page.IsInterrupted()) {
    const sLONG space = page.usableHeight - page.ReservedBelow() - page.position;
    if (space <= 0) {
      // Areas kept below taller than a page leave no room on any page: one more would be blank,
      // and so on for ever.
      if (freshPage || page.IsLastPageReached()) {
        page.Interrupt();
        return false;
      }
      page.EndPage();
      page.ReportPrintError();
      if (page.IsInterrupted() || !page.BeginPage()) {
        page.Interrupt();
        return false;
      }
      page.ReportPrintError();
      page.position = 0;
      ranOut = freshPage = true;
      continue;
    }
    freshPage = false;
    const sLONG piece = std::min(space, to - printed);
    DrawArea(page, printed, printed + piece, PfLeavesOutExpanding);
    page.ReportPrintError();
    page.ProgressStep();
    page.position += piece;
    printed += piece;
  }
  return !page.IsInterrupted();
}

bool VPrintingFormContext::PrintTextObject(VPrintPageState& page, VObjectRecord& record, bool& ranOut) {
  GReal line = 16, inset = 0;
  const sLONG height = MeasureTextHeight(page, record, &line, &inset);
  const LegacyRect designed = record.bounds;
  // Laid out whole, the object shows the slice of its text that lands on the page; between
  // slices it keeps its own bounds, so that the areas of an ejected page do not meet it.
  LegacyRect whole = designed.Normalized();
  whole.bottom = sWORD(std::min<sLONG>(32767, whole.top + height));
  const auto setBounds = [&record](const LegacyRect& bounds) {
    if (gPfServices.setBounds)
      gPfServices.setBounds(record, bounds);
    else
      record.bounds = bounds;
  };
  sLONG done = 0;
  bool ejected = false;
  while (done < height && !page.IsInterrupted()) {
    const sLONG space = page.usableHeight - page.ReservedBelow() - page.position;
    const sLONG rest = height - done;
    // Whole lines of the rest, unless all of it fits.
    sLONG slice = rest <= space ? rest : WholeLinesSlice(done, space, inset, line);
    // A line taller than a whole page's room is cut where the page ends rather than ejecting
    // empty pages for ever; a page with no room at all ends the printing.
    if (slice <= 0 && ejected) {
      if (space <= 0) {
        page.Interrupt();
        break;
      }
      slice = std::min(rest, space);
    }
    if (slice <= 0) {
      ranOut = ejected = true;
      if (!EjectPage(page)) break;
      continue;
    }
    ejected = false;
    VGraphicContext* gc = page.GetGraphicContext();
    if (gc) {
      SetPrintOffset(sWORD(page.pageFrame.GetLeft()), sWORD(page.position + page.pageFrame.GetTop() - (whole.top + done)));
      VRect area(page.pageFrame.GetLeft(), page.pageFrame.GetTop() + page.position, page.pageFrame.GetWidth(), slice);
      area.Intersect(page.pageFrame);
      gPfSliceRecord = &record;
      setBounds(whole);
      gc->SaveContext();
      DrawObjects(gc, area, 1, PfOnlySliceRecord, 0, true);
      gc->RestoreContext();
      setBounds(designed);
      gPfSliceRecord = nullptr;
    }
    page.ReportPrintError();
    page.position += slice;
    done += slice;
    if (done < height) {
      ranOut = ejected = true;
      if (!EjectPage(page)) break;
    }
  }
  return !page.IsInterrupted();
}

bool VPrintingFormContext::PrintDetail(VPrintPageState& page, bool measureFirst) {
  if (page.nesting.empty()) return false;
  VPrintPageState::Level& level = page.nesting.back();
  bool ranOut = false;
  sLONG top = 0, bottom = 0;
  GetDetailArea(&top, &bottom);
  SetPrintOffset(sWORD(page.pageFrame.GetLeft()), sWORD(page.position + page.pageFrame.GetTop() - top));
  if (!page.IsInterrupted()) {
    SendEventToArea(kPfEventDetail, top, bottom);
    if (GetPendingLanguageErrorCode() != 0) page.Interrupt();
  }
  // The method may have moved the markers.
  GetDetailArea(&top, &bottom);
  const std::vector<VObjectRecord*> expanding = CollectExpandingObjects();
  if (measureFirst) {
    sLONG height = bottom - top;
    for (VObjectRecord* r : expanding) {
      GReal line = 0;
      height += MeasureTextHeight(page, *r, &line) - (r->bounds.bottom - r->bounds.top);
    }
    const auto room = [&] { return page.usableHeight - page.ReservedBelow() - page.position; };
    if (height > room() && level.printedOnPage && !EjectPage(page)) return false;
    if (height > room()) ranOut = true;
  }
  if (page.IsInterrupted()) return ranOut;
  // Static bands between the expanding objects; each of those takes the height of its text.
  sLONG printed = top;
  for (VObjectRecord* r : expanding) {
    const LegacyRect b = r->bounds.Normalized();
    if (b.top < printed) continue;
    if (!PrintStaticBand(page, printed, b.top, ranOut) || !PrintTextObject(page, *r, ranOut)) break;
    printed = b.bottom;
  }
  if (!page.IsInterrupted()) PrintStaticBand(page, printed, bottom, ranOut);
  level.printedOnPage = true;
  return ranOut;
}

void VPrintingFormContext::PrintBreakHeaders(sLONG firstLevel, VPrintPageState& page) {
  const sLONG headers = CountHeaderMarkers();
  for (sLONG b = std::max<sLONG>(1, firstLevel); b <= page.GetLevels() && !page.IsInterrupted(); ++b) {
    page.SetCurrentLevel(b);
    if (b > headers) continue;
    sLONG top = 0, bottom = 0;
    GetHeaderLevelArea(b, &top, &bottom);
    if (bottom - top > page.usableHeight - page.ReservedBelow() - page.position && !EjectPage(page)) return;
    PrintAreaAt(page, kPfEventHeader, top, bottom, true);
  }
}

void VPrintingFormContext::PrintBreakFooters(sLONG lastLevel, VPrintPageState& page, sLONG firstLevel) {
  for (sLONG i = firstLevel >= 0 ? firstLevel : page.GetLevels(); i >= lastLevel && !page.IsInterrupted(); --i) {
    page.SetCurrentLevel(i);
    sLONG top = 0, bottom = 0;
    if (!GetBreakArea(i, &top, &bottom)) continue;
    if (bottom - top > page.usableHeight - page.ReservedBelow() - page.position && !EjectPage(page)) return;
    PrintAreaAt(page, kPfEventBreak, top, bottom, true);
  }
}

bool EjectPage(VPrintPageState& page) {
  // The areas that close the page, from the innermost context out.
  for (size_t i = page.nesting.size(); i-- > 0;) {
    VPrintingFormContext* context = page.nesting[i].context;
    if (!context) continue;
    const bool outermost = i == 0;
    sLONG top = 0, bottom = 0;
    if ((!outermost || !page.HasAccumulatedItems()) && context->GetBreakArea(context->CountBreakMarkers(), &top, &bottom)) {
      page.BeginEjection();
      context->SetPrintOffset(sWORD(page.pageFrame.GetLeft()), sWORD(page.position + page.pageFrame.GetTop() - top));
      context->SendEventToArea(kPfEventBreak, top, bottom);
      context->DrawArea(page, top, bottom);
      page.EndEjection();
      page.position += bottom - top;
    }
    if (outermost) {
      context->GetFooterArea(&top, &bottom);
      if (bottom > top) {
        const sLONG kept = page.position;
        page.position = page.usableHeight - (bottom - top);
        page.printingFooter = true;
        page.BeginEjection();
        context->SetPrintOffset(sWORD(page.pageFrame.GetLeft()), sWORD(page.position + page.pageFrame.GetTop() - top));
        context->SendEventToArea(kPfEventFooter, top, bottom);
        context->DrawArea(page, top, bottom);
        page.EndEjection();
        page.printingFooter = false;
        page.position = kept;
      }
    }
  }
  if (page.IsLastPageReached()) {
    page.Interrupt();
  } else {
    page.EndPage();
  }
  page.ReportPrintError();
  if (page.IsInterrupted()) return false;
  if (!page.BeginPage()) {
    page.Interrupt();
    return false;
  }
  page.ReportPrintError();
  page.position = 0;
  // Every context's header at the top of the new page, from the outermost in.
  for (VPrintPageState::Level& level : page.nesting) {
    level.printedOnPage = false;
    if (!level.context) continue;
    sLONG top = 0, bottom = 0;
    level.context->GetHeaderArea(&top, &bottom);
    page.BeginEjection();
    level.context->SetPrintOffset(sWORD(page.pageFrame.GetLeft()), sWORD(page.position + page.pageFrame.GetTop() - top));
    level.context->SendEventToArea(kPfEventHeader, top, bottom);
    level.context->DrawArea(page, top, bottom);
    page.EndEjection();
    page.position += bottom - top;
  }
  return !page.IsInterrupted();
}

bool VPrintingFormContext::PrintObjects(VPrintPageState& page, bool (*accepts)(const VObjectRecord&, void*), void* data,
                                        const sLONG values[4], const bool given[4]) {
  VGraphicContext* gc = page.GetGraphicContext();
  if (!gc) return false;
  bool matched = false, printed = true;
  SetPrintOffset(sWORD(page.pageFrame.GetLeft()), sWORD(page.pageFrame.GetTop()));
  for (VObjectRecord* record = GetCurrentObjects(); record; record = record->next) {
    if (!accepts(*record, data)) continue;
    const LegacyRect designed = record->bounds;
    LegacyRect placed = designed.Normalized();
    const sLONG width = given[2] ? values[2] : placed.right - placed.left;
    const sLONG height = given[3] ? values[3] : placed.bottom - placed.top;
    if (given[0]) placed.left = sWORD(std::clamp<sLONG>(values[0], -32000, 32000));
    if (given[1]) placed.top = sWORD(std::clamp<sLONG>(values[1], -32000, 32000));
    placed.right = sWORD(std::clamp<sLONG>(placed.left + std::max<sLONG>(0, width), -32000, 32000));
    placed.bottom = sWORD(std::clamp<sLONG>(placed.top + std::max<sLONG>(0, height), -32000, 32000));
    if (gPfServices.setBounds)
      gPfServices.setBounds(*record, placed);
    else
      record->bounds = placed;
    gPfSliceRecord = record;
    gc->SaveContext();
    DrawObjects(gc, page.pageFrame, 1, PfOnlySliceRecord, 0, true);
    gc->RestoreContext();
    gPfSliceRecord = nullptr;
    if (gPfServices.setBounds)
      gPfServices.setBounds(*record, designed);
    else
      record->bounds = designed;
    matched = true;
    // Only what lies wholly on the page printed.
    VRect rect;
    ConvertRect(rect, placed);
    VRect inside = rect;
    inside.Intersect(page.pageFrame);
    if (inside != rect || rect.IsEmpty()) printed = false;
  }
  return matched && printed;
}
