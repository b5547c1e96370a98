#include "design/formeditor/LayoutEditorRulers.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "design/FormRecord.h"
#include "design/VLayoutDocument.h"
#include "design/VUndoCommands.h"
#include "design/formeditor/FormEditorPreferences.h"
#include "design/formeditor/LayoutEditor.h"
#include "runtime/QzStringLists.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VGraphicContext.h"

using namespace nexa;

sLONG RulerTicks::Label(sLONG tick) const {
  if (unit == kRulerPoints) return sLONG(step * tick + 0.5);
  return tick * factor / labelEvery;
}

RulerTicks ComputeRulerTicks(uBYTE unit, double zoom, sLONG resolution) {
  const double r = resolution > 0 ? resolution : 72;
  RulerTicks t;
  t.unit = unit;
  switch (unit) {
    case kRulerCentimetres: {
      const double w = r / 2.54;
      if (zoom < 1) {
        t.factor = 2;
        t.labelEvery = 4;
        t.step = w * 2 / 4;
      } else {
        t.factor = 1;
        t.labelEvery = zoom > 2 ? 10 : 5;
        t.step = w / t.labelEvery;
      }
      break;
    }
    case kRulerInches:
      t.labelEvery = zoom == 0.5 ? 2 : zoom == 1 ? 4 : 8;
      t.step = double(sLONG(r) / t.labelEvery);
      break;
    default:
      t.unit = kRulerPoints;
      t.step = zoom == 0.5 ? 20 : 10;
      t.labelEvery = 5;
      break;
  }
  return t;
}

void DrawRulers(VGraphicContext& gc, const LayoutEditor& editor, uBYTE unit) {
  const RulerTicks ticks = ComputeRulerTicks(unit, editor.GetZoom(), 0);
  const double h = ticks.PixelStep(editor.GetZoom());
  if (h <= 0.5) return;
  gc.SaveContext();
  VRefPtr<VFont> font = VRefPtr<VFont>::Adopt(VFont::RetainFont(VString("Arial"), 0, 9));
  gc.SetFont(font.Get());
  gc.SetTextColor(VColor(0, 0, 0));
  const VColor dark(128, 128, 128), light(255, 255, 255);
  auto band = [&](const VRect& r) {
    gc.SetFillColor(VColor(228, 228, 228));
    gc.FillRect(r);
    gc.SetLineColor(VColor(0, 0, 0));
    gc.SetLineWidth(1);
    gc.FrameRect(VRect(r.GetX() + 0.5, r.GetY() + 0.5, r.GetWidth() - 1, r.GetHeight() - 1));
  };
  const VRect& hr = editor.horizontalRulerRect;
  if (!hr.IsEmpty()) {
    band(hr);
    const double x0 = editor.FormToViewFloat(0, true);
    for (sLONG i = 0;; ++i) {
      const double x = x0 + i * h;
      if (x > hr.GetRight() + 50) break;
      if (x < hr.GetX()) continue;
      gc.SetLineColor(dark);
      gc.DrawLine(x, hr.GetY() + 2, x, hr.GetY() + 5);
      gc.SetLineColor(light);
      gc.DrawLine(x + 1, hr.GetY() + 2, x + 1, hr.GetY() + 5);
      if (i % ticks.labelEvery != 0) continue;
      VString label;
      label.FromLong(ticks.Label(i));
      gc.DrawTextBox(label, AL_CENTER, AL_TOP, VRect(x - 20, hr.GetY() + 4, 40, hr.GetHeight() - 4));
    }
  }
  const VRect& vr = editor.verticalRulerRect;
  if (!vr.IsEmpty()) {
    band(vr);
    const double y0 = editor.FormToViewFloat(0, false);
    for (sLONG i = 0;; ++i) {
      const double y = y0 + i * h;
      if (y > vr.GetBottom() + 20) break;
      if (y < vr.GetY()) continue;
      gc.SetLineColor(dark);
      gc.DrawLine(vr.GetX() + 2, y, vr.GetX() + 5, y);
      gc.SetLineColor(light);
      gc.DrawLine(vr.GetX() + 2, y + 1, vr.GetX() + 5, y + 1);
      if (i % ticks.labelEvery != 0) continue;
      VString label;
      label.FromLong(ticks.Label(i));
      gc.DrawTextBox(label, AL_LEFT, AL_CENTER, VRect(vr.GetX() + 5, y - 6, vr.GetWidth() - 5, 12));
    }
  }
  gc.RestoreContext();
}

namespace {

// The slots in their order from the top of the form: the header, its repeats, the detail, the
// breaks, the footer; and each one's label item of string list 803.
std::vector<std::pair<sLONG, sLONG>> MarkerSlots(const FormRecord& record) {
  std::vector<std::pair<sLONG, sLONG>> slots{{1, 73}};
  const sLONG repeats = std::clamp<sLONG>(record.headerCount, 0, 10), breaks = std::clamp<sLONG>(record.breakCount, 1, 10);
  for (sLONG i = 13; i <= 12 + repeats; ++i) slots.emplace_back(i, 73);
  slots.emplace_back(2, 75);
  for (sLONG i = 3; i <= 2 + breaks; ++i) slots.emplace_back(i, 76);
  slots.emplace_back(0, 74);
  return slots;
}

VString MarkerLabelText(sLONG item) {
  VString text;
  if (!LookupIndexedString(text, 803, item) || text.IsEmpty()) {
    static const char* const kTexts[] = {"Header ", "Footer ", "Detail ", "Break "};
    text = VString(kTexts[item - 73]);
  }
  return text;
}

}  // namespace

