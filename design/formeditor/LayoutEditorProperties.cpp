// The undo record of a property change made through the property list, and the change itself.
#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "design/DrawingObjects.h"
#include "design/FieldObject.h"
#include "design/ImageObject.h"
#include "design/LayoutObjectIterator.h"
#include "design/SubFormObject.h"
#include "design/TextObject.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutFrame.h"
#include "design/VUndoCommands.h"
#include "design/VarObject.h"
#include "design/formeditor/EditorDialogs.h"
#include "design/formeditor/EditorListBoxes.h"
#include "design/formeditor/LayoutEditor.h"
#include "listbox/VLayoutGridController.h"
#include "platform/vuzorere/MacSystem.h"
#include "runtime/QzColorDialog.h"

using namespace nexa;

namespace {

bool In(sLONG id, sLONG first, sLONG last) { return id >= first && id <= last; }

// The display format ids of the property list.
bool IsFormatProperty(sLONG id) {
  return In(id, 170, 178) || id == 182 || id == 202 || id == 204 || id == 252 || In(id, 290, 298) ||
         In(id, 300, 307) || id == 310 || id == 311 || In(id, 320, 323) || id == 512 || id == 514 || id == 524 ||
         id == 525;
}

bool IsBooleanProperty(sLONG id) {
  return id == 183 || id == 238 || In(id, 247, 250) || id == 255 || id == 260 || In(id, 270, 272) || id == 436;
}

bool IsListBoxColumnOrHeader(const LayoutObject* o) {
  return o->IsGridSubObject() && (o->GetGridPartKind() == 1 || o->GetGridPartKind() == 2);
}

VUndoCmd* FormatCommand(LayoutObject* o) {
  if (!o->IsEditable()) return nullptr;
  if (IsListBoxColumnOrHeader(o)) return new (std::nothrow) VUndoListBoxSubObjectDisplayCmd(static_cast<VGridSubObject*>(o));
  return new (std::nothrow) VUndoDisplayFormatCmd(static_cast<EditableObject*>(o));
}

// The command that restores one object's value of the property; null when the property does not
// concern the object.
VUndoCmd* ObjectCommand(sLONG id, LayoutObject* o) {
  auto* editable = o->IsEditable() ? static_cast<EditableObject*>(o) : nullptr;
  if (IsFormatProperty(id)) return FormatCommand(o);
  if (IsBooleanProperty(id)) return editable ? new (std::nothrow) VUndoBooleanPropertyCmd(o, id) : nullptr;
  if (id == 201) return new (std::nothrow) VUndoObjectNameCmd(o);
  if (id == 216 || id == 217) return new (std::nothrow) VUndoObjSizingOptionsCmd(o);
  if (id == 227) {
    if (o->IsImage()) return new (std::nothrow) VUndoImageCmd(static_cast<ImageObject*>(o));
    // Static texts and drawn objects take the transparency too; it comes back with the rest.
    return new (std::nothrow) VUndoBooleanPropertyCmd(o, id);
  }
  if (id == 240 || id == 251)
    return o->IsField() ? new (std::nothrow) VUndoTableFieldCmd(static_cast<FieldObject*>(o)) : nullptr;
  if (id == 241)
    return o->IsVariable() || o->IsListBox() ? new (std::nothrow) VUndoVarNameCmd(static_cast<EditableObject*>(o))
                                             : nullptr;
  if (id == 242) {
    if (o->IsTextObject()) return new (std::nothrow) VUndoTextChangeCmd(static_cast<TextObject*>(o));
    return FormatCommand(o);
  }
  if (id == 243 || id == 244)
    return o->IsVariable() && o->IsPropertyApplicable(id) != 0
               ? new (std::nothrow) VUndoSubSubTypeCmd(static_cast<VarObject*>(o))
               : nullptr;
  if (id == 261 || In(id, 340, 343) || In(id, 345, 349))
    return o->IsSubForm() ? new (std::nothrow) VUndoSubFormCmd(static_cast<SubFormObject*>(o)) : nullptr;
  if (id == 350 || id == 353 || id == 354 || id == 460 || id == 461) {
    if (o->IsImage()) return new (std::nothrow) VUndoImageCmd(static_cast<ImageObject*>(o));
    if (o->IsGridSubObject() && o->GetGridPartKind() == 2)
      return new (std::nothrow) VUndoListBoxHeaderImageCmd(static_cast<VGridSubObject*>(o));
    return nullptr;
  }
  if (id == 360 || id == 361)
    return o->IsMatrix() ? new (std::nothrow) VUndoMatrixCmd(static_cast<MatrixObject*>(o)) : nullptr;
  if (In(id, 370, 429)) return o->HasObjectMethod() && editable ? new (std::nothrow) VUndoScriptFlagsCmd(editable) : nullptr;
  if (id == 431 || id == 433 || In(id, 437, 440) || In(id, 444, 448) || id == 498 || id == 539 || id == 567 ||
      id == 568)
    return o->IsListBox() ? new (std::nothrow) VUndoListBoxMainCmd(static_cast<VLayoutGrid*>(o)) : nullptr;
  if (id == 434)
    return o->IsListBox() ? new (std::nothrow) VUndoListBoxColumnsCountCmd(static_cast<VLayoutGrid*>(o)) : nullptr;
  if (In(id, 451, 454))
    return o->IsGridSubObject() && o->GetGridPartKind() == 1
               ? new (std::nothrow) VUndoListBoxColumnSizingCmd(static_cast<VGridSubObject*>(o))
               : nullptr;
  if (!editable) return nullptr;
  switch (id) {
    case 246: return new (std::nothrow) VUndoTipsIDCmd(editable);
    case 273: return new (std::nothrow) VUndoEntryFilterCmd(editable);
    case 274: return new (std::nothrow) VUndoDefaultValueCmd(editable);
    case 275: return new (std::nothrow) VUndoMinValueCmd(editable);
    case 276: return new (std::nothrow) VUndoMaxValueCmd(editable);
    case 277: case 278: case 279: return new (std::nothrow) VUndoChoiceListsCmd(editable);
    case 283: return new (std::nothrow) VUndoDialectCodeCmd(editable);
    case 537: case 538: return new (std::nothrow) VUndoSetScrollBarModeCmd(editable);
    default: return nullptr;
  }
}

// The properties whose one command covers the whole selection.
enum class SelectionKind { kNone, kOrder, kBounds, kAppearance, kGraphics, kFont };

SelectionKind SelectionKindOf(sLONG id) {
  if (id == 200) return SelectionKind::kOrder;
  if (In(id, 210, 215)) return SelectionKind::kBounds;
  if (id == 181 || id == 221) return SelectionKind::kAppearance;
  if (In(id, 222, 226) || id == 236 || id == 442 || id == 443) return SelectionKind::kGraphics;
  if (In(id, 230, 235) || id == 237) return SelectionKind::kFont;
  return SelectionKind::kNone;
}

VUndoCmd* SelectionCommand(SelectionKind kind, VLayoutDocument& document, const std::vector<LayoutObject*>& objects) {
  switch (kind) {
    case SelectionKind::kOrder: return new (std::nothrow) VUndoObjOrder(document.SnapshotOrder());
    case SelectionKind::kBounds: return new (std::nothrow) VUndoChangeBounds(VUndoChangeBounds::Capture(objects));
    case SelectionKind::kAppearance:
      return new (std::nothrow) VUndoChangeAppearance(VUndoChangeAppearance::Capture(objects));
    case SelectionKind::kGraphics: return new (std::nothrow) VUndoChangeGraphics(VUndoChangeGraphics::Capture(objects));
    case SelectionKind::kFont: {
      auto* font = new (std::nothrow) VUndoFontCmd;
      if (font)
        for (LayoutObject* o : objects) font->AddObject(o);
      return font;
    }
    case SelectionKind::kNone: break;
  }
  return nullptr;
}

void Gather(LayoutObject* first, bool intoGroups, bool parentSelected, std::vector<LayoutObject*>& out) {
  for (LayoutObject* o = first; o; o = o->next) {
    const bool selected = parentSelected || o->selected;
    if (selected) out.push_back(o);
    // A group's members go with it; a list box's parts also when selected alone.
    if (o->GetFirstChild() && (o->IsContainerOfParts() || intoGroups))
      Gather(o->GetFirstChild(), intoGroups, selected && intoGroups, out);
  }
}

}  // namespace

