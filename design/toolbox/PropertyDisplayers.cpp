#include "design/toolbox/PropertyDisplayers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/base/VQzLocalizationManager.h"
#include "design/specs/VLayoutObjectDrawingSpec.h"
#include "design/toolbox/PropertyCatalogue.h"
#include "design/toolbox/PropertyEditors.h"
#include "design/toolbox/PropertyList.h"
#include "legacy/compat/VQzPictureContainer.h"
#include "legacy/compat/ValueBridges.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/controls/VCheckBox.h"
#include "legacy/toolbox/controls/VDropDown.h"
#include "legacy/toolbox/controls/VEditBox.h"
#include "legacy/toolbox/controls/VMenuChooser.h"
#include "legacy/toolbox/controls/VPushButton.h"
#include "legacy/toolbox/core/VValue.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/menus/VCustomMenu.h"
#include "legacy/toolbox/menus/VTextMenu.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/resources/VToolboxResources.h"
#include "legacy/toolbox/views/VKeySwitch.h"

using namespace oldbox;

namespace {

constexpr sWORD kDisplayerKeyLeft = 142, kDisplayerKeyRight = 143;

constexpr uLONG Code(const char (&c)[5]) { return MakeFourCharCode(c[0], c[1], c[2], c[3]); }

void LocalizedListEntry(sLONG list, sLONG index, VString& out) {
  nexa::VString text;
  GetIndexedStringOrRef(list, index, text);
  VStringToOldString(text, out);
}

}  // namespace

// --- drawing helpers
// ------------------------------------------------------------------------------

void DrawCellGridLines(VPainter& painter, sLONG x, sLONG y, sLONG width, sLONG height) {
  painter.SetLineColor(19);
  painter.SetLineWidth(1);
  painter.DrawTwoLinesBy(x, y + height - 1, width - 1, 0, 0, -(height - 1));
}

void DrawMixedValue(VPainter& painter, sLONG x, sLONG y, sLONG width, sLONG height) {
  VRect inner(x + 3, y + 3, width - 6, height - 6);
  painter.FillRectCheckered(inner);
}

// --- theme headers
// -------------------------------------------------------------------------------

ThemePropertyDisplayer::ThemePropertyDisplayer(PropertyList* list, VPainter* painter, const nexa::VString& title,
                                               sWORD pictureNumber, sWORD menuId, sWORD themeId)
    : fThemeId(themeId) {
  VStringToOldString(title, fTitle);
  fEnabled = true;
  if (pictureNumber != 0)
    fIcon.reset(LoadPropertyListPicture("Images/PropertyList/PL_" + std::to_string(pictureNumber) + ".png"));
  if (menuId != 0) fMenu = std::make_unique<VTextMenu>(list, painter, 0, GetHostResourceFile(), menuId);
  fLockId = GetThemeLockId(themeId);
  fLockState = fLockId != 0 ? kLockClosed : kNoLock;
}

ThemePropertyDisplayer::~ThemePropertyDisplayer() = default;

sLONG ThemePropertyDisplayer::Update(uBYTE* a, bool hide, sWORD mode) {
  if (hide) {
    for (TruePropertyDisplayer* row : fRows) {
      row->SetShown(false);
      row->SetEnabled(false);
    }
    SetShown(false);
    return 0;
  }
  CSynonymProperties& synonyms = GetSynonymProperties();
  synonyms.SetBusy(true);
  synonyms.Reset();
  bool applies = false;
  std::vector<sLONG> ids;
  for (TruePropertyDisplayer* row : fRows) {
    const sLONG d = row->GetPropertyId();
    if (d == 0) continue;
    ids.push_back(d);
    row->SetEnabled(a[d] == 1);
    if (a[d] == 1) {
      synonyms.MarkApplicable(d);
      applies = true;
    }
  }
  if (applies || mode == 2) {
    synonyms.Resolve();
    for (sLONG d : ids) {
      const sLONG s = synonyms.GetState(d);
      const uBYTE b = a[d];
      if (s == CSynonymProperties::kApplies)
        a[d] = 1;
      else if (s == CSynonymProperties::kNotApplying)
        a[d] = 0;
      else if (s == CSynonymProperties::kMasterOfNone || s == CSynonymProperties::kUndetermined) {
        if (b == 0)
          a[d] = (mode == 2 || (s == CSynonymProperties::kMasterOfNone && mode == 3)) ? 1 : 0;
        else if (b == 255)
          a[d] = mode != 0 ? 1 : 0;
      }
    }
  }
  sLONG counted = 0;
  for (TruePropertyDisplayer* row : fRows) {
    const sLONG d = row->GetPropertyId();
    if (d == 0) continue;
    row->SetShown(a[d] == 1);
    if (a[d] == 1) ++counted;
  }
  synonyms.SetBusy(false);
  SetShown(counted != 0);
  if (counted == 0) return 0;
  return fExpanded ? counted + 1 : 1;
}

