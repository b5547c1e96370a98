#pragma once
// The debug window's code view: the read-only code of the level shown, coloured as the method
// editor colours it, with a gutter that shows the break points and the current-line marker. A
// click in the gutter's left part toggles the line's break point; the marker dragged to another
// line makes that line the next to run; the pointer resting on a variable or field tips its
// value. The window keeps what the view shows (the view comes and goes with its form's area).
#include <functional>
#include <memory>
#include <vector>

#include "legacy/toolbox/docking/VPlugIn.h"
#include "platform/fundus/VString.h"

class VDebugCodeView;

struct DebugCodeText {
  // Geometry of the view, in pixels.
  static constexpr oldbox::sLONG kBreakZone = 16;  // a click left of it toggles the break point
  static constexpr oldbox::sLONG kGutterWidth = 34;  // the marker's column ends here
  static constexpr oldbox::sLONG kTextLeft = 40;

  // The lines and their styles (one per character).
  void SetLines(std::vector<nexa::VString> lines);
  nexa::sLONG GetLineCount() const { return nexa::sLONG(lines.size()); }
  // The 1-based line at a y of the view (its top line first), the line count + 1 past the last.
  nexa::sLONG LineAt(nexa::sLONG y) const;
  // The character of the line under an x of the view, 0-based, clamped to the line.
  nexa::sLONG PositionAt(nexa::sLONG line, nexa::sLONG x) const;
  // The selected lines joined by carriage returns, or the part of them selected.
  nexa::VString GetSelectedText() const;
  // The lines from `first` to `last` (1-based, in any order) selected; 0 clears.
  void Select(nexa::sLONG first, nexa::sLONG last);
  // A part of the lines selected: from a character of the first line (0-based) to one of the
  // last, that one left out; the same character of one line is a caret, which selects nothing.
  void SelectPart(nexa::sLONG firstLine, nexa::sLONG from, nexa::sLONG lastLine, nexa::sLONG to);
  bool IsPartSelected() const { return selectionFrom >= 0; }
  // The first line shown moves so that the line shows.
  void ScrollTo(nexa::sLONG line, nexa::sLONG viewHeight);

  std::vector<nexa::VString> lines;
  std::vector<std::vector<nexa::uBYTE>> styles;
  // Each line's nesting level, by which it is drawn indented as the method editor draws it.
  std::vector<nexa::sLONG> levels;
  // Where a line's text begins in the view.
  nexa::sLONG TextLeft(nexa::sLONG line) const;
  nexa::sLONG marked = 0;  // the marker's 1-based line, 0 none
  bool topLevel = true;    // the marker of the running level, else of a caller
  nexa::sLONG selectionStart = 0, selectionEnd = 0;  // 1-based lines, 0 none
  nexa::sLONG selectionFrom = -1, selectionTo = -1;  // the part's characters; -1 the whole lines
  nexa::sLONG topLine = 0;  // 0-based, the first line shown
  nexa::sLONG lineHeight = 18;
  nexa::sLONG charWidth = 7;
  nexa::sLONG fontSize = 12;
  nexa::VString fontName;
  // The tip shown, on its line at its x; empty none.
  nexa::VString tip;
  nexa::sLONG tipLine = 0, tipX = 0;

  // What the window does for the view; cleared when the window lets the view go.
  // The lines of the method's break points, and whether each is off.
  std::function<void(std::vector<nexa::sLONG>& outLines, std::vector<bool>& outDisabled)> breakPoints;
  std::function<void(nexa::sLONG line)> toggleBreakPoint;
  std::function<bool(nexa::sLONG line)> markerMoved;  // false: the marker stays
  std::function<bool(nexa::sLONG line, nexa::sLONG position, nexa::VString& out)> tipAt;
  // Where the pointer is in the view: the toolbox's window stands in for the host's, and only
  // the host's window knows where it lies on the screen. False: unknown.
  std::function<bool(nexa::sLONG& x, nexa::sLONG& y)> pointer;
  VDebugCodeView* view = nullptr;  // null while no view shows the text
};

class VDebugCodeView : public oldbox::VPlugIn {
 public:
  // Ticks the pointer rests before a tip.
  static constexpr oldbox::uLONG kTipDelay = 30;

  VDebugCodeView(std::shared_ptr<DebugCodeText> text, const oldbox::VString& name, oldbox::VAreaRecord* area);
  ~VDebugCodeView() override;

  void Draw(oldbox::VPainter& painter) override;
  bool DispatchClick(oldbox::VClic& click) override;
  void DispatchWheel(oldbox::VClic& click) override;
  void HandleAreaEvent(oldbox::VAreaRecord& area) override;

  // A press or release at a point of the view (what a click does): the gutter's left part
  // toggles the break point, a press on the marker takes it, its release on another line moves it
  // there, a press on the text selects the line (Shift: up to it).
  void Press(oldbox::sLONG x, oldbox::sLONG y, bool shift);
  void Release(oldbox::sLONG x, oldbox::sLONG y);
  bool IsDraggingMarker() const { return fDraggingMarker; }
  // The pointer rests at a point of the view: the tip of the word there, shown; false for none.
  bool RestAt(oldbox::sLONG x, oldbox::sLONG y);
  // Drawn again at the next update.
  void Refresh();

 private:
  std::shared_ptr<DebugCodeText> fText;
  bool fDraggingMarker = false;
  oldbox::sLONG fRestX = -1, fRestY = -1;
  oldbox::uLONG fRestSince = 0;
  bool fRestTipped = false;
};
