#pragma once
// An entry area of styled (multi-style) text: parts of the text have their own font, size,
// style and colours. The value keeps the text as span text (the toolkit's tagged text), or as
// RTF when the object says so (a text read as RTF whenever it begins with "{\rtf"); the
// object shows it styled, also while it is not edited. A text whose tags do not read shows as it
// is, plain: nothing of it is lost.
#include "forms/objects/controls/VFormObject_TextEdit.h"

class VFormObject_TextEdit_MultiStyle : public VFormObject_TextEdit {
 public:
  using VFormObject_TextEdit::VFormObject_TextEdit;

  bool IsStyledText() const override { return true; }
  // 1: the value keeps the text as RTF; 0: as span text.
  nexa::sLONG GetTextFormat() const;
  // A text as the value keeps it, from span text.
  void ToStorageForm(const nexa::VString& spanText, nexa::VString& outText) const;
  // The span text of the whole text, or of the selection, as the user has it now.
  bool GetStyledText(nexa::VString& outText, bool selectionOnly) const;
  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;
  // The clipboard carries the selection's span text beside its plain text, and a paste of it
  // keeps its styles.
  bool Copy() override;
  bool Cut() override;
  bool Paste() override;
  // The kind of the clipboard that holds span text.
  static nexa::uWORD GetSpanTextScrapKind();
  // How its references show (nexa::kRefsShowValues or kRefsShowSources); not a change of the text.
  void SetReferenceDisplay(nexa::uLONG mask);
  nexa::uLONG GetReferenceDisplay() const;

 protected:
  VFormObject_TextEdit* NewSame(VObjectRecord* record, VDataSource* source) const override;
  void LoadIntoView(const nexa::VString& text) override;
  void ReadFromView(nexa::VString& outText) const override;
};