std::vector<LayoutObject*> LayoutEditor::GetSelectedObjects(bool intoGroups) const {
  std::vector<LayoutObject*> selection;
  if (document) Gather(document->GetPageFirstObject(-1), intoGroups, false, selection);
  return selection;
}

std::vector<LayoutObject*> LayoutEditor::GetPropertyTargets(sLONG id) const {
  const SelectionKind kind = SelectionKindOf(id);
  // The bounds and the look go to the top-level objects (a group moves and resizes its members
  // itself); list box parts selected alone are their own selection.
  if (kind == SelectionKind::kBounds || kind == SelectionKind::kAppearance) {
    std::vector<LayoutObject*> top = GetSelectedObjects(false);
    top.erase(std::remove_if(top.begin(), top.end(), [](LayoutObject* o) { return o->IsGridSubObject(); }), top.end());
    if (!top.empty()) return top;
  }
  return GetSelectedObjects(true);
}

namespace {

// What a property change is undone by, taken before the change (null entries are commands that
// could not be had).
std::vector<VUndoCmd*> PropertyUndoCommands(sLONG id, VLayoutDocument& document, const std::vector<LayoutObject*>& targets) {
  const SelectionKind kind = SelectionKindOf(id);
  if (kind == SelectionKind::kOrder || (!targets.empty() && kind != SelectionKind::kNone))
    return {SelectionCommand(kind, document, targets)};
  if (targets.empty()) return {new (std::nothrow) VUndoFormPropCmd(document)};
  std::vector<VUndoCmd*> commands;
  for (LayoutObject* o : targets) commands.push_back(ObjectCommand(id, o));
  return commands;
}

void RecordPropertyUndo(VLayoutDocument& document, const VString& label, const std::vector<VUndoCmd*>& commands) {
  document.OpenUndoGroupNamed(label);
  for (VUndoCmd* c : commands) document.AddUndo(c);
}

// The colour rows' choice for another colour: the last of their extra choices (the fill colour
// offers automatic and none before it, the line colour nothing, the others automatic).
bool IsColourProperty(sLONG id) { return id == 222 || id == 224 || id == 236 || id == 438 || id == 440 || id == 442 || id == 443; }
sLONG OtherColourChoice(sLONG id) { return id == 222 ? 3 : id == 224 ? 1 : 2; }

// A colour reference (red in the low byte) and a colour of the colour chooser (red high).
sLONG SwapRedAndBlue(sLONG rgb) {
  const uLONG v = uLONG(rgb) & 0xFFFFFF;
  return sLONG((v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16));
}

// The object type property: the selected objects become objects of another type of their family.
constexpr sLONG kObjectTypeProperty = 200;

// A drawn object of that type standing for another drawn one, with all they share; null for a
// type this cannot make.
LayoutObject* NewDrawingOfType(VLayoutDocument& document, sLONG type, const LayoutObject& from) {
  LayoutObject* made = nullptr;
  switch (type) {
    case kObjectRect: made = new (std::nothrow) RectObject(&document); break;
    case kObjectRoundRect: made = new (std::nothrow) RoundRectObject(&document); break;
    case kObjectOval: made = new (std::nothrow) OvalObject(&document); break;
    case kObjectMatrix: made = new (std::nothrow) MatrixObject(&document); break;
    default: return nullptr;
  }
  if (!made) return nullptr;
  made->rendererKind = from.rendererKind;
  made->styleVariant = from.styleVariant;
  made->resizeFlags = from.resizeFlags;
  // The object it replaces leaves the form: its name stays unique.
  made->name = from.name;
  made->level = from.level;
  made->selected = from.selected;
  made->createdInUserMode = from.createdInUserMode;
  made->option466 = from.option466;
  made->flag180 = from.flag180;
  made->flag590 = from.flag590;
  made->allThemesEditable = from.allThemesEditable;
  made->themesEditable = from.themesEditable;
  made->bounds = from.bounds;
  made->drawingSpec = from.drawingSpec;
  return made;
}

}  // namespace

