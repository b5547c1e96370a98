#include "reports/labels/LabelEditing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "reports/labels/LabelDocumentFile.h"

using namespace nexa;

namespace {

sWORD LeWidth(const QzLabelRect& r) { return sWORD(r[3] - r[1]); }
sWORD LeHeight(const QzLabelRect& r) { return sWORD(r[2] - r[0]); }
bool LeIsEmpty(const QzLabelRect& r) { return r[2] <= r[0] || r[3] <= r[1]; }

void LeOffset(QzLabelRect& r, sLONG dv, sLONG dh) {
  r[0] = sWORD(r[0] + dv);
  r[2] = sWORD(r[2] + dv);
  r[1] = sWORD(r[1] + dh);
  r[3] = sWORD(r[3] + dh);
}

sWORD LeLineHeight(const LabelElement& element, const LabelEditorServices& services) {
  const sWORD height = services.lineHeight ? services.lineHeight(element) : sWORD(element.size + 4);
  return std::max<sWORD>(1, height);
}

sWORD LeTextWidth(const LabelElement& element, const LabelEditorServices& services) {
  return services.textWidth ? services.textWidth(element, element.text) : sWORD(element.text.size() * element.size / 2);
}

sLONG LeLineCount(const LabelElement& element) {
  sLONG lines = 1;
  for (uBYTE c : element.text)
    if (c == '\r') ++lines;
  return lines;
}

// Where a new element goes without a point: 10 points in from the bottom-left corner of the
// editing area (unzoomed), or of the label itself before the area is known.
void LeDefaultCorner(const LabelDocument& document, sWORD height, sWORD& top, sWORD& left) {
  QzLabelRect area = document.editingArea;
  if (LeIsEmpty(area))
    area = {document.labelFrame[0], document.labelFrame[1], sWORD(document.labelFrame[0] + document.labelHeight),
            sWORD(document.labelFrame[1] + document.labelWidth)};
  else
    area = UnzoomRect(document, area);
  left = sWORD(area[1] + 10);
  top = sWORD(area[2] - 10 - height);
}

void LeRebuildFieldText(LabelElement& element, const LabelEditorServices& services) {
  element.fieldCount = sWORD(element.fields.size());
  if (services.fieldListText) element.text = services.fieldListText(element);
  element.textLength = sWORD(std::min<size_t>(element.text.size(), 32767));
}

std::vector<sWORD> LeSelected(const LabelDocument& document) {
  std::vector<sWORD> selected;
  for (sWORD n = 1; n <= document.GetElementCount(); ++n)
    if (document.Element(n).selected) selected.push_back(n);
  return selected;
}

// Tools 12 and 13: the selection spread between its first and last element. vertical: along
// tops and bottoms, else along lefts and rights.
bool LeDistribute(LabelDocument& document, bool vertical, uLONG modifiers) {
  const std::vector<sWORD> selected = LeSelected(document);
  if (selected.size() < 3) return false;
  const size_t lo = vertical ? 0 : 1, hi = vertical ? 2 : 3;
  auto low = [&](sWORD n) { return sLONG(document.Element(n).bounds[lo]); };
  auto high = [&](sWORD n) { return sLONG(document.Element(n).bounds[hi]); };
  auto centre = [&](sWORD n) { return (low(n) + high(n)) / 2; };
  sWORD first = selected[0], last = selected[0];
  sLONG total = 0;
  for (sWORD n : selected) {
    if (low(n) < low(first)) first = n;
    if (high(n) > high(last)) last = n;
    total += high(n) - low(n);
  }
  const bool shift = modifiers & kLabelShift, option = modifiers & kLabelOption;
  const sLONG smallest = low(first), greatest = high(last);
  sLONG span = 0, start = 0;
  if (shift && option) span = centre(last) - centre(first), start = centre(first);
  else if (shift) span = low(last) - smallest, start = low(first);
  else if (option) span = greatest - high(first), start = high(first);
  else span = greatest - smallest - total, start = high(first);
  if (span <= 0) return false;
  const sLONG step = span / sLONG(selected.size() - 1);
  std::vector<sWORD> others;
  for (sWORD n : selected)
    if (n != first && n != last) others.push_back(n);
  std::stable_sort(others.begin(), others.end(), [&](sWORD a, sWORD b) { return low(a) < low(b); });
  for (sWORD n : others) {
    QzLabelRect& r = document.Element(n).bounds;
    const sLONG edge = shift && option ? centre(n) : option ? high(n) : low(n);
    const sLONG delta = start + step - edge;
    if (vertical) LeOffset(r, delta, 0);
    else LeOffset(r, 0, delta);
    start = shift && option ? centre(n) : shift ? low(n) : high(n);
  }
  return true;
}

// Tools 14 and 15. oneStep: one place forward (or backward) instead of all the way.
bool LeReorder(LabelDocument& document, bool front, bool oneStep) {
  const sWORD count = document.GetElementCount();
  const size_t selected = LeSelected(document).size();
  if (count < 2 || selected == 0 || selected == size_t(count)) return false;
  std::vector<LabelElement>& e = document.elements;
  if (oneStep) {
    if (front) {
      for (sWORD n = sWORD(count - 1); n >= 1; --n)
        if (e[size_t(n)].selected && !e[size_t(n) + 1].selected) std::swap(e[size_t(n)], e[size_t(n) + 1]);
    } else {
      for (sWORD n = 2; n <= count; ++n)
        if (e[size_t(n)].selected && !e[size_t(n) - 1].selected) std::swap(e[size_t(n)], e[size_t(n) - 1]);
    }
    return true;
  }
  // Entry 0 stays where it is: only elements move.
  auto part = [&](const LabelElement& element) { return front ? !element.selected : bool(element.selected); };
  std::stable_partition(e.begin() + 1, e.end(), part);
  return true;
}

bool LeDuplicate(LabelDocument& document) {
  const std::vector<sWORD> selected = LeSelected(document);
  if (selected.empty() || document.GetElementCount() + sLONG(selected.size()) > kLabelMaxElements) return false;
  for (sWORD n : selected) document.Element(n).selected = 0;
  for (sWORD n : selected) {
    LabelElement copy = document.Element(n);
    LeOffset(copy.bounds, 10, 10);
    copy.selected = 1;
    document.elements.push_back(copy);
  }
  return true;
}

sWORD LeReadWord(const std::vector<uBYTE>& b, size_t at) { return sWORD(uWORD(b[at] << 8 | b[at + 1])); }

}  // namespace

