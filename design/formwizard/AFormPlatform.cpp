#include "design/formwizard/AFormPlatform.h"

#include <algorithm>

#include "design/LayoutObject.h"
#include "design/TextObject.h"
#include "design/formwizard/AButtonFamily.h"
#include "design/formwizard/AFormSample.h"
#include "design/formwizard/AStyleSet.h"
#include "design/formwizard/LayoutChains.h"
#include "forms/themes/VQzColor.h"

using namespace nexa;

namespace {

enum class PFSide { kTop, kRight, kBottom, kLeft };

PFSide PFSideOf(sWORD placement) {
  if (placement >= 4 && placement <= 6) return PFSide::kRight;
  if (placement >= 7 && placement <= 9) return PFSide::kBottom;
  if (placement >= 10 && placement <= 12) return PFSide::kLeft;
  return PFSide::kTop;
}

void PFFlags(LayoutObject* o, bool growH, bool moveH, bool growV, bool moveV) {
  if (o) SetChainFlags(o, growV, moveV, growH, moveH);
}

LegacyRect PFInset(const LegacyRect& r, sWORD by) {
  return LegacyRect{sWORD(r.top + by), sWORD(r.left + by), sWORD(r.bottom - by), sWORD(r.right - by)};
}

// The band on the bar's side of the form, `inset` inside its edges; a form without a bar keeps
// a band at the top only when it has one without (Classic).
LegacyRect PFBand(const LegacyRect& form, PFSide side, sWORD band, sWORD inset) {
  const LegacyRect r = PFInset(form, inset);
  switch (side) {
    case PFSide::kRight: return LegacyRect{r.top, sWORD(r.right - band), r.bottom, r.right};
    case PFSide::kBottom: return LegacyRect{sWORD(r.bottom - band), r.left, r.bottom, r.right};
    case PFSide::kLeft: return LegacyRect{r.top, r.left, r.bottom, sWORD(r.left + band)};
    default: return LegacyRect{r.top, r.left, sWORD(r.top + band), r.right};
  }
}

// The fields' rectangle less the band on the bar's side (none without a bar).
LegacyRect PFLessBand(LegacyRect r, const LegacyRect& band, sWORD placement) {
  if (placement == 0) return r;
  const PFSide side = PFSideOf(placement);
  const sWORD thickness = side == PFSide::kTop || side == PFSide::kBottom ? sWORD(band.bottom - band.top)
                                                                           : sWORD(band.right - band.left);
  switch (side) {
    case PFSide::kRight: r.right = sWORD(r.right - thickness); break;
    case PFSide::kBottom: r.bottom = sWORD(r.bottom - thickness); break;
    case PFSide::kLeft: r.left = sWORD(r.left + thickness); break;
    default: r.top = sWORD(r.top + thickness); break;
  }
  return r;
}

}  // namespace

// --- the banded skeleton ----------------------------------------------------------------------------------

LayoutObject* AFormBanded::MakeInfoObjects(const LegacyRect& strip, bool vertical, sWORD& outUsed) {
  LayoutObject* first = nullptr;
  LayoutObject* tail = nullptr;
  sWORD at = vertical ? strip.top : strip.left;
  auto slot = [&](sWORD size) {
    return vertical ? LegacyRect{at, strip.left, sWORD(at + 20), strip.right}
                    : LegacyRect{strip.top, at, strip.bottom, std::min<sWORD>(sWORD(at + size), strip.right)};
  };
  auto step = [&](LayoutObject* o) {
    if (!o) return;
    AddToChain(o, first, tail);
    at = vertical ? sWORD(o->bounds.bottom + 4) : sWORD(o->bounds.right + 6);
  };
  step(MakeRecordNumber(slot(100), false));
  step(MakeDateTime(slot(100), false));
  step(MakePageNumber(slot(80), false));
  LayoutObject* title = MakeFormTitle(vertical ? LegacyRect{at, strip.left, sWORD(at + 30), strip.right}
                                               : LegacyRect{strip.top, at, strip.bottom, strip.right});
  PFFlags(title, !vertical, false, false, false);
  step(title);
  outUsed = sWORD(first ? at - (vertical ? strip.top : strip.left) : 0);
  return first;
}

