#include "design/formeditor/PropsPlugIn.h"

#include "design/VLayoutDocument.h"
#include "design/VUndoLayout.h"
#include "design/formeditor/LayoutEditor.h"
#include "design/formeditor/PropertiesDelegate.h"
#include "legacy/compat/ValueBridges.h"
#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/core/VValue.h"
#include "legacy/toolbox/strings/VString.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/events/VKeySwitch.h"

namespace {

PropertyListMaker gPropsListMaker = nullptr;
void (*gPropsListRelease)() = nullptr;

// A command's value as the layout objects take it: a number, or a text.
void PropsCommandToValue(oldbox::VCommand& command, PropertyDisplayer& value) {
  oldbox::VValue* held = command.GetValue();
  if (auto* text = dynamic_cast<oldbox::VString*>(held)) {
    nexa::VString converted;
    OldStringToVString(*text, converted);
    value.SetText(converted);
    return;
  }
  value.SetNumber(command.GetLongValue());
}

// The value an object gives, into the command (null: the objects disagree or none applies).
void PropsValueToCommand(const PropertyDisplayer& value, oldbox::VCommand& command) {
  if (value.IsNotApplicable() || value.IsEmptyValue()) {
    command.SetValue(nullptr, nullptr, false, 1);
  } else if (value.IsTextValue()) {
    oldbox::VStr<255> text;
    VStringToOldString(value.GetText(), text);
    command.SetStringValue(nullptr, text, 1);
  } else {
    command.SetLongValue(nullptr, value.GetNumber(), 1);
  }
}

bool PropsSameValue(const PropertyDisplayer& a, const PropertyDisplayer& b) {
  if (a.IsNotApplicable() != b.IsNotApplicable() || a.IsTextValue() != b.IsTextValue()) return false;
  return a.IsTextValue() ? a.GetText() == b.GetText() : a.GetNumber() == b.GetNumber();
}

}  // namespace

void SetPropertyListMaker(PropertyListMaker maker) { gPropsListMaker = maker; }
bool HasPropertyListMaker() { return gPropsListMaker != nullptr; }
void SetPropertyListRelease(void (*release)()) { gPropsListRelease = release; }
void ReleasePropertyListTables() {
  if (gPropsListRelease) gPropsListRelease();
}

PropsPlugIn::PropsPlugIn(oldbox::VView* parent, LayoutEditor* editor)
    : VView(parent), fCommands(std::make_unique<oldbox::VCommandMgr>(1000)), fEditor(editor) {
  SetEnabled(true);
  if (gPropsListMaker) fList.reset(gPropsListMaker(this, *fCommands));
  if (fList) fList->ShowThemeSet(1);
  // Keys the list does not take come here.
  if (fList && fList->GetView()) fList->GetView()->SetNextKeyHandler(this);
}

oldbox::sLONG PropsPlugIn::KeyDown(oldbox::VKeySwitch& key) {
  const auto c = key.GetCharacter();
  if (!key.IsCommand() || (c != 'z' && c != 'Z')) return VView::KeyDown(key);
  if (!fEditor || !fEditor->GetDocument()) return 0;
  const bool undo = !key.IsShift();
  if (undo ? !fEditor->GetDocument()->CanUndo() : !fEditor->GetDocument()->CanRedo()) return 0;
  // The key's editor is still running: the rows wait for its event to end.
  fInCommand = true;
  fEditor->UndoRedo(undo);
  if (fDelegate)
    fDelegate->SetDocument(fEditor->GetDocument(), true, true);
  else
    SetDocument(true);
  fInCommand = false;
  fEditor->InvalidateAll(false);
  fEditor->UpdatePalettes(false, true);
  return 0;
}

PropsPlugIn::~PropsPlugIn() {
  // The list and its editors go before the commands they listen to.
  if (fList) {
    oldbox::VView* view = fList->GetView();
    if (view && view->GetParent() == this) RemoveChild(view);
  }
  fList.reset();
  fCommands.reset();
}

void PropsPlugIn::Close() {
  if (fList)
    if (oldbox::VView* view = fList->GetView(); view && view->GetParent() == this) RemoveChild(view);
  fList.reset();
  VView::Close();
}

oldbox::VCommand* PropsPlugIn::FindCommand(oldbox::sLONG number) {
  if (fCommands)
    if (oldbox::VCommand* command = fCommands->GetCommand(number)) return command;
  return VView::FindCommand(number);
}

