#include "platform/components/CodeEditorDocument.h"

#include <algorithm>
#include <utility>

using namespace nexa;

namespace {

// The text cut into lines at CR, LF and CR LF; an empty text is one empty line.
std::vector<VString> SplitLines(const VString& text) {
  std::vector<VString> lines(1);
  const sLONG length = text.GetLength();
  for (sLONG i = 0; i < length; ++i) {
    const UniChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < length && text[i + 1] == u'\n') ++i;
      lines.emplace_back();
    } else {
      lines.back().AppendUniChar(c);
    }
  }
  return lines;
}

}  // namespace

CodeEditorDocument::CodeEditorDocument(ISyntaxParams* params) : fLines(1), fParams(params) {}

CodeEditorDocument::~CodeEditorDocument() {
  if (fParams) fParams->Dispose();
}

void CodeEditorDocument::SetText(const VString& text) {
  fLines.clear();
  for (VString& line : SplitLines(text)) {
    Line made;
    made.styles.assign(size_t(line.GetLength()), 0);
    made.text = std::move(line);
    fLines.push_back(std::move(made));
  }
  fBreakMarks.clear();
  fChanged.clear();
  for (sLONG i = 0; i < GetLineCount(); ++i) fChanged.insert(i);
  fShiftLine = -1;
  fShiftDelta = 0;
  fSelStartLine = fSelEndLine = fSelStart = fSelEnd = 0;
}

void CodeEditorDocument::GetText(VString& out) const {
  out.Clear();
  for (size_t i = 0; i < fLines.size(); ++i) {
    if (i > 0) out.AppendUniChar(u'\r');
    out.AppendString(fLines[i].text);
  }
}

std::vector<sLONG> CodeEditorDocument::TakeChangedLines() {
  std::vector<sLONG> lines(fChanged.begin(), fChanged.end());
  fChanged.clear();
  return lines;
}

void CodeEditorDocument::TakeLineShift(sLONG& outLine, sLONG& outDelta) {
  outLine = fShiftLine;
  outDelta = fShiftDelta;
  fShiftLine = -1;
  fShiftDelta = 0;
}

CodeEditorDocument::Line* CodeEditorDocument::At(sLONG line) {
  return line >= 0 && line < GetLineCount() ? &fLines[size_t(line)] : nullptr;
}

const CodeEditorDocument::Line* CodeEditorDocument::At(sLONG line) const {
  return line >= 0 && line < GetLineCount() ? &fLines[size_t(line)] : nullptr;
}

void CodeEditorDocument::MarkChanged(sLONG line) { fChanged.insert(line); }

void CodeEditorDocument::Clamp(sLONG& line, sLONG& position) const {
  line = std::clamp<sLONG>(line, 0, GetLineCount() - 1);
  position = std::clamp<sLONG>(position, 0, fLines[size_t(line)].text.GetLength());
}

void CodeEditorDocument::SetBreakMark(sLONG line, sLONG identifier) {
  if (At(line)) fBreakMarks[line] = identifier;
}

void CodeEditorDocument::ClearBreakMark(sLONG line) { fBreakMarks.erase(line); }

sLONG CodeEditorDocument::GetBreakMark(sLONG line) const {
  auto found = fBreakMarks.find(line);
  return found == fBreakMarks.end() ? 0 : found->second;
}

void CodeEditorDocument::ToggleBookmark(sLONG line) {
  if (Line* l = At(line)) l->bookmark = !l->bookmark;
}

sLONG CodeEditorDocument::FindBookmark(sLONG line, bool forward) const {
  const sLONG count = GetLineCount();
  for (sLONG step = 1; step <= count; ++step) {
    const sLONG at = ((forward ? line + step : line - step) % count + count) % count;
    if (fLines[size_t(at)].bookmark) return at;
  }
  return -1;
}

bool CodeEditorDocument::IsLineFolded(sLONG line) const {
  const Line* l = At(line);
  return l && l->folded && l->opensBlock && l->foldRange > 0;
}

bool CodeEditorDocument::IsLineHidden(sLONG line) const {
  for (sLONG above = line - 1; above >= 0; --above)
    if (IsLineFolded(above) && fLines[size_t(above)].foldRange >= line - above) return true;
  return false;
}

void CodeEditorDocument::SetStyle(sLONG index, bool bold, bool italic, bool underline, uBYTE red, uBYTE green,
                                  uBYTE blue) {
  fStyles[uBYTE(index)] = StyleEntry{bold, italic, underline, red, green, blue};
}