LayoutObject* AFormBanded::BuildPageFrame(const LegacyRect& form, LegacyRect& outFree) {
  sWORD code = 0;
  LayoutObject* bar = MakeButtonBar(form, false, code);
  const bool vertical = bar && IsColumnPlacement(code);
  if (bar) FitBandToBar(ChainBounds(bar, true), vertical);
  const PFSide side = bar ? PFSideOf(code) : PFSide::kTop;
  const sWORD inset = SeparatesBand() ? 0 : 10;
  const LegacyRect band = bar || !SeparatesBand() ? PFBand(form, side, fBand, inset)
                                                  : LegacyRect{form.top, form.left, form.top, form.right};
  LegacyRect slot = band;
  bool topInfo = false;
  LayoutObject* frame = BuildFrameObjects(form, band, vertical, slot, topInfo);
  LayoutObject* separator = nullptr;
  if (bar) {
    if (SeparatesBand())
      slot = LegacyRect{sWORD(band.top + 3), sWORD(band.left + 3), sWORD(band.bottom - 2), sWORD(band.right - 2)};
    PlaceButtonBar(bar, slot);
    if (SeparatesBand()) {
      switch (side) {
        case PFSide::kTop:
          separator = MakeLine(band.bottom, band.left, sWORD(band.right - band.left), 0, 271);
          PFFlags(separator, true, false, false, false);
          break;
        case PFSide::kBottom:
          separator = MakeLine(band.top, band.left, sWORD(band.right - band.left), 0, 271);
          PFFlags(separator, true, false, false, true);
          break;
        case PFSide::kRight:
          separator = MakeLine(band.top, band.left, 0, sWORD(band.bottom - band.top), 271);
          PFFlags(separator, false, true, true, false);
          break;
        case PFSide::kLeft:
          separator = MakeLine(band.top, band.right, 0, sWORD(band.bottom - band.top), 271);
          PFFlags(separator, false, false, true, false);
          break;
      }
      // The buttons span the band across its thickness.
      for (LayoutObject* o = FirstInChain(bar); o; o = o->GetNext()) {
        if (o->IsTextObject()) continue;
        if (!vertical) {
          o->bounds.top = sWORD(band.top + 3);
          o->bounds.bottom = sWORD(band.bottom - 2);
        } else {
          o->bounds.left = sWORD(band.left + 3);
          o->bounds.right = sWORD(band.right - 2);
        }
        NameGeneratedObject(*o);
      }
    }
  }
  outFree = FreeRect(form, band, bar ? code : 0, topInfo);
  LayoutObject* first = nullptr;
  LayoutObject* tail = nullptr;
  AddToChain(frame, first, tail);
  AddToChain(separator, first, tail);
  AddToChain(bar, first, tail);
  return first;
}

// --- Classic ------------------------------------------------------------------------------------------------

void AFormClassic::FitBandToBar(const LegacyRect& bar, bool vertical) {
  fBand = std::max<sWORD>(fBand, sWORD((vertical ? bar.right - bar.left : bar.bottom - bar.top) + 10));
}

LayoutObject* AFormClassic::BuildFrameObjects(const LegacyRect& form, const LegacyRect& band, bool vertical,
                                              LegacyRect& ioInfo, bool& outTopInfo) {
  LayoutObject* first = nullptr;
  LayoutObject* tail = nullptr;
  if (IsPrintKind()) AddToChain(MakeFilledRect(form, 268, false), first, tail);
  const LegacyRect inset = PFInset(form, 5);
  LayoutObject* picture = MakeSamplePicture(inset);
  PFFlags(picture, true, false, true, false);
  AddToChain(picture, first, tail);
  LayoutObject* frame = MakeFrameRect(inset, 4);
  PFFlags(frame, true, false, !IsListKind(), false);
  AddToChain(frame, first, tail);
  LayoutObject* bandFrame = MakeFrameRect(band, 3);
  PFFlags(bandFrame, !vertical, false, vertical, false);
  AddToChain(bandFrame, first, tail);
  LayoutObject* fill = MakeFilledRect(PFInset(band, 1), 1001, false);
  PFFlags(fill, !vertical, false, vertical, false);
  AddToChain(fill, first, tail);
  AddToChain(MakeDecorPicture(sWORD(band.top + 4), sWORD(band.left + 4), 898), first, tail);
  sWORD used = 0;
  const LegacyRect strip = PFInset(band, 5);
  LayoutObject* info = MakeInfoObjects(strip, vertical, used);
  AddToChain(info, first, tail);
  ioInfo = strip;
  if (vertical)
    ioInfo.top = sWORD(ioInfo.top + used);
  else
    ioInfo.left = sWORD(ioInfo.left + used);
  outTopInfo = info != nullptr;
  return first;
}

