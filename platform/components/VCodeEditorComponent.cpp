#include "platform/components/VCodeEditorComponent.h"

#include <algorithm>
#include <optional>
#include <cmath>
#include <vector>

#include "platform/components/CodeEditorDocument.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VFrame.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VScrollBar.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/winsys/WindowServerKeys.h"

namespace nexa {

namespace {

class VCodeEditorArea;

// The area's view: draws the document and edits it.
class VCodeEditorView : public VFrame {
 public:
  explicit VCodeEditorView(VCodeEditorArea& area) : fArea(area) { SetAcceptsFocus(true); }
  void DoDraw(VGraphicContext* gc, const VRect& updateRect) override;
  bool DoMouseDown(const VPoint& pos, VMouseEvent* event) override;
  bool DoMouseUp(const VPoint& pos, VMouseEvent* event) override;
  bool DoMouseWheel(VMouseEvent* event) override;
  bool DoMouseMoved(const VPoint& pos, VMouseEvent* event) override;
  void DoMouseLeave() override;
  void DoIdle() override;
  bool DoKeyDown(VKeyEvent* event) override;
  void DoFocusChanged(bool focused) override {
    fFocused = focused;
    Invalidate();
  }
  bool IsShowingFocus() const { return fFocused; }

 private:
  VCodeEditorArea& fArea;
  bool fFocused = false;
};

class VCodeEditorArea final : public ICodeEditorArea {
 public:
  VCodeEditorArea() : fView(VRefPtr<VCodeEditorView>::Adopt(new VCodeEditorView(*this))) {
    fMetrics.SetFont(VString("Courier New"), 12);
  }

  // CAreaInstance
  VFrame* GetView() override { return fView.Get(); }
  void GetEditState(bool& cut, bool& copy, bool& paste, bool& selectAll, bool& clear, bool& undo, bool& redo) override {
    const bool selected = !fShown->IsSelectionEmpty(), editable = !fShown->IsReadOnly();
    copy = selected;
    cut = clear = selected && editable;
    paste = editable && VScrap::GetPublicScrap() && VScrap::GetPublicScrap()->HasText();
    selectAll = true;
    undo = editable && !fUndo.empty();
    redo = editable && !fRedo.empty();
  }
  void Undo() override { StepBack(fUndo, fRedo); }
  void Redo() override { StepBack(fRedo, fUndo); }
  void Cut(VScrap* scrap) override {
    Copy(scrap);
    Clear();
  }
  void Copy(VScrap* scrap) override {
    if (!scrap || fShown->IsSelectionEmpty()) return;
    VString text;
    fShown->GetSelectedText(text, true);
    scrap->PutText(text);
  }
  void Paste(VScrap* scrap) override {
    VString text;
    if (scrap && scrap->GetText(text)) Replace(text);
  }
  void SelectAll() override {
    const sLONG last = fShown->GetLineCount() - 1;
    fShown->SelectRange(0, fShown->GetLine(last).text.GetLength(), 0, last, true);
    Changed(false);
  }
  void Clear() override {
    if (!fShown->IsSelectionEmpty()) Replace(VString());
  }
  void GetTip(const VPoint& point, VRect& outArea, VString& outText) override {
    outText.Clear();
    sLONG line = 0, position = 0;
    if (!fTips || !HitText(point, line, position, false) || !fTips(line, position, outText)) return;
    const sLONG row = RowOf(line);
    outArea = VRect(GetCodeTextLeft(*fShown, fMetrics, line), (row - fTopRow) * fMetrics.lineHeight,
                    fMetrics.charWidth * std::max<sLONG>(GetCodeColumn(*fShown, line, fShown->GetLine(line).text.GetLength()), 1),
                    fMetrics.lineHeight);
  }
  sLONG8 DoCommand(sLONG code, sLONG8 first, sLONG8) override {
    const sLONG line = sLONG(std::clamp<sLONG8>(first, 0, fShown->GetLineCount() - 1));
    switch (code) {
      case kCodeAreaSelectAll: SelectAll(); return 1;
      case kCodeAreaFoldAll:
      case kCodeAreaUnfoldAll:
        for (sLONG i = 0; i < fShown->GetLineCount(); ++i)
          if (fShown->GetLine(i).opensBlock) fShown->SetLineFolded(i, code == kCodeAreaFoldAll);
        Changed(false);
        return 1;
      case kCodeAreaGoToLine:
        for (sLONG i = 0; i < line; ++i)
          if (fShown->IsLineFolded(i) && i + fShown->GetLine(i).foldRange >= line) fShown->SetLineFolded(i, false);
        fShown->SelectRange(0, 0, line, line, true);
        ScrollToLine(line);
        Changed(true);
        return 1;
      case kCodeAreaToggleBookmark:
        fShown->ToggleBookmark(line);
        Changed(false);
        return 1;
      case kCodeAreaNextBookmark: return fShown->FindBookmark(line, true);
      default: return 0;
    }
  }

