#include "design/formwizard/AFormSimple.h"

#include <algorithm>

#include "design/LayoutObject.h"
#include "design/TextObject.h"
#include "design/formwizard/AButtonFamily.h"
#include "design/formwizard/AFormSample.h"
#include "design/formwizard/AStyleSet.h"
#include "forms/themes/VQzColor.h"
#include "design/formwizard/LayoutChains.h"

using namespace nexa;

namespace {

LegacyRect SDGrow(const LegacyRect& r, sWORD by) {
  return LegacyRect{sWORD(r.top - by), sWORD(r.left - by), sWORD(r.bottom + by), sWORD(r.right + by)};
}

bool SDIsEmpty(const LegacyRect& r) { return r.right <= r.left || r.bottom <= r.top; }

void SDFlags(LayoutObject* o, bool growH, bool moveH, bool growV, bool moveV) {
  if (o) SetChainFlags(o, growV, moveV, growH, moveH);
}

void SDWidthZero(LayoutObject* o, bool print) {
  if (o && print) o->drawingSpec.lineWidth = 0, o->drawingSpec.hairline = true;
}

}  // namespace

bool AFormSimple::MakeBandObjectsLeft(LayoutObject*& tail, LayoutObject*& first, sWORD top, sWORD height, sWORD& left,
                                      sWORD right, sWORD lineColour) {
  bool made = false;
  const bool pages = HasOption(kOptionPages) && (GetKind() == 1 || GetKind() == 3);
  for (int i = 0; i < 3; ++i) {
    const LegacyRect slot{top, sWORD(left + 2), sWORD(top + height), std::min<sWORD>(sWORD(left + 102), right)};
    LayoutObject* o = i == 0 ? (pages ? MakeActionButton(slot, 1004, false) : nullptr)
                      : i == 1 ? MakePageNumber(slot, false)
                               : MakeRecordNumber(slot, false);
    if (!o) continue;
    made = true;
    AddToChain(o, first, tail);
    left = sWORD(o->bounds.right + (i == 0 ? 3 : 2));
    LayoutObject* line = MakeLine(top, left, 0, height, lineColour);
    SDWidthZero(line, IsPrintKind());
    AddToChain(line, first, tail);
    left = sWORD(left + 1);
  }
  return made;
}

LayoutObject* AFormSimple::BuildPageFrame(const LegacyRect& page, LegacyRect& outFree) {
  LegacyRect inner = page;
  LayoutObject* frame = BuildFrame(page, inner, 0, 0, false);
  if (frame && !ChainInside(frame, page)) {
    DeleteChain(frame, true);
    outFree = page;
    return nullptr;
  }
  LegacyRect free = inner;
  sWORD code = 0;
  LayoutObject* bar = MakeButtonBar(page, false, code);
  LayoutObject* decoration = nullptr;
  if (bar) {
    const sWORD d = GetButtonBarGap();
    const LegacyRect b = ChainBounds(bar, true);
    const sWORD w = sWORD(b.right - b.left), h = sWORD(b.bottom - b.top);
    const sWORD t = inner.top, l = inner.left, bo = inner.bottom, r = inner.right;
    LegacyRect slot;
    if (code >= 4 && code <= 6) {
      slot = {sWORD(t + d), sWORD(r - d - w), sWORD(bo - d), sWORD(r - d)};
      free.right = sWORD(r - 2 * d - w);
    } else if (code >= 7 && code <= 9) {
      slot = {sWORD(bo - d - h), sWORD(l + d), sWORD(bo - d), sWORD(r - d)};
      free.bottom = sWORD(bo - 2 * d - h);
    } else if (code >= 10 && code <= 12) {
      slot = {sWORD(t + d), sWORD(l + d), sWORD(bo - d), sWORD(l + d + w)};
      free.left = sWORD(l + 2 * d + w);
    } else {
      slot = {sWORD(t + d), sWORD(l + d), sWORD(t + d + h), sWORD(r - d)};
      free.top = sWORD(t + 2 * d + h);
    }
    PlaceButtonBar(bar, slot);
    decoration = DecorateButtonBar(bar, slot, free, false, code);
  }
  outFree = free;
  LayoutObject* first = nullptr;
  LayoutObject* tail = nullptr;
  AddToChain(frame, first, tail);
  AddToChain(decoration, first, tail);
  AddToChain(bar, first, tail);
  return first;
}