LegacyRect AFormClassic::FreeRect(const LegacyRect& form, const LegacyRect& band, sWORD placement, bool) const {
  LegacyRect r = PFInset(form, 10);
  switch (PFSideOf(placement)) {
    case PFSide::kRight: r.right = band.left; break;
    case PFSide::kBottom: r.bottom = band.top; break;
    case PFSide::kLeft: r.left = band.right; break;
    default: r.top = band.bottom; break;
  }
  return PFInset(r, 5);
}

LayoutObject* AFormClassic::BuildListForm(sLONG width, const VWordArray& widths) {
  sWORD code = 0;
  LayoutObject* bar = MakeButtonBar(LegacyRect{0, 0, 10000, 10000}, false, code);
  const LegacyRect barBounds = ChainBounds(bar, true);
  if (bar) fBand = std::max<sWORD>(fBand, sWORD(barBounds.bottom - barBounds.top + 12));
  const ListSpacing s = GetListSpacing();
  VWordArray edges(1, 0);
  const sWORD x0 = sWORD(fBand + 15);
  sWORD x = x0;
  LayoutObject* fields = nullptr;
  LayoutObject* labels = nullptr;
  BuildListColumns(widths, edges, x, fields, labels);
  LayoutObject* first = nullptr;
  LayoutObject* tail = nullptr;
  LayoutObject* lines = nullptr;
  LayoutObject* linesTail = nullptr;
  sWORD f = sWORD(fBand + 17);
  if (labels) {
    OffsetChain(labels, 0, sWORD(fBand + 15 - ChainBounds(labels, true).top));
    const LegacyRect row = ChainBounds(labels, true);
    f = sWORD(row.bottom + 10);
    AddToChain(MakeLine(sWORD(f - 5), x0, sWORD(row.right - row.left + 2), 0, 271), lines, linesTail);
  }
  if (fields) OffsetChain(fields, 0, sWORD((labels ? f + 2 : fBand + 17) - ChainBounds(fields, true).top));
  const sWORD e = sWORD((fields ? ChainBounds(fields, true).bottom : f) + 2), g = sWORD(e + 4);
  const sWORD footer = sWORD((bar ? fBand + 12 : 10) + g);
  const LegacyRect form{0, 0, footer, sWORD(width)};
  const LegacyRect band = PFBand(form, PFSide::kTop, fBand, 10);
  LegacyRect info = band;
  bool topInfo = false;
  AddToChain(BuildFrameObjects(form, band, false, info, topInfo), first, tail);
  for (sLONG c = 0; c < edges.GetCount(); ++c) {
    const sWORD left = sWORD(c == 0 ? x0 - 3 : edges.GetWord(c - 1) + 3);
    AddToChain(MakeFrameRect(LegacyRect{sWORD(f - 2), left, sWORD(g + 2), sWORD(edges.GetWord(c) + 3)}, 3), lines, linesTail);
    if (c + 1 < edges.GetCount())
      AddToChain(MakeLine(sWORD(fBand + 15), sWORD(edges.GetWord(c) + s.column / 2), 0, sWORD(g + 2 - fBand - 15), 271), lines,
            linesTail);
  }
  AddToChain(lines, first, tail);
  if (bar) PlaceButtonBar(bar, LegacyRect{sWORD(g + 6), x0, sWORD(g + 6 + fBand), sWORD(width - 10)});
  AddToChain(bar, first, tail);
  AddToChain(labels, first, tail);
  AddToChain(fields, first, tail);
  fSample->SetMarkers(f, e, IsPrintKind() ? footer : g, footer);
  return first;
}

