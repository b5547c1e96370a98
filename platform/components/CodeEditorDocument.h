#pragma once
// The code editor's own document: a method's lines kept in memory with everything the syntax
// services and the editor's gutter store per line.
#include <map>
#include <set>
#include <vector>

#include "platform/components/ICodeEditorDocument.h"

class CodeEditorDocument : public ICodeEditorDocument {
 public:
  // What a line of the document holds.
  struct Line {
    nexa::VString text;
    std::vector<nexa::uBYTE> styles;  // one per character
    nexa::sLONG kind = kNoKind;
    nexa::sLONG level = 0;
    bool opensBlock = false, elseMark = false, branchMark = false;
    bool folded = false;
    nexa::sLONG foldRange = 0;
    nexa::VString closingText;
    bool continued = false;
    bool colorized = false;
    nexa::VString errorText, warningText;
    bool bookmark = false;
  };

  // Takes the params, disposed of with the document.
  explicit CodeEditorDocument(ISyntaxParams* params = nullptr);
  ~CodeEditorDocument() override;
  CodeEditorDocument(const CodeEditorDocument&) = delete;
  CodeEditorDocument& operator=(const CodeEditorDocument&) = delete;

  // The whole text, lines cut at CR, LF or CR LF; every line mark goes.
  void SetText(const nexa::VString& text);
  // Lines joined with carriage returns.
  void GetText(nexa::VString& out) const;
  const Line& GetLine(nexa::sLONG line) const { return fLines[size_t(line)]; }
  bool IsReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool readOnly) { fReadOnly = readOnly; }
  // Lines whose text changed since the last call (in increasing order), then forgotten.
  std::vector<nexa::sLONG> TakeChangedLines();
  // The first line of the last change that added or removed lines, how many lines it added
  // (negative when removed), -1 for none; then forgotten.
  void TakeLineShift(nexa::sLONG& outLine, nexa::sLONG& outDelta);

  // Gutter marks: a break point is known by the debugger's identifier on its line.
  void SetBreakMark(nexa::sLONG line, nexa::sLONG identifier);
  void ClearBreakMark(nexa::sLONG line);
  // 0 for none.
  nexa::sLONG GetBreakMark(nexa::sLONG line) const;
  const std::map<nexa::sLONG, nexa::sLONG>& GetBreakMarks() const { return fBreakMarks; }
  void ToggleBookmark(nexa::sLONG line);
  // The next bookmarked line after `line` (wrapping around), -1 for none.
  nexa::sLONG FindBookmark(nexa::sLONG line, bool forward) const;
  const nexa::VString& GetSyntaxTip() const { return fTip; }
  // Folded: marked so, and opening a block with lines under it.
  bool IsLineFolded(nexa::sLONG line) const;
  // Whether a folded line above hides the line.
  bool IsLineHidden(nexa::sLONG line) const;

  // ICodeEditorDocument
  void SetStyle(nexa::sLONG index, bool bold, bool italic, bool underline, nexa::uBYTE red, nexa::uBYTE green,
                nexa::uBYTE blue) override;
  void GetStyleFlags(nexa::sLONG style, bool& bold, bool& italic, bool& underline) const override;
  void GetStyleColor(nexa::sLONG style, nexa::uBYTE& red, nexa::uBYTE& green, nexa::uBYTE& blue) const override;
  void SetRunStyle(nexa::sLONG line, nexa::sLONG start, nexa::sLONG end, nexa::uBYTE style) override;
  void GetLineText(nexa::sLONG line, nexa::VString& out) const override;
  void GetLineStyles(nexa::sLONG line, std::vector<nexa::uBYTE>& out) const override;
  void SetLineFoldMarker(nexa::sLONG line, bool opensBlock, bool elseFlag, bool branchFlag) override;
  void SetLineFolded(nexa::sLONG line, bool folded) override;
  void SetLineClosingText(nexa::sLONG line, const nexa::VString& text) override;
  nexa::sLONG GetLineCount() const override { return nexa::sLONG(fLines.size()); }
  void SetLineLevel(nexa::sLONG line, nexa::sLONG level) override;
  void SetLineKind(nexa::sLONG line, nexa::sLONG kind) override;
  nexa::sLONG GetLineKind(nexa::sLONG line) const override;
  void SetLineContinued(nexa::sLONG line, bool continued) override;
  bool IsLineContinued(nexa::sLONG line) const override;
  void SetFoldRange(nexa::sLONG line, nexa::sLONG count) override;
  void GetSelection(nexa::sLONG& startPosition, nexa::sLONG& endPosition, nexa::sLONG& startLine,
                    nexa::sLONG& endLine) const override;
  void SelectRange(nexa::sLONG startPosition, nexa::sLONG endPosition, nexa::sLONG startLine, nexa::sLONG endLine,
                   bool scroll) override;
  bool IsSelectionEmpty() const override;
  // Refused (nothing changes) while the document is read-only.
  void ReplaceSelection(const nexa::VString& text, bool select) override;
  void GetSelectedText(nexa::VString& out, bool withFolded) const override;
  nexa::sLONG GetStatementLine(nexa::sLONG line) const override;
  nexa::sLONG GetLineIndex(nexa::sLONG methodLine) const override { return methodLine - 1; }
  nexa::sLONG GetDisplayLine(nexa::sLONG line) const override { return line; }
  ISyntaxParams* GetSyntaxParams() const override { return fParams; }
  void SetLineColorized(nexa::sLONG line, bool colorized) override;
  bool IsInSelection(nexa::sLONG line, nexa::sLONG position, bool inclusive) const override;
  void GetLineErrorText(nexa::sLONG line, nexa::VString& out) const override;
  void SetLineErrorText(nexa::sLONG line, const nexa::VString& text) override;
  void SetLineWarningText(nexa::sLONG line, const nexa::VString& text) override;
  void ShowSyntaxTip(const nexa::VString& text) override { fTip = text; }

 private:
  struct StyleEntry {
    bool bold = false, italic = false, underline = false;
    nexa::uBYTE red = 0, green = 0, blue = 0;
  };
  // The style's entry; a style never set is plain black.
  StyleEntry StyleOf(nexa::sLONG style) const;
  Line* At(nexa::sLONG line);
  const Line* At(nexa::sLONG line) const;
  void MarkChanged(nexa::sLONG line);
  // Keeps a position within the text: line 0..count-1, position 0..length.
  void Clamp(nexa::sLONG& line, nexa::sLONG& position) const;

  std::vector<Line> fLines;
  std::map<nexa::sLONG, StyleEntry> fStyles;
  nexa::sLONG fSelStartLine = 0, fSelStart = 0, fSelEndLine = 0, fSelEnd = 0;
  ISyntaxParams* fParams;
  bool fReadOnly = false;
  std::set<nexa::sLONG> fChanged;
  nexa::sLONG fShiftLine = -1, fShiftDelta = 0;
  std::map<nexa::sLONG, nexa::sLONG> fBreakMarks;  // line -> identifier
  nexa::VString fTip;
};