LayoutObject* AFormSimple::BuildListForm(sLONG width, const VWordArray& widths) {
  const sWORD d = GetButtonBarGap();
  sWORD code = 0;
  LayoutObject* bar = MakeButtonBar(LegacyRect{0, 0, 1000, 10000}, false, code);
  const LegacyRect barBounds = ChainBounds(bar, true);
  const sWORD barHeight = bar ? sWORD(barBounds.bottom - barBounds.top) : 0;
  const ListSpacing s = GetListSpacing();
  VWordArray edges(1, 0);
  sWORD x = s.margin;
  LayoutObject* fields = nullptr;
  LayoutObject* labels = nullptr;
  BuildListColumns(widths, edges, x, fields, labels);
  LayoutObject* frame = nullptr;
  LegacyRect inner{0, 0, 1000, sWORD(width)};
  const LegacyRect labelRow = ChainBounds(labels, true);
  if (fields) {
    const LegacyRect fieldRow = ChainBounds(fields, true);
    sWORD content = sWORD(fieldRow.bottom - fieldRow.top);
    if (labels) content = sWORD(content + labelRow.bottom - labelRow.top + s.labelToField);
    frame = BuildFrame(LegacyRect{0, 0, 1000, sWORD(width)}, inner, content, barHeight, true);
    for (LayoutObject* o = FirstInChain(frame); o; o = o->GetNext())
      if (o->level == 0) o->level = 1;
  }
  sWORD header = 0;
  if (labels) {
    OffsetChain(labels, 0, sWORD(inner.top + s.aboveLabels - labelRow.top));
    header = sWORD(inner.top + (labelRow.bottom - labelRow.top) + s.labelToField + s.aboveLabels - s.headerToField);
  } else {
    header = sWORD(inner.top + s.aboveLabels - s.headerToField);
  }
  if (fields) OffsetChain(fields, 0, sWORD(header + s.headerToField - ChainBounds(fields, true).top));
  const sWORD detail = sWORD((fields ? ChainBounds(fields, true).bottom : header) + s.belowFields);
  const sWORD footerGap = GetFooterGap();
  LegacyRect slot{};
  LayoutObject* barDecoration = nullptr;
  if (bar) {
    slot = LegacyRect{sWORD(inner.bottom - d - barHeight), sWORD(inner.left + d), sWORD(inner.bottom - d),
                      sWORD(inner.right - d)};
    PlaceButtonBar(bar, slot);
    inner.bottom = sWORD(slot.top - d);
    barDecoration = DecorateButtonBar(bar, slot, inner, true, code);
  }
  LayoutObject* listDecoration = DecorateList(inner.top, edges, slot, bar, labels, fields);
  LayoutObject* first = nullptr;
  LayoutObject* tail = nullptr;
  AddToChain(frame, first, tail);
  AddToChain(barDecoration, first, tail);
  AddToChain(listDecoration, first, tail);
  AddToChain(bar, first, tail);
  AddToChain(labels, first, tail);
  AddToChain(fields, first, tail);
  const LegacyRect all = ChainBounds(first, true);
  const sWORD footer = std::max<sWORD>(sWORD(all.bottom + 1), sWORD(detail + footerGap + 1));
  const sWORD breakMarker = (GetKind() == 4 || !bar) ? footer : sWORD(detail + footerGap);
  fSample->SetMarkers(header, detail, breakMarker, footer);
  return first;
}

// --- style 3 ------------------------------------------------------------------------------------------