sLONG ThemePropertyDisplayer::HandleKey(PropertyList* list, VKeySwitch& key) {
  const sWORD code = key.GetKeyCode();
  const UniChar c = key.GetCharacter();
  if (c == ' ' || code == 32)
    fExpanded = !fExpanded;
  else if (code == kDisplayerKeyLeft)
    fExpanded = false;
  else if (code == kDisplayerKeyRight)
    fExpanded = true;
  else
    return 1;
  if (list) list->UpdateRows(nullptr, true, false);
  return 0;
}

// --- property rows
// -------------------------------------------------------------------------------

TruePropertyDisplayer::~TruePropertyDisplayer() { DisposeEditor(); }

void TruePropertyDisplayer::DisposeEditor() {
  if (!fControl) return;
  VControl* control = fControl;
  fControl = nullptr;
  if (control->GetParent()) control->SetParentQuietly(nullptr);
  control->Close();
  delete control;
}

void TruePropertyDisplayer::AdoptEditor(VControl* control, bool partTipsOff) {
  fControl = control;
  if (!control) return;
  control->EnsureCommandValue();
  control->SetVisible(false);
  control->SetParentQuietly(nullptr);
  control->SetTipsEnabled(false);
  if (partTipsOff)
    if (auto* compound = dynamic_cast<VCompoundPropertyControl*>(control)) compound->DisablePartTips();
}

VCommand* TruePropertyDisplayer::GetCommand() const { return fControl ? fControl->GetCommand() : nullptr; }

VFrame* TruePropertyDisplayer::GetEditor() const { return fControl; }

sLONG TruePropertyDisplayer::GetPropertyId() const { return fControl ? fControl->GetCommandID() : 0; }

void TruePropertyDisplayer::GetName(VString& out) const {
  out.Clear();
  if (VCommand* command = GetCommand()) command->GetText(out);
}

bool TruePropertyDisplayer::IsEditorVisible() const {
  return fControl && fControl->GetParent() && fControl->IsVisible();
}

sLONG TruePropertyDisplayer::Update(uBYTE* a, bool hide, sWORD mode) {
  if (!fControl || hide) {
    SetShown(false);
    return 0;
  }
  SetShown(true);
  const sLONG d = GetPropertyId();
  if (a[d] == 1) return 1;
  if (a[d] == 255) {
    if (mode != 0) return 255;
    a[d] = 0;
    return 0;
  }
  SetShown(false);
  return 0;
}

void TruePropertyDisplayer::SetRow(PropertyList* list, sWORD row) {
  if (row == fRow) return;
  fRow = row;
  if (list && fControl) list->PlaceEditor(*this, row, false);
}

sLONG TruePropertyDisplayer::HandleKey(PropertyList*, VKeySwitch& key) {
  if (key.GetKeyCode() != kDisplayerKeyRight || !fControl) return 1;
  fControl->TakeFocus();
  return 0;
}

bool TruePropertyDisplayer::DrawDisabled(VPainter& painter, PropertyList*, sLONG x, sLONG y, sLONG width, sLONG height,
                                         bool) {
  if (fEnabled) return false;
  painter.SetBackColor(27);
  painter.EraseRect(x, y, width, height);
  return true;
}

bool TruePropertyDisplayer::HasNoValue() const {
  VCommand* command = GetCommand();
  return !command || command->IsValueMissingOrNull();
}

void TruePropertyDisplayer::DrawValue(VPainter& painter, PropertyList* list, sLONG x, sLONG y, sLONG width,
                                      sLONG height, bool current) {
  if (DrawDisabled(painter, list, x, y, width, height, current)) return;
  if (IsEditorVisible()) return;
  painter.SetBackColor(27);
  painter.EraseRect(x, y, width, height);
  DrawKindValue(painter, list, x, y, width, height);
  DrawCellGridLines(painter, x, y, width, height);
}

