#include "design/toolbox/PropertyEditors.h"

#include <cstring>

#include "app/base/VQzLocalizationManager.h"
#include "legacy/compat/ValueBridges.h"
#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/controls/VDropDown.h"
#include "legacy/toolbox/controls/VEditBox.h"
#include "legacy/toolbox/controls/VPushButton.h"
#include "legacy/toolbox/core/VValue.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/strings/VUniString.h"

using namespace oldbox;

namespace {

constexpr uLONG Code(const char (&c)[5]) {
  return uLONG(uBYTE(c[0])) << 24 | uLONG(uBYTE(c[1])) << 16 | uLONG(uBYTE(c[2])) << 8 | uBYTE(c[3]);
}

constexpr sLONG kButtonWidth = 16;
constexpr sLONG kSwitchWidth = 50;

// A legacy copy of an ASCII text.
struct OldText : VStr<255> {
  explicit OldText(const char* text) { VStringToOldString(nexa::VString(text), *this); }
};

void Place(VControl* part, sLONG x, sLONG width, sLONG height) {
  if (!part) return;
  part->SetPosition(x, 0, 0);
  part->SetSize(width < 0 ? 0 : width, height, 0);
}

// Inner controls are created hidden from the row's point of view only through
// their parent.
void PrepareInner(VControl* part) {
  if (!part) return;
  part->EnsureCommandValue();
}

}  // namespace

bool ReadCompoundEditorDescription(VResourceFile* file, uLONG type, sWORD id, CompoundEditorDescription& out) {
  if (!file) return false;
  VHandle handle = file->GetResource(type, id, nullptr);
  if (!handle) return false;
  const char* data = file->LockResource(handle);
  const sLONG size = data ? file->GetResourceSize(handle) : 0;
  const bool dropDown = type == Code("XDRE");
  const bool ok = size >= (dropDown ? 10 : 8);
  if (ok) {
    sLONG a = 0, b = 0;
    std::memcpy(&a, data, 4);
    std::memcpy(&b, data + 4, 4);
    out.buttonCommand = a;
    if (dropDown) {
      sWORD t = 0;
      std::memcpy(&t, data + 8, 2);
      out.innerCommand = b;
      out.innerTemplate = t;
    } else {
      // The template id is kept in a 32-bit field the resource layer converted
      // as one.
      out.innerCommand = 0;
      out.innerTemplate = sWORD(b);
    }
  }
  if (data) file->UnlockResource(handle);
  file->ReleaseResource(handle);
  return ok;
}

VPushButton* NewEllipsisButton(VView* parent, VPainter* painter, sLONG command) {
  auto* button = new VPushButton(parent, painter, nullptr, OldText("..."), command);
  button->SetSecondFont(true);
  return button;
}

// --- the shared part
// ----------------------------------------------------------------------------

void VCompoundPropertyControl::SetSize(sLONG width, sLONG height, sLONG mode) {
  VControl::SetSize(width, height, mode);
  Layout();
}

void VCompoundPropertyControl::SetActive(bool flag, sLONG mode) {
  if (fFirst) fFirst->SetActive(flag, mode);
  if (fSecond) fSecond->SetActive(flag, mode);
}

void VCompoundPropertyControl::DisablePartTips() {
  if (fFirst) fFirst->SetTipsEnabled(false);
  if (fSecond) fSecond->SetTipsEnabled(false);
}

// --- the shortcut
// -------------------------------------------------------------------------------

KeySwitchEditor::KeySwitchEditor(VView* parent, VPainter* painter, sLONG command, sLONG buttonCommand)
    : VCompoundPropertyControl(parent, command) {
  fFirst = NewEllipsisButton(this, painter, buttonCommand);
  Layout();
}

void KeySwitchEditor::SetPosition(sLONG x, sLONG y, sLONG mode) {
  VControl::SetPosition(x, y, mode);
  Layout();
}

void KeySwitchEditor::Layout() { Place(fFirst, fWidth - kButtonWidth, kButtonWidth, fHeight); }

// --- drop-down with a button
// --------------------------------------------------------------------

DropDownEditor::DropDownEditor(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command)
    : VCompoundPropertyControl(parent, command) {
  CompoundEditorDescription description;
  if (!ReadCompoundEditorDescription(file, Code("XDRE"), number, description)) return;
  fFirst = new VTextDropDown(this, painter, file, description.innerTemplate, description.innerCommand);
  fSecond = NewEllipsisButton(this, painter, description.buttonCommand);
  Layout();
}

