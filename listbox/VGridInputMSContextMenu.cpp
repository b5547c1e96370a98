#include "listbox/VGridInputMSContextMenu.h"

#include "listbox/VGridInputTextBox.h"
#include "platform/fenestra/VContextualMenu.h"
#include "platform/fenestra/VFontPanel.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VStyledTextEditView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VFont.h"

using namespace nexa;

VGridInputMSContextMenu::VGridInputMSContextMenu(VGridInputTextBox* editor) : fEditor(editor) {
  if (!editor) return;
  uLONG properties = kTextEntryAllowed | kTextSelectable;
  if (editor->IsMultiStyle()) properties |= kTextStyled;
  fView = VRefPtr<VStyledTextEditView>::Adopt(new VStyledTextEditView(nullptr, properties, VRect(0, 0, 200, 20)));
  fView->SetStyledText(editor->GetText(), editor->GetStyles());
  fView->Select(editor->GetSelectionStart(), editor->GetSelectionEnd());
}

VGridInputMSContextMenu::~VGridInputMSContextMenu() = default;

bool VGridInputMSContextMenu::IsMenuTextStyled() const { return fEditor && fEditor->IsMultiStyle(); }

VMenu* VGridInputMSContextMenu::NewMenu(VFormPoint& ioPoint) const { return NewStyledTextMenu(*this, false, ioPoint); }

bool VGridInputMSContextMenu::Dispatch(const VString& chosen) {
  if (!fView) return false;
  fChanged = false;
  const uLONG stamp = fView->GetChangeStamp();
  DispatchStyledTextMenu(*this, chosen);
  if (fView->GetChangeStamp() != stamp) fChanged = true;
  if (fChanged) TakeBack();
  return fChanged;
}

bool VGridInputMSContextMenu::Show(const VWindow& window, const VFormPoint& point) {
  VFormPoint at = point;
  VRefPtr<VMenu> menu = VRefPtr<VMenu>::Adopt(NewMenu(at));
  if (!menu || window.IsNull()) return false;
  auto contextual = VRefPtr<VContextualMenu>::Adopt(new VContextualMenu(menu.Get()));
  return contextual->Show(window, VPoint(at.h, at.v)) && Dispatch(contextual->GetChosenCommandID());
}

bool VGridInputMSContextMenu::CutMenuText() { return fView && fView->Cut(); }
bool VGridInputMSContextMenu::CopyMenuText() { return fView && fView->Copy(); }
bool VGridInputMSContextMenu::PasteMenuText() { return fView && fView->Paste(); }

void VGridInputMSContextMenu::ShowMenuFontPanel() {
  // The cell's editor goes at the end of the menu: the panel is chosen from at once.
  VFontPanel* panel = VFontPanel::Get();
  if (!fView || !panel->ShouldRunAsModal()) return;
  panel->SetFont(fView->GetFont());
  if (!panel->RunModal()) return;
  VRefPtr<VFont> font = VRefPtr<VFont>::Adopt(panel->RetainFont());
  if (!font) return;
  sLONG start = 0, end = 0;
  fView->GetSelection(start, end);
  VTextStyle style(start, end);
  style.SetFontName(font->GetName());
  style.SetFontSize(font->GetSize());
  fView->ApplyStyle(style);
}

void VGridInputMSContextMenu::TakeBack() {
  VString text;
  std::vector<VTextStyle> styles;
  std::vector<VTextReference> references;
  fView->GetContent(text, styles, references);
  sLONG start = 0, end = 0;
  fView->GetSelection(start, end);
  fEditor->SetStyledContent(text, fEditor->IsMultiStyle() ? styles : std::vector<VTextStyle>{}, start, end);
}