void TruePropertyDisplayer::DrawValueText(VPainter& painter, sLONG x, sLONG y, sLONG width, sLONG height) {
  VCommand* command = GetCommand();
  if (!command) return;
  VStr<255> text;
  command->GetValueText(text);
  painter.SetThemeFont(5);
  painter.SetTextColor(10);
  painter.DrawStringInRect(text, 0, 1, x + 2, y, width - 3, height - 1, true);
}

void TruePropertyDisplayer::DrawKindValue(VPainter& painter, PropertyList*, sLONG x, sLONG y, sLONG width,
                                          sLONG height) {
  if (fControl) DrawValueText(painter, x, y, width, height);
}

void TruePropertyDisplayer::SetFocus(PropertyList* list, bool on) {
  if (!fControl) return;
  if (on) {
    if (list && fRow != 0) list->PlaceEditor(*this, fRow, true);
    fControl->Invalidate(1);
    return;
  }
  if (fControl->IsFocused()) fControl->LoseFocus(nullptr);
  fControl->SetVisible(false);
}

void TruePropertyDisplayer::SetActive(VCommand* command, bool inactive) {
  if (!fControl) return;
  fControl->SetActive(inactive ? false : (command ? command->IsEnabled() : true), 1);
}

sLONG TruePropertyDisplayer::GetSecondaryCommand() const { return fControl ? fControl->GetSecondaryCommandID() : 0; }

// --- the kinds
// -----------------------------------------------------------------------------------

EditPropertyDisplayer::EditPropertyDisplayer(PropertyList* list, VPainter* painter, VResourceFile* file, sWORD number,
                                             sLONG command) {
  AdoptEditor(new VEditBox(list, painter, file, number, command), false);
}

ButtonPropertyDisplayer::ButtonPropertyDisplayer(PropertyList* list, VPainter* painter, VResourceFile* file,
                                                 sWORD number, sLONG command) {
  AdoptEditor(new VPushButton(list, painter, file, number, command), false);
}

void ButtonPropertyDisplayer::SetRow(PropertyList* list, sWORD row) {
  if (row == fRow) return;
  fRow = row;
  // A button shows in its cell whenever its row is on display.
  if (list && fControl) list->PlaceEditor(*this, row, true);
}

DropDownPropertyDisplayer::DropDownPropertyDisplayer(PropertyList* list, VPainter* painter, VResourceFile* file,
                                                     sWORD number, sLONG command) {
  AdoptEditor(new VTextDropDown(list, painter, file, GetPropertyId() == 562 || command == 562 ? 2053 : number, command),
              false);
}

void DropDownPropertyDisplayer::SetFocus(PropertyList* list, bool on) {
  auto* dropDown = dynamic_cast<VDropDown*>(fControl);
  if (on && dropDown && !dropDown->IsEditable()) {
    // A plain drop-down takes no keys: placed and drawn, not focused.
    if (list && fRow != 0) list->PlaceEditor(*this, fRow, true);
    return;
  }
  TruePropertyDisplayer::SetFocus(list, on);
}

DropDownEditorPropertyDisplayer::DropDownEditorPropertyDisplayer(PropertyList* list, VPainter* painter,
                                                                 VResourceFile* file, sWORD number, sLONG command) {
  AdoptEditor(new DropDownEditor(list, painter, file, number, command), true);
}

void DropDownEditorPropertyDisplayer::SetFocus(PropertyList* list, bool on) {
  TruePropertyDisplayer::SetFocus(list, on);
}

CheckBoxPropertyDisplayer::CheckBoxPropertyDisplayer(PropertyList* list, VPainter* painter, VResourceFile* file,
                                                     sWORD number, sLONG command) {
  AdoptEditor(new VCheckBox(list, painter, file, number, command), false);
}

void CheckBoxPropertyDisplayer::SetRow(PropertyList* list, sWORD row) {
  if (row == fRow) return;
  fRow = row;
  if (list && fControl) list->PlaceEditor(*this, row, true);
}

sLONG CheckBoxPropertyDisplayer::HandleKey(PropertyList* list, VKeySwitch& key) {
  if (!fControl) return 1;
  if (key.GetCharacter() == ' ') {
    VCommand* command = GetCommand();
    if (!command || !fControl->IsActiveControl()) return 1;
    command->SetLongValue(nullptr, command->GetLongValue() == 0 ? 1 : 0, 1);
    if (list) list->Notify(fControl, command->GetID(), nullptr);
    return 0;
  }
  if (key.GetKeyCode() == kDisplayerKeyRight) {
    fControl->TakeFocus();
    return 0;
  }
  return 1;
}