bool LayoutEditor::ChangeSelectionType(sLONG type, const VString& label) {
  if (!document || !CheckModifiable()) return false;
  // Top-level objects in chain order; a group keeps its type.
  std::vector<LayoutObject*> order = document->SnapshotOrder();
  std::vector<std::pair<LayoutObject*, LayoutObject*>> replaced;
  bool refused = false;
  for (LayoutObject*& o : order) {
    if (!o->selected || o->GetObjectType() == type) continue;
    LayoutObject* made = o->IsGroup() || !o->IsInTypeGroup(type) ? nullptr : NewDrawingOfType(*document, type, *o);
    // One that cannot be changed stops the run; those changed before it stay changed.
    if (!made) {
      refused = true;
      break;
    }
    replaced.emplace_back(o, made);
    o = made;
  }
  if (refused) vuzorere::SysBeep(5);
  if (replaced.empty()) return false;
  const bool recording = !label.IsEmpty();
  if (recording) {
    document->OpenUndoGroupNamed(label);
    document->AddUndo(new (std::nothrow) VUndoObjOrder(document->SnapshotOrder()));
  }
  for (auto& [old, made] : replaced) {
    InvalidateObject(old, 4, false);
    old->DetachFromView(0);
    old->selected = 0;
    // The history keeps the old object; without one it goes now.
    if (recording) {
      document->AddUndo(new (std::nothrow) VUndoDeleteCmd(old, document));
      document->AddUndo(new (std::nothrow) VUndoCreateObjectCmd(document, made));
    }
  }
  document->ReplaceChain(order, nullptr);
  for (auto& [old, made] : replaced) {
    if (!recording) document->DeferDelete(old);
    InvalidateObject(made, 4, false);
  }
  if (recording) document->CloseUndoGroup();
  ++document->changeCount;
  document->NoteModification();
  UpdateMenus();
  return true;
}