// --- Web ----------------------------------------------------------------------------------------------------

LayoutObject* AFormWeb::BuildPageFrame(const LegacyRect& form, LegacyRect& outFree) {
  LayoutObject* first = nullptr;
  LayoutObject* tail = nullptr;
  sWORD contentTop = form.top;
  if (HasOption(kOptionTitle)) {
    AddToChain(MakeDecorPicture(sWORD(form.top + 14), sWORD(form.left + 14), 898), first, tail);
    const LegacyRect band{sWORD(form.top + 10), sWORD(form.left + 60), sWORD(form.top + 50),
                          sWORD(form.left + 60 + (form.right - form.left - 80))};
    LayoutObject* title = MakeFormTitle(band);
    PFFlags(title, true, false, false, false);
    AddToChain(title, first, tail);
    contentTop = sWORD(form.top + 60);
  }
  sWORD code = 0;
  const bool buttons = HasButtons(&code);
  const bool top = buttons && code >= 1 && code <= 3, bottom = buttons && code >= 7 && code <= 9;
  LegacyRect rest{contentTop, form.left, form.bottom, form.right};
  LegacyRect strip{};
  if (top) {
    strip = LegacyRect{contentTop, sWORD(form.left + 10), sWORD(contentTop + 40), sWORD(form.right - 10)};
    rest.top = strip.bottom;
  } else if (bottom) {
    strip = LegacyRect{sWORD(form.bottom - 50), form.left, form.bottom, form.right};
    rest.bottom = strip.top;
  }
  if (top || bottom) {
    sWORD placement = 0;
    LayoutObject* bar = MakeButtonBar(PFInset(strip, 4), true, placement);
    PFFlags(bar, false, false, false, bottom);
    AddToChain(bar, first, tail);
  }
  outFree = PFInset(PFInset(rest, 10), 5);
  return first;
}

LayoutObject* AFormWeb::BuildListForm(sLONG width, const VWordArray& widths) {
  VWordArray edges(1, 0);
  sWORD x = 10;
  LayoutObject* fields = nullptr;
  LayoutObject* labels = nullptr;
  BuildListColumns(widths, edges, x, fields, labels);
  const sWORD h = labels ? sWORD(ChainBounds(labels, true).bottom - ChainBounds(labels, true).top) : 12;
  if (labels) OffsetChain(labels, 0, sWORD(10 - ChainBounds(labels, true).top));
  if (fields) OffsetChain(fields, 0, sWORD(h + 22 - ChainBounds(fields, true).top));
  const sWORD fieldsBottom = fields ? ChainBounds(fields, true).bottom : sWORD(h + 22);
  LayoutObject* first = nullptr;
  LayoutObject* tail = nullptr;
  for (sLONG c = 0; c < edges.GetCount(); ++c) {
    const sWORD left = sWORD(c == 0 ? 8 : edges.GetWord(c - 1) + 2);
    AddToChain(MakeFrameRect(LegacyRect{8, left, sWORD(fieldsBottom + 4), sWORD(edges.GetWord(c) + 2)}, 0), first, tail);
  }
  const bool bar = HasButtons() && (GetKind() == 1 || GetKind() == 2);
  const sWORD footer = sWORD(fieldsBottom + 16 + (bar ? 30 : 0));
  if (bar) {
    sWORD placement = 0;
    AddToChain(MakeButtonBar(LegacyRect{sWORD(fieldsBottom + 6), 10, sWORD(footer - 5), sWORD(width - 10)}, true, placement), first,
          tail);
  }
  AddToChain(labels, first, tail);
  AddToChain(fields, first, tail);
  fSample->SetMarkers(sWORD(h + 20), sWORD(fieldsBottom + 2), sWORD(fieldsBottom + 6), footer);
  return first;
}

// --- XP and OSX ---------------------------------------------------------------------------------------------

void AFormXP::FitBandToBar(const LegacyRect& bar, bool vertical) {
  fBand = vertical ? std::max<sWORD>(88, sWORD(bar.right - bar.left + 10)) : sWORD(bar.bottom - bar.top + 16);
}

void AFormOSX::FitBandToBar(const LegacyRect& bar, bool vertical) {
  fBand = vertical ? sWORD(96) : sWORD(bar.bottom - bar.top + 29);
}