  // ICodeEditorArea
  CodeEditorDocument& GetDocument() override { return *fShown; }
  void SetDocument(CodeEditorDocument* document) override {
    fShown = document ? document : &fOwnDocument;
    fTopRow = fPaint.topRow = 0;
    fUndo.clear();
    fRedo.clear();
    fView->Invalidate();
  }
  void SetInputFilters(KeyFilter keys, PressFilter presses) override {
    fKeyFilter = std::move(keys);
    fPressFilter = std::move(presses);
  }
  void SetTopRow(sLONG row) override {
    fTopRow = fPaint.topRow = std::max<sLONG>(row, 0);
    fView->Invalidate();
  }
  void SetMarks(std::function<void(const VString&, std::vector<std::pair<sLONG, sLONG>>&)> marks) override {
    fPaint.marks = std::move(marks);
    fView->Invalidate();
  }
  bool FilterKey(VKeyEvent* event) { return fKeyFilter && fKeyFilter(event); }
  bool FilterPress(const VPoint& pos, VMouseEvent* event) { return fPressFilter && fPressFilter(pos, event); }
  Signals& GetSignals() override { return fSignals; }
  void SetFont(const VString& name, sLONG size) override {
    fMetrics.SetFont(name, size);
    if (fLineHeight > 0) fMetrics.lineHeight = fLineHeight;
    fView->Invalidate();
  }
  void SetLineHeight(GReal height) override {
    fLineHeight = std::max<GReal>(height, 0);
    const GReal measured = fMetrics.lineHeight;
    if (fLineHeight > 0) {
      // The text keeps its place in the middle of the taller or shorter line.
      fMetrics.ascent += (fLineHeight - measured) / 2;
      fMetrics.lineHeight = fLineHeight;
    }
    fView->Invalidate();
  }
  void SetColors(const CodeEditorColors& colors) override {
    fColors = colors;
    fView->Invalidate();
  }
  void ShowLineNumbers(bool show) override {
    fPaint.showLineNumbers = show;
    fView->Invalidate();
  }
  void SetMarkedLine(sLONG line, bool topLevel) override {
    // Scrolled to when it moves; a scroll of the reader's own keeps it otherwise.
    if (line >= 0 && line != fPaint.markedLine) ScrollToLine(line);
    fPaint.markedLine = line;
    fPaint.markerOfTopLevel = topLevel;
    fView->Invalidate();
  }
  sLONG GetMarkedLine() const override { return fPaint.markedLine; }
  void SetSearchHighlight(const VString& text) override {
    if (text.IsEmpty()) {
      fPaint.marks = nullptr;
    } else {
      fPaint.marks = [text](const VString& line, std::vector<std::pair<sLONG, sLONG>>& out) {
        const auto shown = line.View(), sought = text.View();
        for (size_t at = shown.find(sought); at != shown.npos; at = shown.find(sought, at + sought.size()))
          out.emplace_back(sLONG(at), sLONG(sought.size()));
      };
    }
    fView->Invalidate();
  }
  void SetInsertMode(sLONG mode) override {
    if (mode == 0 || mode == 1) fInsertMode = mode;
  }
  sLONG GetInsertMode() const override { return fInsertMode; }
  void BeginUndoGroup() override {
    if (fGroupDepth++ == 0) fGroupStarted = false;
  }
  void EndUndoGroup() override {
    if (fGroupDepth > 0) --fGroupDepth;
  }
  void ScrollToLine(sLONG line) override {
    const sLONG row = RowOf(line);
    const sLONG rows = std::max<sLONG>(1, sLONG(fView->GetBounds().GetHeight() / fMetrics.lineHeight));
    if (row < fTopRow) fTopRow = row;
    if (row >= fTopRow + rows) fTopRow = row - rows + 1;
    fPaint.topRow = fTopRow;
  }
  sLONG GetTopRow() const override { return fTopRow; }
  void SetTipProvider(TipProvider provider) override { fTips = std::move(provider); }
  void ShowScrollBar(bool show) override {
    if (show && !fScrollBar) {
      fScrollBar = VRefPtr<VScrollBar>::Adopt(new VScrollBar(VRect(0, 0, VScrollBar::kThickness, 0), true));
      fScrollBar->SetAction([this](sLONG value) {
        if (fSyncingScrollBar) return;
        fTopRow = fPaint.topRow = value;
        fView->Invalidate();
      });
    }
    fScrollShown = show;
    fView->Invalidate();
  }
  bool IsScrollBarShown() const override { return fScrollShown; }

