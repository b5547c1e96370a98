#include "forms/objects/controls/VFormObjectTextEdit_ContextMenu.h"

#include <string>

#include "app/base/VQzLocalizationManager.h"
#include "forms/VFormContext.h"
#include "forms/objects/controls/VFormObject_TextEdit.h"
#include "forms/saisierec.h"
#include "platform/fenestra/VColorPanel.h"
#include "platform/fenestra/VContextualMenu.h"
#include "platform/fenestra/VFontPanel.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VStyledTextEditView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VFont.h"

using nexa::sLONG;
using nexa::uLONG;
using nexa::VMenu;
using nexa::VString;
using nexa::VTextStyle;

namespace {

enum : sLONG { kTagSize = 4, kTagStyle = 5, kTagRoot = 6, kTagTextColor = 7, kTagBackColor = 9, kTagRecentFonts = 10 };
enum : sLONG { kCut = 1, kCopy = 2, kPaste = 3, kFontPanel = 11, kFirstSpelling = 1000, kOtherColor = 1 };

const sLONG kSizes[] = {8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24, 26, 28, 32, 36, 48, 72};
const uLONG kTextColors[] = {0x000000, 0xAA753F, 0xCC7A02, 0xEF6B00, 0xD81E05, 0xBF30B5, 0x6607A5, 0x0051BA, 0x0099B5,
                             0x009E60, 0x4BB51E, 0xBAD80A, 0x877530, 0x66594C, 0x777772, 0x3F6075, 0x66746B, 1};
const uLONG kBackColors[] = {0xFFFFFF, 0xEDD3B5, 0xFCBF49, 0xFF993F, 0xF9827F, 0xE29ED6, 0xB591D1, 0xA8CEE2, 0x72D1DD,
                             0x96D8AF, 0xB5DF95, 0xE0EA68, 0xCFD1A5, 0xBAAA9E, 0xC4C1BA, 0xAFBCBF, 0xA0AE9E, 1};

VString Id(sLONG tag, uLONG value) { return VString((std::to_string(tag) + ":" + std::to_string(value)).c_str()); }

VString Label(const char* key) {
  VString text;
  GetLocalizedStringByKeyString(VString((std::string(":xliff:") + key).c_str()), text);
  return text;
}

nexa::VColor ColorOf(uLONG rgb) { return nexa::VColor(nexa::uBYTE(rgb >> 16), nexa::uBYTE(rgb >> 8), nexa::uBYTE(rgb)); }

// The attribute over the whole selection: 1 set on every character, 0 on none, 2 mixed.
sLONG SelectionState(const nexa::VStyledTextEditView& view, VTextStyle::Tristate (VTextStyle::*get)() const) {
  sLONG start, end;
  view.GetSelection(start, end);
  if (start == end) end = start + 1;
  sLONG on = 0, off = 0;
  for (sLONG i = start; i < end && i < view.GetText().GetLength(); ++i) {
    VTextStyle::Tristate value = VTextStyle::kUnset;
    for (const VTextStyle& run : view.GetStyles())
      if (run.GetBegin() <= i && i < run.GetEnd() && (run.*get)() != VTextStyle::kUnset) value = (run.*get)();
    (value == VTextStyle::kOn ? on : off)++;
  }
  return on && off ? 2 : on ? 1 : 0;
}

}  // namespace

uLONG VFormObjectTextEdit_ContextMenu::TextColorValue(sLONG item) { return item >= 0 && item < 18 ? kTextColors[item] : 0; }
uLONG VFormObjectTextEdit_ContextMenu::BackColorValue(sLONG item) { return item >= 0 && item < 18 ? kBackColors[item] : 0; }

namespace {

// The text entry as the menu's target.
class EntryTarget : public IStyledTextMenuTarget {
 public:
  explicit EntryTarget(VFormObject_TextEdit* entry) : fEntry(entry) {}
  nexa::VStyledTextEditView* GetMenuTextView() const override { return fEntry ? fEntry->GetTextView() : nullptr; }
  bool IsMenuTextCurrent() const override { return fEntry->IsControllerCurrentObject(); }
  bool IsMenuTextStyled() const override { return !fEntry->IsReadOnly() && fEntry->IsStyledText(); }
  bool CutMenuText() override { return fEntry->Cut(); }
  bool CopyMenuText() override { return fEntry->Copy(); }
  bool PasteMenuText() override { return fEntry->Paste(); }
  void ShowMenuFontPanel() override { fEntry->ShowFontPanel(); }
  void MenuTextChanged() override {
    // A change of the text is an edit: the object is modified and its methods hear of it once.
    fEntry->SetModified(true);
    fEntry->TextChangedByCommand();
  }

 private:
  VFormObject_TextEdit* fEntry;
};

}  // namespace