void DropDownEditor::Layout() {
  Place(fFirst, 0, fWidth - kButtonWidth, fHeight);
  Place(fSecond, fWidth - kButtonWidth, kButtonWidth, fHeight);
}

void DropDownEditor::EnsureCommandValue() {
  PrepareInner(fFirst);
  PrepareInner(fSecond);
}

void DropDownEditor::GetCommandValue(VString& target) {
  target.Clear();
  if (fFirst && fFirst->GetCommand()) fFirst->GetCommandValue(target);
}

// --- entry with a button
// ------------------------------------------------------------------------

VEditBoxButtonControl::VEditBoxButtonControl(VView* parent, VPainter* painter, VResourceFile* file, sWORD number,
                                             sLONG command)
    : VCompoundPropertyControl(parent, command) {
  CompoundEditorDescription description;
  if (!ReadCompoundEditorDescription(file, Code("XEBT"), number, description)) return;
  fFirst = NewEllipsisButton(this, painter, description.buttonCommand);
  fSecond = new VEditBox(this, painter, file, description.innerTemplate, command);
  Layout();
}

void VEditBoxButtonControl::Layout() {
  Place(fSecond, 0, fWidth - kButtonWidth, fHeight);
  Place(fFirst, fWidth - kButtonWidth, kButtonWidth, fHeight);
}

void VEditBoxButtonControl::EnsureCommandValue() {
  PrepareInner(fFirst);
  PrepareInner(fSecond);
}

void VEditBoxButtonControl::GetCommandValue(VString& target) {
  target.Clear();
  if (fSecond && fSecond->GetCommand()) fSecond->GetCommandValue(target);
}

ScriptEditorControl::ScriptEditorControl(VView* parent, VPainter* painter, VResourceFile* file, sWORD, sLONG command)
    : VEditBoxButtonControl(parent, command) {
  fSecond = new VEditBox(this, painter, file, 2000, 241);
  fFirst = NewEllipsisButton(this, painter, 521);
  Layout();
}

// --- entry with its unit
// ------------------------------------------------------------------------

VEditBoxSwitchControl::VEditBoxSwitchControl(VView* parent, VPainter* painter, VResourceFile* file, sWORD number,
                                             sLONG command)
    : VCompoundPropertyControl(parent, command) {
  CompoundEditorDescription description;
  if (!ReadCompoundEditorDescription(file, Code("XEST"), number, description)) return;
  auto* unit = new VSwitchButton(this, painter, nullptr, OldText(""), description.buttonCommand);
  for (const char* key : {"PL_unitPixels", "PL_unitLines"}) {
    nexa::VString text;
    GetLocalizedStringByKeyString(nexa::VString(key), text);
    VStr<255> legacy;
    VStringToOldString(text, legacy);
    unit->AddText(legacy);
  }
  unit->SetIndex(1);
  unit->SetSecondFont(true);
  fFirst = unit;
  fSecond = new VEditBox(this, painter, file, description.innerTemplate, command);
  Layout();
}

void VEditBoxSwitchControl::Layout() {
  Place(fSecond, 0, fWidth - kSwitchWidth, fHeight);
  Place(fFirst, fWidth - kSwitchWidth, kSwitchWidth, fHeight);
}

void VEditBoxSwitchControl::Draw(VPainter& painter) {
  if (!fFirst) return;
  painter.PushOrigin(fFirst->GetX(), fFirst->GetY());
  fFirst->Draw(painter);
  painter.PopOrigin();
}

sLONG VEditBoxSwitchControl::GetSecondaryCommandID() const { return fFirst ? fFirst->GetCommandID() : 0; }

void VEditBoxSwitchControl::EnsureCommandValue() {
  VCommand* command = GetCommand();
  if (!command) return;
  if (dynamic_cast<VString*>(command->GetValue())) return;
  // The entry edits a text: a number the command held becomes its text.
  VStr<255> text;
  command->GetValueText(text);
  command->SetStringValue(this, text, 0);
}

sLONG VEditBoxSwitchControl::GetUnitValue() const {
  VCommand* command = GetCommand();
  if (!command) return 0;
  return command->GetLongValue() & 0xFFF;
}

void VEditBoxSwitchControl::GetCommandValue(VString& target) {
  target.Clear();
  EnsureCommandValue();
  VCommand* command = GetCommand();
  if (!command) return;
  VStr<255> digits;
  command->GetValueText(digits);
  nexa::VString text;
  OldStringToVString(digits, text);
  const sLONG value = sLONG(text.GetLong()) & 0xFFF;
  VStr<16> out;
  VStringToOldString(nexa::VString(std::to_string(value).c_str()), out);
  target.AssignValue(out);
}