LayoutObject* AFormDSimple::BuildFrame(const LegacyRect& a, LegacyRect& outInner, sWORD content, sWORD barHeight,
                                       bool list) {
  const bool print = IsPrintKind();
  LayoutObject* first = nullptr;
  LayoutObject* tail = nullptr;
  AddToChain(MakeSamplePicture(a), first, tail);
  LayoutObject* band = MakeFilledRect(LegacyRect{a.top, a.left, sWORD(a.top + 40), a.right}, 270, true);
  SDFlags(band, true, false, false, false);
  SDWidthZero(band, print);
  AddToChain(band, first, tail);
  sWORD left = a.left;
  const bool actions = MakeBandObjectsLeft(tail, first, a.top, 40, left, a.right, 271);
  LayoutObject* title = MakeFormTitle(LegacyRect{a.top, sWORD(left + 2), sWORD(a.top + 40), sWORD(a.right - 2)});
  SDFlags(title, true, false, false, false);
  AddToChain(title, first, tail);
  sWORD bandTop = a.top;
  bool anyBand = true;
  if (!title && !actions) {
    DeleteChain(first, true);
    first = tail = nullptr;
    anyBand = false;
  } else {
    bandTop = sWORD(a.top + 40);
  }
  LayoutObject* when = MakeDateTime(LegacyRect{bandTop, sWORD(a.right - 103), sWORD(bandTop + 40), sWORD(a.right - 3)}, true);
  sWORD lastBottom = anyBand ? bandTop : a.top;
  if (when) {
    LayoutObject* behind = MakeFilledRect(LegacyRect{std::max<sWORD>(sWORD(bandTop - 1), a.top), sWORD(when->bounds.left - 2),
                                                     sWORD(bandTop + 40), sWORD(when->bounds.right + 3)},
                                          270, true);
    SDWidthZero(behind, print);
    AddToChain(behind, first, tail);
    AddToChain(when, first, tail);
    lastBottom = sWORD(bandTop + 40);
  }
  outInner = a;
  outInner.top = lastBottom != a.top ? sWORD(lastBottom + 10) : a.top;
  if (list)
    outInner.bottom = sWORD(outInner.top + content + 6 + (barHeight ? barHeight + 2 * GetButtonBarGap() : 0));
  return first;
}

bool AFormDSimple::PlaceFieldGroup(const LegacyRect& r, sLONG group, sLONG& ioNext, LayoutObject*& outFirst,
                                   LayoutObject*& outDecoration) {
  VString title;
  if (!GetGroupTitle(group, title) || !HasOption(kOptionLabelColumn) || !HasOption(kOptionLabelsAbove))
    return AFormDecorator::PlaceFieldGroup(r, group, ioNext, outFirst, outDecoration);
  const bool placed = PlaceGroupFields(InsideGroupMargins(r), group, ioNext, outFirst, outDecoration);
  if (!placed || !outFirst) return placed;
  const LegacyRect fields = ChainBounds(outFirst, true);
  TextObject* caption = MakeTextObject(title, GetGroupStyleForKind(), -1);
  OffsetChain(caption, sWORD(r.left + 5), sWORD(r.top + 5));
  const sWORD middle = sWORD((caption->bounds.top + caption->bounds.bottom) / 2);
  LayoutObject* tail = nullptr;
  LayoutObject* first = nullptr;
  AddToChain(caption, first, tail);
  for (LayoutObject* line : {MakeLine(middle, sWORD(caption->bounds.right + 5), sWORD(r.right - 5 - caption->bounds.right - 5), 0, 0),
                             MakeLine(sWORD(fields.bottom + 5), sWORD(r.left + 5), sWORD(r.right - r.left - 10), 0, 0)}) {
    line->drawingSpec.lineWidth = 4;
    AddToChain(line, first, tail);
  }
  AddToChain(outFirst, first, tail);
  outFirst = first;
  return placed;
}

LayoutObject* AFormDSimple::DecorateFieldGroup(const LegacyRect& r, LayoutObject* labels, LayoutObject* fields) {
  if (!HasOption(kOptionLabelColumn) || !fields) return nullptr;
  LayoutObject* first = nullptr;
  LayoutObject* tail = nullptr;
  if (HasOption(kOptionLabelsLeft)) {
    const LegacyRect f = ChainBounds(fields, true);
    LayoutObject* behind = MakeFilledRect(
        LegacyRect{r.top, r.left, std::min<sWORD>(sWORD(f.bottom + 5), r.bottom), sWORD(FirstInChain(fields)->bounds.left - 3)},
        270, true);
    SDFlags(behind, false, false, true, false);
    AddToChain(behind, first, tail);
  } else if (HasOption(kOptionLabelsAbove)) {
    for (LayoutObject* l = FirstInChain(labels); l; l = l->GetNext()) {
      if (l == FirstInChain(fields)) break;
      LayoutObject* strip = MakeFilledRect(
          LegacyRect{sWORD(l->bounds.top - 2), r.left, sWORD(l->bounds.bottom + 2), l->bounds.right}, 270, true);
      SDFlags(strip, true, false, false, false);
      AddToChain(strip, first, tail);
    }
  }
  return first;
}

