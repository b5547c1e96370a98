#include "legacy/toolbox/controls/VEditBox.h"

#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/controls/VControlRecord.h"
#include "legacy/toolbox/controls/VInputFilter.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/text/VNatifEditFrame.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VKeySwitch.h"

namespace oldbox {

namespace {
constexpr uLONG kEditType = MakeFourCharCode('X', 'E', 'D', 'T');
}

VEditBox::VEditBox(VView* parent, VPainter*, VResourceFile* file, sWORD number, sLONG command) : VControl(parent, 0) {
  SetID(number);
  SetCursorID(1);
  SetEnabled(true);
  fValueChanged = true;
  if (command != 0) SetCommand(command);
  VControlRecord record;
  if (!record.Read(file, kEditType, number, 56)) return;
  if (command == 0) SetCommand(record.Long(0));
  SetPosition(record.Long(4), record.Long(8), 1);
  SetSize(record.Long(12), record.Long(16), 1);
  VStr<255> title;
  record.Title(title, 20, 32);
  SetTitle(title);
  fFilter = VInputFilter::MakeForKind(record.Word(54), true);
}

VEditBox::~VEditBox() {
  DeleteEditor();
  delete fFilter;
}

void VEditBox::DeleteEditor() {
  if (!fEditor) return;
  VNatifEditFrame* editor = fEditor;
  fEditor = nullptr;
  editor->LoseFocus(nullptr);
  delete editor;
}

void VEditBox::SetInputFilter(VInputFilter* filter) {
  if (filter != fFilter) delete fFilter;
  fFilter = filter;
  if (fEditor) fEditor->SetInputFilter(filter, false);
}

void VEditBox::SetSize(sLONG width, sLONG height, sLONG mode) {
  VControl::SetSize(width, height, mode);
  if (fEditor) {
    fEditor->SetPosition(2, 2, mode);
    fEditor->SetSize(width - 4, height - 4, mode);
  }
}

void VEditBox::Draw(VPainter& painter) {
  painter.SetThemeFont(5);
  if (fDrawMode == 1) {
    painter.DrawThemeFrame(4, 0, 0, 0, fWidth, fHeight, nullptr, nullptr);
    return;
  }
  if (fDrawMode != 0) return;
  if (!fCommand || !fActive) {
    painter.DrawThemeFrame(4, -96, 0, 0, fWidth, fHeight, nullptr, nullptr);
  } else if (fEditor) {
    if (fValueChanged) {
      fValueChanged = false;
      EnsureCommandValue();
      if (fCommand->GetValue() && fCommand->GetValue()->GetValueKind() == kValueString) {
        VStr<255> text;
        fCommand->GetValueText(text);
        fEditor->SetText(text);
      }
    }
    painter.DrawThemeFrame(4, 0, 0, 0, fWidth, fHeight, nullptr, nullptr);
  } else {
    EnsureCommandValue();
    if (fCommand->GetValue() && fCommand->GetValue()->GetValueKind() == kValueString) {
      VStr<255> text;
      fCommand->GetValueText(text);
      painter.DrawThemeFrame(4, 0, 0, 0, fWidth, fHeight, &text, nullptr);
    } else {
      painter.DrawThemeFrame(4, -96, 0, 0, fWidth, fHeight, nullptr, nullptr);
    }
  }
  fValueChanged = false;
}

void VEditBox::SetVisible(bool flag) {
  if (flag == fShown) return;
  VControl::SetVisible(flag);
  if (fFocused) {
    fFocused = false;
    Notify(this, kMsgLoseFocus, nullptr);
  }
}

bool VEditBox::MouseDown(VClic& click) {
  if (!IsEnabled() || !fActive) return true;
  if (!fFocused) RequestFocus();
  if (fEditor && fFocused) {
    click.Offset(-fEditor->GetX(), -fEditor->GetY());
    return fEditor->MouseDown(click);
  }
  return true;
}

sLONG VEditBox::KeyDown(VKeySwitch& key) {
  if (fHidden || !fFocused || !fShown || !fEditor) return 1;
  EndTips();
  const sLONG answer = fEditor->KeyDown(key);
  if (answer == 0) {
    fEditor->SetModifiedFlag(true);
    return 0;
  }
  if (key.IsCommand()) {
    // Command-A selects what the box holds (typing then replaces it), not the window's objects.
    const UniChar c = key.GetCharacter();
    if (c == u'a' || c == u'A' || key.GetKeyCode() == 'A' || key.GetKeyCode() == 'a') {
      fEditor->SelectAll();
      return 0;
    }
    return answer;
  }
  if (key.GetKeyCode() == kKeyReturn || key.GetKeyCode() == kKeyEnter) {
    if (fEditor->IsModified()) Validate();
    return 0;
  }
  return answer;
}

void VEditBox::ContentChanged() {
  if (fEditor) fEditor->ContentChanged();
}

void VEditBox::LoseFocus(VFrame* newFocus) {
  // The focus also leaves without asking (the window deactivated, a frame taking it over): the
  // typed text goes to the command rather than away with the frame.
  StoreTyped(false);
  VControl::LoseFocus(newFocus);
  DeleteEditor();
  CommandChanged(1);
}

void VEditBox::TakeFocus() {
  VControl::TakeFocus();
  if (!fEditor) {
    fEditor = CreateEditor();
    fValueChanged = false;
  }
  fEditor->TakeFocus();
  fEditor->SelectAll();
}

VNatifEditFrame* VEditBox::CreateEditor() {
  auto* editor = new VNatifEditFrame(this, 2, 2, fWidth - 4, fHeight - 4);
  editor->SetSelectAllOnDoubleClick(fSelectAllOnDoubleClick);
  editor->SetModifiedFlag(false);
  if (fCommand) {
    VStr<255> text;
    fCommand->GetValueText(text);
    // The frame shows the value through the filter it gets next; the raw text first.
    editor->SetText(text);
  }
  editor->SetInputFilter(fFilter, false);
  Invalidate(2);
  return editor;
}

bool VEditBox::Validate() {
  EndTips();
  return StoreTyped(true);
}

bool VEditBox::StoreTyped(bool keepFocus) {
  if (!fCommand || !fEditor || !fEditor->IsModified()) return true;
  EnsureCommandValue();
  VValue* value = fCommand->GetValue();
  VStr<255> before, typed;
  value->GetString(before);
  fEditor->GetText(typed);
  value->FromString(typed);
  fEditor->SetModifiedFlag(false);
  const bool accepted = Notify(this, fCommand->GetID(), nullptr) != 0;
  fEditor->SetModifiedFlag(true);
  if (!accepted) {
    value->FromString(before);
    if (keepFocus) {
      fEditor->SetText(before);
      fEditor->TakeFocus();
    }
    return false;
  }
  VStr<255> now;
  value->GetString(now);
  fEditor->SetText(now);
  fEditor->SetModifiedFlag(false);
  return true;
}

intptr_t VEditBox::Notify(VFrame* sender, sLONG message, void* data) {
  if (message >= 1 && message <= 7 && fEditor) return fEditor->Notify(sender, message, data);
  return fParent ? fParent->Notify(sender, message, data) : 0;
}

void VEditBox::Activate(bool flag) {
  if (fEditor) fEditor->ActivateAll(flag);
}

void VEditBox::SetEnabled(bool flag) {
  VControl::SetEnabled(flag);
  SetCursorID(flag ? 1 : 0);
}

void VEditBox::Close() {
  DeleteEditor();
  VControl::Close();
}

VControl* VEditBox::Clone(VView* newParent, VPainter* painter) {
  auto* copy = new VEditBox(newParent, painter, nullptr, 0, 0);
  copy->CopyFrom(newParent, *this, painter);
  return copy;
}

bool VEditBox::AcceptsScrapType(uLONG type) { return fEditor && fEditor->AcceptsScrapType(type); }
uLONG VEditBox::GetEditState() { return fEditor ? fEditor->GetEditState() : 0; }
bool VEditBox::HasEditActions() const { return fEditor && fEditor->IsModified(); }

void VEditBox::EnsureCommandValue() {
  if (!fCommand) return;
  VValue* value = fCommand->GetValue();
  if (value && value->GetValueKind() == kValueString) return;
  auto* text = new VStr<255>;
  if (value) text->FromValue(*value);
  fCommand->SetValue(this, text, true, 1);
}

}  // namespace oldbox