bool SetLabelLayoutValue(LabelDocument& document, LabelLayoutValue which, sLONG value, bool autoResize) {
  const sWORD word = sWORD(std::clamp<sLONG>(value, -32768, 32767));
  switch (which) {
    case LabelLayoutValue::kRows:
    case LabelLayoutValue::kColumns:
      if (value < 1 || value > kLabelMaxCells) return false;
      (which == LabelLayoutValue::kRows ? document.rows : document.columns) = word;
      break;
    case LabelLayoutValue::kTopMargin: document.topMargin = word; break;
    case LabelLayoutValue::kLeftMargin: document.leftMargin = word; break;
    case LabelLayoutValue::kBottomOrHeight:
      (document.sizeMode ? document.bottomMargin : document.labelHeight) = word;
      break;
    case LabelLayoutValue::kRightOrWidth:
      (document.sizeMode ? document.rightMargin : document.labelWidth) = word;
      break;
    case LabelLayoutValue::kHorizontalGap: document.horizontalGap = word; break;
    case LabelLayoutValue::kVerticalGap: document.verticalGap = word; break;
  }
  document.ClampFirstLabel();
  document.previewDrawn = 0;
  document.layoutChanged = 1;
  if (autoResize) RecomputeLabelSize(document);
  return true;
}

void RecomputeLabelSize(LabelDocument& document) {
  const sLONG rows = std::clamp<sLONG>(document.rows, 1, kLabelMaxCells);
  const sLONG columns = std::clamp<sLONG>(document.columns, 1, kLabelMaxCells);
  const sLONG width = sLONG(LeWidth(document.paper)) - document.leftMargin - document.rightMargin;
  const sLONG height = sLONG(LeHeight(document.paper)) - document.topMargin - document.bottomMargin;
  // A sheet lying on its side shares its width among the rows.
  const sLONG down = document.horizontalSheet ? width : height, across = document.horizontalSheet ? height : width;
  document.labelHeight = sWORD((down - document.verticalGap * (rows - 1)) / rows);
  document.labelWidth = sWORD((across - document.horizontalGap * (columns - 1)) / columns);
  document.ClampFirstLabel();
  document.layoutChanged = 1;
  document.previewDrawn = 0;
}

bool ChooseFirstLabel(LabelDocument& document, sLONG number) {
  const sLONG cells = sLONG(std::clamp<sWORD>(document.rows, 1, kLabelMaxCells)) *
                      std::clamp<sWORD>(document.columns, 1, kLabelMaxCells);
  if (number < 1 || number > cells || number == document.firstLabel) return false;
  document.firstLabel = sWORD(number);
  document.previewDrawn = 0;
  return true;
}

