#include "platform/fenestra/VTextEditModel.h"

#include <algorithm>
#include <cwctype>

namespace nexa {

namespace {

bool IsWordChar(UniChar c) { return std::iswalnum(wint_t(c)) || c == '_'; }

}  // namespace

void VTextEditModel::SetText(const VString& text) {
  fText = text;
  fStyles.clear();
  fRefs.clear();
  fParaStyles.clear();
  ResetUndoRedo();
  ++fStamp;
}

void VTextEditModel::SetText(const VString& text, const std::vector<VTextStyle>& styles,
                            const std::vector<VTextReference>& references) {
  SetText(text);
  for (const VTextStyle& run : styles) {
    VTextStyle kept = run;
    const sLONG b = std::clamp<sLONG>(run.GetBegin(), 0, GetLength());
    kept.SetRange(b, std::clamp<sLONG>(run.GetEnd(), b, GetLength()));
    if (kept.GetEnd() > b) fStyles.push_back(kept);
  }
  sLONG last = 0;
  for (const VTextReference& ref : references)
    if (ref.begin >= last && ref.end > ref.begin && ref.end <= GetLength()) {
      fRefs.push_back(ref);
      last = ref.end;
    }
}

void VTextEditModel::SetReferenceText(size_t index, const VString& text) {
  if (index >= fRefs.size()) return;
  const VTextReference ref = fRefs[index];
  // The runs over its first character style the new text.
  std::vector<VTextStyle> first;
  for (const VTextStyle& run : fStyles)
    if (run.GetBegin() <= ref.begin && run.GetEnd() > ref.begin) first.push_back(run);
  std::vector<VTextReference> refs = fRefs;
  ReplaceRaw(ref.begin, ref.end, text);
  const sLONG shift = text.GetLength() - (ref.end - ref.begin);
  for (VTextStyle run : first) {
    run.SetRange(ref.begin, ref.begin + text.GetLength());
    if (run.GetEnd() > run.GetBegin()) fStyles.push_back(run);
  }
  refs[index].end = ref.begin + text.GetLength();
  for (size_t i = index + 1; i < refs.size(); ++i) {
    refs[i].begin += shift;
    refs[i].end += shift;
  }
  if (refs[index].end == refs[index].begin) refs.erase(refs.begin() + sLONG(index));
  fRefs.swap(refs);
}

void VTextEditModel::ReplaceRaw(sLONG start, sLONG end, const VString& text) {
  const sLONG removed = end - start, added = text.GetLength();
  fText.Replace(text, start + 1, removed);
  std::vector<VTextStyle> kept;
  auto removedShift = [&](sLONG p) { return p <= start ? p : p >= end ? p - removed : start; };
  for (VTextStyle run : fStyles) {
    sLONG b = removedShift(run.GetBegin()), e = removedShift(run.GetEnd());
    if (e < start) {
      // Before the edit: as it was.
    } else if (b < start) {
      e += added;  // reaches the edit point: the text put there takes its style
    } else {
      b += added;  // from the edit point on: moves along
      e += added;
    }
    if (e > b) {
      run.SetRange(b, e);
      kept.push_back(run);
    }
  }
  fStyles.swap(kept);
  std::vector<VTextParagraphStyle> paras;
  for (VTextParagraphStyle para : fParaStyles) {
    sLONG b = removedShift(para.begin), e = removedShift(para.end);
    if (e < start) {
    } else if (b < start) {
      e += added;
    } else {
      b += added;
      e += added;
    }
    para.begin = b;
    para.end = e;
    // An empty run still formats the empty paragraph at its place.
    if (e > b || (e == b && b == GetLength())) paras.push_back(para);
  }
  fParaStyles.swap(paras);
  // A reference before or after the edit stays; one the edit reaches into is plain text now.
  std::vector<VTextReference> refs;
  for (VTextReference ref : fRefs) {
    if (ref.end <= start) {
      refs.push_back(ref);
    } else if (ref.begin >= end) {
      ref.begin += added - removed;
      ref.end += added - removed;
      refs.push_back(ref);
    }
  }
  fRefs.swap(refs);
  ++fStamp;
}

sLONG VTextEditModel::Replace(sLONG start, sLONG end, const VString& text, bool typing) {
  const sLONG length = GetLength();
  start = std::clamp<sLONG>(start, 0, length);
  end = std::clamp<sLONG>(end, start, length);
  if (start == end && text.IsEmpty()) return start;
  Step step;
  step.start = start;
  fText.GetSubString(start + 1, end - start, step.removed);
  step.inserted = text;
  step.stylesBefore = fStyles;
  step.refsBefore = fRefs;
  step.parasBefore = fParaStyles;
  ReplaceRaw(start, end, text);
  step.stylesAfter = fStyles;
  step.refsAfter = fRefs;
  step.parasAfter = fParaStyles;
  // A character typed right after the last one typed joins its step.
  if (typing && fTyping && fDone == fHistory.size() && fDone > 0) {
    Step& last = fHistory[fDone - 1];
    if (step.removed.IsEmpty() && last.start + last.inserted.GetLength() == start) {
      last.inserted.AppendString(text);
      last.stylesAfter = fStyles;
      last.refsAfter = fRefs;
      last.parasAfter = fParaStyles;
      return start + text.GetLength();
    }
  }
  Record(std::move(step));
  fTyping = typing;
  return start + text.GetLength();
}

void VTextEditModel::Record(Step step) {
  fHistory.resize(fDone);
  fHistory.push_back(std::move(step));
  fDone = fHistory.size();
}

void VTextEditModel::ApplyStyle(const VTextStyle& style) {
  VTextStyle run = style;
  const sLONG b = std::clamp<sLONG>(style.GetBegin(), 0, GetLength());
  const sLONG e = std::clamp<sLONG>(style.GetEnd(), b, GetLength());
  if (b == e) return;
  run.SetRange(b, e);
  Step step;
  step.start = b;
  step.stylesBefore = fStyles;
  step.refsBefore = step.refsAfter = fRefs;
  step.parasBefore = step.parasAfter = fParaStyles;
  fStyles.push_back(run);
  step.stylesAfter = fStyles;
  Record(std::move(step));
  fTyping = false;
  ++fStamp;
}

VTextParagraphStyle VTextEditModel::GetParagraphStyleAt(sLONG paragraphStart) const {
  for (auto it = fParaStyles.rbegin(); it != fParaStyles.rend(); ++it)
    if ((it->begin <= paragraphStart && paragraphStart < it->end) || (it->begin == paragraphStart && it->end == paragraphStart))
      return *it;
  VTextParagraphStyle none;
  none.begin = none.end = paragraphStart;
  return none;
}

void VTextEditModel::ApplyParagraphStyle(const VTextParagraphStyle& style) {
  // From the start of the first paragraph reached to past the break of the last one.
  sLONG b = 0, e = 0, unused = 0;
  GetParagraphAt(std::clamp<sLONG>(style.begin, 0, GetLength()), b, unused);
  GetParagraphAt(std::clamp<sLONG>(std::max(style.begin, style.end), 0, GetLength()), unused, e);
  if (e < GetLength()) ++e;  // the break belongs to its paragraph
  VTextParagraphStyle run = style;
  run.begin = b;
  run.end = e;
  Step step;
  step.start = b;
  step.stylesBefore = step.stylesAfter = fStyles;
  step.refsBefore = step.refsAfter = fRefs;
  step.parasBefore = fParaStyles;
  fParaStyles.push_back(run);
  step.parasAfter = fParaStyles;
  Record(std::move(step));
  fTyping = false;
  ++fStamp;
}

void VTextEditModel::ReplaceStyles(const std::vector<VTextStyle>& styles) {
  Step step;
  step.stylesBefore = fStyles;
  step.refsBefore = step.refsAfter = fRefs;
  step.parasBefore = step.parasAfter = fParaStyles;
  fStyles.clear();
  for (VTextStyle run : styles) {
    const sLONG b = std::clamp<sLONG>(run.GetBegin(), 0, GetLength());
    run.SetRange(b, std::clamp<sLONG>(run.GetEnd(), b, GetLength()));
    if (run.GetEnd() > b) fStyles.push_back(run);
  }
  step.stylesAfter = fStyles;
  Record(std::move(step));
  fTyping = false;
  ++fStamp;
}

void VTextEditModel::ClearStyles() {
  if (fStyles.empty()) return;
  fStyles.clear();
  ++fStamp;
}

void VTextEditModel::Apply(const Step& step, bool forward, sLONG& selStart, sLONG& selEnd) {
  const VString& out = forward ? step.removed : step.inserted;
  const VString& in = forward ? step.inserted : step.removed;
  fText.Replace(in, step.start + 1, out.GetLength());
  fStyles = forward ? step.stylesAfter : step.stylesBefore;
  fRefs = forward ? step.refsAfter : step.refsBefore;
  fParaStyles = forward ? step.parasAfter : step.parasBefore;
  fTyping = false;
  ++fStamp;
  selStart = step.start;
  selEnd = step.start + in.GetLength();
}

bool VTextEditModel::Undo(sLONG& selStart, sLONG& selEnd) {
  if (!CanUndo()) return false;
  Apply(fHistory[--fDone], false, selStart, selEnd);
  return true;
}

bool VTextEditModel::Redo(sLONG& selStart, sLONG& selEnd) {
  if (!CanRedo()) return false;
  Apply(fHistory[fDone++], true, selStart, selEnd);
  return true;
}

void VTextEditModel::JoinStepsSince(size_t mark) {
  if (fDone != fHistory.size() || mark + 1 >= fDone) return;
  for (size_t i = mark + 1; i < fDone; ++i)
    if (!fHistory[i].removed.IsEmpty() || !fHistory[i].inserted.IsEmpty()) return;
  Step& first = fHistory[mark];
  const Step& last = fHistory[fDone - 1];
  first.stylesAfter = last.stylesAfter;
  first.refsAfter = last.refsAfter;
  first.parasAfter = last.parasAfter;
  fHistory.resize(mark + 1);
  fDone = fHistory.size();
}

void VTextEditModel::ResetUndoRedo() {
  fHistory.clear();
  fDone = 0;
  fTyping = false;
}

void VTextEditModel::GetWordAt(sLONG pos, sLONG& start, sLONG& end) const {
  const sLONG length = GetLength();
  pos = std::clamp<sLONG>(pos, 0, length);
  start = end = pos;
  // At a word's end, the word before.
  const bool word = (pos < length && IsWordChar(fText[pos])) || (pos > 0 && IsWordChar(fText[pos - 1]));
  if (!word) {
    if (pos < length) end = pos + 1;
    return;
  }
  while (start > 0 && IsWordChar(fText[start - 1])) --start;
  while (end < length && IsWordChar(fText[end])) ++end;
}

void VTextEditModel::GetParagraphAt(sLONG pos, sLONG& start, sLONG& end) const {
  const sLONG length = GetLength();
  pos = std::clamp<sLONG>(pos, 0, length);
  start = end = pos;
  auto isBreak = [this](sLONG i) { return fText[i] == '\r' || fText[i] == '\n'; };
  while (start > 0 && !isBreak(start - 1)) --start;
  while (end < length && !isBreak(end)) ++end;
}

}  // namespace nexa