LayoutObject* AFormDSimple::DecorateList(sWORD innerTop, const VWordArray& edges, const LegacyRect&, LayoutObject*,
                                         LayoutObject* labels, LayoutObject* fields) {
  const bool print = IsPrintKind();
  LayoutObject* first = nullptr;
  LayoutObject* tail = nullptr;
  if (labels) {
    const LegacyRect row = ChainBounds(labels, true);
    AddToChain(MakeFilledRect(SDGrow(row, 2), 270, false), first, tail);
    AddToChain(MakeLine(sWORD(row.bottom + 2), 0, sWORD(row.right - row.left + 6), 0, 271), first, tail);
  }
  if (fields) {
    const LegacyRect row = ChainBounds(fields, true);
    LayoutObject* frame = MakeFrameRect(LegacyRect{innerTop, 0, sWORD(row.bottom + 3), sWORD(row.right + 3)}, 0);
    SDWidthZero(frame, print);
    AddToChain(frame, first, tail);
    for (sLONG i = 0; i + 1 < edges.GetCount(); ++i) {
      LayoutObject* line = MakeLine(sWORD(innerTop + 1), sWORD(edges.GetWord(i) + 2), 0, sWORD(row.bottom + 3 - innerTop - 1), 271);
      SDWidthZero(line, print);
      AddToChain(line, first, tail);
    }
  }
  return first;
}

LayoutObject* AFormDSimple::DecorateButtonBar(LayoutObject*, const LegacyRect&, LegacyRect& inner, bool list, sWORD) {
  if (list) return nullptr;
  LegacyRect r = inner;
  if (HasOption(kOptionLabelColumn) && HasOption(kOptionLabelsAbove)) r.top = sWORD(r.top + 3);
  LayoutObject* frame = MakeFrameRect(r, 0);
  SDFlags(frame, true, false, true, false);
  return frame;
}

// --- style 4 ------------------------------------------------------------------------------------------

LegacyRect AFormDMetallica::GetGroupMargins() const {
  if (HasOption(kOptionLabelColumn) && HasOption(kOptionLabelsLeft)) return LegacyRect{30, 0, 0, 0};
  return LegacyRect{20, 10, 10, 10};
}

LayoutObject* AFormDMetallica::BuildFrame(const LegacyRect& a, LegacyRect& outInner, sWORD content, sWORD barHeight,
                                          bool list) {
  const bool print = IsPrintKind();
  const LegacyRect b{sWORD(a.top + 10), sWORD(a.left + 10), sWORD(a.bottom - 10), sWORD(a.right - 10)};
  LayoutObject* first = nullptr;
  LayoutObject* tail = nullptr;
  AddToChain(MakeDecorPicture(b.top, b.left, 880), first, tail);
  LayoutObject* band = MakeFilledRect(LegacyRect{b.top, sWORD(b.left + 36), sWORD(b.top + 32), b.right}, 505, true);
  SDFlags(band, true, false, false, false);
  SDWidthZero(band, print);
  AddToChain(band, first, tail);
  sWORD left = sWORD(b.left + 36);
  const bool actions = MakeBandObjectsLeft(tail, first, b.top, 32, left, b.right, 271);
  LayoutObject* title = MakeFormTitle(LegacyRect{b.top, sWORD(left + 2), sWORD(b.top + 32), sWORD(b.right - 2)});
  SDFlags(title, true, false, false, false);
  AddToChain(title, first, tail);
  const bool anyBand = title || actions;
  if (!anyBand) {
    DeleteChain(first, true);
    first = tail = nullptr;
  }
  LayoutObject* when = MakeDateTime(LegacyRect{b.top, sWORD(b.right - 102), sWORD(b.top + 32), sWORD(b.right - 2)}, true);
  if (when) {
    LayoutObject* behind = MakeFilledRect(LegacyRect{std::max<sWORD>(sWORD(b.top - 1), a.top), sWORD(when->bounds.left - 2),
                                                     sWORD(b.top + 32), sWORD(when->bounds.right + 2)},
                                          505, true);
    SDWidthZero(behind, print);
    AddToChain(behind, first, tail);
    AddToChain(when, first, tail);
  }
  outInner = LegacyRect{anyBand || when ? sWORD(b.top + 32 + 10) : sWORD(a.top + 10), b.left, b.bottom, b.right};
  if (list) outInner.bottom = sWORD(outInner.top + content + 25 + (barHeight ? barHeight + 2 * GetButtonBarGap() : 0));
  // Behind everything: the sample's picture (or a plain background) and the fields' panel.
  const LegacyRect back{a.top, a.left, sWORD(outInner.bottom + 10), a.right};
  LayoutObject* background = MakeSamplePicture(back);
  if (!background) background = MakeFilledRect(back, 270, false);
  LayoutObject* panel = MakeFilledRect(outInner, 505, true);
  SDWidthZero(panel, print);
  SDFlags(background, true, false, true, false);
  SDFlags(panel, true, false, true, false);
  LayoutObject* head = nullptr;
  LayoutObject* headTail = nullptr;
  AddToChain(background, head, headTail);
  AddToChain(panel, head, headTail);
  AddToChain(first, head, headTail);
  return head;
}

