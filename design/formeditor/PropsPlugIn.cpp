#include "design/formeditor/PropsPlugIn.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/VUndoLayout.h"
#include "design/formeditor/EditorDialogs.h"
#include "design/formeditor/LayoutEditor.h"
#include "design/formeditor/PropertiesDelegate.h"
#include "design/specs/VLayoutObjectFontSpec.h"
#include "database/VQzDatabase.h"
#include "resources/VStyleSheet.h"
#include "resources/VStyleSheetManager_resource.h"
#include "legacy/compat/ValueBridges.h"
#include "legacy/toolbox/collections/VArrayValue.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/core/VValue.h"
#include "legacy/toolbox/strings/VString.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/events/VKeySwitch.h"
#include "runtime/QzAlerts.h"

namespace {

PropertyListMaker gPropsListMaker = nullptr;

// The line width chooser's menu reports its Other entry (100) with this command.
constexpr oldbox::sLONG kOtherLineWidth = 999;
constexpr oldbox::sLONG kLineWidth = 226;
constexpr oldbox::sLONG kObjectType = 200;
constexpr oldbox::sLONG kFieldName = 251;
constexpr oldbox::sLONG kEditShortcut = 254;
constexpr oldbox::sLONG kFont = 230;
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

// The value an object gives, into the command (not applicable: the objects disagree or none
// applies). A command that holds a text keeps that very value object, written in place: the
// entry that edits it may be handing it over right now and still holds on to it.
void PropsValueToCommand(const PropertyDisplayer& value, oldbox::VCommand& command) {
  oldbox::VValue* held = command.GetValue();
  const bool none = value.IsNotApplicable() || value.IsEmptyValue();
  if (held && held->GetValueKind() == oldbox::kValueString) {
    if (none) {
      if (!held->IsNull()) {
        held->SetNull(true);
        command.NotifyChange(nullptr, 1);
      }
      return;
    }
    oldbox::VStr<255> wanted, now;
    VStringToOldString(value.IsTextValue() ? value.GetText() : nexa::VString(std::to_string(value.GetNumber()).c_str()),
                       wanted);
    held->GetString(now);
    if (!held->IsNull() && now.GetLength() == wanted.GetLength() && now.Compare(wanted, true) == 0) return;
    held->FromString(wanted);
    held->SetNull(false);
    command.NotifyChange(nullptr, 1);
    return;
  }
  if (none) {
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

bool PropsHasValue(const PropertyDisplayer& value) { return !value.IsNotApplicable() && !value.IsEmptyValue(); }

// A command whose list holds texts shows the place its objects answer as that place's text; a
// text chosen from it goes back as its place. 0 when the text is not in the list.
const oldbox::VArrayValue* PropsTextChoices(const oldbox::VCommand& command) {
  const oldbox::VArrayValue* list = command.GetValueList();
  return list && list->GetElementKind() == oldbox::kValueString ? list : nullptr;
}

bool PropsChoiceToText(const oldbox::VCommand& command, PropertyDisplayer& value) {
  const oldbox::VArrayValue* list = PropsTextChoices(command);
  if (!list || !PropsHasValue(value) || value.IsTextValue()) return false;
  const oldbox::sLONG place = value.GetChoice();
  if (place < 1 || place > list->GetCount()) return false;
  oldbox::VStr<255> text;
  list->GetString(text, nullptr, place);
  nexa::VString label;
  OldStringToVString(text, label);
  value.SetText(label);
  return true;
}

oldbox::sLONG PropsPlaceOfText(const oldbox::VCommand& command, const nexa::VString& text) {
  const oldbox::VArrayValue* list = PropsTextChoices(command);
  if (!list) return 0;
  for (oldbox::sLONG place = 1; place <= list->GetCount(); ++place) {
    oldbox::VStr<255> item;
    list->GetString(item, nullptr, place);
    nexa::VString label;
    OldStringToVString(item, label);
    if (label == text) return place;
  }
  return 0;
}

// The form's properties that are numbers whether or not they show one (a marker not in use
// shows nothing).
bool PropsIsFormNumber(oldbox::sLONG id) { return (id >= 60 && id <= 83) || (id >= 151 && id <= 160); }

// The properties kept in 16 bits: the markers, the form's sizes and the objects' coordinates.
bool PropsIsShortNumber(oldbox::sLONG id) { return PropsIsFormNumber(id) || (id >= 210 && id <= 215); }

// A whole decimal number, spaces around it allowed; false for anything else ("12x", "abc", "",
// or past 32 bits).
bool PropsParseWholeNumber(const nexa::VString& text, long long& out) {
  const std::string s = text.ToUTF8();
  size_t at = 0, end = s.size();
  while (at < end && s[at] == ' ') ++at;
  while (end > at && s[end - 1] == ' ') --end;
  if (at == end) return false;
  const char* first = s.data() + at;
  const char* last = s.data() + end;
  if (*first == '+') ++first;
  const auto [stop, error] = std::from_chars(first, last, out);
  return error == std::errc() && stop == last && out >= INT32_MIN && out <= INT32_MAX;
}

// The font row of an object: the name of its style sheet, the automatic font's label, or empty
// for a font of its own (its name has a row of its own). Read from the font itself: the property
// answers 0 for the automatic font and for style sheet 0 alike. False when the object has no font
// row.
bool FontRowText(const LayoutObject& object, const VQzDatabase* database, nexa::VString& out) {
  PropertyDisplayer value;
  object.GetPropertyValue(kFont, value);
  const VLayoutObjectFontSpec* spec = object.GetFontSpec();
  if (!spec || !PropsHasValue(value)) return false;
  const VStyleSheetManager* sheets = database ? database->GetStyleSheetManager() : nullptr;
  const VStyleSheet* found = spec->styleSheet >= 0 && sheets ? sheets->FindStyleSheetById(spec->styleSheet) : nullptr;
  out = spec->automatic ? GetAutomaticFontLabel() : found ? found->GetName() : nexa::VString();
  return true;
}

// What the font row offers: the automatic font, then the database's style sheets by name.
std::vector<nexa::VString> FontRowChoices(const VQzDatabase* database) {
  std::vector<nexa::VString> choices{GetAutomaticFontLabel()};
  std::vector<nexa::VString> names;
  if (const VStyleSheetManager* sheets = database ? database->GetStyleSheetManager() : nullptr)
    sheets->GetStyleSheetNames(names);
  choices.insert(choices.end(), names.begin(), names.end());
  return choices;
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
  // Control-Z may come as the letter or as its control character.
  // Escape in a cell ends only its editing, as in an open list: the dialog stays.
  if (key.GetKeyCode() == oldbox::kKeyEscape && fList && fList->CancelCellEditing()) return 0;
  const auto c = key.GetCharacter();
  if (!key.IsCommand() || (c != 'z' && c != 'Z' && c != 26)) return VView::KeyDown(key);
  UndoRedoFromList(!key.IsShift());
  return 0;
}

void PropsPlugIn::UndoRedoFromList(bool undo) {
  if (!fEditor || !fEditor->GetDocument()) return;
  // A cell being typed in takes its own typing back first; otherwise its editing ends before the
  // document goes back, so that the rows are never laid out again under a running entry.
  if (fList && fList->EndCellEditing(undo)) return;
  if (undo ? !fEditor->GetDocument()->CanUndo() : !fEditor->GetDocument()->CanRedo()) return;
  // The key's or the menu's event is still running: the rows wait for it to end.
  const bool inCommand = std::exchange(fInCommand, true);
  fEditor->UndoRedo(undo);
  if (fDelegate)
    fDelegate->SetDocument(fEditor->GetDocument(), true, true);
  else
    SetDocument(true);
  fInCommand = inCommand;
  fEditor->InvalidateAll(false);
  fEditor->UpdatePalettes(false, true);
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
    UndoRedoFromList(message == 1);
    return 1;
  }
  if (((message >= 60 && message <= 596) || message == kOtherLineWidth) && !fApplying) {
    // Taken or refused, the command holds what the property has now, which the entry that sent
    // it shows once it is told the change was handled.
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
  if (fInCommand) return;
  if (fPendingRows) {
    fPendingRows = false;
    VLayoutDocument* document = fEditor ? fEditor->GetDocument() : nullptr;
    if (document && fList) fList->RefreshRows(document, true, false);
  }
  // Said once the entry's event is over: an alert's own events must not reach a running entry.
  if (!fPendingAlert.IsEmpty()) ShowAlert(std::exchange(fPendingAlert, nexa::VString()), 0);
}

void PropsPlugIn::ReadShownValue(oldbox::sLONG id, const std::vector<LayoutObject*>& selected, PropertyDisplayer& value,
                                 PropertyDisplayer* first) const {
  fEditor->FillPropertyChoices(selected.size() == 1 ? selected.front() : nullptr, id, value);
  if (selected.empty()) {
    fEditor->GetFormProperty(id, value);
    if (first) *first = value;
  } else if (id == kFont) {
    // By its text, so that a name chosen goes to the objects as the style sheet it names.
    const VQzDatabase* database = fEditor->GetDocument() ? fEditor->GetDocument()->database : nullptr;
    nexa::VString text, other;
    if (FontRowText(*selected.front(), database, text)) {
      value.SetText(text);
      if (first) *first = value;
      for (LayoutObject* o : selected)
        if (!FontRowText(*o, database, other) || other != text) {
          value.SetNotApplicable();
          break;
        }
    }
  } else if (id == kObjectType) {
    // The objects' type by its name, when they share one.
    value.SetText(fList ? fList->GetObjectTypeName(selected.front()->GetObjectType()) : nexa::VString());
    if (first) *first = value;
    for (LayoutObject* o : selected)
      if (o->GetObjectType() != selected.front()->GetObjectType()) value.SetNotApplicable();
  } else {
    selected.front()->GetPropertyValue(id, value);
    if (first) *first = value;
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
}

void PropsPlugIn::RefreshValues() {
  if (!fEditor || !fList) return;
  const std::vector<LayoutObject*> selected = fEditor->GetSelectedObjects(false);
  const bool modifiable = fEditor->CheckModifiable();
  for (oldbox::sLONG id : fList->GetShownPropertyIds()) {
    oldbox::VCommand* command = fCommands->GetCommand(id);
    if (!command) continue;
    PropertyDisplayer value;
    ReadShownValue(id, selected, value, nullptr);
    // The type offers the types of the first object's family.
    if (id == kObjectType && !selected.empty())
      command->SetValueList(ChoiceArray(TypeNamesOfFamily(*selected.front())), false);
    if (id == kFont)
      command->SetValueList(ChoiceArray(FontRowChoices(fEditor->GetDocument() ? fEditor->GetDocument()->database : nullptr)), false);
    // The field offers the fields of the selection's table.
    if (id == kFieldName && !selected.empty())
      command->SetValueList(ChoiceArray(fEditor->FillFieldList(selected.size() == 1 ? selected.front() : nullptr)), false);
    const bool enabled = modifiable && (!selected.empty() || fEditor->GetFormPropertyState(id) == 1);
    PropsChoiceToText(*command, value);
    fApplying = true;
    PropsValueToCommand(value, *command);
    command->SetEnabled(enabled, 1);
    fApplying = false;
  }
}

bool PropsPlugIn::DoPropertyCommand(oldbox::sLONG id, oldbox::sLONG parameter) {
  if (id == kOtherLineWidth) {
    // The Other entry of the line width chooser: a width asked for, which then goes to the
    // selection as a line width chosen in the list.
    oldbox::VCommand* width = fCommands ? fCommands->GetCommand(kLineWidth) : nullptr;
    if (parameter != 100 || !width || !fEditor || !fEditor->GetDocument()) return true;
    PropertyDisplayer now;
    PropsCommandToValue(*width, now);
    // Mixed widths start from the width new objects get.
    const oldbox::sLONG chosen = ChooseLineWidth(width->IsValueMissingOrNull() || now.IsTextValue() ? 1 : now.GetNumber());
    if (chosen < 1) return true;
    fApplying = true;
    width->SetLongValue(nullptr, chosen, 1);
    fApplying = false;
    id = kLineWidth;
  }
  if (id == kEditShortcut) {
    // The shortcut row's button: the dialog on the selection's shortcut.
    if (!fEditor || !fEditor->GetDocument()) return false;
    fInCommand = true;
    const bool edited = fEditor->EditShortcutOfSelection();
    if (edited) SetDocument(true);
    fInCommand = false;
    if (edited) fEditor->InvalidateAll(false);
    return edited;
  }
  oldbox::VCommand* command = fCommands ? fCommands->GetCommand(id) : nullptr;
  if (!command || !fEditor || !fEditor->GetDocument()) return false;
  PropertyDisplayer value;
  PropsCommandToValue(*command, value);
  oldbox::VStr<255> title;
  command->GetText(title);
  nexa::VString label;
  OldStringToVString(title, label);
  const std::vector<LayoutObject*> selected = fEditor->GetSelectedObjects(false);
  PropertyDisplayer shown, first;
  ReadShownValue(id, selected, shown, &first);
  const bool entry = fList && fList->IsEntryCell(id);
  // What is typed for a number must be a whole number: the objects would read "12x" as 12 and
  // "abc" as 0.
  const bool number = (selected.empty() && PropsIsFormNumber(id)) || (PropsHasValue(first) && !first.IsTextValue());
  // A label chosen for objects that answer a place goes to them as that place.
  if (number && value.IsTextValue())
    if (const oldbox::sLONG place = PropsPlaceOfText(*command, value.GetText()); place > 0) value.SetChoice(place);
  if (entry && number && value.IsTextValue()) {
    nexa::VString typed = value.GetText();
    // An empty marker entry takes the marker away (the editor says whether it may).
    const bool removal = selected.empty() && id >= 60 && id <= 83 && typed.ToUTF8().find_first_not_of(' ') == std::string::npos;
    long long n = 0;
    if (!removal) {
      const bool whole = PropsParseWholeNumber(typed, n);
      if (!whole || (PropsIsShortNumber(id) && (n < -32768 || n > 32767))) {
        nexa::VString message("\"");
        message.AppendString(typed).AppendCString(whole ? "\" is out of range (-32768 to 32767): " : "\" is not a whole number: ");
        message.AppendString(label).AppendCString(" keeps ");
        if (PropsHasValue(shown))
          message.AppendString(shown.IsTextValue() ? shown.GetText() : nexa::VString(std::to_string(shown.GetNumber()).c_str()));
        else
          message.AppendCString(selected.size() > 1 ? "its values" : "its value");
        message.AppendCString(".");
        fPendingAlert = message;
        ShowKeptValues();
        return false;
      }
      value.SetNumber(oldbox::sLONG(n));
    }
  }
  // The value the property has already: nothing to do, and no undo step that would drop what
  // Redo could bring back. A button's row always acts.
  if (!(fList && fList->IsActionCell(id)) && PropsHasValue(shown) && PropsSameValue(shown, value)) {
    ShowKeptValues();
    return false;
  }
  // A type goes by its number; a name of no type of the family is refused.
  if (id == kObjectType && !selected.empty()) {
    const oldbox::sLONG type = value.IsTextValue() ? TypeOfName(*selected.front(), value.GetText()) : 0;
    if (type == 0) {
      ShowKeptValues();
      return false;
    }
    value.SetNumber(type);
  }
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
  } else {
    ShowKeptValues();
  }
  fInCommand = false;
  Invalidate(2);
  return changed;
}

std::vector<nexa::VString> PropsPlugIn::TypeNamesOfFamily(const LayoutObject& object) const {
  std::vector<nexa::VString> names;
  for (const oldbox::sLONG* t = object.GetTypeGroup(); fList && t && *t != -1; ++t)
    names.push_back(fList->GetObjectTypeName(*t));
  return names;
}

oldbox::sLONG PropsPlugIn::TypeOfName(const LayoutObject& object, const nexa::VString& name) const {
  for (const oldbox::sLONG* t = object.GetTypeGroup(); fList && t && *t != -1; ++t)
    if (!name.IsEmpty() && fList->GetObjectTypeName(*t) == name) return *t;
  return 0;
}

void PropsPlugIn::ShowKeptValues() {
  // The cell shows what the selection, or the form, kept; the rows are laid out again once the
  // entry's event is over, as after a change taken, so that the entry gives its focus up.
  RefreshValues();
  fPendingRows = true;
}