void CheckBoxPropertyDisplayer::DrawValue(VPainter& painter, PropertyList*, sLONG x, sLONG y, sLONG width, sLONG height,
                                          bool) {
  if (fControl && fControl->IsActiveControl() != fEnabled) fControl->SetActive(fEnabled, 1);
  painter.SetBackColor(27);
  painter.EraseRect(x, y, width, height);
  DrawCellGridLines(painter, x, y, width, height);
}

void CheckBoxPropertyDisplayer::SetActive(VCommand* command, bool inactive) {
  if (command && command->IsValueMissingOrNull()) command->SetLongValue(nullptr, 2, 1);
  if (fControl) fControl->SetActive(!inactive, 1);
}

ColorPropertyDisplayer::ColorPropertyDisplayer(PropertyList* list, VPainter* painter, VResourceFile* file, sWORD number,
                                               sLONG command) {
  AdoptEditor(new VColorChooser(list, painter, file, number, command), false);
  VCommand* target = GetCommand();
  auto* choices = new VArrayString();
  if (command != 224) {
    LocalizedListEntry(402, 1, fCaption);
    auto* automatic = new VStr<255>();
    automatic->AssignValue(fCaption);
    choices->AppendStringPtr(automatic, false);
  }
  if (command == 222) {
    nexa::VString none;
    GetLocalizedStringByKeyString(nexa::VString("NoneFem"), none);
    auto* text = new VStr<255>();
    VStringToOldString(none, *text);
    choices->AppendStringPtr(text, false);
  }
  auto* other = new VStr<255>();
  LocalizedListEntry(1091, 7, *other);
  choices->AppendStringPtr(other, false);
  if (target)
    target->SetValueList(choices, false);
  else
    delete choices;
}

void ColorPropertyDisplayer::DrawKindValue(VPainter& painter, PropertyList*, sLONG x, sLONG y, sLONG width,
                                           sLONG height) {
  if (HasNoValue()) {
    DrawMixedValue(painter, x, y, width, height);
    return;
  }
  VCommand* command = GetCommand();
  const uLONG v = uLONG(command->GetLongValue());
  if (v < 0x1000000) {
    painter.SetBackRGB(win32::COLORREF(v));
    painter.EraseRect(x + 3, y + 3, width - 6, height - 6);
    painter.SetLineColor(22);
    painter.FrameRect(x + 3, y + 3, width - 6, height - 6);
    return;
  }
  const sLONG index = sLONG(v & 0xFFFFFF);
  VArrayValue* list = command->GetValueList();
  if (!list || index < 1 || index > list->GetCount()) return;
  VStr<255> text;
  list->GetString(text, nullptr, index);
  painter.SetThemeFont(5);
  painter.SetTextColor(10);
  painter.DrawStringInRect(text, 0, 1, x + 2, y, width - 3, height - 1, true);
}

LinePropertyDisplayer::LinePropertyDisplayer(PropertyList* list, VPainter* painter, VResourceFile* file, sWORD number,
                                             sLONG command) {
  AdoptEditor(new VLineWidthChooser(list, painter, file, number, command), false);
}

void LinePropertyDisplayer::DrawKindValue(VPainter& painter, PropertyList*, sLONG x, sLONG y, sLONG width,
                                          sLONG height) {
  if (HasNoValue()) {
    DrawMixedValue(painter, x, y, width, height);
    return;
  }
  const sLONG v = GetCommand()->GetLongValue();
  if (v < 0) return;
  if (v == 0) {
    painter.SetThemeFont(5);
    painter.SetTextColor(10);
    VStr<255> zero;
    LocalizedListEntry(402, 2, zero);
    painter.DrawStringInRect(zero, 0, 1, x + 2, y, width - 3, height - 1, true);
    return;
  }
  const sLONG pen = std::min<sLONG>(v, 10);
  const sLONG m = y + (height - pen) / 2;
  painter.SetFillColor(10);
  painter.FillRect(x + 3, m, width - 9, pen);
}

LineDashPropertyDisplayer::LineDashPropertyDisplayer(PropertyList* list, VPainter* painter, VResourceFile* file,
                                                     sWORD number, sLONG command) {
  AdoptEditor(new VLineDashChooser(list, painter, file, number, command), false);
}