bool AFormDMetallica::PlaceFieldGroup(const LegacyRect& r, sLONG group, sLONG& ioNext, LayoutObject*& outFirst,
                                      LayoutObject*& outDecoration) {
  VString title;
  if (!GetGroupTitle(group, title) || !HasOption(kOptionLabelColumn) || !HasOption(kOptionLabelsLeft))
    return AFormDecorator::PlaceFieldGroup(r, group, ioNext, outFirst, outDecoration);
  const bool placed = PlaceGroupFields(InsideGroupMargins(r), group, ioNext, outFirst, outDecoration);
  if (!placed || !outFirst) return placed;
  TextObject* caption = MakeTextObject(title, GetGroupStyleForKind(), -1);
  OffsetChain(caption, sWORD(r.left + 5), sWORD(r.top + 5));
  LayoutObject* tail = caption;
  AppendChain(outFirst, tail);
  outFirst = caption;
  return placed;
}

LayoutObject* AFormDMetallica::DecorateFieldGroup(const LegacyRect& r, LayoutObject* labels, LayoutObject* fields) {
  if (!HasOption(kOptionLabelColumn) || !HasOption(kOptionLabelsLeft) || !fields) return nullptr;
  (void)labels;
  LayoutObject* first = nullptr;
  LayoutObject* tail = nullptr;
  auto engraved = [&](sWORD y) {
    AddToChain(MakeLine(y, sWORD(r.left + 15), sWORD(r.right - r.left - 30), 0, 271), first, tail);
    AddToChain(MakeLine(sWORD(y + 1), sWORD(r.left + 15), sWORD(r.right - r.left - 30), 0, 270), first, tail);
  };
  sWORD fieldsLeft = 32767, lastBottom = r.top;
  for (LayoutObject* f = FirstInChain(fields); f; f = f->GetNext()) {
    engraved(sWORD(f->bounds.top - 6));
    AddToChain(MakeFilledRect(LegacyRect{sWORD(f->bounds.top - 1), sWORD(f->bounds.left - 1), sWORD(f->bounds.bottom + 1),
                                  sWORD(r.right - 15)},
                       271, false),
        first, tail);
    fieldsLeft = std::min(fieldsLeft, f->bounds.left);
    lastBottom = f->bounds.bottom;
  }
  engraved(sWORD(lastBottom + 4));
  for (sWORD x = sWORD(fieldsLeft - 4); x < r.right - 2; x = sWORD(x + 100)) {
    AddToChain(MakeLine(sWORD(r.top + 15), x, 0, sWORD(r.bottom - r.top - 30), 271), first, tail);
    AddToChain(MakeLine(sWORD(r.top + 15), sWORD(x + 1), 0, sWORD(r.bottom - r.top - 30), 270), first, tail);
  }
  return first;
}

LayoutObject* AFormDMetallica::DecorateList(sWORD, const VWordArray& edges, const LegacyRect&, LayoutObject*,
                                            LayoutObject* labels, LayoutObject* fields) {
  LayoutObject* first = nullptr;
  LayoutObject* tail = nullptr;
  auto pairH = [&](sWORD y, sWORD width) {
    AddToChain(MakeLine(y, 15, width, 0, 271), first, tail);
    AddToChain(MakeLine(sWORD(y + 1), 15, width, 0, 270), first, tail);
  };
  const LegacyRect labelRow = ChainBounds(labels, true);
  if (labels) pairH(sWORD(labelRow.bottom + 2), sWORD(labelRow.right - labelRow.left + 10));
  if (fields) {
    const LegacyRect row = ChainBounds(fields, true);
    AddToChain(MakeFilledRect(SDGrow(row, 1), 271, false), first, tail);
    const sWORD top = labels ? labelRow.top : row.top;
    for (sLONG i = 0; i + 1 < edges.GetCount(); ++i) {
      const sWORD e = edges.GetWord(i);
      AddToChain(MakeLine(top, sWORD(e + 2), 0, sWORD(row.bottom + 5 - top), 271), first, tail);
      AddToChain(MakeLine(top, sWORD(e + 3), 0, sWORD(row.bottom + 5 - top), 270), first, tail);
    }
    pairH(sWORD(row.bottom + 2), sWORD(row.right - row.left + 10));
  }
  return first;
}