namespace {

// A list box's columns as they were: its view and the column number of each of its parts, spares
// included, so that the parts come back to their own columns with their settings.
class VUndoListBoxColumnsCmd : public VUndoCmd {
 public:
  explicit VUndoListBoxColumnsCmd(VLayoutGrid& listBox) : fListBox(listBox) {
    listBox.SyncViewFromParts();
    if (listBox.view) fView = VRefPtr<VValueBag>::Adopt(new VValueBag(*listBox.view));
    ForEachPart([this](VGridSubObject& p) { fNumbers.emplace_back(&p, p.GetColumnNumber()); });
  }
  VUndoCmd* Undo(VLayoutDocument&, bool wantInverse) override {
    VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoListBoxColumnsCmd(fListBox) : nullptr;
    // A part made since has no column then.
    ForEachPart([](VGridSubObject& p) { p.SetColumnNumber(0); });
    for (auto& [part, number] : fNumbers) part->SetColumnNumber(number);
    fListBox.view = fView ? VRefPtr<VValueBag>::Adopt(new VValueBag(*fView)) : VRefPtr<VValueBag>();
    fListBox.RebuildParts(true);
    return inverse;
  }

 private:
  template <typename Visit>
  void ForEachPart(Visit visit) {
    for (LayoutObject* o = fListBox.GetFirstChild(); o; o = o->GetNext()) visit(*static_cast<VGridSubObject*>(o));
    for (VGridSubObject* p : fListBox.spareParts) visit(*p);
  }
  VLayoutGrid& fListBox;
  VRefPtr<VValueBag> fView;
  std::vector<std::pair<VGridSubObject*, sLONG>> fNumbers;
};

}  // namespace