VMenu* VFormObjectTextEdit_ContextMenu::NewMenu(bool readOnly, VFormPoint& ioPoint) const {
  auto* entry = dynamic_cast<VFormObject_TextEdit*>(GetObject());
  if (!entry) return nullptr;
  return NewStyledTextMenu(EntryTarget(entry), readOnly, ioPoint);
}

bool VFormObjectTextEdit_ContextMenu::Dispatch(const VString& chosen) {
  auto* entry = dynamic_cast<VFormObject_TextEdit*>(GetObject());
  if (!entry) return false;
  EntryTarget target(entry);
  return DispatchStyledTextMenu(target, chosen);
}

VMenu* NewStyledTextMenu(const IStyledTextMenuTarget& target, bool readOnly, VFormPoint& ioPoint) {
  nexa::VStyledTextEditView* view = target.GetMenuTextView();
  if (!view) return nullptr;
  auto* root = new VMenu();
  sLONG start, end;
  view->GetSelection(start, end);
  // Only a caret: the menu opens beside it rather than over it.
  if (start >= end) ioPoint.h = nexa::sWORD(ioPoint.h + 8);
  const bool current = target.IsMenuTextCurrent();
  if (current && view->IsEnabledContinuousSpellCheck()) {
    std::vector<nexa::VSpellMenuItem> items;
    bool suggestions = false;
    view->GetSpellCheckContextMenuItems(start, items, kFirstSpelling, suggestions);
    for (const nexa::VSpellMenuItem& item : items) {
      if (item.separator) {
        root->AppendSeparator();
        continue;
      }
      root->AppendItem(item.text, Id(kTagRoot, uLONG(item.id)))->SetEnabled(item.enabled);
    }
  }
  if (current) {
    if (root->CountItems() > 0) root->AppendSeparator();
    root->AppendItem(Label("CommonMenuItemCut"), Id(kTagRoot, kCut))->SetEnabled(!readOnly);
    root->AppendItem(Label("CommonMenuItemCopy"), Id(kTagRoot, kCopy));
    root->AppendItem(Label("CommonMenuItemPaste"), Id(kTagRoot, kPaste))->SetEnabled(!readOnly);
  }
  if (current && !readOnly && target.IsMenuTextStyled()) {
    root->AppendSeparator();
    root->AppendItem(Label("CommonShowFontDialog"), Id(kTagRoot, kFontPanel))->SetChecked(nexa::VFontPanel::Get()->IsVisible());
    // The fonts used last, the selection's checked.
    std::vector<VString> recent;
    nexa::VFont::GetLastUsedFontNameList(recent);
    if (!recent.empty()) {
      VString selectionFont = view->GetFont() ? view->GetFont()->GetName() : VString();
      for (const VTextStyle& run : view->GetStyles())
        if (run.GetBegin() <= start && start < std::max(run.GetEnd(), start + 1) && run.HasFontName())
          selectionFont = run.GetFontName();
      nexa::VRefPtr<VMenu> fonts = nexa::VRefPtr<VMenu>::Adopt(new VMenu());
      for (size_t i = 0; i < recent.size(); ++i)
        fonts->AppendItem(recent[i], Id(kTagRecentFonts, uLONG(i)))->SetChecked(recent[i].EqualToString(selectionFont, true));
      root->AppendSubMenu(Label("CommonRecentFonts"), fonts.Get());
    }
    nexa::VRefPtr<VMenu> styles = nexa::VRefPtr<VMenu>::Adopt(new VMenu());
    const struct {
      uLONG value;
      const char* key;
      VTextStyle::Tristate (VTextStyle::*get)() const;
    } kStyles[] = {{1, "CommonBold", &VTextStyle::GetBold},
                   {2, "CommonItalic", &VTextStyle::GetItalic},
                   {4, "CommonUnderline", &VTextStyle::GetUnderline}};
    for (const auto& s : kStyles) {
      const sLONG state = SelectionState(*view, s.get);
      // The checked state tells the toggle what to do: 1 and 2 (mixed) turn it off.
      nexa::VMenuItem* item = styles->AppendItem(Label(s.key), Id(kTagStyle, s.value * 10 + uLONG(state)));
      item->SetChecked(state != 0);
    }
    nexa::VRefPtr<VMenu> sizes = nexa::VRefPtr<VMenu>::Adopt(new VMenu());
    sLONG selectionSize = -1;
    {
      sLONG s, e;
      view->GetSelection(s, e);
      for (const VTextStyle& run : view->GetStyles())
        if (run.GetBegin() <= s && s < std::max(run.GetEnd(), s + 1) && run.GetFontSize() > 0)
          selectionSize = sLONG(run.GetFontSize());
      if (selectionSize < 0 && view->GetFont()) selectionSize = sLONG(view->GetFont()->GetSize());
    }
    for (sLONG size : kSizes)
      sizes->AppendItem(VString(std::to_string(size).c_str()), Id(kTagSize, uLONG(size)))->SetChecked(size == selectionSize);
    nexa::VRefPtr<VMenu> textColors = nexa::VRefPtr<VMenu>::Adopt(new VMenu());
    nexa::VRefPtr<VMenu> backColors = nexa::VRefPtr<VMenu>::Adopt(new VMenu());
    for (sLONG n = 0; n < 18; ++n) {
      textColors->AppendItem(Label(("FrontColor_" + std::to_string(n)).c_str()), Id(kTagTextColor, kTextColors[n]));
      backColors->AppendItem(Label(("Color_" + std::to_string(n)).c_str()), Id(kTagBackColor, kBackColors[n]));
    }
    root->AppendSubMenu(Label("CommonStyle"), styles.Get());
    root->AppendSubMenu(Label("CommonSize"), sizes.Get());
    root->AppendSubMenu(Label("Color"), textColors.Get());
    root->AppendSubMenu(Label("AppCommonBackgroundColor"), backColors.Get());
  }
  return root;
}