void FitLabelFrame(LabelDocument& document) {
  const double w = std::max<sWORD>(1, document.labelWidth), h = std::max<sWORD>(1, document.labelHeight);
  const QzLabelRect old = document.labelFrame;
  QzLabelRect frame;
  if (LeIsEmpty(document.editingArea)) {
    document.zoom = 1.0;
    frame = {old[0], old[1], sWORD(old[0] + h), sWORD(old[1] + w)};
  } else {
    const QzLabelRect& area = document.editingArea;
    const double W = LeWidth(area), H = LeHeight(area);
    document.zoom = w <= W && h <= H ? 1.0 : std::min(W / w, H / h);
    const double zw = std::trunc(w * document.zoom), zh = std::trunc(h * document.zoom);
    const sWORD top = sWORD(area[0] + sLONG(H - zh) / 2), left = sWORD(area[1] + sLONG(W - zw) / 2);
    frame = {top, left, sWORD(top + zh), sWORD(left + zw)};
  }
  // The elements keep their place on the label when the frame moves.
  const sLONG dv = frame[0] - old[0], dh = frame[1] - old[1];
  if (dv != 0 || dh != 0)
    for (sWORD n = 1; n <= document.GetElementCount(); ++n) LeOffset(document.Element(n).bounds, dv, dh);
  document.labelFrame = frame;
  document.layoutChanged = 0;
}

QzLabelRect ZoomRect(const LabelDocument& document, const QzLabelRect& r) {
  const double zoom = document.zoom == 0 ? 1.0 : document.zoom;
  const double top0 = document.labelFrame[0], left0 = document.labelFrame[1];
  const sWORD left = sWORD(std::trunc(zoom * (r[1] - left0) + left0));
  const sWORD top = sWORD(std::trunc(zoom * (r[0] - top0) + top0));
  return {top, left, sWORD(top + std::trunc(zoom * LeHeight(r))), sWORD(left + std::trunc(zoom * LeWidth(r)))};
}

QzLabelRect UnzoomRect(const LabelDocument& document, const QzLabelRect& r) {
  const double zoom = document.zoom == 0 ? 1.0 : document.zoom;
  const double top0 = document.labelFrame[0], left0 = document.labelFrame[1];
  const sWORD left = sWORD(std::trunc((r[1] - left0) / zoom + left0));
  const sWORD top = sWORD(std::trunc((r[0] - top0) / zoom + top0));
  return {top, left, sWORD(top + std::trunc(LeHeight(r) / zoom)), sWORD(left + std::trunc(LeWidth(r) / zoom))};
}

sWORD HitLabelElement(const LabelDocument& document, sWORD v, sWORD h) {
  for (sWORD n = document.GetElementCount(); n >= 1; --n) {
    const QzLabelRect r = ZoomRect(document, document.Element(n).bounds);
    if (v >= r[0] && v < std::max<sWORD>(r[2], sWORD(r[0] + 1)) && h >= r[1] && h < std::max<sWORD>(r[3], sWORD(r[1] + 1)))
      return n;
  }
  return 0;
}

void SelectAllLabelElements(LabelDocument& document, bool selected) {
  for (sWORD n = 1; n <= document.GetElementCount(); ++n) document.Element(n).selected = selected ? 1 : 0;
}

sWORD CountSelectedLabelElements(const LabelDocument& document) { return sWORD(LeSelected(document).size()); }

LabelElement LabelElementFromAttributes(const LabelElement& attributes) {
  LabelElement element = attributes;
  element.text.clear();
  element.textLength = 0;
  element.fields.clear();
  element.fieldCount = 0;
  element.fieldType = 0;
  element.picture.clear();
  element.format = QzLabelName{};
  element.reserved = {1, 2, 3, 4};
  element.selected = 1;
  element.inside = 0;
  return element;
}

bool NewTextElement(LabelDocument& document, const std::vector<uBYTE>& text, const LabelElement& attributes, sWORD top,
                    sWORD left, const LabelEditorServices& services) {
  if (document.GetElementCount() >= kLabelMaxElements) return false;
  LabelElement element = LabelElementFromAttributes(attributes);
  element.kind = kLabelText;
  element.text.assign(text.begin(), text.begin() + std::min<size_t>(text.size(), 255));
  element.textLength = sWORD(element.text.size());
  element.lineWidth = 0;
  const sWORD height = LeLineHeight(element, services);
  if (top == -1 && left == -1) LeDefaultCorner(document, height, top, left);
  element.bounds = {top, left, sWORD(top + height), sWORD(left + std::max<sWORD>(1, LeTextWidth(element, services)))};
  SelectAllLabelElements(document, false);
  document.AddElement(element);
  document.currentTool = 1;
  return true;
}

bool CanDropLabelField(sWORD fieldType) { return !(fieldType == 5 || fieldType == 7 || fieldType == 10 || fieldType >= 12); }

bool JoinsLabelFieldList(const LabelElement& target) {
  const sWORD t = target.fieldType;
  return target.kind == kLabelFieldList && !(t == 3 || t == 5 || t == 7 || t >= 10);
}