CodeEditorDocument::StyleEntry CodeEditorDocument::StyleOf(sLONG style) const {
  auto found = fStyles.find(uBYTE(style));
  return found == fStyles.end() ? StyleEntry{} : found->second;
}

void CodeEditorDocument::GetStyleFlags(sLONG style, bool& bold, bool& italic, bool& underline) const {
  const StyleEntry entry = StyleOf(style);
  bold = entry.bold;
  italic = entry.italic;
  underline = entry.underline;
}

void CodeEditorDocument::GetStyleColor(sLONG style, uBYTE& red, uBYTE& green, uBYTE& blue) const {
  const StyleEntry entry = StyleOf(style);
  red = entry.red;
  green = entry.green;
  blue = entry.blue;
}

void CodeEditorDocument::SetRunStyle(sLONG line, sLONG start, sLONG end, uBYTE style) {
  Line* l = At(line);
  if (!l) return;
  start = std::max<sLONG>(start, 0);
  end = std::min<sLONG>(end, sLONG(l->styles.size()));
  for (sLONG i = start; i < end; ++i) l->styles[size_t(i)] = style;
}

void CodeEditorDocument::GetLineText(sLONG line, VString& out) const {
  const Line* l = At(line);
  if (l)
    out = l->text;
  else
    out.Clear();
}

void CodeEditorDocument::GetLineStyles(sLONG line, std::vector<uBYTE>& out) const {
  const Line* l = At(line);
  out = l ? l->styles : std::vector<uBYTE>();
}

void CodeEditorDocument::SetLineFoldMarker(sLONG line, bool opensBlock, bool elseFlag, bool branchFlag) {
  if (Line* l = At(line)) {
    l->opensBlock = opensBlock;
    l->elseMark = elseFlag;
    l->branchMark = branchFlag;
  }
}

void CodeEditorDocument::SetLineFolded(sLONG line, bool folded) {
  if (Line* l = At(line)) l->folded = folded && l->opensBlock && l->foldRange > 0;
}

void CodeEditorDocument::SetLineClosingText(sLONG line, const VString& text) {
  if (Line* l = At(line)) l->closingText = text;
}

void CodeEditorDocument::SetLineLevel(sLONG line, sLONG level) {
  if (Line* l = At(line)) l->level = level;
}

void CodeEditorDocument::SetLineKind(sLONG line, sLONG kind) {
  if (Line* l = At(line)) l->kind = kind;
}

sLONG CodeEditorDocument::GetLineKind(sLONG line) const {
  const Line* l = At(line);
  return l ? l->kind : kNoKind;
}

void CodeEditorDocument::SetLineContinued(sLONG line, bool continued) {
  if (Line* l = At(line)) l->continued = continued;
}

bool CodeEditorDocument::IsLineContinued(sLONG line) const {
  const Line* l = At(line);
  return l && l->continued;
}

void CodeEditorDocument::SetFoldRange(sLONG line, sLONG count) {
  // The folded mark stays: the folding pass clears every range before it sets them again.
  if (Line* l = At(line)) l->foldRange = std::max<sLONG>(count, 0);
}

void CodeEditorDocument::GetSelection(sLONG& startPosition, sLONG& endPosition, sLONG& startLine,
                                      sLONG& endLine) const {
  startPosition = fSelStart;
  endPosition = fSelEnd;
  startLine = fSelStartLine;
  endLine = fSelEndLine;
}

void CodeEditorDocument::SelectRange(sLONG startPosition, sLONG endPosition, sLONG startLine, sLONG endLine,
                                     bool /*scroll*/) {
  Clamp(startLine, startPosition);
  Clamp(endLine, endPosition);
  if (endLine < startLine || (endLine == startLine && endPosition < startPosition)) {
    std::swap(startLine, endLine);
    std::swap(startPosition, endPosition);
  }
  fSelStartLine = startLine;
  fSelStart = startPosition;
  fSelEndLine = endLine;
  fSelEnd = endPosition;
}

bool CodeEditorDocument::IsSelectionEmpty() const { return fSelStartLine == fSelEndLine && fSelStart == fSelEnd; }