LayoutObject* AFormXP::BuildFrameObjects(const LegacyRect& form, const LegacyRect& band, bool vertical, LegacyRect& ioInfo,
                                         bool& outTopInfo) {
  LayoutObject* first = nullptr;
  LayoutObject* tail = nullptr;
  LayoutObject* picture = MakeSamplePicture(PFInset(form, 5));
  PFFlags(picture, true, false, true, false);
  AddToChain(picture, first, tail);
  sWORD placement = 0;
  if (GetStyleNumber() == 10 && GetKind() == 1 && HasButtons(&placement) && HasOption(kOptionBandPicture) &&
      band.bottom > band.top) {
    if (LayoutObject* back = MakeResourcePicture(VString("Images/Buttons/Common/PICT_2024.png"))) {
      back->bounds = band;
      const PFSide side = PFSideOf(placement);
      back->resizeFlags = uBYTE((back->resizeFlags & 0xF0) | (side == PFSide::kTop ? 1 : side == PFSide::kRight ? 6 : side == PFSide::kBottom ? 9 : 4));
      AddToChain(back, first, tail);
    }
  }
  // The information objects in a strip at the top, below a top band.
  const bool bandOnTop = band.bottom > band.top && band.top == form.top && !vertical && band.right - band.left == form.right - form.left;
  const sWORD stripTop = sWORD((bandOnTop ? band.bottom : form.top) + 4);
  sWORD used = 0;
  LayoutObject* info = MakeInfoObjects(LegacyRect{stripTop, sWORD(form.left + 26), sWORD(stripTop + 30), sWORD(form.right - 15)},
                                       false, used);
  AddToChain(info, first, tail);
  outTopInfo = info != nullptr;
  ioInfo = band;
  return first;
}

LayoutObject* AFormOSX::BuildFrameObjects(const LegacyRect& form, const LegacyRect& band, bool vertical, LegacyRect& ioInfo,
                                          bool& outTopInfo) {
  return AFormXP::BuildFrameObjects(form, band, vertical, ioInfo, outTopInfo);
}

LegacyRect AFormXP::FreeRect(const LegacyRect& form, const LegacyRect& band, sWORD placement, bool topInfo) const {
  return PFLessBand(
      LegacyRect{sWORD(form.top + (topInfo ? 39 : 4)), sWORD(form.left + 26), sWORD(form.bottom - 10), sWORD(form.right - 15)},
      band, placement);
}

LegacyRect AFormOSX::FreeRect(const LegacyRect& form, const LegacyRect& band, sWORD placement, bool topInfo) const {
  const PFSide side = PFSideOf(placement);
  const sWORD top = topInfo ? sWORD(placement != 0 && (side == PFSide::kBottom || side == PFSide::kLeft) ? 39 : 33) : sWORD(0);
  return PFLessBand(LegacyRect{sWORD(form.top + top), sWORD(form.left + 24), sWORD(form.bottom - 20), sWORD(form.right - 24)},
                    band, placement);
}

TextObject* AFormXP::MakeObjectCaption(LayoutObject* object, const VString& text) {
  if (!object) return nullptr;
  TextObject* caption = MakeStyledText(
      text, 1012,
      LegacyRect{object->bounds.bottom, sWORD(object->bounds.left - 5), sWORD(object->bounds.bottom + 12), sWORD(object->bounds.right + 5)});
  if (caption) caption->fontSpec.justification = 11;
  return caption;
}

sWORD AFormXP::GetButtonBarMinWidth() {
  constexpr sLONG kButtonWidth = 32;
  return sWORD(std::min<sLONG>(CountLayoutButtons() * (kButtonWidth + 48) + 48, 32767));
}

void AFormXP::GetWindowOffsets(sWORD& outFirst, sWORD& outSecond) {
  sWORD code = 0;
  switch (GetKind()) {
    case 1:
      if (!HasButtons(&code)) return;
      if (code >= 1 && code <= 3) outFirst = -10, outSecond = 0;
      else if (code >= 4 && code <= 9) outFirst = 0, outSecond = 0;
      else outFirst = -20, outSecond = -20;
      return;
    case 2: outFirst = -10, outSecond = -16; return;
    case 3: outFirst = -20, outSecond = -15; return;
    default: outFirst = 0, outSecond = 0; return;
  }
}