bool AddFieldToElement(LabelDocument& document, sWORD target, sWORD top, sWORD left, sWORD table, sWORD field,
                       sWORD fieldType, const LabelElement& attributes, uLONG modifiers,
                       const LabelEditorServices& services, double widthFactor) {
  const bool shift = modifiers & kLabelShift;
  if (target < 1 || target > document.GetElementCount()) {
    if (document.GetElementCount() >= kLabelMaxElements) return false;
    LabelElement element = LabelElementFromAttributes(attributes);
    element.kind = kLabelFieldList;
    element.fields.push_back({table, field});
    element.fieldType = fieldType;
    element.lineWidth = 0;
    LeRebuildFieldText(element, services);
    const sWORD height = LeLineHeight(element, services);
    if (top == -1 && left == -1) LeDefaultCorner(document, height, top, left);
    const sWORD width = sWORD(std::max(1.0, std::trunc(widthFactor * LeTextWidth(element, services))));
    element.bounds = {top, left, sWORD(top + height), sWORD(left + width)};
    document.AddElement(element);
    document.currentTool = 1;
    return true;
  }
  LabelElement& element = document.Element(target);
  element.fields.push_back({table, sWORD(shift ? -std::abs(field) : field)});
  if (element.fields.size() == 1) element.fieldType = fieldType;
  element.lineWidth = 0;
  LeRebuildFieldText(element, services);
  const sWORD line = LeLineHeight(element, services);
  if (LeHeight(element.bounds) < 2 * line) {
    element.bounds[0] = sWORD(element.bounds[2] - line);
    element.bounds[3] = sWORD(element.bounds[1] + std::max(1.0, std::trunc(widthFactor * LeTextWidth(element, services))));
    if (shift) element.bounds[2] = sWORD(element.bounds[2] + line);
  }
  document.currentTool = 1;
  return true;
}

void DeleteSelectedLabelElements(LabelDocument& document, bool backspace, const LabelEditorServices& services) {
  std::vector<LabelElement>& e = document.elements;
  for (size_t n = e.size() - 1; n >= 1; --n) {
    LabelElement& element = e[n];
    if (!element.selected) continue;
    if (backspace && element.kind == kLabelFieldList && element.fields.size() > 1) {
      element.fields.pop_back();
      LeRebuildFieldText(element, services);
      continue;
    }
    // The attributes of what went are those of the next new element.
    LabelElement& scratch = e[0];
    const QzLabelRect keptBounds = scratch.bounds;
    const sWORD keptKind = scratch.kind;
    scratch = LabelElementFromAttributes(element);
    scratch.bounds = keptBounds;
    scratch.kind = keptKind;
    scratch.selected = 0;
    e.erase(e.begin() + std::ptrdiff_t(n));
  }
}

namespace {

// A colour made negative (its sign bit set) or positive again; 0 has no sign of its own.
sWORD LeSigned(sWORD code, bool negative) {
  if (negative) return code == 0 ? sWORD(-32768) : sWORD(-std::abs(sLONG(code)));
  return code == -32768 ? sWORD(0) : sWORD(std::abs(sLONG(code)));
}

}  // namespace

bool ApplyLabelAttribute(LabelDocument& document, sWORD attribute, const LabelElement& values, bool patternNone,
                         uLONG modifiers, const LabelEditorServices& services) {
  const bool shift = modifiers & kLabelShift;
  bool changed = false;
  for (sWORD n = 1; n <= document.GetElementCount(); ++n) {
    LabelElement& e = document.Element(n);
    if (!e.selected) continue;
    const bool textual = e.kind == kLabelText || e.kind == kLabelFieldList;
    if (attribute >= 6 && !textual) continue;
    switch (attribute) {
      case 1:
        e.frameBackColor = values.frameBackColor;
        if (!shift) e.fillBackColor = values.frameBackColor;
        break;
      case 2:
        // A colour chosen keeps a "none" frame or fill as it was.
        e.frameColor = LeSigned(values.frameColor, e.frameColor < 0);
        if (!shift) e.fillColor = LeSigned(values.frameColor, e.fillColor < 0);
        break;
      case 3: e.lineWidth = values.lineWidth; break;
      case 4:
        e.framePattern = values.framePattern;
        e.frameColor = LeSigned(e.frameColor, patternNone);
        break;
      case 5:
        e.fillPattern = values.fillPattern;
        e.fillColor = LeSigned(e.fillColor, patternNone);
        break;
      case 6: e.size = values.size; break;
      case 7:
        e.font = values.font;
        e.fontName = values.fontName;
        break;
      case 8: e.justification = values.justification; break;
      case 9: e.style = values.style; break;
      case 10: e.format = values.format; break;
      default: return changed;
    }
    if (attribute == 6 || attribute == 7 || attribute == 9)
      e.bounds[2] = sWORD(e.bounds[0] + LeLineHeight(e, services) * LeLineCount(e));
    changed = true;
  }
  return changed;
}

