#pragma once
// The text of a styled text edit view: UTF-16 text, styled runs over it, and the history of
// edits for undo and redo. An edit replaces a range with a text; the runs follow (text typed at
// the end of a run takes its style); typing one character after another makes one undo step.
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/pictor/PictorTypes.h"
#include "platform/pictor/VTextReference.h"
#include "platform/pictor/VTextStyle.h"

namespace nexa {

// The format of the paragraphs that start in [begin, end): alignment, indents and tab stops, in
// points. Runs move with the text as the character runs do; a later run wins over an earlier.
struct VTextParagraphStyle {
  sLONG begin = 0, end = 0;
  AlignStyle align = AL_LEFT;
  GReal startIndent = 0, rightIndent = 0;
  std::vector<GReal> tabs;
  bool SameFormat(const VTextParagraphStyle& other) const {
    return align == other.align && startIndent == other.startIndent && rightIndent == other.rightIndent &&
           tabs == other.tabs;
  }
};

class VTextEditModel {
 public:
  const VString& GetText() const { return fText; }
  sLONG GetLength() const { return fText.GetLength(); }
  // A new text without styles and without history.
  void SetText(const VString& text);
  // A new text with its runs (and references), without history.
  void SetText(const VString& text, const std::vector<VTextStyle>& styles,
               const std::vector<VTextReference>& references = {});

  // Replaces [start, end) with the text (positions clamped); typing extends the last undo step
  // when it continues it. Answers the position after the inserted text.
  sLONG Replace(sLONG start, sLONG end, const VString& text, bool typing = false);

  const std::vector<VTextStyle>& GetStyles() const { return fStyles; }
  // The references, in the order of the text. An edit inside one makes its text plain.
  const std::vector<VTextReference>& GetReferences() const { return fRefs; }
  // The reference's text becomes another, in the style of its first character, without history.
  void SetReferenceText(size_t index, const VString& text);
  void SetReferences(const std::vector<VTextReference>& references) { fRefs = references; ++fStamp; }
  // A run over its range (clamped; nothing for an empty one); undoable.
  void ApplyStyle(const VTextStyle& style);
  void ClearStyles();
  // All the runs become these (an attribute taken off a range, say); undoable.
  void ReplaceStyles(const std::vector<VTextStyle>& styles);

  // The paragraph runs; the format of the paragraph that starts at a position (the defaults
  // without a run). ApplyParagraphStyle covers the paragraphs its range reaches; undoable.
  const std::vector<VTextParagraphStyle>& GetParagraphStyles() const { return fParaStyles; }
  VTextParagraphStyle GetParagraphStyleAt(sLONG paragraphStart) const;
  void ApplyParagraphStyle(const VTextParagraphStyle& style);
  void SetParagraphStyles(const std::vector<VTextParagraphStyle>& styles) { fParaStyles = styles; ++fStamp; }

  bool CanUndo() const { return fDone > 0; }
  bool CanRedo() const { return fDone < fHistory.size(); }
  // Each answers the range the step touched, for the selection.
  bool Undo(sLONG& selStart, sLONG& selEnd);
  bool Redo(sLONG& selStart, sLONG& selEnd);
  void ResetUndoRedo();
  // The steps made since the history stood at `mark` (an earlier GetUndoMark) become one, when
  // only the first of them changed the text and the others restyled it: an undo then takes back
  // a styled insertion whole.
  size_t GetUndoMark() const { return fDone; }
  void JoinStepsSince(size_t mark);
  // The next typing starts a new undo step.
  void BreakTyping() { fTyping = false; }
  // Grows with every change of the text or its styles.
  uLONG GetChangeStamp() const { return fStamp; }

  // The start and end of the word around a position.
  void GetWordAt(sLONG pos, sLONG& start, sLONG& end) const;
  // The start and end (the line break excluded) of the paragraph around a position.
  void GetParagraphAt(sLONG pos, sLONG& start, sLONG& end) const;

 private:
  struct Step {
    sLONG start;
    VString removed, inserted;
    std::vector<VTextStyle> stylesBefore, stylesAfter;
    std::vector<VTextReference> refsBefore, refsAfter;
    std::vector<VTextParagraphStyle> parasBefore, parasAfter;
  };
  void ReplaceRaw(sLONG start, sLONG end, const VString& text);
  void Record(Step step);
  // Undoes (forward false) or redoes the step; the range it touched.
  void Apply(const Step& step, bool forward, sLONG& selStart, sLONG& selEnd);

  VString fText;
  std::vector<VTextStyle> fStyles;
  std::vector<VTextReference> fRefs;
  std::vector<VTextParagraphStyle> fParaStyles;
  std::vector<Step> fHistory;
  size_t fDone = 0;
  bool fTyping = false;
  uLONG fStamp = 0;
};

}  // namespace nexa
