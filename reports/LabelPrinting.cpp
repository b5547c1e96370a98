#include "reports/LabelPrinting.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <cstring>

#include "database/TableProxyHelpers.h"
#include "app/base/taskuser.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBTableContext.h"
#include "design/VCurrentForm.h"
#include "forms/VPrintPageState.h"
#include "forms/VPrintingFormContext.h"
#include "forms/records/VFormList.h"
#include "database/VQzDatabase.h"
#include "legacy/compat/MacCharset.h"
#include "legacy/toolbox/text/DrawTextInShape.h"
#include "platform/pictor/VCairoGraphicContext.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/vuzorere/quickdraw/QDPort.h"
#include "reports/PrintFormRecords.h"
#include "reports/ReportFields.h"
#include "reports/VQzPrintManager.h"
#include "reports/labels/LabelDocument.h"
#include "reports/labels/LabelEditing.h"
#include "runtime/ColorCodes.h"

using namespace nexa;

namespace {

// The printing event a form's detail gets for each record.
constexpr sLONG kLpEventDetail = 23;

constexpr VColor::StdColor kLpBasicForeground[8] = {VColor::COLOR_WHITE, VColor::COLOR_BLACK,   VColor::COLOR_RED,
                                                    VColor::COLOR_GREEN, VColor::COLOR_BLUE,    VColor::COLOR_CYAN,
                                                    VColor::COLOR_MAGENTA, VColor::COLOR_YELLOW};

bool LpFail(VString* outError, const VString& text) {
  if (outError) *outError = text;
  return false;
}

// The port of the label drawing: the old model's pen, patterns and shapes, on the context's
// Cairo context (null for a context that has none).
cairo_t* LpCairoOf(VGraphicContext* gc) {
  auto* cairo = dynamic_cast<VCairoGraphicContext*>(gc);
  return cairo ? cairo->GetCairo() : nullptr;
}

vuzorere::QDColor LpQDColor(const VColor& c) {
  return vuzorere::QDColor{uint16_t(c.GetRed() * 257), uint16_t(c.GetGreen() * 257), uint16_t(c.GetBlue() * 257)};
}

vuzorere::QDPattern LpQDPattern(const std::array<uBYTE, 8>& rows) {
  vuzorere::QDPattern pattern;
  std::copy(rows.begin(), rows.end(), pattern.rows);
  return pattern;
}

vuzorere::QDRect LpQDRect(const QzLabelRect& r) { return vuzorere::QDRect{r[0], r[1], r[2], r[3]}; }

// The pen of a pattern in two colour codes: its set bits in the first (a foreground), its clear
// bits in the second (a background).
void LpPen(vuzorere::QDPort& port, const std::array<uBYTE, 8>& pattern, sWORD set, sWORD clear, bool printing) {
  port.PenMode(vuzorere::kPatCopy);
  port.PenPat(LpQDPattern(pattern));
  port.RGBForeColor(LpQDColor(LabelColor(set, true, printing)));
  port.RGBBackColor(LpQDColor(LabelColor(clear, false, printing)));
}

VString LpMacText(const std::vector<uBYTE>& bytes) {
  VString text;
  if (!bytes.empty()) MacStringToVString(bytes.data(), sLONG(bytes.size()), text);
  return text;
}

// A Mac-charset text cut at its line ends.
std::vector<VString> LpTextLines(const std::vector<uBYTE>& bytes) {
  std::vector<VString> lines;
  const VString text = LpMacText(bytes);
  sLONG start = 0;
  const std::u16string_view view = text.View();
  for (size_t i = 0; i <= view.size(); ++i)
    if (i == view.size() || view[i] == u'\r' || view[i] == u'\n') {
      lines.emplace_back(std::u16string_view(view.substr(size_t(start), i - size_t(start))));
      start = sLONG(i + 1);
    }
  return lines;
}

// The lines a field list shows on the table's current record. Nothing when its first field is
// not one of the structure any more. Each further field goes on the line with a space, or on a
// new line when its number is negative; an empty value adds nothing, and the field after it
// starts a new line.
std::vector<VString> LpFieldLines(VDBTableContext* table, const LabelElement& element) {
  std::vector<VString> lines;
  if (!table || element.fields.empty()) return lines;
  const sLONG tableNumber = GetTableNumber(table->GetTableProxy());
  auto value = [&](sWORD fieldTable, sWORD field, bool* exists) {
    const sLONG number = field < 0 ? -sLONG(field) : field;
    VDBQzTableProxy* proxy = GetTableProxy(fieldTable);
    *exists = proxy && FieldExists(proxy, number);
    return *exists && fieldTable == tableNumber ? ReadFieldText(table, number) : VString();
  };
  bool exists = false;
  VString content = value(element.fields[0].first, element.fields[0].second, &exists);
  if (!exists) return lines;
  bool skipped = false;
  for (size_t k = 1; k < element.fields.size(); ++k) {
    const auto [fieldTable, field] = element.fields[k];
    const VString text = value(fieldTable, field, &exists);
    if (!exists) continue;
    if (!text.IsEmpty() || (!content.IsEmpty() && field > 0)) {
      if (!content.IsEmpty()) content += VString(field < 0 || skipped ? "\r" : " ");
      content += text;
      skipped = false;
    } else {
      skipped = true;
    }
  }
  lines.push_back(content);
  return lines;
}

uLONG LpFace(uBYTE style) {
  uLONG face = KFS_NORMAL;
  if (style & 1) face |= KFS_BOLD;
  if (style & 2) face |= KFS_ITALIC;
  if (style & 4) face |= KFS_UNDERLINE;
  if (style & 8) face |= KFS_OUTLINE;
  if (style & 16) face |= KFS_SHADOW;
  return face;
}

constexpr uBYTE kLpOutline = 8, kLpShadow = 16;

// Where an outlined text is drawn to grow its glyphs: the eight neighbours, and for a shadow the
// points two to the right and down.
std::vector<std::pair<GReal, GReal>> LpGrownOffsets(bool shadow) {
  std::vector<std::pair<GReal, GReal>> offsets;
  for (GReal dy = -1; dy <= (shadow ? 2 : 1); ++dy)
    for (GReal dx = -1; dx <= (shadow ? 2 : 1); ++dx)
      if ((dx != 0 || dy != 0) && (dx <= 1 || dy >= 0) && (dy <= 1 || dx >= 0)) offsets.emplace_back(dx, dy);
  return offsets;
}

void LpDrawLines(VGraphicContext* gc, const LabelElement& element, const std::vector<VString>& lines, const VRect& box,
                 bool printing, const VColor& inside) {
  auto font = VRefPtr<VFont>::Adopt(RetainLabelElementFont(element));
  if (font) gc->SetFont(font.Get());
  // Texts take the element's foreground colour, which the fill's clear bits show.
  gc->SetTextColor(LabelColor(element.fillBackColor, false, printing));
  // Laid out in the element's box as the legacy toolbox lays out a text: wrapped at its width.
  std::u16string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += u'\r';
    text += std::u16string(lines[i].View());
  }
  const sLONG alignment = element.justification == 1 ? 1 : element.justification == -1 ? 2 : 0;
  if (!(element.style & (kLpOutline | kLpShadow))) return oldbox::DrawTextInShape(gc, text, alignment, box);
  // Outline and shadow as the legacy toolbox makes them: the glyphs grown by one point all round
  // (shadow: two more to the bottom right) with the glyphs themselves taken out, so that their
  // inside shows what lies under the text.
  auto at = [&](GReal dx, GReal dy) {
    oldbox::DrawTextInShape(gc, text, alignment, VRect(box.GetLeft() + dx, box.GetTop() + dy, box.GetWidth(), box.GetHeight()));
  };
  auto* cairo = dynamic_cast<VCairoGraphicContext*>(gc);
  if (cairo) cairo_push_group(cairo->GetCairo());
  for (const auto& [dx, dy] : LpGrownOffsets(element.style & kLpShadow)) at(dx, dy);
  if (cairo) {
    cairo_set_operator(cairo->GetCairo(), CAIRO_OPERATOR_CLEAR);
    at(0, 0);
    cairo_pop_group_to_source(cairo->GetCairo());
    cairo_set_operator(cairo->GetCairo(), CAIRO_OPERATOR_OVER);
    cairo_paint(cairo->GetCairo());
    cairo_set_source_rgb(cairo->GetCairo(), 0, 0, 0);
    return;
  }
  // A context that cannot take the glyphs out paints their inside in the colour the fill shows.
  gc->SetTextColor(inside);
  at(0, 0);
}