sWORD HitLabelHandle(const LabelDocument& document, sWORD v, sWORD h, sWORD* outCorner) {
  for (sWORD n = 1; n <= document.GetElementCount(); ++n) {
    if (!document.Element(n).selected) continue;
    const QzLabelRect r = ZoomRect(document, document.Element(n).bounds);
    const sWORD corners[4][2] = {{r[0], r[1]}, {r[0], r[3]}, {r[2], r[1]}, {r[2], r[3]}};
    for (sWORD c = 0; c < 4; ++c) {
      if (std::abs(v - corners[c][0]) > kLabelHandleReach || std::abs(h - corners[c][1]) > kLabelHandleReach) continue;
      if (outCorner) *outCorner = c;
      return n;
    }
  }
  return 0;
}

namespace {

// The rectangle between two points (zoomed) stored unzoomed, and for a line the direction of the
// way from the first to the second.
void LeSpan(const LabelDocument& document, sWORD v0, sWORD h0, sWORD v1, sWORD h1, bool line, LabelElement& e) {
  const QzLabelRect zoomed = {std::min(v0, v1), std::min(h0, h1), std::max(v0, v1), std::max(h0, h1)};
  e.bounds = UnzoomRect(document, zoomed);
  if (!line) return;
  if (h0 == h1) {
    e.justification = 2;
    e.bounds[3] = std::max<sWORD>(e.bounds[3], sWORD(e.bounds[1] + 3));
  } else if (v0 == v1) {
    e.justification = 3;
    e.bounds[2] = std::max<sWORD>(e.bounds[2], sWORD(e.bounds[0] + 3));
  } else {
    e.justification = (v1 > v0) == (h1 > h0) ? 0 : 1;
  }
}

}  // namespace

bool NewShapeElement(LabelDocument& document, sWORD tool, sWORD v0, sWORD h0, sWORD v1, sWORD h1,
                     const LabelElement& attributes, uLONG modifiers) {
  document.currentTool = 1;
  if (tool < 2 || tool > 5 || document.GetElementCount() >= kLabelMaxElements) return false;
  if (std::abs(v1 - v0) < 2 && std::abs(h1 - h0) < 2) return false;
  const bool line = tool == 5;
  if (modifiers & kLabelShift) {
    const sWORD dv = sWORD(v1 - v0), dh = sWORD(h1 - h0);
    if (line) {
      if (std::abs(dv) > std::abs(dh)) h1 = h0;
      else v1 = v0;
    } else {
      // Square on the longer side, in the direction dragged.
      const sWORD side = std::max<sWORD>(sWORD(std::abs(dv)), sWORD(std::abs(dh)));
      v1 = sWORD(v0 + (dv < 0 ? -side : side));
      h1 = sWORD(h0 + (dh < 0 ? -side : side));
    }
  }
  LabelElement element = LabelElementFromAttributes(attributes);
  element.kind = tool == 2 ? kLabelRectangle : tool == 3 ? kLabelRoundRect : tool == 4 ? kLabelOval : kLabelLine;
  element.justification = 0;
  if (tool == 3) element.justification = element.size = 6;
  LeSpan(document, v0, h0, v1, h1, line, element);
  SelectAllLabelElements(document, false);
  return document.AddElement(element);
}

void ResizeLabelElement(LabelDocument& document, sWORD element, sWORD corner, sWORD v, sWORD h) {
  if (element < 1 || element > document.GetElementCount() || corner < 0 || corner > 3) return;
  LabelElement& e = document.Element(element);
  const QzLabelRect r = ZoomRect(document, e.bounds);
  // The corner opposite the handle stays where it is.
  sWORD fixedV = corner < 2 ? r[2] : r[0], fixedH = corner % 2 == 0 ? r[3] : r[1];
  if (e.kind == kLabelLine && e.justification == 2) {
    // A vertical line's ends are its top and bottom on its left edge: the other end stays.
    fixedV = corner < 2 ? r[2] : r[0];
    fixedH = r[1];
  } else if (e.kind == kLabelLine && e.justification == 3) {
    fixedV = r[0];
    fixedH = corner % 2 == 0 ? r[3] : r[1];
  } else if (e.kind == kLabelLine) {
    // A slanting line's ends are the two corners of its direction: the end on the handle's side
    // moves, the other stays.
    const bool rising = e.justification == 1;
    const bool left = corner % 2 == 0;
    fixedV = left ? (rising ? r[0] : r[2]) : (rising ? r[2] : r[0]);
    fixedH = left ? r[3] : r[1];
  }
  LeSpan(document, fixedV, fixedH, v, h, e.kind == kLabelLine, e);
}