  // What the view does.
  void Draw(VGraphicContext* gc) {
    fPaint.showCaret = fView->IsShowingFocus();
    const GReal width = TextWidth();
    DrawCodeLines(gc, *fShown, fMetrics, fColors, fPaint, width, fView->GetBounds().GetHeight());
    if (fScrollShown) {
      // The bar draws in its own coordinates.
      SyncScrollBar();
      const VRect place = fScrollBar->GetBounds();
      gc->SaveContext();
      VAffineTransform move;
      move.Translate(place.GetX(), place.GetY());
      gc->ConcatTransform(move);
      fScrollBar->DoDraw(gc, VRect(0, 0, place.GetWidth(), place.GetHeight()));
      gc->RestoreContext();
    }
    // The tip, in a box under its line.
    const sLONG row = fTip.IsEmpty() ? -1 : RowOf(fTipLine) - fTopRow;
    if (row < 0) return;
    const GReal y = (row + 1) * fMetrics.lineHeight + 2;
    const GReal boxWidth = std::min<GReal>(fTip.GetLength() * fMetrics.charWidth + 8, width - fTipX - 2);
    gc->SetFillColor(VColor(255, 255, 225));
    gc->FillRect(VRect(fTipX, y, boxWidth, fMetrics.lineHeight + 2));
    gc->SetLineColor(VColor(0, 0, 0));
    gc->FrameRect(VRect(fTipX, y, boxWidth, fMetrics.lineHeight + 2));
    gc->SetFont(fMetrics.font.Get());
    gc->SetTextColor(VColor(0, 0, 0));
    gc->DrawText(fTip, VPoint(fTipX + 4, y + 1 + fMetrics.ascent));
  }
  // The pointer over the area: a tip once it rests; moving takes the tip away.
  void PointerAt(const VPoint& pos) {
    if (pos == fRestPoint) return;
    fRestPoint = pos;
    fRestSince = VSystem::GetCurrentTicks();
    fRestTipped = false;
    HideTip();
  }
  void PointerGone() {
    fRestPoint = VPoint(-1, -1);
    HideTip();
  }
  void Idle() {
    if (fRestTipped || fDraggingFrom >= 0 || fRestPoint.GetX() < 0) return;
    if (VSystem::GetCurrentTicks() - fRestSince < kTipDelay) return;
    fRestTipped = true;
    sLONG line = 0, position = 0;
    VString tip;
    if (!fTips || !HitText(fRestPoint, line, position, false) || !fTips(line, position, tip) || tip.IsEmpty()) return;
    fTip = tip;
    fTipLine = line;
    fTipX = std::clamp<GReal>(fRestPoint.GetX(), CodeEditorMetrics::kGutterWidth,
                              std::max<GReal>(fView->GetBounds().GetWidth() - 40, CodeEditorMetrics::kGutterWidth));
    fView->Invalidate();
  }
  const VString& GetShownTip() const override { return fTip; }
  void HideTip() {
    if (fTip.IsEmpty()) return;
    fTip.Clear();
    fView->Invalidate();
  }
  // A press on the scroll bar, and the moves and release of the press it took: true when the
  // bar has it.
  bool ScrollBarPress(const VPoint& pos, VMouseEvent* event) {
    if (!fScrollShown || pos.GetX() < TextWidth()) return false;
    HideTip();
    SyncScrollBar();
    fScrollHeld = true;
    fScrollBar->DoMouseDown(InScrollBar(pos), event);
    return true;
  }
  bool ScrollBarMove(const VPoint& pos, VMouseEvent* event) {
    if (!fScrollHeld) return false;
    fScrollBar->DoMouseMoved(InScrollBar(pos), event);
    return true;
  }
  bool ScrollBarRelease(const VPoint& pos, VMouseEvent* event) {
    if (!fScrollHeld) return false;
    fScrollHeld = false;
    fScrollBar->DoMouseUp(InScrollBar(pos), event);
    fView->Invalidate();
    return true;
  }
  // A second click on the text selects the word under it (a variable's name with its prefix).
  void Press(const VPoint& pos, bool shift, bool context, sLONG clicks = 1) {
    // A press is where the pointer rests next.
    fRestPoint = pos;
    fRestSince = VSystem::GetCurrentTicks();
    fRestTipped = false;
    HideTip();
    if (context) {
      fSignals.contextMenuRequested.Trigger(sLONG(pos.GetX()), sLONG(pos.GetY()), false);
      return;
    }
    const std::vector<sLONG> visible = GetVisibleCodeLines(*fShown);
    const sLONG row = fTopRow + sLONG(pos.GetY() / fMetrics.lineHeight);
    if (row < 0 || row >= sLONG(visible.size())) return;
    const sLONG line = visible[size_t(row)];
    using M = CodeEditorMetrics;
    if (pos.GetX() < M::kBreakZone) {
      fSignals.breakPointClicked.Trigger(line);
    } else if (pos.GetX() < M::kFoldLeft) {
      // The marker is taken where it is, and let go on another line.
      if (line == fPaint.markedLine) fDraggingFrom = line;
    } else if (pos.GetX() < M::kGutterWidth) {
      if (fShown->GetLine(line).opensBlock && fShown->GetLine(line).foldRange > 0)
        fShown->SetLineFolded(line, !fShown->IsLineFolded(line));
    } else {
      sLONG hitLine = 0, position = 0;
      HitText(pos, hitLine, position);
      sLONG startPosition = 0, endPosition = 0, startLine = 0, endLine = 0;
      fShown->GetSelection(startPosition, endPosition, startLine, endLine);
      if (shift)
        SelectOrdered(startLine, startPosition, hitLine, position);
      else if (clicks == 2 && HitText(pos, hitLine, position, false))
        SelectWordAt(hitLine, position);
      else
        fShown->SelectRange(position, position, hitLine, hitLine, false);
      Changed(true);
    }
    fView->Invalidate();
  }
  void Release(const VPoint& pos) {
    if (fDraggingFrom < 0) return;
    const sLONG from = fDraggingFrom;
    fDraggingFrom = -1;
    const std::vector<sLONG> visible = GetVisibleCodeLines(*fShown);
    const sLONG row = fTopRow + sLONG(pos.GetY() / fMetrics.lineHeight);
    if (row >= 0 && row < sLONG(visible.size()) && visible[size_t(row)] != from)
      fSignals.markerDragged.Trigger(from, visible[size_t(row)]);
  }
  void Wheel(GReal steps) {
    const sLONG rows = sLONG(GetVisibleCodeLines(*fShown).size());
    fTopRow = std::clamp<sLONG>(fTopRow + sLONG(steps * 3), 0, std::max<sLONG>(rows - 1, 0));
    fPaint.topRow = fTopRow;
    fView->Invalidate();
  }
  bool Key(VKeyEvent* event);