bool LayoutEditor::EditListBoxColumns(VLayoutGrid& listBox, ListBoxColumnCommand command, sLONG column) {
  if (!document || !CheckModifiable()) return false;
  const auto changed = [&] { return ListBoxColumnsChanged(listBox); };
  if (command >= ListBoxColumnCommand::kDuplicate) {
    VLayoutGridController* grid = OpenListBoxColumn(*this, listBox, column);
    if (!grid) return false;
    if (command == ListBoxColumnCommand::kShowInvisible) {
      grid->ShowInvisibleColumns(!grid->AreInvisibleColumnsShown());
    } else {
      auto* undo = new (std::nothrow) VUndoListBoxColumnsCmd(listBox);
      const char* name = "Duplicate Column";
      bool changed = false;
      if (command == ListBoxColumnCommand::kDuplicate) {
        changed = grid->DuplicateColumn(grid->GetCurrentColumn());
      } else if (command == ListBoxColumnCommand::kSetHierarchy) {
        name = "Set Hierarchy";
        changed = grid->SetHierarchy();
      } else {
        name = "Cancel Hierarchy";
        changed = grid->CancelHierarchy();
      }
      if (!changed) {
        delete undo;
        return false;
      }
      document->OpenUndoGroupNamed(VString(name));
      document->AddUndo(undo);
      document->CloseUndoGroup();
    }
    return changed();
  }
  const sLONG count = listBox.CountColumns();
  if (command == ListBoxColumnCommand::kDelete ? count < 2 || column < 1 || column > count : column > count) return false;
  sLONG at = 0;
  switch (command) {
    case ListBoxColumnCommand::kAddAt: at = std::max<sLONG>(column, 1); break;
    case ListBoxColumnCommand::kAddAfter: at = std::max<sLONG>(column, 0) + 1; break;
    case ListBoxColumnCommand::kAddAtStart: at = 1; break;
    case ListBoxColumnCommand::kAddAtEnd: at = count + 1; break;
    default: at = column; break;  // deleting
  }
  auto* undo = new (std::nothrow) VUndoListBoxColumnsCmd(listBox);
  if (command == ListBoxColumnCommand::kDelete)
    listBox.DeleteColumns(at, 1);
  else
    listBox.InsertColumns(at, 1);
  if (listBox.CountColumns() == count) {
    delete undo;
    return false;
  }
  document->OpenUndoGroupNamed(VString(command == ListBoxColumnCommand::kDelete ? "Delete Column" : "Add Column"));
  document->AddUndo(undo);
  document->CloseUndoGroup();
  // The new column is the one selected, alone.
  for (LayoutObject* o = listBox.GetFirstChild(); o; o = o->GetNext()) o->selected = 0;
  if (command != ListBoxColumnCommand::kDelete)
    if (VGridSubObject* made = listBox.GetPart(1, at)) made->selected = 1;
  // An entered list box's view is laid out again from the stored columns (it takes the selection).
  if (VLayoutGridController* entered = GetEnteredListBox(*this); entered && &entered->GetListBox() == &listBox)
    EnterListBox(*this, listBox);
  return changed();
}