bool FitLabelElement(LabelDocument& document, sWORD element, const LabelEditorServices& services) {
  if (element < 1 || element > document.GetElementCount()) return false;
  LabelElement& e = document.Element(element);
  if (e.kind == kLabelText || e.kind == kLabelFieldList) {
    e.bounds[2] = sWORD(e.bounds[0] + LeLineHeight(e, services) * LeLineCount(e));
    return true;
  }
  // A picture's frame: the 16-bit top, left, bottom and right after its size word, big-endian.
  if (e.kind != kLabelPicture || e.picture.size() < 10) return false;
  const auto word = [&e](size_t at) { return sLONG(sWORD(uWORD(e.picture[at] << 8 | e.picture[at + 1]))); };
  const sLONG width = word(8) - word(4), height = word(6) - word(2);
  if (width <= 0 || height <= 0) return false;
  e.bounds[2] = sWORD(std::min<sLONG>(e.bounds[0] + height, 32767));
  e.bounds[3] = sWORD(std::min<sLONG>(e.bounds[1] + width, 32767));
  return true;
}

void SelectLabelElementsIn(LabelDocument& document, sWORD v0, sWORD h0, sWORD v1, sWORD h1, uLONG modifiers) {
  const sWORD top = std::min(v0, v1), left = std::min(h0, h1), bottom = std::max(v0, v1), right = std::max(h0, h1);
  for (sWORD n = 1; n <= document.GetElementCount(); ++n) {
    const QzLabelRect r = ZoomRect(document, document.Element(n).bounds);
    const bool inside = r[0] >= top && r[1] >= left && r[2] <= bottom && r[3] <= right;
    const bool touches = r[0] <= bottom && r[2] >= top && r[1] <= right && r[3] >= left;
    document.Element(n).selected = (modifiers & kLabelOption) ? inside : touches;
  }
}

bool NewPictureElement(LabelDocument& document, const std::vector<uBYTE>& picture, sWORD width, sWORD height) {
  if (picture.empty() || document.GetElementCount() >= kLabelMaxElements) return false;
  LabelElement element = LabelElementFromAttributes(document.elements[0]);
  element.kind = kLabelPicture;
  element.picture = picture;
  element.lineWidth = 0;
  width = std::max<sWORD>(1, width);
  height = std::max<sWORD>(1, height);
  sWORD top = 0, left = 0;
  LeDefaultCorner(document, height, top, left);
  element.bounds = {top, left, sWORD(top + height), sWORD(left + width)};
  SelectAllLabelElements(document, false);
  document.currentTool = 1;
  return document.AddElement(element);
}

void MoveSelectedLabelElements(LabelDocument& document, sWORD dv, sWORD dh) {
  for (sWORD n = 1; n <= document.GetElementCount(); ++n)
    if (document.Element(n).selected) LeOffset(document.Element(n).bounds, dv, dh);
}

bool ApplyLabelTool(LabelDocument& document, sWORD tool, uLONG modifiers) {
  const std::vector<sWORD> selected = LeSelected(document);
  if (tool >= 6 && tool <= 11) {
    if (selected.empty()) return false;
    auto& el = document.elements;
    auto bound = [&](sWORD n, size_t side) { return sLONG(el[size_t(n)].bounds[side]); };
    auto centre = [&](sWORD n, bool vertical) {
      return vertical ? (bound(n, 0) + bound(n, 2)) / 2 : (bound(n, 1) + bound(n, 3)) / 2;
    };
    sLONG target = tool == 7 || tool == 9 ? 32767 : -32768;
    for (sWORD n : selected) {
      switch (tool) {
        case 6: target = std::max(target, bound(n, 3)); break;
        case 7: target = std::min(target, bound(n, 1)); break;
        case 8: target = std::max(target, bound(n, 2)); break;
        case 9: target = std::min(target, bound(n, 0)); break;
        case 10: target = std::max(target, centre(n, true)); break;
        case 11: target = std::max(target, centre(n, false)); break;
      }
    }
    for (sWORD n : selected) {
      QzLabelRect& r = el[size_t(n)].bounds;
      switch (tool) {
        case 6: LeOffset(r, 0, target - r[3]); break;
        case 7: LeOffset(r, 0, target - r[1]); break;
        case 8: LeOffset(r, target - r[2], 0); break;
        case 9: LeOffset(r, target - r[0], 0); break;
        case 10: LeOffset(r, target - centre(n, true), 0); break;
        case 11: LeOffset(r, 0, target - centre(n, false)); break;
      }
    }
    return true;
  }
  switch (tool) {
    case 12: return LeDistribute(document, true, modifiers);
    case 13: return LeDistribute(document, false, modifiers);
    case 14: return LeReorder(document, true, modifiers & kLabelShift);
    case 15: return LeReorder(document, false, modifiers & kLabelShift);
    case 16: return LeDuplicate(document);
    default: return false;
  }
}