namespace {

// The 'STR ' 9016 text ("none") in the list font, colour 10.
void DrawNoPatternText(VPainter& painter, sLONG x, sLONG y, sLONG width, sLONG height) {
  VStr<255> none;
  VResourceFile* file = nullptr;
  if (VHandle text = GetToolboxResource(Code("STR "), 9016, &file)) {
    file->ReleaseResource(text);
    file->GetIndString(none, 9016, 0);
  }
  painter.SetThemeFont(5);
  painter.SetTextColor(10);
  painter.DrawStringInRect(none, 0, 1, x + 2, y, width - 3, height - 1, true);
}

}  // namespace

void LineDashPropertyDisplayer::DrawKindValue(VPainter& painter, PropertyList*, sLONG x, sLONG y, sLONG width,
                                              sLONG height) {
  if (HasNoValue()) {
    DrawMixedValue(painter, x, y, width, height);
    return;
  }
  const sLONG v = GetCommand()->GetLongValue();
  if (v == 0) {
    DrawNoPatternText(painter, x, y, width, height);
    return;
  }
  // The dash the form draws for the value (1 to 10), at twice a line of width 1 to be seen.
  const std::vector<double> lengths = GetLegacyDashLengths(v);
  if (lengths.empty()) return;
  std::vector<sWORD> dashes;
  for (double length : lengths) dashes.push_back(sWORD(std::max(2.0, std::round(2 * length))));
  painter.SetFillColor(10);
  painter.SetLineColor(10);
  painter.SetLineWidth(1);
  DrawLineDash(painter, VRect(x + 3, y + 3, width - 6, height - 6), dashes);
  painter.SetFillPattern(6);
  painter.SetLineColor(19);
}

PatternPropertyDisplayer::PatternPropertyDisplayer(PropertyList* list, VPainter* painter, VResourceFile* file,
                                                   sWORD number, sLONG command) {
  AdoptEditor(new VPatternChooser(list, painter, file, number, command), false);
}

void PatternPropertyDisplayer::DrawKindValue(VPainter& painter, PropertyList*, sLONG x, sLONG y, sLONG width,
                                             sLONG height) {
  if (HasNoValue()) {
    DrawMixedValue(painter, x, y, width, height);
    return;
  }
  const sLONG n = GetCommand()->GetLongValue();
  if (n == 1) {
    DrawNoPatternText(painter, x, y, width, height);
    return;
  }
  VResourceFile* file = nullptr;
  VHandle patterns = GetToolboxResource(Code("PAT#"), 9000, &file);
  if (!patterns) return;
  const char* data = file->LockResource(patterns);
  const sLONG size = data ? file->GetResourceSize(patterns) : 0;
  // A pattern beyond the list draws nothing; n is checked before it is scaled, as any value can come.
  if (data && n >= 2 && n - 1 <= (size - 2) / 8) {
    uBYTE bits[8];
    std::memcpy(bits, data + (8 * n - 14), 8);
    painter.SetFillColor(10);
    painter.SetLineColor(22);
    painter.SetLineWidth(1);
    painter.SetFillPatternBits(bits);
    painter.PaintRect(x + 3, y + 3, width - 6, height - 6);
    painter.FrameRect(x + 3, y + 3, width - 6, height - 6);
    painter.SetFillPattern(6);
    painter.SetLineColor(19);
  }
  if (data) file->UnlockResource(patterns);
  file->ReleaseResource(patterns);
}

VEditBoxButtonPropertyDisplayer::VEditBoxButtonPropertyDisplayer(PropertyList* list, VPainter* painter,
                                                                 VResourceFile* file, sWORD number, sLONG command) {
  AdoptEditor(new VEditBoxButtonControl(list, painter, file, number, command), false);
}

ScriptEditorPropertyDisplayer::ScriptEditorPropertyDisplayer(PropertyList* list, VPainter* painter, VResourceFile* file,
                                                             sWORD number, sLONG command) {
  AdoptEditor(new ScriptEditorControl(list, painter, file, number, command), true);
}

VEditBoxSwitchPropertyDisplayer::VEditBoxSwitchPropertyDisplayer(PropertyList* list, VPainter* painter,
                                                                 VResourceFile* file, sWORD number, sLONG command) {
  AdoptEditor(new VEditBoxSwitchControl(list, painter, file, number, command), false);
}

sLONG VEditBoxSwitchPropertyDisplayer::GetSecondaryCommand() const {
  return fControl ? fControl->GetSecondaryCommandID() : 0;
}

void VEditBoxSwitchPropertyDisplayer::DrawKindValue(VPainter& painter, PropertyList*, sLONG x, sLONG y, sLONG width,
                                                    sLONG height) {
  if (!fControl) return;
  DrawValueText(painter, x, y, width - 50, height);
  painter.PushOrigin(x, y);
  fControl->Draw(painter);
  painter.PopOrigin();
}

