#pragma once
// The document of a code editor area: the lines of one method's text with what the syntax
// services store per line (kind, nesting level, fold marks, error texts) and a style byte per
// character. Lines are 0-based indexes, positions 0-based character offsets within a line.
#include <cstdint>
#include <vector>

#include "platform/components/IStyleReceiver.h"
#include "platform/fundus/VString.h"

// The per-document context the syntax services find their method, database and table through.
class ISyntaxParams {
 public:
  // Deletes the whole object.
  virtual void Dispose() = 0;

 protected:
  virtual ~ISyntaxParams() = default;
};

class ICodeEditorDocument : public IStyleReceiver {
 public:
  // Line kind of a line not coloured yet.
  static constexpr nexa::sLONG kNoKind = -1;

  virtual void GetStyleFlags(nexa::sLONG style, bool& bold, bool& italic, bool& underline) const = 0;
  virtual void GetStyleColor(nexa::sLONG style, nexa::uBYTE& red, nexa::uBYTE& green, nexa::uBYTE& blue) const = 0;
  // Characters start to end (exclusive) of the line take the style.
  virtual void SetRunStyle(nexa::sLONG line, nexa::sLONG start, nexa::sLONG end, nexa::uBYTE style) = 0;
  virtual void GetLineText(nexa::sLONG line, nexa::VString& out) const = 0;
  virtual void GetLineStyles(nexa::sLONG line, std::vector<nexa::uBYTE>& out) const = 0;
  virtual void SetLineFoldMarker(nexa::sLONG line, bool opensBlock, bool elseFlag, bool branchFlag) = 0;
  virtual void SetLineFolded(nexa::sLONG line, bool folded) = 0;
  virtual void SetLineClosingText(nexa::sLONG line, const nexa::VString& text) = 0;
  virtual nexa::sLONG GetLineCount() const = 0;
  virtual void SetLineLevel(nexa::sLONG line, nexa::sLONG level) = 0;
  virtual void SetLineKind(nexa::sLONG line, nexa::sLONG kind) = 0;
  virtual nexa::sLONG GetLineKind(nexa::sLONG line) const = 0;
  virtual void SetLineContinued(nexa::sLONG line, bool continued) = 0;
  virtual bool IsLineContinued(nexa::sLONG line) const = 0;
  // The number of lines after the line that fold under it.
  virtual void SetFoldRange(nexa::sLONG line, nexa::sLONG count) = 0;
  virtual void GetSelection(nexa::sLONG& startPosition, nexa::sLONG& endPosition, nexa::sLONG& startLine,
                            nexa::sLONG& endLine) const = 0;
  virtual void SelectRange(nexa::sLONG startPosition, nexa::sLONG endPosition, nexa::sLONG startLine,
                           nexa::sLONG endLine, bool scroll) = 0;
  virtual bool IsSelectionEmpty() const = 0;
  virtual void ReplaceSelection(const nexa::VString& text, bool select) = 0;
  virtual void GetSelectedText(nexa::VString& out, bool withFolded) const = 0;
  // The line whose text holds the statement of the line (its first line when it goes on
  // over several).
  virtual nexa::sLONG GetStatementLine(nexa::sLONG line) const = 0;
  // The document's line of a 1-based line number of the method.
  virtual nexa::sLONG GetLineIndex(nexa::sLONG methodLine) const = 0;
  // The line value SelectRange takes for a line.
  virtual nexa::sLONG GetDisplayLine(nexa::sLONG line) const = 0;
  virtual ISyntaxParams* GetSyntaxParams() const = 0;
  virtual void SetLineColorized(nexa::sLONG line, bool colorized) = 0;
  virtual bool IsInSelection(nexa::sLONG line, nexa::sLONG position, bool inclusive) const = 0;
  virtual void GetLineErrorText(nexa::sLONG line, nexa::VString& out) const = 0;
  // An empty text clears.
  virtual void SetLineErrorText(nexa::sLONG line, const nexa::VString& text) = 0;
  virtual void SetLineWarningText(nexa::sLONG line, const nexa::VString& text) = 0;
  virtual void ShowSyntaxTip(const nexa::VString& text) = 0;
};