bool ParseLegacyLabelRecord(const std::vector<uBYTE>& b, LegacyLabelRecord& out) {
  if (b.size() != kLegacyLabelShortSize && b.size() != kLegacyLabelSize) return false;
  out = LegacyLabelRecord{};
  out.lines = std::clamp<sWORD>(LeReadWord(b, 0), 0, 20);
  out.printSettingsFlag = LeReadWord(b, 2);
  out.reservedValue = LeReadWord(b, 4);
  out.printRecord.assign(b.begin() + 6, b.begin() + 126);
  out.leftMargin = LeReadWord(b, 126);
  out.rightMargin = LeReadWord(b, 128);
  out.bottomMargin = LeReadWord(b, 130);
  out.topMargin = LeReadWord(b, 132);
  out.rows = LeReadWord(b, 134);
  out.columns = LeReadWord(b, 136);
  for (sWORD line = 1; line <= out.lines; ++line) {
    const size_t at = 96 + 42 * size_t(line);
    const sWORD count = std::clamp<sWORD>(LeReadWord(b, at), 0, 10);
    std::vector<std::pair<sWORD, sWORD>> fields;
    for (sWORD k = 0; k < count; ++k)
      fields.push_back({LeReadWord(b, at + 22 + 2 * size_t(k)), LeReadWord(b, at + 2 + 2 * size_t(k))});
    out.fields.push_back(std::move(fields));
  }
  if (b.size() == kLegacyLabelSize) {
    out.font = LeReadWord(b, 978);
    out.size = LeReadWord(b, 980);
    out.style = b[982];
    out.labelsPerRecord = LeReadWord(b, 984);
  }
  return true;
}

void ImportLegacyLabelRecord(LabelDocument& document, const LegacyLabelRecord& record,
                             const std::vector<uBYTE>& printRecord, const LabelEditorServices& services) {
  document.DeleteElements();
  document.horizontalGap = document.verticalGap = 0;
  document.firstLabel = 1;
  document.sizeMode = document.horizontalSheet = document.fillDown = document.methodPerLabel = 0;
  document.reservedName = document.methodName = document.layoutFormName = QzLabelName{};
  document.layoutForm = -1;
  document.ResetTransient();
  // The record's sheet is trusted no further than the sheet has room for.
  document.rows = std::clamp<sWORD>(record.rows, 1, kLabelMaxCells);
  document.columns = std::clamp<sWORD>(record.columns, 1, kLabelMaxCells);
  document.topMargin = record.topMargin;
  document.leftMargin = record.leftMargin;
  document.bottomMargin = record.bottomMargin;
  document.rightMargin = record.rightMargin;
  document.labelsPerRecord = std::max<sWORD>(1, record.labelsPerRecord);
  if (printRecord.size() >= 120) {
    document.printSettings = printRecord;
    auto rect = [&](size_t at) {
      QzLabelRect r{};
      std::memcpy(r.data(), printRecord.data() + at, 8);
      return r;
    };
    document.paper = rect(16);
    document.page = rect(8);
    document.MarginsFromPaper();
  }
  document.labelHeight = sWORD((sLONG(LeHeight(document.page)) - document.verticalGap * (document.rows - 1)) / document.rows);
  document.labelWidth = sWORD((sLONG(LeWidth(document.page)) - document.horizontalGap * (document.columns - 1)) / document.columns);
  FitLabelFrame(document);
  document.reserved[0] = record.printSettingsFlag;
  document.reserved[1] = record.reservedValue;

  LabelElement legacy;
  legacy.framePattern = kLabelNonePattern;
  legacy.fillPattern = kLabelNonePattern;
  legacy.frameColor = 0;
  legacy.frameBackColor = 255;
  legacy.style = 1;
  legacy.font = 1;
  legacy.size = 9;
  legacy.justification = 0;
  legacy.fillColor = 0;
  legacy.fillBackColor = 271;
  legacy.lineWidth = 0;
  legacy.fontName = document.elements[0].fontName;
  LabelElement measured = legacy;
  measured.font = record.font;
  measured.size = record.size;
  measured.style = record.style;
  const sLONG H = LeLineHeight(measured, services);
  const sLONG L = sLONG(record.fields.size());
  const sWORD step = sWORD((H + (document.labelHeight - H * L) * 100 / (L + 1) / 100) / 2);
  for (size_t line = 0; line < record.fields.size(); ++line) {
    const auto& fields = record.fields[line];
    if (fields.empty()) continue;
    const sWORD top = sWORD(document.labelFrame[0] + step * sLONG(line + 1));
    const sWORD left = sWORD(document.labelFrame[1] + 10);
    auto type = [&](const std::pair<sWORD, sWORD>& f) {
      return services.fieldType ? services.fieldType(f.first, f.second) : sWORD(0);
    };
    if (!AddFieldToElement(document, 0, top, left, fields[0].first, fields[0].second, type(fields[0]), legacy, 0,
                           services, 3.0))
      break;
    const sWORD n = document.GetElementCount();
    document.Element(n).font = record.font;
    document.Element(n).size = record.size;
    document.Element(n).style = record.style;
    for (size_t k = 1; k < fields.size(); ++k)
      AddFieldToElement(document, n, top, left, fields[k].first, fields[k].second, type(fields[k]), legacy, 0, services,
                        3.0);
  }
}