void AFormOSX::GetWindowOffsets(sWORD& outFirst, sWORD& outSecond) {
  sWORD code = 0;
  switch (GetKind()) {
    case 1:
      outFirst = -20, outSecond = -24;
      if (HasButtons(&code)) {
        if (code >= 1 && code <= 3) outSecond = -19;
        else if (code >= 4 && code <= 6) outSecond = -2;
        else if (code >= 7 && code <= 9) outFirst = -3, outSecond = -19;
      }
      return;
    case 2: outFirst = -10, outSecond = -16; return;
    default: outFirst = 0, outSecond = 0; return;
  }
}

LayoutObject* AFormXP::DecorateList(sWORD, const VWordArray&, const LegacyRect&, LayoutObject*, LayoutObject* labels,
                                    LayoutObject* fields) {
  if (IsPreview()) return nullptr;
  for (LayoutObject* chain : {fields, labels})
    for (LayoutObject* o = FirstInChain(chain); o; o = o->GetNext()) o->resizeFlags = uBYTE(o->resizeFlags | 1);
  return nullptr;
}

bool AFormXP::PlaceFieldGroup(const LegacyRect& r, sLONG group, sLONG& ioNext, LayoutObject*& outFirst,
                              LayoutObject*& outDecoration) {
  VString title;
  if (GetKind() != 3 || GetGroupTitle(group, title)) return AFormDecorator::PlaceFieldGroup(r, group, ioNext, outFirst, outDecoration);
  const LegacyRect inner{r.top, r.left, sWORD(r.bottom - 20), sWORD(r.right - 30)};
  const bool all = PlaceGroupFields(inner, group, ioNext, outFirst, outDecoration);
  if (!outFirst) return all;
  const LegacyRect placed = ChainBounds(outFirst, true);
  LayoutObject* frame = MakeFrameRect(LegacyRect{sWORD(placed.top - 10), sWORD(placed.left - 15), sWORD(placed.bottom + 10),
                                                 sWORD(r.right - 15)},
                                      0);
  OffsetChain(outFirst, 15, 10);
  OffsetChain(frame, 15, 10);
  LayoutObject* tail = frame;
  AppendChain(outFirst, tail);
  outFirst = frame;
  return all;
}