void CodeEditorDocument::ReplaceSelection(const VString& text, bool select) {
  if (fReadOnly) return;
  // Nothing taken out and nothing put in (a Backspace at the very start): no line changes.
  if (text.IsEmpty() && fSelStartLine == fSelEndLine && fSelStart == fSelEnd) return;
  Line& first = fLines[size_t(fSelStartLine)];
  const Line& last = fLines[size_t(fSelEndLine)];
  VString before = first.text.GetSubString(1, fSelStart);
  VString after = last.text.GetSubString(fSelEnd + 1, last.text.GetLength() - fSelEnd);
  std::vector<VString> inserted = SplitLines(text);
  const sLONG removed = fSelEndLine - fSelStartLine;
  const sLONG added = sLONG(inserted.size()) - 1;

  // The first line keeps its marks; the lines the selection spanned go with theirs.
  std::map<sLONG, sLONG> marks;
  for (const auto& [line, identifier] : fBreakMarks) {
    if (line <= fSelStartLine)
      marks[line] = identifier;
    else if (line > fSelEndLine)
      marks[line - removed + added] = identifier;
  }
  fBreakMarks = std::move(marks);
  fLines.erase(fLines.begin() + fSelStartLine + 1, fLines.begin() + fSelEndLine + 1);
  fLines.insert(fLines.begin() + fSelStartLine + 1, size_t(added), Line());

  const sLONG endLine = fSelStartLine + added;
  const sLONG endPosition = inserted.back().GetLength() + (added == 0 ? before.GetLength() : 0);
  inserted.front() = before.AppendString(inserted.front());
  inserted.back().AppendString(after);
  for (sLONG i = 0; i <= added; ++i) {
    Line& l = fLines[size_t(fSelStartLine + i)];
    l.text = inserted[size_t(i)];
    l.styles.assign(size_t(l.text.GetLength()), 0);
    l.colorized = false;
    if (i > 0) l.kind = kNoKind;
    MarkChanged(fSelStartLine + i);
  }
  if (added != removed) {
    // Lines after the change moved: their change marks move with them.
    std::set<sLONG> changed;
    for (sLONG line : fChanged) changed.insert(line > endLine ? line - removed + added : line);
    fChanged = std::move(changed);
    fShiftLine = fShiftLine < 0 ? fSelStartLine : std::min(fShiftLine, fSelStartLine);
    fShiftDelta += added - removed;
  }
  if (select) {
    fSelEndLine = endLine;
    fSelEnd = endPosition;
  } else {
    fSelStartLine = fSelEndLine = endLine;
    fSelStart = fSelEnd = endPosition;
  }
}

void CodeEditorDocument::GetSelectedText(VString& out, bool /*withFolded*/) const {
  out.Clear();
  for (sLONG line = fSelStartLine; line <= fSelEndLine; ++line) {
    const VString& text = fLines[size_t(line)].text;
    const sLONG from = line == fSelStartLine ? fSelStart : 0;
    const sLONG to = line == fSelEndLine ? fSelEnd : text.GetLength();
    if (line > fSelStartLine) out.AppendUniChar(u'\r');
    out.AppendString(text.GetSubString(from + 1, to - from));
  }
}

sLONG CodeEditorDocument::GetStatementLine(sLONG line) const {
  if (!At(line)) return line;
  while (line > 0 && fLines[size_t(line)].kind == 61) --line;
  return line;
}

void CodeEditorDocument::SetLineColorized(sLONG line, bool colorized) {
  if (Line* l = At(line)) l->colorized = colorized;
}

bool CodeEditorDocument::IsInSelection(sLONG line, sLONG position, bool inclusive) const {
  if (IsSelectionEmpty()) return false;
  auto before = [](sLONG l1, sLONG p1, sLONG l2, sLONG p2) { return l1 < l2 || (l1 == l2 && p1 < p2); };
  if (before(line, position, fSelStartLine, fSelStart)) return false;
  if (inclusive) return !before(fSelEndLine, fSelEnd, line, position);
  return before(line, position, fSelEndLine, fSelEnd);
}

void CodeEditorDocument::GetLineErrorText(sLONG line, VString& out) const {
  const Line* l = At(line);
  if (l)
    out = l->errorText;
  else
    out.Clear();
}

void CodeEditorDocument::SetLineErrorText(sLONG line, const VString& text) {
  if (Line* l = At(line)) l->errorText = text;
}

void CodeEditorDocument::SetLineWarningText(sLONG line, const VString& text) {
  if (Line* l = At(line)) l->warningText = text;
}