void DrawMarkerLines(VGraphicContext& gc, LayoutEditor& editor) {
  VLayoutDocument* document = editor.GetDocument();
  if (!document) return;
  const FormRecord& record = document->GetProperties();
  const VRect clip = editor.contentRect;
  gc.SaveContext();
  gc.ClipRect(clip);
  gc.SetAntiAliasing(false);
  gc.SetLineWidth(1);
  gc.SetLineColor(GetFormEditorDesignerSettings().markerColor);
  const std::vector<std::pair<sLONG, sLONG>> slots = MarkerSlots(record);
  auto viewY = [&](sLONG slot) {
    return GReal(editor.FormToViewPoint(LegacyPoint{sWORD(record.markers[slot]), 0}).v) + 0.5;
  };
  for (const auto& [slot, item] : slots) gc.DrawLine(clip.GetX(), viewY(slot), clip.GetRight() - 1, viewY(slot));
  for (LegacyRect& r : editor.markerLabelRects) r = LegacyRect{};
  if (editor.showMarkerLabels) {
    VRefPtr<VFont> font = VRefPtr<VFont>::Adopt(VFont::RetainFont(VString("Arial"), 0, 9));
    gc.SetFont(font.Get());
    gc.SetAntiAliasing(true);
    const GReal height = 14;
    GReal left = clip.GetX();
    for (const auto& [slot, item] : slots) {
      VString text = MarkerLabelText(item);
      text.AppendLong(sLONG(sWORD(record.markers[slot])));
      const GReal width = gc.GetTextWidth(text) + 4;
      GReal x = left + 5;
      if (x + width > clip.GetRight()) x = clip.GetX() + 5;
      const VRect box(x, viewY(slot) - 0.5, width, height);
      gc.SetFillColor(VColor(252, 252, 160));
      gc.FillRect(box);
      gc.SetLineColor(VColor(0, 0, 0));
      gc.FrameRect(box);
      gc.SetTextColor(VColor(0, 0, 0));
      gc.DrawTextBox(text, AL_CENTER, AL_CENTER, box);
      editor.markerLabelRects[slot] =
          LegacyRect{sWORD(box.GetY()), sWORD(box.GetX()), sWORD(box.GetBottom()), sWORD(box.GetRight())};
      left = box.GetRight();
    }
  }
  gc.RestoreContext();
}

bool MarkerLimits(const FormRecord& record, sLONG slot, sWORD& low, sWORD& high) {
  const std::vector<std::pair<sLONG, sLONG>> slots = MarkerSlots(record);
  auto at = std::find_if(slots.begin(), slots.end(), [slot](const auto& s) { return s.first == slot; });
  if (at == slots.end()) return false;
  low = at == slots.begin() ? sWORD(0) : sWORD(record.markers[std::prev(at)->first]);
  high = std::next(at) == slots.end() ? sWORD(32767) : sWORD(record.markers[std::next(at)->first]);
  return true;
}

sLONG MarkerLabelAt(const LayoutEditor& editor, const VPoint& view) {
  if (!editor.showMarkers || !editor.showMarkerLabels) return -1;
  for (sLONG i = 22; i >= 0; --i) {
    const LegacyRect& r = editor.markerLabelRects[i];
    if (r.right > r.left && view.GetX() >= r.left && view.GetX() < r.right && view.GetY() >= r.top && view.GetY() < r.bottom)
      return i;
  }
  return -1;
}

bool DeleteMarker(LayoutEditor& editor, sLONG slot) {
  VLayoutDocument* document = editor.GetDocument();
  if (!document || !editor.CheckModifiable()) return false;
  VFormProperties& p = document->GetProperties();
  // Counts as the slots read them: a stored form may claim more than the ten of each it holds.
  const sLONG repeats = std::clamp<sLONG>(p.headerCount, 0, 10), breaks = std::clamp<sLONG>(p.breakCount, 1, 10);
  const bool repeat = slot >= 13 && slot < 13 + repeats;
  const bool brk = slot >= 3 && slot < 3 + breaks && breaks > 1;
  if (!repeat && !brk) return false;
  document->OpenUndoGroup(kMarkerUndo);
  document->AddUndo(new VUndoChangeTaquet(p));
  const sLONG end = repeat ? 12 + repeats : 2 + breaks;
  for (sLONG i = slot; i < end; ++i) p.markers[i] = p.markers[i + 1];
  p.markers[end] = 0;
  if (repeat)
    p.headerCount = decltype(p.headerCount)(repeats - 1);
  else
    p.breakCount = decltype(p.breakCount)(breaks - 1);
  document->CloseUndoGroup();
  ++document->changeCount;
  editor.InvalidateAll(false);
  return true;
}

bool SetRulerUnit(LayoutEditor& editor, sLONG unit) {
  VLayoutDocument* document = editor.GetDocument();
  if (!document || unit < 0 || unit > 2) return false;
  editor.rulerUnit = uBYTE(unit);
  ++document->changeCount;
  document->NoteModification();
  editor.UpdateMenus();
  if (editor.showRulers) editor.InvalidateAll(false);
  return true;
}