 private:
  struct Snapshot {
    VString text;
    sLONG startPosition = 0, endPosition = 0, startLine = 0, endLine = 0;
  };

  GReal TextWidth() const {
    const GReal width = fView->GetBounds().GetWidth();
    return fScrollShown ? std::max<GReal>(width - VScrollBar::kThickness, 0) : width;
  }
  // The bar along the right edge, its range the rows that can come first, a page the rows shown.
  void SyncScrollBar() {
    const VRect bounds = fView->GetBounds();
    const sLONG rows = sLONG(GetVisibleCodeLines(*fShown).size());
    const sLONG shown = std::max<sLONG>(1, sLONG(bounds.GetHeight() / fMetrics.lineHeight));
    fSyncingScrollBar = true;
    fScrollBar->SetBoundsQuietly(VRect(TextWidth(), 0, VScrollBar::kThickness, bounds.GetHeight()));
    fScrollBar->SetRange(std::max<sLONG>(rows - shown, 0), shown);
    fScrollBar->SetValue(fTopRow);
    fSyncingScrollBar = false;
  }
  VPoint InScrollBar(const VPoint& pos) const {
    return VPoint(pos.GetX() - fScrollBar->GetBounds().GetX(), pos.GetY() - fScrollBar->GetBounds().GetY());
  }
  sLONG RowOf(sLONG line) const {
    const std::vector<sLONG> visible = GetVisibleCodeLines(*fShown);
    auto at = std::upper_bound(visible.begin(), visible.end(), line);
    return std::max<sLONG>(sLONG(at - visible.begin()) - 1, 0);
  }
  // The line and position at a point: the caret's place nearest to it, or (`caret` false) the
  // character under it.
  bool HitText(const VPoint& pos, sLONG& outLine, sLONG& outPosition, bool caret = true) const {
    const std::vector<sLONG> visible = GetVisibleCodeLines(*fShown);
    const sLONG row = fTopRow + sLONG(pos.GetY() / fMetrics.lineHeight);
    if (row < 0 || row >= sLONG(visible.size())) return false;
    outLine = visible[size_t(row)];
    const GReal columns = (pos.GetX() - GetCodeTextLeft(*fShown, fMetrics, outLine)) / fMetrics.charWidth;
    const sLONG column = sLONG(std::floor(columns + (caret ? 0.5 : 0)));
    outPosition = GetCodePositionAtColumn(*fShown, outLine, std::max<sLONG>(column, 0));
    return pos.GetX() >= CodeEditorMetrics::kGutterWidth;
  }
  void SelectWordAt(sLONG line, sLONG position) {
    const VString& text = fShown->GetLine(line).text;
    const auto inWord = [&text](sLONG at) {
      const UniChar c = text[at];
      return c == u'_' || c == u'$' || c >= 128 || (c >= u'0' && c <= u'9') || ((c | 0x20) >= u'a' && (c | 0x20) <= u'z');
    };
    sLONG from = std::clamp<sLONG>(position, 0, text.GetLength()), to = from;
    while (from > 0 && inWord(from - 1)) --from;
    while (to < text.GetLength() && inWord(to)) ++to;
    fShown->SelectRange(from, to, line, line, false);
  }
  void SelectOrdered(sLONG anchorLine, sLONG anchorPosition, sLONG line, sLONG position) {
    if (line < anchorLine || (line == anchorLine && position < anchorPosition)) {
      std::swap(line, anchorLine);
      std::swap(position, anchorPosition);
    }
    fShown->SelectRange(anchorPosition, position, anchorLine, line, false);
  }
  Snapshot Take() const {
    Snapshot shot;
    fShown->GetText(shot.text);
    fShown->GetSelection(shot.startPosition, shot.endPosition, shot.startLine, shot.endLine);
    return shot;
  }
  void Restore(const Snapshot& shot) {
    const bool readOnly = fShown->IsReadOnly();
    fShown->SetReadOnly(false);
    fShown->SetText(shot.text);
    fShown->SetReadOnly(readOnly);
    fShown->SelectRange(shot.startPosition, shot.endPosition, shot.startLine, shot.endLine, true);
  }
  // One step of undo before a change, unless the open group has one already.
  void RememberForUndo() {
    if (fGroupDepth > 0 && fGroupStarted) return;
    fGroupStarted = fGroupDepth > 0;
    fUndo.push_back(Take());
    fRedo.clear();
  }
  void StepBack(std::vector<Snapshot>& from, std::vector<Snapshot>& to) {
    if (from.empty() || fShown->IsReadOnly()) return;
    to.push_back(Take());
    Restore(from.back());
    from.pop_back();
    fSignals.textChanged.Trigger(0, 0);
    Changed(true);
  }
  // The selection replaced by the text, as one step of undo; nothing in a read-only area.
  void Replace(const VString& text) {
    if (fShown->IsReadOnly()) return;
    RememberForUndo();
    sLONG startPosition = 0, endPosition = 0, startLine = 0, endLine = 0;
    fShown->GetSelection(startPosition, endPosition, startLine, endLine);
    const sLONG before = fShown->GetLineCount();
    fShown->ReplaceSelection(text, false);
    // The document keeps the changed lines for the host's syntax services to take.
    fSignals.textChanged.Trigger(startLine, fShown->GetLineCount() - before);
    Changed(true);
  }
  void Changed(bool caret) {
    if (caret) {
      sLONG startPosition = 0, endPosition = 0, startLine = 0, endLine = 0;
      fShown->GetSelection(startPosition, endPosition, startLine, endLine);
      ScrollToLine(endLine);
      fSignals.caretChanged.Trigger();
    }
    fView->Invalidate();
  }