void PropsPlugIn::SetSize(oldbox::sLONG width, oldbox::sLONG height, oldbox::sLONG mode) {
  VView::SetSize(width, height, mode);
  if (fList && fList->GetView()) fList->GetView()->SetSize(width, height, mode);
}

intptr_t PropsPlugIn::Notify(oldbox::VFrame* sender, oldbox::sLONG message, void* data) {
  if (message == 1 || message == 2) {
    if (fEditor && fEditor->GetDocument()) {
      fEditor->UndoRedo(message == 1);
      SetDocument(true);
    }
    return 1;
  }
  if (message >= 60 && message <= 596 && !fApplying) {
    DoPropertyCommand(message, oldbox::MessageValue(data));
    return 1;
  }
  return VView::Notify(sender, message, data);
}

oldbox::sLONG PropsPlugIn::GetUndoState() const {
  VLayoutDocument* document = fEditor ? fEditor->GetDocument() : nullptr;
  if (!document) return 0;
  return (document->CanUndo() ? 1 : 0) | (document->CanRedo() ? 2 : 0);
}

nexa::VString PropsPlugIn::GetUndoText() const {
  VLayoutDocument* document = fEditor ? fEditor->GetDocument() : nullptr;
  return document ? UndoMenuItemText(document->GetUndo(), false) : nexa::VString();
}

void PropsPlugIn::SetDocument(bool refresh) {
  VLayoutDocument* document = fEditor ? fEditor->GetDocument() : nullptr;
  if (!document || !fList) return;
  // Values first: the rows' editors show what their commands hold. While a row's editor hands
  // its value over, the rows wait until its event is over (FlushPendingRows): that editor is
  // still running, and a new row layout takes it away.
  RefreshValues();
  if (fInCommand) {
    fPendingRows = fPendingRows || refresh;
    return;
  }
  fList->RefreshRows(document, refresh, false);
}

void PropsPlugIn::FlushPendingRows() {
  if (!fPendingRows || fInCommand) return;
  fPendingRows = false;
  VLayoutDocument* document = fEditor ? fEditor->GetDocument() : nullptr;
  if (document && fList) fList->RefreshRows(document, true, false);
}

void PropsPlugIn::RefreshValues() {
  if (!fEditor || !fList) return;
  const std::vector<LayoutObject*> selected = fEditor->GetSelectedObjects(false);
  const bool modifiable = fEditor->CheckModifiable();
  for (oldbox::sLONG id : fList->GetShownPropertyIds()) {
    oldbox::VCommand* command = fCommands->GetCommand(id);
    if (!command) continue;
    PropertyDisplayer value;
    bool enabled = modifiable;
    fEditor->FillPropertyChoices(selected.size() == 1 ? selected.front() : nullptr, id, value);
    if (selected.empty()) {
      fEditor->GetFormProperty(id, value);
      enabled = enabled && fEditor->GetFormPropertyState(id) == 1;
    } else {
      selected.front()->GetPropertyValue(id, value);
      for (size_t i = 1; i < selected.size(); ++i) {
        PropertyDisplayer other;
        selected[i]->GetPropertyValue(id, other);
        if (selected[i]->GetObjectType() != selected.front()->GetObjectType() || !PropsSameValue(value, other)) {
          // Mixed: the objects do not share one value.
          value.SetNotApplicable();
          break;
        }
      }
    }
    fEditor->FillFormPropertyChoices(id, value);
    fApplying = true;
    PropsValueToCommand(value, *command);
    command->SetEnabled(enabled, 1);
    fApplying = false;
  }
}

bool PropsPlugIn::DoPropertyCommand(oldbox::sLONG id, oldbox::sLONG) {
  oldbox::VCommand* command = fCommands ? fCommands->GetCommand(id) : nullptr;
  if (!command || !fEditor || !fEditor->GetDocument()) return false;
  PropertyDisplayer value;
  PropsCommandToValue(*command, value);
  oldbox::VStr<255> title;
  command->GetText(title);
  nexa::VString label;
  OldStringToVString(title, label);
  bool refresh = false;
  fInCommand = true;
  const bool changed = fEditor->SetFormProperty(id, value, refresh, label, false);
  if (changed || refresh) {
    if (fDelegate)
      fDelegate->SetDocument(fEditor->GetDocument(), id == 200 || id == 201, true);
    else
      SetDocument(true);
    fEditor->InvalidateAll(false);
    fEditor->UpdatePalettes(false, true);
  }
  fInCommand = false;
  Invalidate(2);
  return changed;
}
