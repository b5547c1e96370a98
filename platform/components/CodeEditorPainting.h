#pragma once
// How a code editor area lays out and draws its document: a gutter (break points, line numbers,
// fold boxes, the current-line marker) and the visible lines (those no folded line hides), each
// at its nesting depth, run by run of one style, with the caret's line, the selection, marked
// texts, error underlines and the closing text of a folded block.
#include <functional>
#include <utility>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VFont.h"

class CodeEditorDocument;
namespace nexa {
class VGraphicContext;
}  // namespace nexa

struct CodeEditorMetrics {
  static constexpr nexa::GReal kGutterWidth = 52;  // break points, line numbers, fold marks
  static constexpr nexa::GReal kBreakZone = 16;    // a click left of it sets or removes a break point
  static constexpr nexa::GReal kFoldLeft = 38;     // a click right of it, in the gutter, folds
  static constexpr nexa::GReal kTextInset = 4;
  static constexpr nexa::sLONG kTabColumns = 2;

  // The font of that name and size, measured.
  void SetFont(const nexa::VString& name, nexa::sLONG size);

  nexa::VRefPtr<nexa::VFont> font;
  nexa::GReal charWidth = 8, lineHeight = 16, ascent = 12;
};

struct CodeEditorColors {
  nexa::VColor background{255, 255, 255};
  nexa::VColor caretLine{255, 255, 255};
  nexa::VColor selection{180, 210, 255};
};

// The lines a folded line above does not hide, in order.
std::vector<nexa::sLONG> GetVisibleCodeLines(const CodeEditorDocument& document);
// The column of a position of the line (a tab takes kTabColumns), and back.
nexa::sLONG GetCodeColumn(const CodeEditorDocument& document, nexa::sLONG line, nexa::sLONG position);
nexa::sLONG GetCodePositionAtColumn(const CodeEditorDocument& document, nexa::sLONG line, nexa::sLONG column);
// Where the line's text starts.
nexa::GReal GetCodeTextLeft(const CodeEditorDocument& document, const CodeEditorMetrics& metrics, nexa::sLONG line);

struct CodeEditorPaint {
  nexa::sLONG topRow = 0;        // the first visible line shown
  nexa::sLONG markedLine = -1;   // the current-line marker's line, -1 none
  bool markerOfTopLevel = true;  // the marker of the running level (else of a caller)
  bool showCaret = true;
  bool showLineNumbers = true;
  // The parts of a line's text to mark (start, count).
  std::function<void(const nexa::VString& text, std::vector<std::pair<nexa::sLONG, nexa::sLONG>>& out)> marks;
};

void DrawCodeLines(nexa::VGraphicContext* gc, const CodeEditorDocument& document, const CodeEditorMetrics& metrics,
                   const CodeEditorColors& colors, const CodeEditorPaint& paint, nexa::GReal width, nexa::GReal height);