LayoutObject* AFormDMetallica::DecorateButtonBar(LayoutObject*, const LegacyRect& slot, LegacyRect&, bool list,
                                                 sWORD code) {
  LayoutObject* panel = MakeFilledRect(SDGrow(slot, 10), 508, true);
  if (code >= 1 && code <= 3) SDFlags(panel, true, false, false, false);
  if (code >= 4 && code <= 6) SDFlags(panel, false, true, true, false);
  if (code >= 7 && code <= 9) SDFlags(panel, true, false, false, !list);
  if (code >= 10 && code <= 12) SDFlags(panel, false, false, true, false);
  return panel;
}

// --- styles 5 and 6 -------------------------------------------------------------------------------------

LegacyRect AFormDSimple3D::GetFrameInset(const LegacyRect& r, bool list) const {
  if (list) return r;
  return LegacyRect{sWORD(r.top + 22), sWORD(r.left + 18), r.bottom, sWORD(r.right - 18)};
}

LegacyRect AFormDLook3D::GetFrameInset(const LegacyRect& r, bool list) const {
  if (list) return LegacyRect{sWORD(r.top + 5), sWORD(r.left + 8), r.bottom, sWORD(r.right - 8)};
  return AFormDSimple3D::GetFrameInset(r, false);
}

LayoutObject* AFormDSimple3D::BuildFrame(const LegacyRect& a, LegacyRect& outInner, sWORD content, sWORD barHeight,
                                         bool list) {
  const LegacyRect i = GetFrameInset(a, list);
  LayoutObject* first = nullptr;
  LayoutObject* tail = nullptr;
  if (!list) {
    const LegacyRect inset{sWORD(a.top + 5), sWORD(a.left + 5), sWORD(a.bottom - 5), sWORD(a.right - 5)};
    LayoutObject* picture = MakeSamplePicture(inset);
    SDFlags(picture, true, false, true, false);
    AddToChain(picture, first, tail);
    LayoutObject* frame = MakeFrameRect(inset, 3);
    SDFlags(frame, true, false, true, false);
    AddToChain(frame, first, tail);
  }
  const LegacyRect band{i.top, i.left, sWORD(i.top + 30), i.right};
  bool made = false;
  if (LayoutObject* when = MakeDateTime(LegacyRect{band.top, std::max<sWORD>(sWORD(band.right - 100), band.left), band.bottom, band.right}, false)) {
    AddToChain(when, first, tail);
    made = true;
  }
  sWORD right = band.right;
  const bool pages = HasOption(kOptionPages) && (GetKind() == 1 || GetKind() == 3);
  if (LayoutObject* several = pages ? MakeActionButton(LegacyRect{band.top, std::max<sWORD>(sWORD(right - 100), band.left), band.bottom, right}, 1004, true) : nullptr) {
    SDFlags(several, false, true, false, false);
    AddToChain(several, first, tail);
    right = sWORD(right - (several->bounds.right - several->bounds.left) - 3);
    made = true;
  }
  if (LayoutObject* page = MakePageNumber(LegacyRect{100, std::max<sWORD>(240, i.left), 115, 340}, true)) {
    SDFlags(page, false, true, false, false);
    AddToChain(page, first, tail);
    made = true;
  }
  if (LayoutObject* record = MakeRecordNumber(LegacyRect{band.top, std::max<sWORD>(sWORD(right - 100), band.left), band.bottom, right}, true)) {
    SDFlags(record, false, true, false, false);
    AddToChain(record, first, tail);
    right = sWORD(right - (record->bounds.right - record->bounds.left) - 3);
    made = true;
  }
  if (LayoutObject* title = MakeFormTitle(LegacyRect{band.top, band.left, band.bottom, right})) {
    SDFlags(title, true, false, false, false);
    AddToChain(title, first, tail);
    made = true;
  }
  sWORD bandBottom = sWORD(i.top + 30);
  if (made) {
    if (!list) {
      LayoutObject* line = MakeLine(sWORD(i.top + 30), i.left, sWORD(i.right - i.left), 0, 271);
      line->styleVariant = 4;
      SDFlags(line, true, false, false, false);
      AddToChain(line, first, tail);
    }
    bandBottom = sWORD(i.top + 35);
  }
  const ListSpacing s = GetListSpacing();
  if (list) {
    outInner = a;
    if (made) outInner.top = bandBottom;
    outInner.bottom = sWORD(outInner.top + s.belowFields + s.aboveLabels + content +
                            (barHeight ? barHeight + 2 * GetButtonBarGap() : 0));
  } else {
    outInner = LegacyRect{bandBottom, sWORD(a.left + 5), sWORD(a.bottom - 5), sWORD(a.right - 5)};
  }
  return first;
}