KeySwitchPropertyDisplayer::KeySwitchPropertyDisplayer(PropertyList* list, VPainter* painter) {
  AdoptEditor(new KeySwitchEditor(list, painter, 253, 254), true);
}

void KeySwitchPropertyDisplayer::DrawValue(VPainter& painter, PropertyList* list, sLONG x, sLONG y, sLONG width,
                                           sLONG height, bool current) {
  if (DrawDisabled(painter, list, x, y, width, height, current)) return;
  painter.SetBackColor(27);
  painter.EraseRect(x, y, width, height);
  if (VCommand* command = GetCommand(); command && !command->IsValueMissingOrNull()) {
    VStr<255> stored;
    command->GetValueText(stored);
    nexa::VString text;
    OldStringToVString(stored, text);
    VStr<255> shown;
    VStringToOldString(FormatShortcutValue(text), shown);
    painter.SetThemeFont(5);
    painter.SetTextColor(10);
    painter.DrawStringInRect(shown, 0, 1, x + 2, y, width - 19, height - 1, true);
  }
  DrawCellGridLines(painter, x, y, width, height);
}

// --- shortcuts
// -----------------------------------------------------------------------------------

namespace {

nexa::VString DefaultShortcutText(const nexa::VString& key, sLONG, sLONG modifiers) {
  nexa::VString out;
  if (modifiers & 1) out.AppendCString("Ctrl+");
  if (modifiers & 16) out.AppendCString("Shift+");
  if (modifiers & 4) out.AppendCString("Alt+");
  out.AppendString(key);
  return out;
}

ShortcutFormatter gShortcutFormatter = DefaultShortcutText;

}  // namespace

void SetShortcutFormatter(ShortcutFormatter formatter) {
  gShortcutFormatter = formatter ? formatter : DefaultShortcutText;
}

nexa::VString FormatShortcut(const nexa::VString& key, sLONG modifiers) { return gShortcutFormatter(key, 0, modifiers); }

nexa::VString FormatShortcutValue(const nexa::VString& stored) {
  if (stored.IsEmpty()) return nexa::VString();
  const std::string text = stored.ToUTF8();
  const std::string separator = "{{{}}}";
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size())
    parts.push_back(text.substr(from, at - from));
  parts.push_back(text.substr(from));
  while (parts.size() < 3) parts.emplace_back();
  auto number = [](const std::string& s) { return s.empty() ? 0 : sLONG(std::atol(s.c_str())); };
  return gShortcutFormatter(nexa::VString(parts[0].c_str()), number(parts[1]), number(parts[2]));
}

// --- the factory
// ---------------------------------------------------------------------------------

TruePropertyDisplayer* NewPropertyDisplayer(uLONG kind, PropertyList* list, VPainter* painter, VResourceFile* file,
                                            sWORD templateId, sLONG propertyId) {
  switch (kind) {
    case Code("XEDT"):
      return new EditPropertyDisplayer(list, painter, file, templateId, propertyId);
    case Code("XBUT"):
      return new ButtonPropertyDisplayer(list, painter, file, templateId, propertyId);
    case Code("XDRP"):
      return new DropDownPropertyDisplayer(list, painter, file, templateId, propertyId);
    case Code("XDRE"):
      return new DropDownEditorPropertyDisplayer(list, painter, file, templateId, propertyId);
    case Code("XCHK"):
      return new CheckBoxPropertyDisplayer(list, painter, file, templateId, propertyId);
    case Code("XCCH"):
      return new ColorPropertyDisplayer(list, painter, file, templateId, propertyId);
    case Code("XLCH"):
      return new LinePropertyDisplayer(list, painter, file, templateId, propertyId);
    case Code("XDSH"):
      return new LineDashPropertyDisplayer(list, painter, file, templateId, propertyId);
    case Code("XPAT"):
      return new PatternPropertyDisplayer(list, painter, file, templateId, propertyId);
    case Code("XEBT"):
      return new VEditBoxButtonPropertyDisplayer(list, painter, file, templateId, propertyId);
    case Code("XSCR"):
      return new ScriptEditorPropertyDisplayer(list, painter, file, templateId, propertyId);
    case Code("XEST"):
      return new VEditBoxSwitchPropertyDisplayer(list, painter, file, templateId, propertyId);
    case Code("KSED"):
      return new KeySwitchPropertyDisplayer(list, painter);
    default:
      return nullptr;
  }
}