// A picture element's QuickDraw picture, stretched over its bounds.
// Without a picture the editor shows where it goes: the box framed, with both diagonals, in the
// element's foreground colour.
void LpDrawPicture(VGraphicContext* gc, vuzorere::QDPort& port, const LabelElement& element, const VRect& box,
                   bool printing) {
  VPicture picture;
  if (!element.picture.empty()) picture.FromPtr(element.picture.data(), VSize(element.picture.size()));
  if (!picture.IsEmpty()) {
    picture.Draw(gc, box);
    return;
  }
  if (printing) return;
  port.PenNormal();
  port.RGBForeColor(LpQDColor(LabelColor(element.frameBackColor, false, printing)));
  const sWORD l = sWORD(box.GetLeft()), t = sWORD(box.GetTop()), rr = sWORD(box.GetRight()), b = sWORD(box.GetBottom());
  port.FrameRect(vuzorere::QDRect{t, l, b, rr});
  port.MoveTo(l, t);
  port.LineTo(sWORD(rr - 1), sWORD(b - 1));
  port.MoveTo(l, sWORD(b - 1));
  port.LineTo(sWORD(rr - 1), t);
}

// The page of a label that a form lays out: the label loop owns the pages, the form is drawn in
// the cell, which stands for the page's frame.
class LpCellPage : public VPrintPageState {
 public:
  explicit LpCellPage(VGraphicContext* gc) : fContext(gc) {}
  bool BeginPage() override { return true; }
  void EndPage() override {}
  bool IsLastPageReached() const override { return false; }
  void ReportPrintError() override {}
  bool IsInterrupted() const override { return GetPrintInterruptFlag(); }
  void Interrupt() override { SetPrintInterruptFlag(true); }
  VGraphicContext* GetGraphicContext() override { return fContext; }