LayoutObject* AFormXP::BuildListForm(sLONG width, const VWordArray& widths) {
  sWORD code = 0;
  LayoutObject* bar = MakeButtonBar(LegacyRect{0, 0, 10000, 10000}, false, code);
  const LegacyRect barBounds = ChainBounds(bar, true);
  if (bar) FitBandToBar(barBounds, false);
  const ListSpacing s = GetListSpacing();
  LayoutObject* first = nullptr;
  LayoutObject* tail = nullptr;
  // The list's frame: a band with the title, the page number and the date and time.
  const sWORD head = 40;
  AddToChain(MakeFilledRect(LegacyRect{0, 0, head, sWORD(width)}, 270, false), first, tail);
  sWORD used = 0;
  AddToChain(MakeInfoObjects(LegacyRect{5, sWORD(s.margin), sWORD(head - 5), sWORD(width - s.margin)}, false, used), first, tail);
  VWordArray edges(1, 0);
  sWORD x = s.margin;
  LayoutObject* fields = nullptr;
  LayoutObject* labels = nullptr;
  BuildListColumns(widths, edges, x, fields, labels);
  sWORD y = sWORD(head + 6);
  LayoutObject* decoration = nullptr;
  LayoutObject* decorationTail = nullptr;
  sWORD header = y;
  if (labels) {
    OffsetChain(labels, 0, sWORD(y - ChainBounds(labels, true).top));
    const LegacyRect row = ChainBounds(labels, true);
    if (GetKind() == 2)
      if (LayoutObject* back = MakeResourcePicture(VString(LabelRowPicture()))) {
        back->bounds = LegacyRect{sWORD(row.top - 2), 0, sWORD(row.bottom + 2), sWORD(width)};
        AddToChain(back, decoration, decorationTail);
      }
    AddToChain(MakeFrameRect(LegacyRect{sWORD(row.top - 2), sWORD(s.margin - 4), sWORD(row.bottom + 2), sWORD(row.right + 4)}, 0),
          decoration, decorationTail);
    y = sWORD(row.bottom + s.labelToField);
    header = sWORD(y - s.headerToField);
  }
  if (fields) {
    OffsetChain(fields, 0, sWORD(y - ChainBounds(fields, true).top));
    const LegacyRect row = ChainBounds(fields, true);
    if (GetKind() == 2)
      AddToChain(MakeFrameRect(LegacyRect{sWORD(row.top - 2), sWORD(s.margin - 4), sWORD(row.bottom + 2), sWORD(row.right + 4)}, 0),
            decoration, decorationTail);
    for (sLONG c = 0; c + 1 < edges.GetCount(); ++c) {
      const sWORD at = sWORD(edges.GetWord(c) + s.column / 2);
      LayoutObject* line = MakeLine(sWORD(row.top - 2), at, 0, sWORD(row.bottom - row.top + 4), 271);
      line->drawingSpec.lineColor = VQzColor(168, 168, 168);
      AddToChain(line, decoration, decorationTail);
      if (GetKind() == 2 && !IsPreview())
        AddToChain(MakeColumnDivider(LegacyRect{sWORD(row.top - 2), at, sWORD(row.bottom + 2), at}, c + 2, true), decoration,
              decorationTail);
    }
  }
  const sWORD detail = sWORD((fields ? ChainBounds(fields, true).bottom : y) + std::max<sWORD>(s.belowFields, 2));
  sWORD footer = sWORD(detail + 4);
  if (bar) {
    AddToChain(MakeLine(sWORD(footer + 2), 0, sWORD(width), 0, 271), decoration, decorationTail);
    PlaceButtonBar(bar, LegacyRect{sWORD(footer + 5), sWORD(s.margin), sWORD(footer + 5 + fBand), sWORD(width - s.margin)});
    footer = sWORD(footer + 8 + fBand);
  }
  DecorateList(header, edges, LegacyRect{}, bar, labels, fields);
  AddToChain(decoration, first, tail);
  AddToChain(bar, first, tail);
  AddToChain(labels, first, tail);
  AddToChain(fields, first, tail);
  fSample->SetMarkers(header, detail, GetKind() == 4 || !bar ? footer : sWORD(detail + 2), footer);
  (void)ListFrameLineHeight();
  return first;
}

void AFormOSX::PlaceLabelAndField(LayoutObject* label, LayoutObject* field, const LegacyRect& r, sWORD gap, bool labels) {
  if (!field) return;
  const sWORD axis = fLabelAxis ? sWORD(fLabelAxis / 2) : sWORD((r.left + r.right) / 2);
  auto width = [](LayoutObject* o) { return sWORD(o->bounds.right - o->bounds.left); };
  auto moveTo = [](LayoutObject* o, sWORD left, sWORD top) { o->Offset(sWORD(left - o->bounds.left), sWORD(top - o->bounds.top)); };
  auto justify = [](LayoutObject* o, sWORD code) {
    if (VLayoutObjectFontSpec* spec = o ? o->GetFontSpec() : nullptr) spec->justification = code;
  };
  if (labels && label && HasOption(kOptionLabelsLeft)) {
    moveTo(label, sWORD(axis - gap / 2 - width(label)), label->bounds.top);
    moveTo(field, sWORD(axis + gap / 2 + (gap % 2)), field->bounds.top);
    justify(label, 9);
    justify(field, 8);
  } else if (labels && label) {
    moveTo(label, sWORD(axis - width(label) / 2), label->bounds.top);
    moveTo(field, sWORD(axis - width(field) / 2), field->bounds.top);
    justify(label, 11);
    justify(field, 11);
  } else {
    justify(field, 11);
  }
  for (LayoutObject* o : {label, field}) {
    if (!o) continue;
    if (o->bounds.right > r.right) o->Offset(sWORD(r.right - o->bounds.right), 0);
    if (o->bounds.left < r.left) o->Offset(sWORD(r.left - o->bounds.left), 0);
  }
  fPairPlaced = true;
}