LayoutObject* AFormDLook3D::DecorateList(sWORD, const VWordArray& edges, const LegacyRect&, LayoutObject*,
                                         LayoutObject* labels, LayoutObject* fields) {
  LayoutObject* first = nullptr;
  LayoutObject* tail = nullptr;
  if (!fields) return nullptr;
  const LegacyRect row = ChainBounds(fields, true);
  const LegacyRect labelRow = ChainBounds(labels, true);
  if (!IsPrintKind()) {
    LayoutObject* back = MakeFilledRect(LegacyRect{sWORD(row.top - 4), sWORD(row.left - 1), sWORD(row.bottom + 3), sWORD(row.right + 1)}, 256, false);
    SDFlags(back, true, false, false, false);
    AddToChain(back, first, tail);
  }
  const sWORD top = labels ? labelRow.top : row.top;
  if (labels) {
    for (sLONG c = 0; c + 1 < edges.GetCount(); ++c) {
      if (GetKind() == 4 || IsPreview()) break;
      const sWORD e = edges.GetWord(c);
      AddToChain(MakeColumnDivider(LegacyRect{sWORD(labelRow.top - 1), sWORD(e + 2), sWORD(row.bottom + 5), sWORD(e + 3)}, c + 2, true),
          first, tail);
    }
    LayoutObject* line = MakeLine(sWORD(labelRow.bottom + 2), sWORD(labelRow.left - 3), sWORD(labelRow.right - labelRow.left + 5), 0, 271);
    SDFlags(line, true, false, false, false);
    AddToChain(line, first, tail);
  }
  for (sLONG c = 0; c + 1 < edges.GetCount(); ++c) {
    const sWORD e = edges.GetWord(c);
    AddToChain(MakeLine(top, sWORD(e + 2), 0, sWORD(row.bottom + 5 - top), 270), first, tail);
  }
  // Within the form: a row that starts nearer its edge than the frame's distance keeps it there.
  const LegacyRect around{sWORD(std::max(0, top - 5)), sWORD(std::max(0, (labels ? labelRow.left : row.left) - 5)),
                          sWORD(row.bottom + 6), sWORD(row.right + 4)};
  LayoutObject* frame = MakeFrameRect(around, GetKind() == 4 ? 0 : 4);
  frame->drawingSpec.lineMode = 1;
  SDFlags(frame, true, false, false, false);
  AddToChain(frame, first, tail);
  LayoutObject* line = MakeLine(sWORD(around.bottom - 4), sWORD(around.left + 2), sWORD(around.right - around.left - 5), 0, 270);
  SDFlags(line, true, false, false, false);
  AddToChain(line, first, tail);
  return first;
}

LayoutObject* AFormDLook3D::DecorateButtonBar(LayoutObject*, const LegacyRect& slot, LegacyRect&, bool list, sWORD) {
  if (!list) return nullptr;
  LayoutObject* frame = MakeFrameRect(LegacyRect{sWORD(slot.top - 5), sWORD(slot.left - 4), sWORD(slot.bottom + 5), sWORD(slot.right + 4)}, 4);
  frame->drawingSpec.lineMode = 1;
  return frame;
}

// --- style 7 ------------------------------------------------------------------------------------------