  CodeEditorDocument fOwnDocument;
  // What is shown: the own document or the host's.
  CodeEditorDocument* fShown = &fOwnDocument;
  KeyFilter fKeyFilter;
  PressFilter fPressFilter;
  Signals fSignals;
  CodeEditorMetrics fMetrics;
  CodeEditorColors fColors;
  CodeEditorPaint fPaint;
  VRefPtr<VCodeEditorView> fView;
  TipProvider fTips;
  VString fTip;
  sLONG fTipLine = 0;
  GReal fTipX = 0;
  VPoint fRestPoint{-1, -1};
  uLONG fRestSince = 0;
  bool fRestTipped = false;
  GReal fLineHeight = 0;
  sLONG fTopRow = 0;
  VRefPtr<VScrollBar> fScrollBar;
  bool fScrollShown = false, fScrollHeld = false, fSyncingScrollBar = false;
  sLONG fInsertMode = 0;
  sLONG fDraggingFrom = -1;
  sLONG fGroupDepth = 0;
  bool fGroupStarted = false;
  std::vector<Snapshot> fUndo, fRedo;
  // Where the keys' selection started and where its moving end is: the document keeps its
  // selection in order, which does not say which end moves.
  struct KeySelection {
    sLONG anchorLine = 0, anchorPosition = 0, line = 0, position = 0;
  };
  std::optional<KeySelection> fKeySelection;
};

bool VCodeEditorArea::Key(VKeyEvent* event) {
  sLONG startPosition = 0, position = 0, startLine = 0, line = 0;
  fShown->GetSelection(startPosition, position, startLine, line);
  const bool shift = event->IsShiftKeyDown();
  // A selection the keys made moves the end they moved last, while nothing else changed it.
  sLONG anchorLine = startLine, anchorPosition = startPosition;
  if (const KeySelection* k = fKeySelection ? &*fKeySelection : nullptr; shift && k) {
    sLONG fromPosition = k->anchorPosition, toPosition = k->position, fromLine = k->anchorLine, toLine = k->line;
    if (toLine < fromLine || (toLine == fromLine && toPosition < fromPosition)) {
      std::swap(fromLine, toLine);
      std::swap(fromPosition, toPosition);
    }
    if (fromLine == startLine && fromPosition == startPosition && toLine == line && toPosition == position) {
      anchorLine = k->anchorLine;
      anchorPosition = k->anchorPosition;
      line = k->line;
      position = k->position;
    }
  }
  fKeySelection.reset();
  const sLONG length = fShown->GetLine(line).text.GetLength();
  auto moveTo = [&](sLONG toLine, sLONG toPosition) {
    if (shift) {
      SelectOrdered(anchorLine, anchorPosition, toLine, toPosition);
      fKeySelection = KeySelection{anchorLine, anchorPosition, toLine, toPosition};
    } else {
      fShown->SelectRange(toPosition, toPosition, toLine, toLine, true);
    }
    Changed(true);
  };
  if (event->IsControlKeyDown()) {
    const VString& text = event->GetText();
    const uLONG key = event->GetKeyCode();
    const UniChar c = text.IsEmpty() ? UniChar(key) : UniChar(text[0] | 0x20);
    if (c == u'a') return SelectAll(), true;
    if (c == u'c') return Copy(VScrap::GetPublicScrap()), true;
    if (c == u'x') return Cut(VScrap::GetPublicScrap()), true;
    if (c == u'v') return Paste(VScrap::GetPublicScrap()), true;
    if (c == u'z') return shift ? Redo() : Undo(), true;
    return false;
  }
  switch (event->GetKeyCode()) {
    case kKeyLeft:
      if (position > 0) moveTo(line, position - 1);
      else if (line > 0) moveTo(line - 1, fShown->GetLine(line - 1).text.GetLength());
      return true;
    case kKeyRight:
      if (position < length) moveTo(line, position + 1);
      else if (line + 1 < fShown->GetLineCount()) moveTo(line + 1, 0);
      return true;
    case kKeyUp:
    case kKeyDown: {
      const std::vector<sLONG> visible = GetVisibleCodeLines(*fShown);
      auto at = std::find(visible.begin(), visible.end(), line);
      if (at == visible.end()) return true;
      if (event->GetKeyCode() == kKeyUp && at != visible.begin()) --at;
      if (event->GetKeyCode() == kKeyDown && at + 1 != visible.end()) ++at;
      moveTo(*at, GetCodePositionAtColumn(*fShown, *at, GetCodeColumn(*fShown, line, position)));
      return true;
    }
    case kKeyHome: moveTo(line, 0); return true;
    case kKeyEnd: moveTo(line, length); return true;
    case kKeyInsert: fInsertMode = 1 - fInsertMode; return true;
    case kKeyReturn:
    case kKeyEnter: Replace(VString("\r")); return true;
    case kKeyTab: Replace(VString("\t")); return true;
    case kKeyBackspace:
    case kKeyDelete: {
      if (fShown->IsReadOnly()) return true;
      const bool back = event->GetKeyCode() == kKeyBackspace;
      if (fShown->IsSelectionEmpty()) {
        if (back && position > 0) fShown->SelectRange(position - 1, position, line, line, false);
        else if (back && line > 0) fShown->SelectRange(fShown->GetLine(line - 1).text.GetLength(), 0, line - 1, line, false);
        else if (!back && position < length) fShown->SelectRange(position, position + 1, line, line, false);
        else if (!back && line + 1 < fShown->GetLineCount()) fShown->SelectRange(position, 0, line, line + 1, false);
        else return true;
      }
      Replace(VString());
      return true;
    }
    case kKeyEscape: return false;
    default: break;
  }
  const VString& text = event->GetText();
  if (text.IsEmpty() || text[0] < 32) return false;
  if (fShown->IsReadOnly()) return true;
  // Typing over takes the character under the caret with it, not the line's end.
  if (fInsertMode == 1 && fShown->IsSelectionEmpty() && position < length)
    fShown->SelectRange(position, std::min(position + text.GetLength(), length), line, line, false);
  Replace(text);
  fSignals.keyTyped.Trigger(uLONG(text[0]));
  return true;
}

void VCodeEditorView::DoDraw(VGraphicContext* gc, const VRect&) { fArea.Draw(gc); }

bool VCodeEditorView::DoMouseDown(const VPoint& pos, VMouseEvent* event) {
  if (fArea.ScrollBarPress(pos, event) || fArea.FilterPress(pos, event)) return true;
  fArea.Press(pos, event && event->IsShiftKeyDown(), event && event->IsContextualMenuEvent(),
              event ? event->GetClickCount() : 1);
  return true;
}

bool VCodeEditorView::DoMouseUp(const VPoint& pos, VMouseEvent* event) {
  if (fArea.ScrollBarRelease(pos, event)) return true;
  fArea.Release(pos);
  return true;
}

bool VCodeEditorView::DoMouseWheel(VMouseEvent* event) {
  if (!event || event->GetWheelDeltaY() == 0) return false;
  fArea.Wheel(event->GetWheelDeltaY());
  return true;
}

bool VCodeEditorView::DoKeyDown(VKeyEvent* event) {
  if (!event) return false;
  if (fArea.FilterKey(event)) return true;
  return fArea.Key(event);
}

bool VCodeEditorView::DoMouseMoved(const VPoint& pos, VMouseEvent* event) {
  if (fArea.ScrollBarMove(pos, event)) return true;
  fArea.PointerAt(pos);
  return true;
}

void VCodeEditorView::DoMouseLeave() { fArea.PointerGone(); }

void VCodeEditorView::DoIdle() { fArea.Idle(); }

class VCodeEditorComponent final : public CAreaComponent {
 public:
  OsType GetComponentType() const override { return kCodeEditorComponentType; }
  // One kind: the code area.
  sLONG CountAreaKinds() const override { return 2; }
  void GetAreaKindName(sLONG kind, VString& out) const override { out = kind == 1 ? VString("code") : VString(); }
  CAreaInstance* NewArea(const VString&, const VUUID&, const VUUID&, sLONG) override { return NewCodeEditorArea(); }
};

CComponent* CreateCodeEditorComponent() { return new VCodeEditorComponent(); }

}  // namespace

ICodeEditorArea* NewCodeEditorArea() { return new VCodeEditorArea(); }

void RegisterCodeEditorComponent(bool registered) {
  VComponentManager::RegisterComponentCreator(kCodeEditorComponentType, registered ? &CreateCodeEditorComponent : nullptr);
}

}  // namespace nexa
