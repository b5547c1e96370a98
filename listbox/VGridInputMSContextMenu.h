#pragma once
// The context menu of a list box cell being edited: the text entry's menu (Cut, Copy, Paste and,
// for a multi-style column, the style, size, colour and font of the selection) over the cell's
// editor. The editor's text is lent to a styled text view for the menu's life; what the chosen
// item does to it goes back into the editor.
#include "forms/objects/controls/VFormObjectTextEdit_ContextMenu.h"
#include "platform/fundus/VObject.h"

namespace nexa {
class VMenu;
class VStyledTextEditView;
class VWindow;
}  // namespace nexa
class VGridInputTextBox;

class VGridInputMSContextMenu : public IStyledTextMenuTarget {
 public:
  explicit VGridInputMSContextMenu(VGridInputTextBox* editor);
  ~VGridInputMSContextMenu() override;
  VGridInputMSContextMenu(const VGridInputMSContextMenu&) = delete;
  VGridInputMSContextMenu& operator=(const VGridInputMSContextMenu&) = delete;

  // The menu (retained), opening at the point or beside a caret there.
  nexa::VMenu* NewMenu(VFormPoint& ioPoint) const;
  // Does what the item chosen stands for; true when the editor's text changed.
  bool Dispatch(const nexa::VString& chosen);
  // Pops the menu up in the window and does the item chosen; true when the text changed.
  bool Show(const nexa::VWindow& window, const VFormPoint& point);

  // --- IStyledTextMenuTarget
  nexa::VStyledTextEditView* GetMenuTextView() const override { return fView.Get(); }
  bool IsMenuTextCurrent() const override { return true; }
  bool IsMenuTextStyled() const override;
  bool CutMenuText() override;
  bool CopyMenuText() override;
  bool PasteMenuText() override;
  void ShowMenuFontPanel() override;
  void MenuTextChanged() override { fChanged = true; }

 private:
  // The view's text and styles back into the editor.
  void TakeBack();

  VGridInputTextBox* fEditor;
  nexa::VRefPtr<nexa::VStyledTextEditView> fView;
  bool fChanged = false;
};