LayoutObject* AFormDNext::BuildFrame(const LegacyRect& a, LegacyRect& outInner, sWORD content, sWORD barHeight,
                                     bool list) {
  LayoutObject* first = nullptr;
  LayoutObject* tail = nullptr;
  AddToChain(MakeSamplePicture(a), first, tail);
  AddToChain(MakeDecorPicture(sWORD(a.top + 10), sWORD(a.left + 10), 882), first, tail);
  LayoutObject* band = MakeFilledRect(LegacyRect{a.top, sWORD(a.left + 35), sWORD(a.top + 32), a.right}, 271, false);
  SDFlags(band, true, false, false, false);
  AddToChain(band, first, tail);
  sWORD right = a.right;
  bool actions = false;
  const bool pages = HasOption(kOptionPages) && (GetKind() == 1 || GetKind() == 3);
  for (int i = 0; i < 3; ++i) {
    const LegacyRect slot{a.top, std::max<sWORD>(sWORD(right - 100), sWORD(a.left + 40)), sWORD(a.top + 32), right};
    LayoutObject* o = i == 0 ? (pages ? MakeActionButton(slot, 1004, true) : nullptr)
                      : i == 1 ? MakePageNumber(slot, true)
                               : MakeRecordNumber(slot, true);
    if (!o) continue;
    SDFlags(o, false, true, false, false);
    AddToChain(o, first, tail);
    right = sWORD(right - (o->bounds.right - o->bounds.left) - 3);
    actions = true;
  }
  LayoutObject* title = MakeFormTitle(LegacyRect{a.top, sWORD(a.left + 40), sWORD(a.top + 32), right});
  AddToChain(title, first, tail);
  const bool anything = title || actions;
  const LegacyRect whenRow = anything ? LegacyRect{sWORD(a.top + 32), a.left, sWORD(a.top + 64), sWORD(a.left + 100)}
                                      : LegacyRect{a.top, a.left, sWORD(a.top + 32), sWORD(a.left + 100)};
  LayoutObject* when = MakeDateTime(whenRow, false);
  AddToChain(when, first, tail);
  if (!anything && !when) {
    DeleteChain(first, true);
    first = nullptr;
  }
  const sWORD t = when ? whenRow.bottom : anything ? sWORD(a.top + 32) : a.top;
  const ListSpacing s = GetListSpacing();
  if (list) {
    outInner = a;
    outInner.top = anything || when ? sWORD(t + 10) : a.top;
    outInner.bottom = sWORD(outInner.top + content + s.belowFields + s.aboveLabels + 10 +
                            (barHeight ? barHeight + 2 * GetButtonBarGap() : 0));
  } else {
    outInner = LegacyRect{sWORD(t + 10), sWORD(a.left + 5), sWORD(a.bottom - 5), sWORD(a.right - 5)};
  }
  return first;
}

LayoutObject* AFormDNext::DecorateList(sWORD, const VWordArray& edges, const LegacyRect&, LayoutObject*,
                                       LayoutObject* labels, LayoutObject* fields) {
  const bool print = IsPrintKind();
  LayoutObject* first = nullptr;
  LayoutObject* tail = nullptr;
  const LegacyRect labelRow = ChainBounds(labels, true);
  if (labels) {
    LayoutObject* line = MakeLine(sWORD(labelRow.bottom + 2), 5, sWORD(labelRow.right - labelRow.left), 0, 271);
    SDWidthZero(line, print);
    AddToChain(line, first, tail);
  }
  if (fields) {
    LayoutObject* firstField = FirstInChain(fields);
    firstField->drawingSpec.fillColor = WizardColor(268, true);
    firstField->drawingSpec.fillMode = 1;
    const LegacyRect row = ChainBounds(fields, true);
    AddToChain(MakeFilledRect(LegacyRect{sWORD(row.top - 2), sWORD(row.left - 2), sWORD(row.bottom + 3), sWORD(row.right + 2)}, 256, false),
        first, tail);
    const sWORD top = labels ? labelRow.top : row.top;
    for (sLONG c = 0; c + 1 < edges.GetCount(); ++c) {
      LayoutObject* line = MakeLine(top, sWORD(edges.GetWord(c) + 3), 0, sWORD(row.bottom + 3 - top), 271);
      SDWidthZero(line, print);
      AddToChain(line, first, tail);
    }
  }
  return first;
}

LayoutObject* AFormDNext::DecorateButtonBar(LayoutObject*, const LegacyRect&, LegacyRect& inner, bool list, sWORD) {
  LegacyRect r = inner;
  r.bottom = sWORD(r.bottom - 10);
  inner.bottom = sWORD(inner.bottom - 10);
  if (SDIsEmpty(r)) return nullptr;
  LayoutObject* panel = MakeFilledRect(r, 271, false);
  SDFlags(panel, true, false, false, !list);
  return panel;
}
