#include "reports/LabelPrinting.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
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
#include "platform/pictor/VPattern.h"
#include "platform/pictor/VPicture.h"
#include "reports/PrintFormRecords.h"
#include "reports/ReportFields.h"
#include "reports/VQzPrintManager.h"
#include "reports/labels/LabelDocument.h"
#include "runtime/ColorCodes.h"

using namespace nexa;

namespace {

// The printing event a form's detail gets for each record.
constexpr sLONG kLpEventDetail = 23;

constexpr VColor::StdColor kLpBasicForeground[8] = {VColor::COLOR_WHITE, VColor::COLOR_BLACK,   VColor::COLOR_RED,
                                                    VColor::COLOR_GREEN, VColor::COLOR_BLUE,    VColor::COLOR_CYAN,
                                                    VColor::COLOR_MAGENTA, VColor::COLOR_YELLOW};

bool LpFail(VString* outError, const char* text) {
  if (outError) *outError = VString(text);
  return false;
}

sLONG LpSetBits(const std::array<uBYTE, 8>& pattern) {
  sLONG bits = 0;
  for (uBYTE row : pattern) bits += std::popcount(row);
  return bits;
}

// The program's standard fill pattern of those bits (0 when none has them).
PatternStyle LpStandardPattern(const std::array<uBYTE, 8>& pattern) {
  for (sLONG style = PAT_FILL_STD_FIRST; style <= PAT_FILL_STD_LAST; ++style) {
    auto p = VRefPtr<VPattern>::Adopt(VPattern::RetainStdPattern(PatternStyle(style)));
    if (p && std::equal(pattern.begin(), pattern.end(), p->GetBits())) return PatternStyle(style);
  }
  return PAT_FILL_PLAIN;
}

std::array<uBYTE, 8> LpInverse(std::array<uBYTE, 8> pattern) {
  for (uBYTE& row : pattern) row = uBYTE(~row);
  return pattern;
}

// A shape painted with an 8 x 8 pattern: its set bits in one colour, its clear bits in the other.
// A pattern the program has no standard one for is painted in the colour most of its bits give.
void LpPaint(VGraphicContext* gc, const std::array<uBYTE, 8>& pattern, const VColor& set, const VColor& clear,
             const std::function<void()>& fill) {
  const sLONG bits = LpSetBits(pattern);
  auto solid = [&](const VColor& color) {
    gc->SetFillStdPattern(PAT_FILL_PLAIN);
    gc->SetFillColor(color);
    fill();
  };
  if (bits == 64 || bits == 0) return solid(bits == 64 ? set : clear);
  PatternStyle style = LpStandardPattern(pattern);
  bool inverse = false;
  if (style == PAT_FILL_PLAIN) {
    style = LpStandardPattern(LpInverse(pattern));
    inverse = true;
  }
  if (style == PAT_FILL_PLAIN) return solid(bits >= 32 ? set : clear);
  solid(inverse ? set : clear);
  gc->SetFillStdPattern(style);
  gc->SetFillColor(inverse ? clear : set);
  fill();
  gc->SetFillStdPattern(PAT_FILL_PLAIN);
}

// A frame's pen: the colour most bits of its pattern give.
VColor LpPenColor(const LabelElement& element, bool printing) {
  return LpSetBits(element.framePattern) >= 32 ? LabelColor(element.frameColor, true, printing)
                                               : LabelColor(element.frameBackColor, false, printing);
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
void LpDrawPicture(VGraphicContext* gc, const LabelElement& element, const VRect& box, bool printing) {
  VPicture picture;
  if (!element.picture.empty()) picture.FromPtr(element.picture.data(), VSize(element.picture.size()));
  if (!picture.IsEmpty()) {
    picture.Draw(gc, box);
    return;
  }
  if (printing) return;
  gc->SetLineColor(LabelColor(element.frameBackColor, false, printing));
  gc->SetLineWidth(1);
  gc->FrameRect(box);
  gc->DrawLine(box.GetLeft(), box.GetTop(), box.GetRight(), box.GetBottom());
  gc->DrawLine(box.GetLeft(), box.GetBottom(), box.GetRight(), box.GetTop());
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
  // Element bounds are in the editing area; the label's own corner is the label frame's.
  const GReal x = left + element.bounds[1] - document.labelFrame[1];
  const GReal y = top + element.bounds[0] - document.labelFrame[0];
  const VRect box(x, y, element.bounds[3] - element.bounds[1], element.bounds[2] - element.bounds[0]);
  gc->SaveContext();
  // A negative colour is the "none" pattern: nothing painted.
  const bool fill = element.fillColor >= 0;
  const bool frame = element.lineWidth > 0 && element.frameColor >= 0;
  const VColor fillSet = LabelColor(element.fillColor, true, printing);
  const VColor fillClear = LabelColor(element.fillBackColor, false, printing);
  // What the fill shows most of; paper's white where it is see-through.
  const VColor shown = !fill ? VColor(255, 255, 255) : LpSetBits(element.fillPattern) >= 32 ? fillSet : fillClear;
  auto paint = [&](const std::function<void()>& shape) {
    if (fill) LpPaint(gc, element.fillPattern, fillSet, fillClear, shape);
  };
  gc->SetLineColor(LpPenColor(element, printing));
  gc->SetLineWidth(std::max<GReal>(1, element.lineWidth));
  switch (element.kind) {
    case kLabelRectangle:
      paint([&] { gc->FillRect(box); });
      if (frame) gc->FrameRect(box);
      break;
    case kLabelRoundRect:
      paint([&] { gc->FillRoundRect(box, 8, 8); });
      if (frame) gc->FrameRoundRect(box, 8, 8);
      break;
    case kLabelOval:
      paint([&] { gc->FillOval(box); });
      if (frame) gc->FrameOval(box);
      break;
    case kLabelLine:
      if (!frame) break;
      // The direction: 0 from top left to bottom right, 1 from bottom left to top right, 2 down
      // one point right of the left edge, 3 along one point below the top edge (their bounds are
      // wider than the line, to be hit).
      if (element.justification == 0)
        gc->DrawLine(box.GetLeft(), box.GetTop(), box.GetRight(), box.GetBottom());
      else if (element.justification == 2)
        gc->DrawLine(box.GetLeft() + 1, box.GetTop(), box.GetLeft() + 1, box.GetBottom());
      else if (element.justification == 3)
        gc->DrawLine(box.GetLeft(), box.GetTop() + 1, box.GetRight(), box.GetTop() + 1);
      else
        gc->DrawLine(box.GetLeft(), box.GetBottom(), box.GetRight(), box.GetTop());
      break;
    case kLabelPicture:
      LpDrawPicture(gc, element, box, printing);
      break;
    case kLabelText:
      if (element.text.empty()) break;
      paint([&] { gc->FillRect(box); });
      LpDrawLines(gc, element, LpTextLines(element.text), box, printing, shown);
      break;
    case kLabelFieldList: {
      // The fill covers the list grown by its line width (by 1 without one).
      const GReal grow = std::max<GReal>(1, element.lineWidth);
      const VRect grown(box.GetLeft() - grow, box.GetTop() - grow, box.GetWidth() + 2 * grow, box.GetHeight() + 2 * grow);
      paint([&] { gc->FillRect(grown); });
      // The editor frames a list: in grey without a line width, else with its frame.
      if (!printing && (element.lineWidth == 0 || frame)) {
        gc->SetLineColor(element.lineWidth == 0 ? VColor(0x80, 0x80, 0x80) : LpPenColor(element, printing));
        gc->FrameRect(grown);
      }
      // In the editor a list shows the names of its fields, on paper the record's values.
      LpDrawLines(gc, element, printing ? LpFieldLines(table, element) : LpTextLines(element.text), box, printing,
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
  if (count == 0) return LpFail(outError, "There are no records to print labels of.");
  // A form used as the label: each record's detail (from the header marker to the detail marker)
  // is drawn in its cell, in place of the elements.
  std::unique_ptr<VPrintingFormContext> layout;
  if (document.layoutForm >= 0 && !(layout = LpLoadLayoutForm(table, document.layoutForm, outError))) return false;
  const sLONG layoutTop = layout ? std::max<sLONG>(0, layout->GetMarkerPosition(1)) : 0;
  const sLONG layoutBottom = layout ? std::max<sLONG>(layoutTop, layout->GetMarkerPosition(2)) : 0;
  VQzPrintManager* manager = VQzPrintManager::Get();
  // The labels start on a sheet of their own, also after what a job's commands left on a page.
  if (manager->IsOwnedByCurrentProcess() && manager->IsPageOpen()) manager->EndPage();
  if (!manager->IsJobOpen()) {
    manager->ClosePrintDocument();
    manager->ClosePrinting();
    VString name;
    if (documentName)
      name = *documentName;
    else
      GetTableName(table->GetTableProxy(), name);
    manager->SetDocumentName(name);
  }
  manager->OpenPrinting();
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
          if (clip) gc->ClipRect(cell);
          for (sWORD n = 1; n <= document.GetElementCount(); ++n)
            DrawLabelElement(gc.Get(), document, document.Element(n), table, left, top, true);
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
  if (manager->GetPrintError() != 0) {
    manager->AbortPrinting();
    manager->SetPrintError(0);
    return LpFail(outError, "Printing was interrupted.");
  }
  if (open) manager->EndPage();
  manager->ClosePrintDocument();
  manager->EndPrintProgress();
  const bool written = manager->GetPrintError() == 0;
  manager->ClosePrinting();
  manager->SetPrintError(0);
  SetPrintInterruptFlag(false);
  if (!written) return LpFail(outError, "The document could not be written.");
  // The last page of the print record ends the run early: the pages printed are kept.
  return !interrupted || LpFail(outError, "Printing stopped at the last page asked for.");
}