 private:
  VGraphicContext* fContext;
};

// The table's form of that number, loaded to print labels with; null with the reason.
std::unique_ptr<VPrintingFormContext> LpLoadLayoutForm(VDBTableContext* table, sWORD number, VString* outError) {
  VDBQzTableProxy* proxy = table->GetTableProxy();
  VFormList* forms = proxy ? proxy->GetFormList() : nullptr;
  sLONG key = 0;
  VString name;
  taskuser* user = GetCurrentTaskUser();
  if (!forms || !forms->GetFormAt(forms->FindFormByKey(number), &key, &name) || !user) {
    LpFail(outError, "The form the labels are laid out with is not there.");
    return nullptr;
  }
  auto form = VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(proxy));
  form->SetForm(key, name);
  return LoadFormToPrint(VQzDatabase::GetCurrentDatabase(), user->GetLanguageContext(), table, *form, outError);
}

}  // namespace

VFont* RetainLabelElementFont(const LabelElement& element) {
  VString fontName = LabelNameText(element.fontName.data(), element.fontName.size());
  if (fontName.IsEmpty()) fontName = VString("Helvetica");
  return VFont::RetainFont(fontName, LpFace(element.style), std::max<GReal>(6, element.size));
}

sWORD LabelElementLineHeight(const LabelElement& element) {
  auto font = VRefPtr<VFont>::Adopt(RetainLabelElementFont(element));
  const VFontMetrics metrics(font.Get());
  return sWORD(std::min<GReal>(std::ceil(metrics.GetTextHeight() + 2), 32767));
}

sWORD LabelElementTextWidth(const LabelElement& element, const std::vector<uBYTE>& macText) {
  auto font = VRefPtr<VFont>::Adopt(RetainLabelElementFont(element));
  const VFontMetrics metrics(font.Get());
  GReal widest = 0;
  for (const VString& line : LpTextLines(macText)) widest = std::max(widest, metrics.GetTextWidth(line));
  return sWORD(std::min<GReal>(std::ceil(widest), 32767));
}

VColor LabelColor(sWORD code, bool foreground, bool printing) {
  if (code >= 0 && code <= 7) {
    // As a background the first two change places: black, then white.
    const sWORD index = !foreground && code < 2 ? sWORD(1 - code) : code;
    return VColor(kLpBasicForeground[index]);
  }
  // The editor's own two come before the palette, whose last entry the other high codes take.
  if (code == 1000 && !foreground) return VColor(0, 0, 0);
  if (code == 1001 && foreground) return printing ? VColor(255, 255, 255) : VColor(0xC0, 0xC0, 0xC0);
  if (code >= 256) {
    const sLONG rgb = PaletteColor(std::min<sLONG>(code, 511) - 256);
    return VColor(uBYTE(rgb >> 16), uBYTE(rgb >> 8), uBYTE(rgb));
  }
  return VColor(0, 0, 0);
}

