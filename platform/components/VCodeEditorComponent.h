#pragma once
// The code editor component ('cecm', group 'area'): areas that show one text of code in a
// monospaced font, a style byte per character and what syntax services keep per line (kind,
// level, fold marks, errors), with a gutter of break points, line numbers, fold boxes and the
// current-line marker. The area edits its text (caret, selection, insert or overwrite, undo by
// groups) unless it is read-only, and tells its host what happened through signals raised in the
// task of each receiver: the host colours, sets break points and moves the marker.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/components/CodeEditorPainting.h"
#include "platform/components/VAreaComponent.h"
#include "platform/fundus_ipc/VSignal.h"

class CodeEditorDocument;

namespace nexa {
class VKeyEvent;
class VMouseEvent;

constexpr OsType kCodeEditorComponentType = MakeOsType('c', 'e', 'c', 'm');

// The commands of DoCommand (first value: a line from 0 where one is needed).
enum ECodeAreaCommand : sLONG {
  kCodeAreaSelectAll = 1,
  kCodeAreaFoldAll = 2,
  kCodeAreaUnfoldAll = 3,
  kCodeAreaGoToLine = 4,  // the caret to the line's start, the folds that hide it opened
  kCodeAreaToggleBookmark = 5,
  kCodeAreaNextBookmark = 6,
};

class ICodeEditorArea : public CAreaInstance {
 public:
  struct Signals {
    VSignalT<> caretChanged;
    // The first line that changed and how many lines the change added (negative: removed).
    VSignalT<sLONG, sLONG> textChanged;
    VSignalT<sLONG> breakPointClicked;       // a click in the gutter's break point column
    VSignalT<sLONG, sLONG> markerDragged;    // the current-line marker dragged from a line to another
    VSignalT<sLONG, sLONG, bool> contextMenuRequested;  // x, y in the area, from the keyboard
    VSignalT<uLONG> keyTyped;                // a character typed into the text
  };

  // What the area shows and edits: its lines with their marks, styles, caret and selection.
  virtual CodeEditorDocument& GetDocument() = 0;
  // A document of the host's shown and edited instead of the area's own (null: its own again);
  // the host keeps it alive while it is shown.
  virtual void SetDocument(CodeEditorDocument* document) = 0;
  // A host that edits the text its own way sees each key and press first: true takes it, and the
  // area does nothing more with it.
  using KeyFilter = std::function<bool(VKeyEvent* event)>;
  using PressFilter = std::function<bool(const VPoint& where, VMouseEvent* event)>;
  virtual void SetInputFilters(KeyFilter keys, PressFilter presses) = 0;
  // The first visible line shown (the host scrolls).
  virtual void SetTopRow(sLONG row) = 0;
  // The parts of each line to mark, by the host (null: none); SetSearchHighlight replaces them.
  virtual void SetMarks(std::function<void(const VString&, std::vector<std::pair<sLONG, sLONG>>&)> marks) = 0;
  virtual Signals& GetSignals() = 0;
  virtual void SetFont(const VString& name, sLONG size) = 0;
  // The height of a line, in pixels; 0 takes the font's.
  virtual void SetLineHeight(GReal height) = 0;
  virtual void SetColors(const CodeEditorColors& colors) = 0;
  virtual void ShowLineNumbers(bool show) = 0;
  // The current-line marker on a line (from 0; -1 none), of the running level or of a caller.
  virtual void SetMarkedLine(sLONG line, bool topLevel) = 0;
  virtual sLONG GetMarkedLine() const = 0;
  // Every occurrence of the text marked (empty: none).
  virtual void SetSearchHighlight(const VString& text) = 0;
  // 0 inserts what is typed, 1 types over.
  virtual void SetInsertMode(sLONG mode) = 0;
  virtual sLONG GetInsertMode() const = 0;
  // The edits between the two make one step of undo.
  virtual void BeginUndoGroup() = 0;
  virtual void EndUndoGroup() = 0;
  // The first line shown moves so that the line shows.
  virtual void ScrollToLine(sLONG line) = 0;
  // A vertical scroll bar along the right edge, for a host that lets the area scroll itself
  // (none by default: the host scrolls).
  virtual void ShowScrollBar(bool show) = 0;
  virtual bool IsScrollBarShown() const = 0;
  virtual sLONG GetTopRow() const = 0;
  // The tip of a word of the text at a point of the area (line and position from 0), by the host;
  // the area shows it under the word once the pointer rests there a moment (kTipDelay ticks).
  static constexpr uLONG kTipDelay = 30;
  using TipProvider = std::function<bool(sLONG line, sLONG position, VString& out)>;
  virtual void SetTipProvider(TipProvider provider) = 0;
  // The tip shown now; empty none.
  virtual const VString& GetShownTip() const = 0;
};

// Registers the component with the component manager (null: the type is removed).
void RegisterCodeEditorComponent(bool registered = true);
// A new area of the component, retained for the caller (what NewArea gives).
ICodeEditorArea* NewCodeEditorArea();

}  // namespace nexa