bool LayoutEditor::MoveListBoxColumn(VLayoutGrid& listBox, sLONG from, sLONG to) {
  if (!document || !CheckModifiable()) return false;
  VLayoutGridController* grid = GetEnteredListBox(*this);
  if (!grid || &grid->GetListBox() != &listBox) return false;
  auto* undo = new (std::nothrow) VUndoListBoxColumnsCmd(listBox);
  if (!grid->MoveColumn(from, to)) {
    delete undo;
    return false;
  }
  document->OpenUndoGroupNamed(VString("Move Column"));
  document->AddUndo(undo);
  document->CloseUndoGroup();
  return ListBoxColumnsChanged(listBox);
}

bool LayoutEditor::ListBoxColumnsChanged(VLayoutGrid& listBox) {
  ++document->changeCount;
  document->NoteModification();
  InvalidateObject(&listBox, 4, false);
  UpdatePalettes(true, true);
  UpdateMenus();
  return true;
}

bool LayoutEditor::EditShortcutOfSelection() {
  if (!document || !CheckModifiable()) return false;
  VarObject* carrier = nullptr;
  for (LayoutObject* o : GetSelectedObjects(false)) {
    if (!o->IsVariable()) continue;  // variables carry the shortcuts
    if (carrier) {
      vuzorere::SysBeep(5);
      return false;
    }
    carrier = static_cast<VarObject*>(o);
  }
  if (!carrier) return false;
  ShortcutKeys keys{carrier->shortcutText, carrier->shortcutKeyCode, carrier->shortcutModifiers};
  if (!EditShortcut(keys)) return false;
  if (keys.key == carrier->shortcutText && keys.code == carrier->shortcutKeyCode && keys.modifiers == carrier->shortcutModifiers)
    return false;
  carrier->shortcutText = keys.key;
  carrier->shortcutKeyCode = keys.code;
  carrier->shortcutModifiers = keys.modifiers;
  ++document->changeCount;
  document->NoteModification();
  UpdateMenus();
  return true;
}

std::vector<VString> LayoutEditor::FillFieldList(LayoutObject* object) const {
  const VDBQzTableProxy* table = nullptr;
  if (object) {
    if (object->IsField()) table = static_cast<FieldObject*>(object)->GetFieldTable();
  } else {
    bool first = true;
    for (LayoutObject* o : GetSelectedObjects(true)) {
      if (!o->IsField()) continue;
      const VDBQzTableProxy* own = static_cast<FieldObject*>(o)->GetFieldTable();
      if (first) table = own;
      else if (own != table) table = nullptr;
      first = false;
    }
  }
  std::vector<VString> names;
  for (sLONG f = 1; table && f <= table->CountSlots(); ++f) {
    const VDBQzTableProxy::FieldSlot* slot = table->IsFieldSlotEmpty(f) ? nullptr : table->GetSlot(f);
    if (!slot || slot->type == 7 || slot->type == 30) continue;
    VString name;
    GetFieldName(table, f, name);
    if (!name.IsEmpty()) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const VString& a, const VString& b) { return a.CompareTo(b, false) == CR_SMALLER; });
  return names;
}

bool LayoutEditor::SavePropertyUndo(sLONG id, const VString& label) {
  if (!document || label.IsEmpty()) return false;
  RecordPropertyUndo(*document, label, PropertyUndoCommands(id, *document, GetPropertyTargets(id)));
  return true;
}