void VFormObjectTextEdit_ContextMenu::Show(const VFormPoint& point, sLONG mode) {
  VFormPoint at = point;
  nexa::VRefPtr<VMenu> menu = nexa::VRefPtr<VMenu>::Adopt(NewMenu(mode != 0, at));
  if (!menu) return;
  saisierec* controller = GetObject()->GetInputController();
  nexa::VWindow window = controller ? nexa::VWindow::FindByNativeWindow(nexa::WindowID(controller->GetNativeWindow()))
                                    : nexa::VWindow();
  auto contextual = nexa::VRefPtr<nexa::VContextualMenu>::Adopt(new nexa::VContextualMenu(menu.Get()));
  const bool shown = !window.IsNull() && contextual->Show(window, nexa::VPoint(at.h, at.v));
  GetObject()->StopTracking();
  if (shown) Dispatch(contextual->GetChosenCommandID());
}

bool DispatchStyledTextMenu(IStyledTextMenuTarget& target, const VString& chosen) {
  nexa::VStyledTextEditView* view = target.GetMenuTextView();
  const std::string id = chosen.ToUTF8();
  const size_t colon = id.find(':');
  if (!view || colon == std::string::npos) return false;
  const sLONG tag = std::stol(id.substr(0, colon));
  const uLONG value = std::stoul(id.substr(colon + 1));
  const uLONG stamp = view->GetChangeStamp();
  sLONG start, end;
  view->GetSelection(start, end);
  auto apply = [&](VTextStyle style) {
    style.SetRange(start, end);
    view->ApplyStyle(style);
  };
  bool done = true;
  switch (tag) {
    case kTagRoot:
      if (value == kCut) return target.CutMenuText();
      if (value == kCopy) return target.CopyMenuText();
      if (value == kPaste) return target.PasteMenuText();
      if (value == kFontPanel) {
        nexa::VFontPanel* panel = nexa::VFontPanel::Get();
        if (panel->IsVisible()) {
          panel->Hide();
          return true;
        }
        // Beside the windows: each font chosen there applies to the selection.
        target.ShowMenuFontPanel();
        return true;
      }
      if (sLONG(value) >= kFirstSpelling) view->OnSpellCheckContextMenuSelectItem(sLONG(value));
      break;
    case kTagSize: {
      VTextStyle style;
      style.SetFontSize(nexa::GReal(value));
      apply(style);
      break;
    }
    case kTagStyle: {
      // The value is the style bit and the state it had: set (1) or mixed (2) turns it off.
      const uLONG bit = value / 10;
      const bool on = value % 10 == 0;
      VTextStyle style;
      if (bit == 1) style.SetBold(on);
      if (bit == 2) style.SetItalic(on);
      if (bit == 4) style.SetUnderline(on);
      apply(style);
      break;
    }
    case kTagTextColor:
    case kTagBackColor: {
      VTextStyle style;
      nexa::VColor color = ColorOf(value);
      if (value == kOtherColor) {
        nexa::VColorPanel* panel = nexa::VColorPanel::Get();
        if (!panel->ShouldRunAsModal() || !panel->RunModal()) break;
        color = panel->GetForeColor();
      }
      tag == kTagTextColor ? style.SetColor(color) : style.SetBackColor(color);
      apply(style);
      break;
    }
    case kTagRecentFonts: {
      std::vector<VString> recent;
      nexa::VFont::GetLastUsedFontNameList(recent);
      if (value >= recent.size() || recent[value].IsEmpty()) break;
      const VString name = recent[value];
      VTextStyle style;
      style.SetFontName(name);
      apply(style);
      nexa::VFont::AddLastUsedFontName(name);
      break;
    }
    default: done = false; break;
  }
  if (view->GetChangeStamp() != stamp) target.MenuTextChanged();
  return done;
}
