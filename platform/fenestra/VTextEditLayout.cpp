#include "platform/fenestra/VTextEditLayout.h"

#include <algorithm>

#include "platform/pictor/VGraphicContext.h"

namespace nexa {

namespace {

const UniChar kLayoutBullet = 0x2022;

bool IsBreak(UniChar c) { return c == '\r' || c == '\n'; }

}  // namespace

void VTextEditLayout::SetSettings(const Settings& settings) {
  if (settings == fSettings) return;
  fSettings = settings;
  for (Paragraph& p : fParagraphs) p.layout = VRefPtr<VTextLayout>();
  fTopsValid = false;
}

void VTextEditLayout::Split(sLONG from, sLONG to, std::vector<Paragraph>& out) const {
  const sLONG length = fText.GetLength();
  sLONG start = from;
  for (sLONG i = from; i < to; ++i) {
    if (!IsBreak(fText[i])) continue;
    Paragraph p;
    p.start = start;
    p.length = i - start;
    out.push_back(p);
    if (fText[i] == '\r' && i + 1 < length && fText[i + 1] == '\n') ++i;  // one break
    start = i + 1;
  }
  // What follows the last break up to the end: a paragraph of its own (empty after a final
  // break); inside the text the next paragraph is already there.
  if (to >= length) {
    Paragraph p;
    p.start = start;
    p.length = length - start;
    out.push_back(p);
  }
}

void VTextEditLayout::SetText(const VString& text, const std::vector<VTextStyle>& styles) {
  fText = text;
  fStyles = styles;
  fParagraphs.clear();
  Split(0, fText.GetLength(), fParagraphs);
  fTopsValid = false;
}

void VTextEditLayout::TextReplaced(const VString& text, const std::vector<VTextStyle>& styles, sLONG start,
                                   sLONG removed, sLONG inserted) {
  if (fParagraphs.empty()) {
    SetText(text, styles);
    return;
  }
  const sLONG delta = inserted - removed;
  // The paragraphs from the one of the edit's start to the one of its end (or the one just after
  // a removed break) are split again from the new text.
  const sLONG first = GetParagraphAt(start);
  sLONG last = first;
  while (last + 1 < sLONG(fParagraphs.size()) && fParagraphs[size_t(last) + 1].start <= start + removed) ++last;
  const bool toEnd = last + 1 >= sLONG(fParagraphs.size());
  fText = text;
  fStyles = styles;
  const sLONG from = fParagraphs[size_t(first)].start;
  const sLONG to = toEnd ? fText.GetLength() : fParagraphs[size_t(last) + 1].start + delta;
  if (from < 0 || to > fText.GetLength() || from > to) {
    // Not the edit of the text the layout has: take the text anew.
    SetText(text, styles);
    return;
  }
  std::vector<Paragraph> fresh;
  Split(from, to, fresh);
  for (size_t i = size_t(last) + 1; i < fParagraphs.size(); ++i) fParagraphs[i].start += delta;
  fParagraphs.erase(fParagraphs.begin() + first, fParagraphs.begin() + last + 1);
  fParagraphs.insert(fParagraphs.begin() + first, fresh.begin(), fresh.end());
  fTopsValid = false;
}

void VTextEditLayout::SetParagraphStyles(const std::vector<VTextParagraphStyle>& styles, bool movedOnly) {
  if (styles.empty() && fParaStyles.empty()) return;
  fParaStyles = styles;
  if (movedOnly) return;
  for (Paragraph& p : fParagraphs) p.layout = VRefPtr<VTextLayout>();
  fTopsValid = false;
}

void VTextEditLayout::StylesChanged(const std::vector<VTextStyle>& styles, sLONG start, sLONG end) {
  fStyles = styles;
  if (fParagraphs.empty()) return;
  const sLONG first = GetParagraphAt(start), last = GetParagraphAt(std::max(start, end));
  for (sLONG i = first; i <= last; ++i) fParagraphs[size_t(i)].layout = VRefPtr<VTextLayout>();
  fTopsValid = false;
}

sLONG VTextEditLayout::GetParagraphAt(sLONG pos) const {
  if (fParagraphs.empty()) return 0;
  // The last paragraph that starts at or before the position.
  auto it = std::upper_bound(fParagraphs.begin(), fParagraphs.end(), pos,
                             [](sLONG p, const Paragraph& paragraph) { return p < paragraph.start; });
  return it == fParagraphs.begin() ? 0 : sLONG(it - fParagraphs.begin() - 1);
}

std::pair<sLONG, sLONG> VTextEditLayout::GetParagraphRange(sLONG paragraph) const {
  if (paragraph < 0 || paragraph >= sLONG(fParagraphs.size())) return {0, 0};
  const Paragraph& p = fParagraphs[size_t(paragraph)];
  return {p.start, p.start + p.length};
}

void VTextEditLayout::Build(const Paragraph& p) const {
  if (p.layout) return;
  p.layout = VRefPtr<VTextLayout>::Adopt(new VTextLayout());
  VString text;
  if (fSettings.password) {
    for (sLONG i = 0; i < p.length; ++i) text.AppendUniChar(kLayoutBullet);
  } else {
    fText.GetSubString(p.start + 1, p.length, text);
  }
  p.layout->SetText(text);
  p.layout->SetDefaultFont(fSettings.font.Get());
  p.layout->SetDefaultTextColor(fSettings.color);
  if (fSettings.styled && !fSettings.password) {
    for (VTextStyle run : fStyles) {
      const sLONG b = std::max(run.GetBegin(), p.start) - p.start;
      const sLONG e = std::min(run.GetEnd(), p.start + p.length) - p.start;
      if (e <= b) continue;
      run.SetRange(b, e);
      p.layout->ApplyStyle(run);
    }
  }
  AlignStyle align = fSettings.align;
  GReal left = 0, right = 0;
  for (auto it = fParaStyles.rbegin(); it != fParaStyles.rend(); ++it)
    if ((it->begin <= p.start && p.start < it->end) || (it->begin == p.start && it->end == p.start)) {
      align = it->align;
      left = std::max<GReal>(it->startIndent, 0);
      right = std::max<GReal>(it->rightIndent, 0);
      break;
    }
  p.layout->SetMaxWidth(fSettings.maxWidth > 0 ? std::max<GReal>(fSettings.maxWidth - left - right, 1) : 0);
  p.layout->SetTextAlign(fSettings.maxWidth > 0 ? align : AL_LEFT);
  VRect bounds;
  p.layout->GetLayoutBounds(bounds);
  p.height = bounds.GetHeight();
  p.width = bounds.GetWidth();
  p.x = left;
  if (fSettings.maxWidth <= 0 && fSettings.alignWidth > 0) {
    const GReal room = fSettings.alignWidth - left - right - p.width;
    if (align == AL_CENTER) p.x += std::max<GReal>(room / 2, 0);
    else if (align == AL_RIGHT) p.x += std::max<GReal>(room, 0);
  }
  fLaidOutLines += p.layout->GetLineCount();
}

VTextLayout* VTextEditLayout::GetParagraphLayout(sLONG paragraph) const {
  if (paragraph < 0 || paragraph >= sLONG(fParagraphs.size())) return nullptr;
  const Paragraph& p = fParagraphs[size_t(paragraph)];
  if (!p.layout) {
    Build(p);
    fTopsValid = false;
  }
  return p.layout.Get();
}

void VTextEditLayout::Measure() const {
  if (fTopsValid) return;
  fTops.resize(fParagraphs.size() + 1);
  GReal y = 0, width = 0;
  for (size_t i = 0; i < fParagraphs.size(); ++i) {
    Build(fParagraphs[i]);
    fTops[i] = y;
    y += fParagraphs[i].height;
    width = std::max(width, fParagraphs[i].x + fParagraphs[i].width);
  }
  fTops[fParagraphs.size()] = y;
  fWidth = width;
  fTopsValid = true;
}

GReal VTextEditLayout::GetParagraphTop(sLONG paragraph) const {
  Measure();
  return fTops[size_t(std::clamp<sLONG>(paragraph, 0, sLONG(fParagraphs.size())))];
}

GReal VTextEditLayout::GetWidth() const {
  Measure();
  return fWidth;
}

GReal VTextEditLayout::GetHeight() const {
  Measure();
  return fTops.empty() ? 0 : fTops.back();
}

sLONG VTextEditLayout::GetCharIndexFromPos(const VPoint& pos) const {
  Measure();
  if (fParagraphs.empty()) return 0;
  // The paragraph whose band holds the point's height.
  auto it = std::upper_bound(fTops.begin(), fTops.end() - 1, pos.GetY());
  const size_t index = it == fTops.begin() ? 0 : std::min(size_t(it - fTops.begin() - 1), fParagraphs.size() - 1);
  const Paragraph& p = fParagraphs[index];
  const sLONG local = p.layout->GetCharIndexFromPos(VPoint(pos.GetX() - p.x, pos.GetY() - fTops[index]));
  return p.start + std::clamp<sLONG>(local, 0, p.length);
}

VRect VTextEditLayout::GetCharBounds(sLONG pos) const {
  Measure();
  if (fParagraphs.empty()) return VRect();
  const sLONG index = GetParagraphAt(pos);
  const Paragraph& p = fParagraphs[size_t(index)];
  VRect r = p.layout->GetCharBounds(std::clamp<sLONG>(pos - p.start, 0, p.length));
  r.SetY(r.GetY() + fTops[size_t(index)]);
  r.SetX(r.GetX() + p.x);
  return r;
}

std::pair<sLONG, sLONG> VTextEditLayout::GetLineRangeAt(sLONG pos) const {
  const sLONG index = GetParagraphAt(pos);
  VTextLayout* layout = GetParagraphLayout(index);
  if (!layout) return {0, 0};
  const sLONG start = fParagraphs[size_t(index)].start;
  std::vector<std::pair<sLONG, sLONG>> lines;
  layout->GetLineRanges(lines);
  for (const auto& [first, second] : lines)
    if (pos >= start + first && pos <= start + second) return {start + first, start + second};
  return {start, start + fParagraphs[size_t(index)].length};
}

void VTextEditLayout::GetVisibleLines(GReal top, GReal bottom, std::vector<std::pair<sLONG, sLONG>>& out) const {
  Measure();
  out.clear();
  auto it = std::upper_bound(fTops.begin(), fTops.end() - 1, top);
  for (size_t i = it == fTops.begin() ? 0 : size_t(it - fTops.begin() - 1); i < fParagraphs.size() && fTops[i] < bottom;
       ++i) {
    std::vector<std::pair<sLONG, sLONG>> lines;
    fParagraphs[i].layout->GetLineRanges(lines);
    for (const auto& [b, e] : lines) out.emplace_back(fParagraphs[i].start + b, fParagraphs[i].start + e);
  }
}

sLONG VTextEditLayout::GetNextCursorPosition(sLONG pos, bool forward) const {
  const sLONG index = GetParagraphAt(pos);
  VTextLayout* layout = GetParagraphLayout(index);
  if (!layout) return 0;
  const Paragraph& p = fParagraphs[size_t(index)];
  const sLONG local = pos - p.start;
  // Across a line break: to the end of the paragraph before, the start of the one after.
  if (!forward && local <= 0) return index > 0 ? fParagraphs[size_t(index) - 1].start + fParagraphs[size_t(index) - 1].length : 0;
  if (forward && local >= p.length)
    return size_t(index) + 1 < fParagraphs.size() ? fParagraphs[size_t(index) + 1].start : p.start + p.length;
  return p.start + layout->GetNextCursorPosition(local, forward);
}

sLONG VTextEditLayout::MoveCursorVisually(sLONG pos, bool right) const {
  const sLONG index = GetParagraphAt(pos);
  VTextLayout* layout = GetParagraphLayout(index);
  if (!layout) return 0;
  const Paragraph& p = fParagraphs[size_t(index)];
  const sLONG moved = layout->MoveCursorVisually(std::clamp<sLONG>(pos - p.start, 0, p.length), right);
  if (moved < 0) return index > 0 ? fParagraphs[size_t(index) - 1].start + fParagraphs[size_t(index) - 1].length : 0;
  if (moved > p.length)
    return size_t(index) + 1 < fParagraphs.size() ? fParagraphs[size_t(index) + 1].start : p.start + p.length;
  return p.start + moved;
}

void VTextEditLayout::Draw(VGraphicContext* gc, const VPoint& origin, GReal top, GReal bottom) const {
  Measure();
  auto it = std::upper_bound(fTops.begin(), fTops.end() - 1, top);
  for (size_t i = it == fTops.begin() ? 0 : size_t(it - fTops.begin() - 1); i < fParagraphs.size() && fTops[i] < bottom;
       ++i)
    gc->DrawTextLayout(fParagraphs[i].layout.Get(), VPoint(origin.GetX() + fParagraphs[i].x, origin.GetY() + fTops[i]));
}

}  // namespace nexa
