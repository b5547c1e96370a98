#include "platform/vuzorere/quickdraw/QDStyledText.h"

#include <algorithm>
#include <cstring>

#include "platform/vuzorere/quickdraw/QDCairo.h"

namespace vuzorere {

namespace {

int16_t ClampedSize(int16_t size) { return std::clamp<int16_t>(size, 1, 500); }

QDFontInfo InfoOf(const QDTextStyle& s) { return QDCairoFontInfo(s.font, ClampedSize(s.size), s.face); }

template <class T>
T Read(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
void Write(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace

std::u32string QDDecodeUTF8(const std::string& utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const uint8_t c = uint8_t(utf8[i]);
    const int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + size_t(n) > utf8.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t v = n == 1 ? c : c & (0x7F >> n);
    bool ok = true;
    for (int k = 1; k < n; ++k) {
      const uint8_t d = uint8_t(utf8[i + size_t(k)]);
      if ((d >> 6) != 2) ok = false;
      v = (v << 6) | (d & 0x3F);
    }
    out.push_back(ok ? v : 0xFFFD);
    i += ok ? size_t(n) : 1;
  }
  return out;
}

std::string QDEncodeUTF8(const std::u32string& chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t c : chars) {
    if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string QDStyledText::Utf8(int32_t from, int32_t to) const {
  from = std::clamp(from, 0, Length());
  to = std::clamp(to, from, Length());
  return QDEncodeUTF8(fText.substr(size_t(from), size_t(to - from)));
}

void QDStyledText::SetText(const std::u32string& chars, std::vector<QDStyleRun> runs, const QDTextStyle& fallback) {
  fText = chars.substr(0, size_t(kMaxLength));
  fRuns.clear();
  for (const auto& r : runs)
    if (r.start >= 0 && (r.start < Length() || (r.start == 0 && fText.empty()))) fRuns.push_back(r);
  if (fRuns.empty()) fRuns.push_back(QDStyleRun{0, fallback});
  fRuns[0].start = 0;
  Normalize();
  selStart = selEnd = Length();
  Recalculate();
}

QDTextStyle QDStyledText::StyleAt(int32_t offset) const {
  QDTextStyle s = fRuns[0].style;
  for (const auto& r : fRuns) {
    if (r.start > offset) break;
    s = r.style;
  }
  return s;
}

void QDStyledText::Normalize() {
  std::stable_sort(fRuns.begin(), fRuns.end(), [](const QDStyleRun& a, const QDStyleRun& b) { return a.start < b.start; });
  std::vector<QDStyleRun> out;
  for (size_t i = 0; i < fRuns.size(); ++i) {
    QDStyleRun r = fRuns[i];
    // A run that begins where the next one does, or at or past the end, covers nothing.
    if (i + 1 < fRuns.size() && fRuns[i + 1].start == r.start) continue;
    if (!out.empty() && r.start >= Length()) continue;
    if (!out.empty() && out.back().style == r.style) continue;
    out.push_back(r);
  }
  if (out.empty()) out.push_back(fRuns.empty() ? QDStyleRun{} : fRuns.back());
  out[0].start = 0;
  fRuns = std::move(out);
}

void QDStyledText::SplitAt(int32_t offset) {
  if (offset <= 0 || offset >= Length()) return;
  for (const auto& r : fRuns)
    if (r.start == offset) return;
  fRuns.push_back(QDStyleRun{offset, StyleAt(offset)});
  std::sort(fRuns.begin(), fRuns.end(), [](const QDStyleRun& a, const QDStyleRun& b) { return a.start < b.start; });
}

std::vector<QDStyledText::Piece> QDStyledText::PiecesOf(int32_t from, int32_t to) const {
  std::vector<Piece> out;
  for (size_t i = 0; i < fRuns.size(); ++i) {
    const int32_t s = std::max(from, fRuns[i].start);
    const int32_t e = std::min(to, i + 1 < fRuns.size() ? fRuns[i + 1].start : Length());
    if (s < e) out.push_back(Piece{s, e, fRuns[i].style});
  }
  return out;
}

int32_t QDStyledText::WidthOf(int32_t from, int32_t to) const {
  int32_t w = 0;
  for (const Piece& p : PiecesOf(from, to)) {
    const std::string utf8 = Utf8(p.start, p.end);
    w += QDCairoTextWidth(p.style.font, ClampedSize(p.style.size), p.style.face, utf8);
  }
  return w;
}

std::vector<uint8_t> QDStyledText::StyleScrap(int32_t from, int32_t to) const {
  from = std::clamp(from, 0, Length());
  to = std::clamp(to, from, Length());
  std::vector<Piece> pieces = PiecesOf(from, to);
  if (pieces.empty()) pieces.push_back(Piece{from, from, StyleAt(from)});
  std::vector<uint8_t> out(2 + pieces.size() * kScrapRunSize, 0);
  Write<int16_t>(out.data(), int16_t(pieces.size()));
  for (size_t i = 0; i < pieces.size(); ++i) {
    uint8_t* r = out.data() + 2 + i * kScrapRunSize;
    const QDFontInfo info = InfoOf(pieces[i].style);
    Write<int32_t>(r, pieces[i].start - from);
    Write<int16_t>(r + 4, int16_t(info.ascent + info.descent + info.leading));
    Write<int16_t>(r + 6, info.ascent);
    Write<int16_t>(r + 8, pieces[i].style.font);
    r[10] = pieces[i].style.face;
    Write<int16_t>(r + 12, pieces[i].style.size);
    Write<uint16_t>(r + 14, pieces[i].style.colour.red);
    Write<uint16_t>(r + 16, pieces[i].style.colour.green);
    Write<uint16_t>(r + 18, pieces[i].style.colour.blue);
  }
  return out;
}

bool QDStyledText::ParseStyleScrap(const uint8_t* data, size_t size, int32_t length, std::vector<QDStyleRun>& out) {
  out.clear();
  if (!data || size < 2) return false;
  const int16_t count = Read<int16_t>(data);
  if (count < 1 || size_t(count) > (size - 2) / kScrapRunSize) return false;
  for (int16_t i = 0; i < count; ++i) {
    const uint8_t* r = data + 2 + size_t(i) * kScrapRunSize;
    QDStyleRun run;
    run.start = Read<int32_t>(r);
    if (run.start < 0 || run.start > length || (!out.empty() && run.start < out.back().start)) {
      out.clear();
      return false;
    }
    run.style.font = Read<int16_t>(r + 8);
    run.style.face = r[10];
    run.style.size = Read<int16_t>(r + 12);
    run.style.colour = QDColor{Read<uint16_t>(r + 14), Read<uint16_t>(r + 16), Read<uint16_t>(r + 18)};
    out.push_back(run);
  }
  out[0].start = 0;
  return true;
}

void QDStyledText::Recalculate() {
  fLineStarts.assign(1, 0);
  const int32_t width = std::max(1, dest.Width());
  const int32_t n = Length();
  int32_t pos = 0, x = 0;
  while (pos < n) {
    if (fText[size_t(pos)] == U'\r') {
      ++pos;
      fLineStarts.push_back(pos);
      x = 0;
      continue;
    }
    int32_t wordEnd = pos;
    while (wordEnd < n && fText[size_t(wordEnd)] != U' ' && fText[size_t(wordEnd)] != U'\r') ++wordEnd;
    int32_t end = wordEnd;
    while (end < n && fText[size_t(end)] == U' ') ++end;
    const int32_t w = WidthOf(pos, wordEnd);
    if (x > 0 && x + w > width) {  // the word goes to the next line
      fLineStarts.push_back(pos);
      x = 0;
      continue;
    }
    if (x == 0 && w > width) {  // a word wider than the line is broken where it overflows
      int32_t k = 1;
      while (pos + k < wordEnd && WidthOf(pos, pos + k + 1) <= width) ++k;
      pos += k;
      if (pos < n) fLineStarts.push_back(pos);
      continue;
    }
    x += WidthOf(pos, end);
    pos = end;
  }
  fLineHeights.clear();
  fLineAscents.clear();
  for (size_t i = 0; i < fLineStarts.size(); ++i) {
    const int32_t s = fLineStarts[i], e = i + 1 < fLineStarts.size() ? fLineStarts[i + 1] : n;
    std::vector<Piece> pieces = PiecesOf(s, e);
    if (pieces.empty()) pieces.push_back(Piece{s, s, StyleAt(s > 0 ? s - 1 : 0)});
    int16_t ascent = 0, descent = 0, leading = 0;
    for (const Piece& p : pieces) {
      const QDFontInfo info = InfoOf(p.style);
      ascent = std::max(ascent, info.ascent);
      descent = std::max(descent, info.descent);
      leading = std::max(leading, info.leading);
    }
    fLineAscents.push_back(ascent);
    fLineHeights.push_back(int16_t(ascent + descent + leading));
  }
}

int32_t QDStyledText::TextHeight(int32_t first, int32_t last) const {
  first = std::max(first, 1);
  last = std::min(last, LineCount());
  int32_t h = 0;
  for (int32_t i = first; i <= last; ++i) h += fLineHeights[size_t(i - 1)];
  return h;
}

int32_t QDStyledText::LineLeft(int32_t line) const {
  const int32_t s = fLineStarts[size_t(line)];
  int32_t e = line + 1 < LineCount() ? fLineStarts[size_t(line) + 1] : Length();
  while (e > s && (fText[size_t(e - 1)] == U'\r' || fText[size_t(e - 1)] == U' ')) --e;
  const int32_t w = WidthOf(s, e);
  if (justification == 1) return dest.left + (dest.Width() - w) / 2;
  if (justification == -1) return dest.right - w;
  return dest.left;
}

int32_t QDStyledText::LineOf(int32_t offset) const {
  int32_t line = 0;
  while (line + 1 < LineCount() && fLineStarts[size_t(line) + 1] <= offset) ++line;
  return line;
}

void QDStyledText::Draw(QDPort& port) const {
  const QDRect savedClip = port.GetClip();
  const int16_t font = port.GetTextFont(), size = port.GetTextSize();
  const uint8_t face = port.GetTextFace();
  const QDColor fore = port.ForeColor();
  port.ClipRect(view);
  int32_t top = dest.top;
  for (int32_t line = 0; line < LineCount(); ++line) {
    const int32_t s = fLineStarts[size_t(line)];
    int32_t e = line + 1 < LineCount() ? fLineStarts[size_t(line) + 1] : Length();
    while (e > s && fText[size_t(e - 1)] == U'\r') --e;
    int32_t x = LineLeft(line);
    const int32_t baseline = top + fLineAscents[size_t(line)];
    for (const Piece& p : PiecesOf(s, e)) {
      port.TextFont(p.style.font);
      port.TextSize(ClampedSize(p.style.size));
      port.TextFace(p.style.face);
      port.RGBForeColor(p.style.colour);
      port.MoveTo(QDClamp16(x), QDClamp16(baseline));
      const std::string utf8 = Utf8(p.start, p.end);
      port.DrawString(utf8);
      x += QDCairoTextWidth(p.style.font, ClampedSize(p.style.size), p.style.face, utf8);
    }
    top += fLineHeights[size_t(line)];
    if (top > view.bottom && top > dest.bottom) break;
  }
  if (active)
    for (const QDRect& r : HighlightRects()) port.InvertRect(r);
  port.TextFont(font);
  port.TextSize(size);
  port.TextFace(face);
  port.RGBForeColor(fore);
  savedClip.IsEmpty() ? port.NoClip() : port.ClipRect(savedClip);
}

QDPoint QDStyledText::PointOfOffset(int32_t offset) const {
  offset = std::clamp(offset, 0, Length());
  const int32_t line = LineOf(offset);
  int32_t top = dest.top;
  for (int32_t i = 0; i < line; ++i) top += fLineHeights[size_t(i)];
  const int32_t x = LineLeft(line) + WidthOf(fLineStarts[size_t(line)], offset);
  return QDPoint{QDClamp16(top + fLineAscents[size_t(line)]), QDClamp16(x)};
}

int32_t QDStyledText::OffsetAt(QDPoint pt) const {
  int32_t top = dest.top, line = 0;
  while (line + 1 < LineCount() && pt.v >= top + fLineHeights[size_t(line)]) top += fLineHeights[size_t(line++)];
  const int32_t s = fLineStarts[size_t(line)];
  int32_t e = line + 1 < LineCount() ? fLineStarts[size_t(line) + 1] : Length();
  if (line + 1 < LineCount() && e > s) --e;  // the break character belongs to the line before
  const int32_t left = LineLeft(line);
  int32_t best = s, bestDistance = INT32_MAX;
  for (int32_t k = s; k <= e; ++k) {
    const int32_t d = std::abs(left + WidthOf(s, k) - pt.h);
    if (d < bestDistance) {
      best = k;
      bestDistance = d;
    }
  }
  return best;
}

std::vector<QDRect> QDStyledText::HighlightRects() const {
  std::vector<QDRect> out;
  if (selStart >= selEnd) return out;
  int32_t top = dest.top;
  for (int32_t line = 0; line < LineCount(); ++line) {
    const int32_t s = fLineStarts[size_t(line)];
    const int32_t e = line + 1 < LineCount() ? fLineStarts[size_t(line) + 1] : Length();
    const int32_t a = std::max(s, selStart), b = std::min(e, selEnd);
    if (a < b) {
      const int32_t left = LineLeft(line);
      out.push_back(QDRect{QDClamp16(top), QDClamp16(left + WidthOf(s, a)), QDClamp16(top + fLineHeights[size_t(line)]),
                           QDClamp16(left + WidthOf(s, b))});
    }
    top += fLineHeights[size_t(line)];
  }
  return out;
}

void QDStyledText::SetSelection(int32_t start, int32_t end) {
  selStart = std::clamp(start, 0, Length());
  selEnd = std::clamp(end, selStart, Length());
}

void QDStyledText::DeleteSelection() {
  const int32_t a = std::clamp(selStart, 0, Length()), b = std::clamp(selEnd, a, Length());
  if (a == b) return;
  const QDTextStyle caret = StyleAt(a);
  fText.erase(size_t(a), size_t(b - a));
  for (auto& r : fRuns) {
    if (r.start >= b) r.start -= b - a;
    else if (r.start > a) r.start = a;
  }
  if (fText.empty()) fRuns.assign(1, QDStyleRun{0, caret});
  Normalize();
  selStart = selEnd = a;
  Recalculate();
}

bool QDStyledText::Insert(const std::u32string& chars, const QDTextStyle* style) {
  const QDTextStyle s = style ? *style : StyleAt(selStart > 0 && selStart == selEnd ? selStart - 1 : selStart);
  return InsertStyled(chars, {QDStyleRun{0, s}});
}

bool QDStyledText::InsertStyled(const std::u32string& chars, const std::vector<QDStyleRun>& runs) {
  const int64_t length = int64_t(Length()) - (selEnd - selStart) + int64_t(chars.size());
  if (length > kMaxLength) return false;
  const QDTextStyle before = StyleAt(selStart > 0 ? selStart - 1 : 0);
  DeleteSelection();
  if (chars.empty()) return true;
  const int32_t at = selStart, n = int32_t(chars.size());
  const bool wasEmpty = fText.empty();
  SplitAt(at);
  const QDTextStyle after = StyleAt(at);
  fText.insert(size_t(at), chars);
  for (auto& r : fRuns)
    if (r.start >= at && !(wasEmpty && r.start == 0)) r.start += n;
  if (wasEmpty) fRuns.clear();
  for (const auto& r : runs.empty() ? std::vector<QDStyleRun>{QDStyleRun{0, before}} : runs)
    if (r.start >= 0 && r.start < n) fRuns.push_back(QDStyleRun{at + r.start, r.style});
  if (at + n < Length() && !wasEmpty) fRuns.push_back(QDStyleRun{at + n, after});
  Normalize();
  selStart = selEnd = at + n;
  Recalculate();
  return true;
}

void QDStyledText::Key(char32_t ch) {
  switch (ch) {
    case 8:
      if (selStart == selEnd && selStart > 0) --selStart;
      DeleteSelection();
      return;
    case 127:
      if (selStart == selEnd && selEnd < Length()) ++selEnd;
      DeleteSelection();
      return;
    case 28: selStart = selEnd = selStart == selEnd ? std::max(0, selStart - 1) : selStart; return;
    case 29: selStart = selEnd = selStart == selEnd ? std::min(Length(), selEnd + 1) : selEnd; return;
    case 30:
    case 31: {
      const int32_t line = LineOf(selStart);
      const int32_t to = ch == 30 ? line - 1 : line + 1;
      if (to < 0) selStart = selEnd = 0;
      else if (to >= LineCount()) selStart = selEnd = Length();
      else {
        QDPoint p = PointOfOffset(selStart);
        int32_t top = dest.top;
        for (int32_t i = 0; i < to; ++i) top += fLineHeights[size_t(i)];
        p.v = QDClamp16(top);
        selStart = selEnd = OffsetAt(p);
      }
      return;
    }
    default: Insert(std::u32string(1, ch)); return;
  }
}

bool QDStyledText::ContinuousStyle(int16_t& mode, QDTextStyle& style) const {
  std::vector<Piece> pieces = PiecesOf(selStart, selEnd);
  if (pieces.empty()) pieces.push_back(Piece{selStart, selStart, StyleAt(selStart > 0 ? selStart - 1 : 0)});
  style = pieces[0].style;
  int16_t found = mode;
  for (const Piece& p : pieces) {
    if (p.style.font != style.font) found = int16_t(found & ~kStyleFont);
    if (p.style.face != style.face) found = int16_t(found & ~kStyleFace);
    if (p.style.size != style.size) found = int16_t(found & ~kStyleSize);
    if (!(p.style.colour == style.colour)) found = int16_t(found & ~kStyleColour);
  }
  const bool all = found == mode;
  mode = found;
  return all;
}

void QDStyledText::SetStyle(int16_t mode, const QDTextStyle& style) {
  const int32_t a = std::clamp(selStart, 0, Length()), b = std::clamp(selEnd, a, Length());
  if (a == b) {
    if (!fText.empty()) return;
    fRuns.assign(1, QDStyleRun{0, fRuns[0].style});
  } else {
    SplitAt(a);
    SplitAt(b);
  }
  bool addFace = false;
  if (mode & kStyleToggleFace)
    for (const Piece& p : PiecesOf(a, b))
      if ((p.style.face & style.face) != style.face) addFace = true;
  for (size_t i = 0; i < fRuns.size(); ++i) {
    if (a != b && (fRuns[i].start < a || fRuns[i].start >= b)) continue;
    QDTextStyle& s = fRuns[i].style;
    if (mode & kStyleFont) s.font = style.font;
    if (mode & kStyleSize) s.size = style.size;
    if (mode & kStyleColour) s.colour = style.colour;
    if (mode & kStyleFace) {
      if (mode & kStyleToggleFace) s.face = addFace ? uint8_t(s.face | style.face) : uint8_t(s.face & ~style.face);
      else s.face = style.face;
    }
  }
  Normalize();
  Recalculate();
}

}  // namespace vuzorere
