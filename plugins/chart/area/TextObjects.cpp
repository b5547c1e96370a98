#include "plugins/chart/area/TextObjects.h"

#include <algorithm>

#include "plugins/chart/document/ChartTextStyle.h"
#include "plugins/chart/document/ChartTexts.h"

namespace qzchart {

using namespace vuzorere;

namespace {
int32_t gBeeps = 0;
void (*gBeepHook)() = nullptr;

int32_t AtFullSize(int64_t units) {
  const int64_t m = (std::abs(units) + 256) >> 10;
  return int32_t(std::clamp<int64_t>(units < 0 ? -m : m, -32000, 32000));
}
}  // namespace

void SystemBeep() {
  ++gBeeps;
  if (gBeepHook) gBeepHook();
}
int32_t BeepCount() { return gBeeps; }
void SetBeepHook(void (*hook)()) { gBeepHook = hook; }

QDRect TextFrameAt100(const ChartObject& text) {
  const DocRect b = text.Bounds();
  return QDRect{0, 0, QDClamp16(AtFullSize(int64_t(b[0]) - b[2])), QDClamp16(AtFullSize(int64_t(b[3]) - b[1]))};
}

QDTextStyle RecordStyleOf(const TextData& t) {
  const TextStyle s = TextStyleOf(t);
  QDTextStyle q;
  q.font = s.font;
  q.size = s.size;
  q.face = uint8_t(s.face);
  q.colour = QDColor{uint16_t(((s.colour >> 24) & 0xFF) * 257), uint16_t(((s.colour >> 16) & 0xFF) * 257),
                     uint16_t(((s.colour >> 8) & 0xFF) * 257)};
  return q;
}

QDStyledText TextRecordOf(const ChartObject& text) {
  const QDRect frame = TextFrameAt100(text);
  QDStyledText record(frame, frame);
  record.justification = text.text.alignment;
  const std::u32string s = QDDecodeUTF8(BlockText(text.text.chars));
  std::vector<QDStyleRun> runs;
  const Bytes& styles = text.text.styles.bytes;
  if (!text.text.styles.present ||
      !QDStyledText::ParseStyleScrap(styles.data(), styles.size(), int32_t(std::min<size_t>(s.size(), 32767)), runs))
    runs.clear();
  record.SetText(s, runs, RecordStyleOf(text.text));
  record.selStart = record.selEnd = 0;
  return record;
}

void StoreTextRecord(const QDStyledText& record, ChartObject& text) {
  const std::string utf8 = record.Utf8();
  if (utf8 != BlockText(text.text.chars)) text.text.chars = TextBlock(utf8);
  text.text.styles = Block::Of(record.StyleScrap(0, record.Length()));
  text.text.alignment = int8_t(record.justification == -2 ? 0 : record.justification);
  text.imageCache.reset();
  MarkModified(text);
}

void FitTextObject(ChartObject& text) {
  if (HasFlag(text, kFlagFixedFrame)) return;
  const QDStyledText record = TextRecordOf(text);
  DocRect b = text.Bounds();
  b[2] = Saturate32(int64_t(b[0]) - int64_t(record.TextHeight(1, kTextLimit - 1)) * 1024);
  text.SetBounds(b);
}

void SetTextBounds(const DocRect& r, ChartObject& text) {
  text.SetBounds(r);
  text.imageCache.reset();
  FitTextObject(text);
  MarkModified(text);
}

ReferenceSpan SpanOf(const Bytes& reference) {
  if (reference.size() < 8) return {};
  return {std::max<int32_t>(0, GetAt<int16_t>(reference.data(), 4)), std::max<int32_t>(0, GetAt<int16_t>(reference.data(), 6))};
}

void SetSpan(Bytes& reference, ReferenceSpan span) {
  if (reference.size() < 8) return;
  SetAt<int16_t>(reference.data(), 4, int16_t(std::clamp(span.start, 0, 32767)));
  SetAt<int16_t>(reference.data(), 6, int16_t(std::clamp(span.length, 0, 32767)));
}

std::pair<int32_t, int32_t> ExpandToReferences(int32_t start, int32_t end, const std::vector<Bytes>& references) {
  for (const Bytes& r : references) {
    const ReferenceSpan s = SpanOf(r);
    if (start > s.start && start < s.End()) start = s.start;
    if (end > s.start && end < s.End()) end = s.End();
  }
  return {start, end};
}

std::pair<int32_t, int32_t> ReferencesInRange(int32_t start, int32_t end, const std::vector<Bytes>& references) {
  int32_t first = 0, last = 0;
  for (size_t i = 0; i < references.size(); ++i) {
    const ReferenceSpan s = SpanOf(references[i]);
    // An empty range meets only a reference it lies strictly inside; a range meets those it overlaps.
    const bool meets = start < end ? start < s.End() && end > s.start : start > s.start && start < s.End();
    if (!meets) continue;
    if (!first) first = int32_t(i) + 1;
    last = int32_t(i) + 1;
  }
  return {first, last};
}

void ShiftReferences(int32_t after, int32_t delta, std::vector<Bytes>& references) {
  if (delta == 0) return;
  for (Bytes& r : references) {
    ReferenceSpan s = SpanOf(r);
    if (s.start >= after) {
      s.start += delta;
      SetSpan(r, s);
    }
  }
}

EditedText::EditedText(ChartObject& text) : object(&text), record(TextRecordOf(text)) {}

void EditedText::Store() { StoreTextRecord(record, *object); }

bool CheckTextRoom(EditedText& t, int32_t added) {
  QDStyledText& r = t.record;
  if (int64_t(r.Length()) - (r.selEnd - r.selStart) + added > kTextLimit) {
    SystemBeep();
    return false;
  }
  auto& refs = t.object->text.fieldRefs;
  if (refs.empty()) return true;
  const auto [start, end] = ExpandToReferences(r.selStart, r.selEnd, refs);
  if (start != r.selStart || end != r.selEnd) r.SetSelection(start, end);
  std::vector<Bytes> kept;
  for (Bytes& ref : refs) {
    const ReferenceSpan s = SpanOf(ref);
    if (start < end && s.start < end && s.End() > start) continue;  // replaced with the selection
    kept.push_back(std::move(ref));
  }
  refs = std::move(kept);
  ShiftReferences(end, added - (end - start), refs);
  return true;
}

bool TypeKey(EditedText& t, char32_t key) {
  if (!CheckTextRoom(t, 1)) return false;
  t.record.Key(key);
  return true;
}

void SnapSelection(EditedText& t) {
  const auto [start, end] = ExpandToReferences(t.record.selStart, t.record.selEnd, t.object->text.fieldRefs);
  if (start != t.record.selStart || end != t.record.selEnd) t.record.SetSelection(start, end);
}

void NavigateKey(EditedText& t, char32_t key) {
  t.record.Key(key);
  SnapSelection(t);
}

void DeleteBackward(EditedText& t) {
  QDStyledText& r = t.record;
  if (!t.object->text.fieldRefs.empty() && r.selStart == r.selEnd && r.selStart > 0) r.SetSelection(r.selStart - 1, r.selEnd);
  if (!CheckTextRoom(t, 0)) return;
  r.Key(8);
}

void ClickText(EditedText& t, QDPoint pt, bool extend) {
  const int32_t at = t.record.OffsetAt(pt);
  if (extend) t.record.SetSelection(std::min(at, t.record.selStart), std::max(at, t.record.selEnd));
  else t.record.SetSelection(at, at);
  SnapSelection(t);
}

bool InsertStyledText(EditedText& t, const std::u32string& chars, const std::vector<QDStyleRun>& runs) {
  if (!CheckTextRoom(t, int32_t(chars.size()))) return false;
  return t.record.InsertStyled(chars, runs);
}

}  // namespace qzchart