namespace {

// The selection's right or bottom edge moved by delta; false, nothing moved, when an element
// would be less than 2 points across.
bool LeGrowSelection(LabelDocument& document, bool vertical, sLONG delta) {
  const std::vector<sWORD> selected = LeSelected(document);
  const size_t low = vertical ? 0 : 1, high = vertical ? 2 : 3;
  for (sWORD n : selected) {
    const QzLabelRect& r = document.Element(n).bounds;
    if (sLONG(r[high]) + delta - r[low] < 2 || sLONG(r[high]) + delta > 32767) return false;
  }
  for (sWORD n : selected) {
    QzLabelRect& r = document.Element(n).bounds;
    r[high] = sWORD(r[high] + delta);
  }
  return true;
}

}  // namespace

LabelKeyResult LabelAreaKey(LabelDocument& document, uWORD key, uLONG modifiers, const LabelElement& attributes,
                            const LabelEditorServices& services, std::vector<uBYTE>& undo) {
  if (key == kLabelKeyTab || key == kLabelKeyReturn) return LabelKeyResult::kToDialog;
  const bool command = (modifiers & kLabelCommand) != 0;
  const std::vector<sWORD> selected = LeSelected(document);
  if (command) {
    const uWORD letter = key >= 'a' && key <= 'z' ? uWORD(key - 'a' + 'A') : key;
    if (letter == 'A') {
      if (document.GetElementCount() == 0) return LabelKeyResult::kUnchanged;
      SelectAllLabelElements(document, true);
      return LabelKeyResult::kChanged;
    }
    if (letter == 'V') {
      SnapshotLabelDocument(document, undo);
      return LabelKeyResult::kPaste;
    }
    if (letter == 'X') {
      SnapshotLabelDocument(document, undo);
      return LabelKeyResult::kToDialog;
    }
    if (letter == 'D') {
      if (selected.empty()) return LabelKeyResult::kUnchanged;
      if (document.GetElementCount() + sLONG(selected.size()) > kLabelMaxElements) return LabelKeyResult::kBeep;
      SnapshotLabelDocument(document, undo);
      return ApplyLabelTool(document, 16, 0) ? LabelKeyResult::kChanged : LabelKeyResult::kUnchanged;
    }
    if (key >= '0' && key <= '9') {
      if (selected.empty()) return LabelKeyResult::kUnchanged;
      if (document.GetElementCount() >= kLabelMaxElements) return LabelKeyResult::kBeep;
      SnapshotLabelDocument(document, undo);
      QzLabelRect around = document.Element(selected.front()).bounds;
      for (sWORD n : selected) {
        const QzLabelRect& r = document.Element(n).bounds;
        around = {std::min(around[0], r[0]), std::min(around[1], r[1]), std::max(around[2], r[2]),
                  std::max(around[3], r[3])};
      }
      const sLONG outset = key - '0';
      LabelElement frame = LabelElementFromAttributes(attributes);
      frame.kind = kLabelRectangle;
      frame.selected = 0;
      frame.bounds = {sWORD(std::max<sLONG>(-32768, around[0] - outset)), sWORD(std::max<sLONG>(-32768, around[1] - outset)),
                      sWORD(std::min<sLONG>(32767, around[2] + outset)), sWORD(std::min<sLONG>(32767, around[3] + outset))};
      // Behind the first selected element: it is drawn before it.
      document.elements.insert(document.elements.begin() + selected.front(), frame);
      return LabelKeyResult::kChanged;
    }
  }
  if (key == kLabelKeyBackspace || key == kLabelKeyDelete) {
    if (selected.empty()) return LabelKeyResult::kUnchanged;
    SnapshotLabelDocument(document, undo);
    DeleteSelectedLabelElements(document, key == kLabelKeyBackspace, services);
    return LabelKeyResult::kChanged;
  }
  if (key >= kLabelKeyLeft && key <= kLabelKeyDown) {
    if (selected.empty()) return LabelKeyResult::kUnchanged;
    const sLONG step = command ? 10 : 1;
    const bool vertical = key == kLabelKeyUp || key == kLabelKeyDown;
    const sLONG delta = key == kLabelKeyLeft || key == kLabelKeyUp ? -step : step;
    std::vector<uBYTE> before;
    SnapshotLabelDocument(document, before);
    if (modifiers & kLabelOption) {
      if (!LeGrowSelection(document, vertical, delta)) return LabelKeyResult::kBeep;
    } else {
      MoveSelectedLabelElements(document, sWORD(vertical ? delta : 0), sWORD(vertical ? 0 : delta));
    }
    undo.swap(before);
    return LabelKeyResult::kChanged;
  }
  return key < 32 ? LabelKeyResult::kRefused : LabelKeyResult::kUnchanged;
}