void DrawLabelElement(VGraphicContext* gc, const LabelDocument& document, const LabelElement& element,
                      VDBTableContext* table, GReal left, GReal top, bool printing) {
  if (!gc) return;
  // Element bounds are in the editing area, the label's own corner is the label frame's: on
  // paper at full size, in the editor through the zoom (pens, corners and texts with it).
  const double zoom = printing || document.zoom == 0 ? 1.0 : document.zoom;
  QzLabelRect r = printing ? element.bounds : ZoomRect(document, element.bounds);
  const sLONG dh = sLONG(std::lround(left)) - document.labelFrame[1];
  const sLONG dv = sLONG(std::lround(top)) - document.labelFrame[0];
  r = {vuzorere::QDClamp16(r[0] + dv), vuzorere::QDClamp16(r[1] + dh), vuzorere::QDClamp16(r[2] + dv),
       vuzorere::QDClamp16(r[3] + dh)};
  const VRect box(r[1], r[0], r[3] - r[1], r[2] - r[0]);
  const auto scaled = [zoom](sLONG length, sLONG least) { return sWORD(std::max<sLONG>(least, sLONG(length * zoom))); };
  gc->SaveContext();
  vuzorere::QDPort port(LpCairoOf(gc));
  port.PenNormal();
  // A colour marked "none" (its sign bit) leaves what lies below: nothing is painted.
  const bool fill = element.fillColor >= 0;
  const bool frame = element.lineWidth > 0 && element.frameColor >= 0;
  // What the fill shows most of; paper's white where it is see-through.
  sLONG setBits = 0;
  for (uBYTE row : element.fillPattern) setBits += std::popcount(row);
  const VColor shown = !fill ? VColor(255, 255, 255)
                             : LabelColor(setBits >= 32 ? element.fillColor : element.fillBackColor, setBits >= 32,
                                          printing);
  auto paint = [&](vuzorere::QDShape shape, const QzLabelRect& area, sWORD corner = 0) {
    if (!fill) return;
    LpPen(port, element.fillPattern, element.fillColor, element.fillBackColor, printing);
    port.DrawShape(shape, vuzorere::QDVerb::kPaint, LpQDRect(area), corner, corner, vuzorere::QDPattern{});
  };
  // The frame's pen: its pattern in its two colours, the line width through the zoom.
  auto framePen = [&] {
    LpPen(port, element.framePattern, element.frameColor, element.frameBackColor, printing);
    const sWORD width = scaled(element.lineWidth, 1);
    port.PenSize(width, width);
  };
  const sWORD corner = scaled(16, 1);
  // A text's size goes through the zoom too, never below the 6 points it prints at.
  LabelElement shownText = element;
  shownText.size = scaled(std::max<sWORD>(6, element.size), 6);
  switch (element.kind) {
    case kLabelRectangle:
    case kLabelRoundRect:
    case kLabelOval: {
      const vuzorere::QDShape shape = element.kind == kLabelRectangle ? vuzorere::QDShape::kRect
                                      : element.kind == kLabelOval    ? vuzorere::QDShape::kOval
                                                                      : vuzorere::QDShape::kRoundRect;
      paint(shape, r, corner);
      if (!frame) break;
      framePen();
      port.DrawShape(shape, vuzorere::QDVerb::kFrame, LpQDRect(r), corner, corner, vuzorere::QDPattern{});
      break;
    }
    case kLabelLine:
      if (!frame) break;
      framePen();
      // The direction: 0 from top left to bottom right, 1 from bottom left to top right, 2 down
      // one point right of the left edge, 3 along one point below the top edge (their bounds are
      // wider than the line, to be hit).
      if (element.justification == 0) {
        port.MoveTo(r[1], r[0]);
        port.LineTo(r[3], r[2]);
      } else if (element.justification == 2) {
        port.MoveTo(sWORD(r[1] + 1), r[0]);
        port.LineTo(sWORD(r[1] + 1), r[2]);
      } else if (element.justification == 3) {
        port.MoveTo(r[1], sWORD(r[0] + 1));
        port.LineTo(r[3], sWORD(r[0] + 1));
      } else {
        port.MoveTo(r[1], r[2]);
        port.LineTo(r[3], r[0]);
      }
      break;
    case kLabelPicture:
      LpDrawPicture(gc, port, element, box, printing);
      break;
    case kLabelText:
      if (element.text.empty()) break;
      paint(vuzorere::QDShape::kRect, r);
      LpDrawLines(gc, shownText, LpTextLines(element.text), box, printing, shown);
      break;
    case kLabelFieldList: {
      // The fill covers the list grown by its line width (by 1 without one).
      const sWORD grow = scaled(std::max<sWORD>(1, element.lineWidth), 1);
      const QzLabelRect grown{sWORD(r[0] - grow), sWORD(r[1] - grow), sWORD(r[2] + grow), sWORD(r[3] + grow)};
      paint(vuzorere::QDShape::kRect, grown);
      // The editor frames a list: in grey without a line width, else with its frame.
      if (!printing && (element.lineWidth == 0 || frame)) {
        if (element.lineWidth == 0) {
          port.PenNormal();
          port.RGBForeColor(vuzorere::QDColor{0x8080, 0x8080, 0x8080});
        } else {
          framePen();
        }
        port.FrameRect(LpQDRect(grown));
      }
      // In the editor a list shows the names of its fields, on paper the record's values.
      LpDrawLines(gc, shownText, printing ? LpFieldLines(table, element) : LpTextLines(element.text), box, printing,
                  shown);
      break;
    }
    default:
      break;
  }
  gc->RestoreContext();
}