bool LayoutEditor::SetSelectionProperty(sLONG id, PropertyDisplayer& value, const VString& label) {
  if (!CheckModifiable()) return false;
  if (id == kObjectTypeProperty) return !value.IsTextValue() && ChangeSelectionType(value.GetNumber(), label);
  // The default values' row opens their dialog.
  if (id == 280) return EditTextByDialog();
  const std::vector<LayoutObject*> targets = GetPropertyTargets(id);
  if (targets.empty()) return false;
  // Another colour: the colour chooser opens on the first object's fill colour (the fill row) or
  // line colour (the others); cancelled, nothing changes.
  if (IsColourProperty(id) && !value.IsTextValue() && !value.IsNotApplicable() && uLONG(value.GetNumber()) > 0xFFFFFF &&
      sLONG(uLONG(value.GetNumber()) & 0xFFFFFF) == OtherColourChoice(id)) {
    PropertyDisplayer start;
    targets.front()->GetPropertyValue(id == 222 ? 222 : 224, start);
    const sLONG from = start.IsTextValue() || uLONG(start.GetNumber()) > 0xFFFFFF ? 0 : start.GetNumber();
    sLONG picked = 0;
    if (!ShowColorDialog(SwapRedAndBlue(from), label, picked)) return false;
    value.SetNumber(SwapRedAndBlue(picked));
  }
  // A property the list does not describe still changes; there is just nothing to undo it by.
  // The state before is taken now but recorded only once some object took the change: opening
  // an action drops what Redo could bring back.
  const bool recording = !label.IsEmpty();
  std::vector<VUndoCmd*> before;
  if (recording) before = PropertyUndoCommands(id, *document, targets);
  bool anyChanged = false, anyRedraw = false;
  const bool font = SelectionKindOf(id) == SelectionKind::kFont;
  for (LayoutObject* o : targets) {
    bool changed = false, redraw = false;
    PropertyDisplayer copy = value;
    const bool took = o->SetPropertyValue(id, copy, changed, redraw);
    if (took) anyChanged = true;
    if (redraw) anyRedraw = true;
    // As from the Style menu: a font set here is the object's own, no longer the automatic one
    // (which would still be drawn) nor a style sheet's. The font row itself chooses between those.
    if (took && font && id != 230 && o->HasFontSpec()) {
      o->GetFontSpec()->automatic = false;
      o->GetFontSpec()->styleSheet = -1;
      InvalidateObject(o, 4, false);
    }
  }
  // Refused by every object: no undo step, and Redo stays. An action that recorded nothing is
  // dropped when closed.
  if (!anyChanged) {
    for (VUndoCmd* c : before) delete c;
    return false;
  }
  if (recording) {
    RecordPropertyUndo(*document, label, before);
    document->CloseUndoGroup();
  }
  // A part of the entered list box took it: its view is laid out again from the stored columns.
  if (VLayoutGridController* entered = GetEnteredListBox(*this))
    for (LayoutObject* o : targets)
      if (o->IsGridSubObject() && static_cast<VGridSubObject*>(o)->GetListBox() == &entered->GetListBox()) {
        EnterListBox(*this, entered->GetListBox());
        break;
      }
  ++document->changeCount;
  if (anyRedraw) InvalidateAll(false);
  UpdateMenus();
  return true;
}

bool LayoutEditor::SetThemeLock(sLONG id, sLONG state) {
  if (id < 470 || id > 483) return false;
  PropertyDisplayer value;
  value.SetNumber(state);
  return SetSelectionProperty(id, value, VString("Theme Lock"));
}

bool LayoutEditor::RenameSelectedObject(const VString& name, const VString& label) {
  if (!document || !CheckModifiable() || name.IsEmpty()) return false;
  LayoutObject* object = nullptr;
  for (LayoutObject* o = document->GetPageFirstObject(-1); o && !object; o = o->GetNext())
    if (o->selected) object = o;
  if (!object || object->name == name) return false;
  VFormProperties& p = document->GetProperties();
  const bool sizedOn = !p.sizeStringName.IsEmpty() && p.sizeStringName == object->name;
  document->OpenUndoGroupNamed(label);
  document->AddUndo(new (std::nothrow) VUndoObjectNameCmd(object));
  if (sizedOn) document->AddUndo(new (std::nothrow) VUndoFormPropCmd(*document));
  document->EnsureUniqueName(name, object, nullptr);
  if (sizedOn) p.sizeStringName = object->name;
  document->CloseUndoGroup();
  document->NoteModification();
  ++document->changeCount;
  InvalidateObject(object, 4, false);
  UpdatePalettes(true, true);
  return true;
}