bool PrintLabelDocument(VDBTableContext* table, const LabelDocument& document, VString* outError,
                        const VString* documentName) {
  if (!table) return LpFail(outError, "There is no table to print labels of.");
  const sLONG count = table->GetSelectionCount();
  // An empty selection prints nothing, and that is no error.
  if (count == 0) return LpFail(outError, "");
  // A form used as the label: each record's detail (from the header marker to the detail marker)
  // is drawn in its cell, in place of the elements.
  std::unique_ptr<VPrintingFormContext> layout;
  if (document.layoutForm >= 0 && !(layout = LpLoadLayoutForm(table, document.layoutForm, outError))) return false;
  const sLONG layoutTop = layout ? std::max<sLONG>(0, layout->GetMarkerPosition(1)) : 0;
  const sLONG layoutBottom = layout ? std::max<sLONG>(layoutTop, layout->GetMarkerPosition(2)) : 0;
  VQzPrintManager* manager = VQzPrintManager::Get();
  // A process that asks while another prints waits for the session before touching anything.
  if (!manager->IsOwnedByCurrentProcess() && !manager->OpenPrinting()) {
    if (outError) *outError = manager->GetBusyText();
    return false;
  }
  // The labels start on a sheet of their own, also after what a job's commands left on a page.
  if (manager->IsOwnedByCurrentProcess() && manager->IsPageOpen()) manager->EndPage();
  if (!manager->IsProcessJobOpen()) {
    manager->ClosePrintDocument();
    manager->ClosePrinting();
    VString name;
    if (documentName)
      name = *documentName;
    else
      GetTableName(table->GetTableProxy(), name);
    manager->SetDocumentName(name);
  }
  if (!manager->OpenPrinting()) {
    if (outError) *outError = manager->GetBusyText();
    return false;
  }
  vuzorere::Handle record = VQzPrintManager::GetPrintRecord();
  const sLONG lastPage = vuzorere::PrReadWord(record, vuzorere::kPrLastPage);
  // The sheet: the document's paper inside its margins, else the print record's.
  QzLabelRect paper = document.paper;
  if (paper[2] <= paper[0] || paper[3] <= paper[1])
    for (int side = 0; side < 4; ++side) paper[size_t(side)] = vuzorere::PrReadWord(record, vuzorere::kPrPaperRect + 2 * side);
  const GReal usableLeft = paper[1] + document.leftMargin, usableTop = paper[0] + document.topMargin;
  const sLONG rows = std::clamp<sLONG>(document.rows, 1, kLabelMaxCells);
  const sLONG columns = std::clamp<sLONG>(document.columns, 1, kLabelMaxCells);
  const GReal columnStep = document.labelWidth + document.horizontalGap;
  const GReal rowStep = document.labelHeight + document.verticalGap;
  const bool down = document.fillDown != 0;
  const sLONG copies = std::max<sLONG>(1, document.labelsPerRecord);
  // Labels whose elements reach past their cell are clipped to it.
  bool clip = false;
  for (sWORD n = 1; n <= document.GetElementCount(); ++n) {
    const LabelElement& e = document.Element(n);
    const sLONG top = e.bounds[0] - document.labelFrame[0], left = e.bounds[1] - document.labelFrame[1];
    const sLONG bottom = e.bounds[2] - document.labelFrame[0], right = e.bounds[3] - document.labelFrame[1];
    const bool outside = right <= 0 || bottom <= 0 || left >= document.labelWidth || top >= document.labelHeight;
    if (!outside && (left <= 0 || top <= 0 || right >= document.labelWidth || bottom >= document.labelHeight)) clip = true;
  }
  sLONG column = 1, row = 1;
  if (document.firstLabel > 1) GetLabelCell(document.firstLabel, rows, columns, down, column, row);
  // The layout's project method runs before each record's labels, or before each label.
  const VString method = LabelNameText(document.methodName.data(), document.methodName.size());
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  taskuser* user = GetCurrentTaskUser();
  auto runMethod = [&] {
    if (!method.IsEmpty() && database && user && user->GetLanguageContext())
      database->RunProjectMethodByName(user->GetLanguageContext(), method, 0, nullptr);
  };
  const bool perLabel = document.methodPerLabel != 0 && document.layoutForm < 0;
  const ReportKeptRecord kept = KeepSelectedRecord(table);
  if (kept.refused) {
    manager->AbortPrinting();
    if (outError) *outError = ReportEntryRefusalText();
    return false;
  }
  bool interrupted = !manager->BeginPage();
  bool open = !interrupted;
  sLONG pages = 1;
  for (sLONG index = 0; index < count && !interrupted; ++index) {
    if (!LoadSelectedRecord(table, index)) continue;
    if (document.methodPerLabel == 0) runMethod();
    for (sLONG copy = 1; copy <= copies && !interrupted; ++copy) {
      manager->UpdatePrintProgress();
      if (perLabel) runMethod();
      const GReal left = usableLeft + columnStep * (column - 1), top = usableTop + rowStep * (row - 1);
      if (auto gc = VRefPtr<VGraphicContext>::Adopt(manager->RetainGraphicContext())) {
        gc->SaveClip();
        const VRect cell(left, top, document.labelWidth, document.labelHeight);
        if (layout) {
          layout->SendEventToArea(kLpEventDetail, layoutTop, layoutBottom);
          LpCellPage page(gc.Get());
          page.pageFrame = cell;
          page.usableHeight = document.labelHeight;
          gc->ClipRect(cell);
          layout->DrawArea(page, layoutTop, layoutBottom);
        } else {
          // The elements draw in the old port model, inside its bracket on the page.
          manager->BeginQuickDrawDrawing();
          if (clip) gc->ClipRect(cell);
          for (sWORD n = 1; n <= document.GetElementCount(); ++n)
            DrawLabelElement(gc.Get(), document, document.Element(n), table, left, top, true);
          manager->EndQuickDrawDrawing();
        }
        gc->RestoreClip();
      }
      if (manager->GetPrintError() != 0 || GetPrintInterruptFlag()) interrupted = true;
      bool full = false;
      if (down) {
        if (++row > rows) row = 1, full = ++column > columns;
      } else {
        if (++column > columns) column = 1, full = ++row > rows;
      }
      if (!full) continue;
      column = row = 1;
      manager->EndPage();
      const bool more = index + 1 < count || copy < copies;
      if (lastPage > 0 && pages >= lastPage) {
        open = false;
        interrupted = more;
        break;
      }
      if (more) {
        ++pages;
        if (!manager->BeginPage()) interrupted = true;
      } else {
        open = false;
      }
    }
  }
  RestoreSelectedRecord(table, kept);
  if (const sWORD error = manager->GetPrintError()) {
    manager->AbortPrinting();
    manager->SetPrintError(0);
    // The user's cancel is no error.
    return LpFail(outError, error == kPrintAbortError ? "" : "Printing was interrupted.");
  }
  if (open) manager->EndPage();
  manager->ClosePrintDocument();
  manager->EndPrintProgress();
  const bool written = manager->GetPrintError() == 0;
  manager->ClosePrinting();
  manager->SetPrintError(0);
  SetPrintInterruptFlag(false);
  if (!written) return LpFail(outError, GetDocumentWriteFailure());
  // The last page of the print record ends the run early: the pages printed are kept, and it is
  // no error.
  return !interrupted || LpFail(outError, "");
}
