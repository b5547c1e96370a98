#include "design/VUndoCommands.h"

#include <cstring>

#include "design/DrawingObjects.h"
#include "design/FieldObject.h"
#include "design/GroupObject.h"
#include "design/ImageObject.h"
#include "design/SubFormObject.h"
#include "design/TextObject.h"
#include "design/VLayoutFrame.h"
#include "design/VarObject.h"
#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"

using namespace nexa;

// --- LayoutGroupIterator ---------------------------------------------------------------------------

LayoutGroupIterator::LayoutGroupIterator(LayoutObject* group, bool intoGroups, bool intoLists)
    : LayoutObjectIterator(group ? group->GetFirstChild() : nullptr, false, intoGroups, intoLists),
      fEnd(group ? group->GetNext() : nullptr) {
  if (fEnd && GetCurrent() == fEnd) Restart(nullptr);
}

LayoutObject* LayoutGroupIterator::Next() {
  LayoutObject* next = LayoutObjectIterator::Next();
  if (!next || next != fEnd) return next;
  // The walk stops before the object after the group.
  EndAfterCurrent();
  return nullptr;
}

namespace {

std::vector<LayoutObject*> GatherMembers(GroupObject* group) {
  std::vector<LayoutObject*> members;
  if (!group) return members;
  for (LayoutObject* m = group->GetFirstChild(); m && m != group->GetNext(); m = m->GetNext()) members.push_back(m);
  return members;
}

// Every object of the object's tree that carries a method: its members first, then itself.
void QueueMethodsOf(VLayoutDocument& document, LayoutObject* object) {
  if (!object) return;
  if (object->GetFirstChild()) {
    for (LayoutObjectIterator it(object->GetFirstChild(), false, true, true); LayoutObject* o = it.GetCurrent();
         it.Advance())
      if (o->GetObjectMethodID() != 0) document.QueueMethodDeletion(o->GetObjectMethodID());
  }
  if (object->GetObjectMethodID() != 0) document.QueueMethodDeletion(object->GetObjectMethodID());
}

}  // namespace

// --- order, deletion, creation ---------------------------------------------------------------------

VUndoCmd* VUndoObjOrder::Undo(VLayoutDocument& document, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoObjOrder(document.SnapshotOrder()) : nullptr;
  document.ReplaceChain(fOrder, nullptr);
  return inverse;
}

VUndoDeleteCmd::~VUndoDeleteCmd() { delete fObject; }

VUndoCmd* VUndoDeleteCmd::Undo(VLayoutDocument&, bool wantInverse) {
  // The action's order command puts the object back into the page; from then on the page owns it.
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoCreateObjectCmd(fDocument, fObject) : nullptr;
  fObject = nullptr;
  return inverse;
}

void VUndoDeleteCmd::Discard(bool) {
  if (fDocument) QueueMethodsOf(*fDocument, fObject);
}

VUndoCmd* VUndoCreateObjectCmd::Undo(VLayoutDocument& document, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoDeleteCmd(fObject, fDocument) : nullptr;
  // Without a redo step the object goes for good, once the order command has taken it out.
  if (!inverse) document.DeferDelete(fObject);
  return inverse;
}

// --- methods ---------------------------------------------------------------------------------------

VUndoCmd* VUndoClearScripts::Undo(VLayoutDocument&, bool wantInverse) {
  for (Entry& e : fEntries) {
    const sLONG current = e.object->GetObjectMethodID();
    if (e.methodId != 0) {
      e.object->SetObjectMethodID(e.methodId);
      if (wantInverse) e.methodId = 0;
    } else {
      if (wantInverse) e.methodId = current;
      e.object->SetObjectMethodID(0);
    }
  }
  if (!wantInverse) return nullptr;
  return new (std::nothrow) VUndoClearScripts(std::move(fEntries), fDocument);
}

void VUndoClearScripts::Discard(bool) {
  if (!fDocument) return;
  for (const Entry& e : fEntries)
    if (e.methodId != 0) fDocument->QueueMethodDeletion(e.methodId);
}

// --- groups ----------------------------------------------------------------------------------------

VUndoGroupObjectCmd::VUndoGroupObjectCmd(GroupObject* group) : fGroup(group), fMembers(GatherMembers(group)) {}

VUndoCmd* VUndoGroupObjectCmd::Undo(VLayoutDocument& document, bool wantInverse) {
  GroupObject* group = fGroup;
  fGroup = nullptr;
  if (!group) return nullptr;
  group->UnlinkScrollableAreas();
  document.DeselectAll();
  for (LayoutObject* m : fMembers) {
    m->owner = nullptr;
    m->selected = document.GetProperties().layerVisible[m->level % 10] ? 1 : 0;
  }
  group->SetFirstChild(nullptr);
  group->SetLastChild(nullptr);
  // The action's order command, undone right after, takes the group out of the page and puts the
  // members back; the inverse holds the group meanwhile.
  if (!wantInverse) return nullptr;
  return new (std::nothrow) VUndoUngroupObjectCmd(group, std::move(fMembers));
}

VUndoUngroupObjectCmd::VUndoUngroupObjectCmd(GroupObject* group) : fGroup(group), fMembers(GatherMembers(group)) {}

VUndoUngroupObjectCmd::~VUndoUngroupObjectCmd() {
  if (!fGroup) return;
  // The members belong to the page (or to the command that holds them), not to the group.
  fGroup->SetFirstChild(nullptr);
  fGroup->SetLastChild(nullptr);
  delete fGroup;
}

VUndoCmd* VUndoUngroupObjectCmd::Undo(VLayoutDocument&, bool wantInverse) {
  GroupObject* group = fGroup;
  fGroup = nullptr;
  if (!group) return nullptr;
  LayoutObject* previous = nullptr;
  for (LayoutObject* m : fMembers) {
    m->owner = group;
    m->selected = 0;
    m->previous = previous;
    if (previous) previous->next = m;
    previous = m;
  }
  if (previous) previous->next = nullptr;
  group->SetFirstChild(fMembers.empty() ? nullptr : fMembers.front());
  group->SetLastChild(previous);
  group->RecomputeBounds();
  if (!wantInverse) return nullptr;
  return new (std::nothrow) VUndoGroupObjectCmd(group, std::move(fMembers));
}

// --- pages -----------------------------------------------------------------------------------------

VUndoCmd* VUndoDeletePageCmd::Undo(VLayoutDocument& document, bool wantInverse) {
  document.InsertPage(fPage, false);
  return wantInverse ? new (std::nothrow) VUndoInsertPageCmd(fPage) : nullptr;
}

VUndoCmd* VUndoInsertPageCmd::Undo(VLayoutDocument& document, bool wantInverse) {
  document.DeletePage(fPage, false);
  return wantInverse ? new (std::nothrow) VUndoDeletePageCmd(fPage) : nullptr;
}

VUndoCmd* VUndoChangePageCmd::Undo(VLayoutDocument& document, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoChangePageCmd(document.GetCurrentPage()) : nullptr;
  document.SetCurrentPage(fPage, false);
  return inverse;
}

// --- geometry --------------------------------------------------------------------------------------

std::vector<VUndoChangeBounds::Entry> VUndoChangeBounds::Capture(const std::vector<LayoutObject*>& objects) {
  std::vector<Entry> entries;
  entries.reserve(objects.size());
  for (LayoutObject* o : objects) entries.push_back({o, o->bounds});
  return entries;
}

VUndoCmd* VUndoChangeBounds::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoCmd* inverse = nullptr;
  if (wantInverse) {
    std::vector<Entry> now = fEntries;
    for (Entry& e : now) e.bounds = e.object->bounds;
    inverse = new (std::nothrow) VUndoChangeBounds(std::move(now));
  }
  for (const Entry& e : fEntries) e.object->SetBounds(e.bounds);
  return inverse;
}

std::vector<VUndoChangeTextSize::Entry> VUndoChangeTextSize::Capture(const std::vector<LayoutObject*>& objects) {
  std::vector<Entry> entries;
  for (LayoutObject* o : objects) {
    const VLayoutObjectFontSpec* font = o->GetFontSpec();
    entries.push_back({o, font ? font->size : sWORD(0), o->bounds});
  }
  return entries;
}

VUndoCmd* VUndoChangeTextSize::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoCmd* inverse = nullptr;
  if (wantInverse) {
    std::vector<LayoutObject*> objects;
    for (const Entry& e : fEntries) objects.push_back(e.object);
    inverse = new (std::nothrow) VUndoChangeTextSize(Capture(objects));
  }
  for (const Entry& e : fEntries) {
    if (VLayoutObjectFontSpec* font = e.object->GetFontSpec()) font->size = e.fontSize;
    e.object->SetBounds(e.bounds);
  }
  return inverse;
}

VUndoChangeTaquet::VUndoChangeTaquet(const VFormProperties& properties)
    : fBreakCount(properties.breakCount), fHeaderCount(properties.headerCount) {
  for (int i = 0; i < 23; ++i) fMarkers[i] = properties.markers[i];
}

VUndoCmd* VUndoChangeTaquet::Undo(VLayoutDocument& document, bool wantInverse) {
  VFormProperties& p = document.GetProperties();
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoChangeTaquet(p) : nullptr;
  for (int i = 0; i < 23; ++i) p.markers[i] = fMarkers[i];
  p.breakCount = fBreakCount;
  p.headerCount = fHeaderCount;
  return inverse;
}

// --- values ----------------------------------------------------------------------------------------

VUndoFormPropCmd::VUndoFormPropCmd(const VLayoutDocument& document) : fProperties(document.GetProperties()) {}

VUndoCmd* VUndoFormPropCmd::Undo(VLayoutDocument& document, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoFormPropCmd(document) : nullptr;
  document.GetProperties() = fProperties;
  return inverse;
}

VUndoObjectNameCmd::VUndoObjectNameCmd(LayoutObject* object) : fObject(object), fName(object->GetName()) {}

VUndoCmd* VUndoObjectNameCmd::Undo(VLayoutDocument& document, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoObjectNameCmd(fObject) : nullptr;
  VFormProperties& p = document.GetProperties();
  // The form's size object follows the object it names.
  if (!p.sizeStringName.IsEmpty() && p.sizeStringName == fObject->GetName()) p.sizeStringName = fName;
  fObject->SetName(fName);
  return inverse;
}

VUndoEditInPlaceCmd::VUndoEditInPlaceCmd(LayoutObject* object) : fObject(object), fText(object->GetEditableText()) {}

VUndoCmd* VUndoEditInPlaceCmd::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoEditInPlaceCmd(fObject) : nullptr;
  fObject->SetEditedText(fText);
  return inverse;
}

VUndoObjSizingOptionsCmd::VUndoObjSizingOptionsCmd(LayoutObject* object)
    : fObject(object), fOptions(object->resizeFlags) {}

VUndoCmd* VUndoObjSizingOptionsCmd::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoObjSizingOptionsCmd(fObject) : nullptr;
  fObject->resizeFlags = fOptions;
  return inverse;
}

VUndoBooleanPropertyCmd::VUndoBooleanPropertyCmd(LayoutObject* object, sLONG propertyId)
    : fObject(object), fId(propertyId), fValue(0) {
  PropertyDisplayer value;
  object->GetPropertyValue(propertyId, value);
  fValue = value.GetNumber();
}

VUndoCmd* VUndoBooleanPropertyCmd::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoBooleanPropertyCmd(fObject, fId) : nullptr;
  PropertyDisplayer value;
  value.SetNumber(fValue);
  bool changed = false, redraw = false;
  fObject->SetPropertyValue(fId, value, changed, redraw);
  return inverse;
}

namespace {

// A variable names its variable; a frame (a list box) its data source.
VString VariableNameOf(const EditableObject* o) {
  if (o->IsFrame()) return static_cast<const VLayoutFrame*>(o)->sourceName;
  if (o->IsVariable()) return static_cast<const VarObject*>(o)->variableName;
  return VString();
}

}  // namespace

VUndoVarNameCmd::VUndoVarNameCmd(EditableObject* object) : fObject(object), fName(VariableNameOf(object)) {}

VUndoCmd* VUndoVarNameCmd::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoVarNameCmd(fObject) : nullptr;
  if (fObject->IsFrame())
    static_cast<VLayoutFrame*>(fObject)->sourceName = fName;
  else if (fObject->IsVariable())
    static_cast<VarObject*>(fObject)->variableName = fName;
  return inverse;
}

VUndoTextChangeCmd::VUndoTextChangeCmd(TextObject* object) : fObject(object), fText(object->GetText()) {}

VUndoCmd* VUndoTextChangeCmd::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoTextChangeCmd(fObject) : nullptr;
  fObject->SetText(fText);
  return inverse;
}

VUndoDisplayFormatCmd::VUndoDisplayFormatCmd(EditableObject* object)
    : fObject(object), fDataKind(object->IsVariable() ? static_cast<VarObject*>(object)->dataKind : 0) {
  std::memcpy(fFormat, object->format, sizeof fFormat);
}

VUndoCmd* VUndoDisplayFormatCmd::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoDisplayFormatCmd(fObject) : nullptr;
  std::memcpy(fObject->format, fFormat, sizeof fFormat);
  if (fObject->IsVariable()) static_cast<VarObject*>(fObject)->dataKind = fDataKind;
  return inverse;
}

VUndoSetScrollBarModeCmd::VUndoSetScrollBarModeCmd(EditableObject* object)
    : fObject(object), fVertical(object->verticalScrollBar), fHorizontal(object->horizontalScrollBar) {}

VUndoCmd* VUndoSetScrollBarModeCmd::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoSetScrollBarModeCmd(fObject) : nullptr;
  fObject->verticalScrollBar = fVertical;
  fObject->horizontalScrollBar = fHorizontal;
  return inverse;
}

VUndoTableFieldCmd::VUndoTableFieldCmd(FieldObject* object)
    : fObject(object), fTable(object->tableNumber), fField(object->fieldNumber) {}

VUndoCmd* VUndoTableFieldCmd::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoTableFieldCmd(fObject) : nullptr;
  fObject->SetTableNumber(fTable);
  fObject->SetFieldNumber(fField);
  return inverse;
}

VUndoMatrixCmd::VUndoMatrixCmd(MatrixObject* object)
    : fObject(object), fRows(object->rowCount), fColumns(object->columnCount) {}

VUndoCmd* VUndoMatrixCmd::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoMatrixCmd(fObject) : nullptr;
  fObject->rowCount = fRows;
  fObject->columnCount = fColumns;
  return inverse;
}

VUndoCmd* VUndoDefaultButtonCmd::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoDefaultButtonCmd(fButton, !fDefault) : nullptr;
  // 28 and 2 are the default and the plain button's display types (both are button objects).
  fButton->SetDisplayType(fDefault ? 28 : 2, false);
  return inverse;
}

std::vector<VUndoChangeGraphics::Entry> VUndoChangeGraphics::Capture(const std::vector<LayoutObject*>& objects) {
  std::vector<Entry> entries;
  for (LayoutObject* o : objects) entries.push_back({o, o->drawingSpec});
  return entries;
}

VUndoCmd* VUndoChangeGraphics::Undo(VLayoutDocument&, bool wantInverse) {
  for (Entry& e : fEntries) {
    VLayoutObjectDrawingSpec restored = e.spec;
    // A width below 1 is 1; a hairline is drawn 1 wide.
    if (restored.lineWidth < 1 || restored.hairline) restored.lineWidth = 1;
    if (wantInverse) e.spec = e.object->drawingSpec;
    e.object->drawingSpec = restored;
  }
  if (!wantInverse) return nullptr;
  return new (std::nothrow) VUndoChangeGraphics(std::move(fEntries));
}

void VUndoFontCmd::AddObject(LayoutObject* object) {
  if (const VLayoutObjectFontSpec* font = object ? object->GetFontSpec() : nullptr) fEntries.push_back({object, *font});
}

VUndoCmd* VUndoFontCmd::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoFontCmd* inverse = wantInverse ? new (std::nothrow) VUndoFontCmd : nullptr;
  if (inverse)
    for (const auto& e : fEntries) inverse->AddObject(e.first);
  for (const auto& e : fEntries)
    if (VLayoutObjectFontSpec* font = e.first->GetFontSpec()) *font = e.second;
  return inverse;
}

// --- attributes of the selection -------------------------------------------------------------------

VUndoSomethingOnEditableCmd::Entry VUndoSomethingOnEditableCmd::Read(EditableObject* object, sWORD selector) {
  Entry e{object, 0, 0};
  auto* variable = object->IsVariable() ? static_cast<VarObject*>(object) : nullptr;
  switch (selector) {
    case 0:
      if (variable) e.value = variable->displayType, e.dataKind = variable->dataKind;
      break;
    case 1:
      if (variable) e.value = variable->actionCode;
      break;
    default: {
      PropertyDisplayer value;
      object->GetPropertyValue(selector, value);
      e.value = uBYTE(value.GetNumber());
    }
  }
  return e;
}

void VUndoSomethingOnEditableCmd::Write(const Entry& e, sWORD selector) {
  auto* variable = e.object->IsVariable() ? static_cast<VarObject*>(e.object) : nullptr;
  switch (selector) {
    case 0:
      // The kind's setter adapts the data kind; the one the object had comes back with it.
      if (variable) variable->SetDisplayType(e.value, false), variable->dataKind = e.dataKind;
      break;
    case 1:
      if (variable) variable->actionCode = e.value;
      break;
    default: {
      PropertyDisplayer value;
      value.SetNumber(e.value);
      bool changed = false, redraw = false;
      e.object->SetPropertyValue(selector, value, changed, redraw);
    }
  }
}

std::vector<VUndoSomethingOnEditableCmd::Entry> VUndoSomethingOnEditableCmd::Capture(
    const std::vector<EditableObject*>& objects, sWORD selector) {
  std::vector<Entry> entries;
  entries.reserve(objects.size());
  for (EditableObject* o : objects) entries.push_back(Read(o, selector));
  return entries;
}

VUndoCmd* VUndoSomethingOnEditableCmd::Undo(VLayoutDocument&, bool wantInverse) {
  for (Entry& e : fEntries) {
    const Entry restored = e;
    if (wantInverse) e = Read(e.object, fSelector);
    Write(restored, fSelector);
  }
  if (!wantInverse) return nullptr;
  return new (std::nothrow) VUndoSomethingOnEditableCmd(std::move(fEntries), fSelector);
}

std::vector<VUndoChangeAppearance::Entry> VUndoChangeAppearance::Capture(const std::vector<LayoutObject*>& objects) {
  std::vector<Entry> entries;
  entries.reserve(objects.size());
  for (LayoutObject* o : objects) entries.push_back({o, o->rendererKind, o->styleVariant});
  return entries;
}

VUndoCmd* VUndoChangeAppearance::Undo(VLayoutDocument&, bool wantInverse) {
  for (Entry& e : fEntries) {
    const Entry restored = e;
    if (wantInverse) e.rendererKind = e.object->rendererKind, e.styleVariant = e.object->styleVariant;
    e.object->SetRendererKind(restored.rendererKind);
    e.object->styleVariant = restored.styleVariant;
  }
  if (!wantInverse) return nullptr;
  return new (std::nothrow) VUndoChangeAppearance(std::move(fEntries));
}

// --- values of one object --------------------------------------------------------------------------

VUndoSubSubTypeCmd::VUndoSubSubTypeCmd(VarObject* object) : fObject(object), fValue(uWORD(object->actionCode)) {}

VUndoCmd* VUndoSubSubTypeCmd::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoSubSubTypeCmd(fObject) : nullptr;
  fObject->actionCode = sLONG((uLONG(fObject->actionCode) & 0xFFFF0000u) | fValue);
  return inverse;
}

VUndoChoiceListsCmd::VUndoChoiceListsCmd(EditableObject* object) : fObject(object) {
  const VEntryAttributes defaults;
  const VEntryAttributes* a = object->GetEntryAttributes();
  if (!a) a = &defaults;
  fChoice = a->choiceListID, fRequired = a->requiredListID, fExcluded = a->excludedListID;
  fHasChoice = a->hasChoiceList;
}

VUndoCmd* VUndoChoiceListsCmd::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoChoiceListsCmd(fObject) : nullptr;
  VEntryAttributes& a = fObject->MakeEntryAttributes();
  a.choiceListID = fChoice, a.requiredListID = fRequired, a.excludedListID = fExcluded;
  a.hasChoiceList = fHasChoice;
  fObject->NormalizeEntryAttributes();
  return inverse;
}

VUndoEntryBoundCmd::VUndoEntryBoundCmd(EditableObject* object, bool maximum) : fObject(object), fMaximum(maximum) {
  if (const VEntryAttributes* a = object->GetEntryAttributes()) fBound = maximum ? a->secondBound : a->firstBound;
}

VUndoCmd* VUndoEntryBoundCmd::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoEntryBoundCmd(fObject, fMaximum) : nullptr;
  VEntryAttributes& a = fObject->MakeEntryAttributes();
  (fMaximum ? a.secondBound : a.firstBound) = fBound;
  fObject->NormalizeEntryAttributes();
  return inverse;
}

VUndoImageCmd::VUndoImageCmd(ImageObject* object)
    : fObject(object), fDisplayFormat(object->displayFormat), fTransparent(object->transparent) {
  if (object->GetObjectType() != kObjectLibraryPicture) return;
  const auto* library = static_cast<const LibraryImageObject*>(object);
  fReference = library->pictureNumber;
  fFileReference = library->isFileReference;
  fName = library->referenceText;
}

VUndoCmd* VUndoImageCmd::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoImageCmd(fObject) : nullptr;
  fObject->displayFormat = fDisplayFormat;
  fObject->SetTransparent(fTransparent != 0);
  if (fObject->GetObjectType() == kObjectLibraryPicture) {
    auto* library = static_cast<LibraryImageObject*>(fObject);
    // A library picture is loaded when it is shown: the reference is all it keeps.
    library->pictureNumber = fReference;
    library->isFileReference = fFileReference;
    library->referenceText = fName;
    if (fReference == -1 && !fName.IsEmpty()) library->picture.reset();
  }
  return inverse;
}

VUndoStaticPictChangeCmd::VUndoStaticPictChangeCmd(ImageObject* object) : fObject(object), fPicture(object->picture) {}

VUndoCmd* VUndoStaticPictChangeCmd::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoStaticPictChangeCmd(fObject) : nullptr;
  fObject->picture = fPicture;
  return inverse;
}

VUndoSubFormCmd::VUndoSubFormCmd(SubFormObject* o)
    : fObject(o),
      fTable(o->tableReference),
      fFlags(o->subformFlags),
      fDetailForm(o->detailFormName),
      fListForm(o->listFormName),
      fAutoSize(o->autoSize),
      fDoubleClick(o->doubleClickAction),
      fSecondAction(o->secondAction),
      fSelectionMode(o->selectionMode) {}

VUndoCmd* VUndoSubFormCmd::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoSubFormCmd(fObject) : nullptr;
  SubFormObject* o = fObject;
  o->tableReference = fTable;
  o->subformFlags = fFlags;
  o->detailFormName = fDetailForm;
  o->listFormName = fListForm;
  o->autoSize = fAutoSize;
  o->doubleClickAction = fDoubleClick;
  o->secondAction = fSecondAction;
  o->selectionMode = fSelectionMode;
  return inverse;
}

// --- list boxes ------------------------------------------------------------------------------------

namespace {

const VString kColumn("column"), kHeader("header"), kIcon("icon");

// The view's element of a column (from 1), retained; null without one.
VRefPtr<VValueBag> ColumnElement(const VLayoutGrid* listBox, sLONG column) {
  if (!listBox || !listBox->view || column < 1) return nullptr;
  return VRefPtr<VValueBag>::Adopt(listBox->view->RetainElement(kColumn, column));
}

VRefPtr<VValueBag> CopyOf(const VValueBag* bag) {
  return bag ? VRefPtr<VValueBag>::Adopt(new VValueBag(*bag)) : nullptr;
}

const char* const kSizingKeys[] = {"resizable", "width", "min_width", "max_width"};

}  // namespace

VUndoListBoxSubObjectDisplayCmd::VUndoListBoxSubObjectDisplayCmd(VGridSubObject* part)
    : VUndoListBoxSubObjectDisplayCmd(part->GetListBox(), part->GetColumnNumber()) {}

VUndoListBoxSubObjectDisplayCmd::VUndoListBoxSubObjectDisplayCmd(VLayoutGrid* listBox, sLONG column)
    : fListBox(listBox), fColumn(column) {
  Capture();
}

void VUndoListBoxSubObjectDisplayCmd::Capture() {
  if (!fListBox) return;
  fListBox->SyncViewFromParts();
  fElement = CopyOf(ColumnElement(fListBox, fColumn).Get());
  for (sLONG kind = 1; kind <= 2; ++kind) {
    PartState& s = fParts[kind - 1];
    const VGridSubObject* part = fListBox->GetPart(kind, fColumn);
    s.present = part != nullptr;
    if (!part) continue;
    std::memcpy(s.format, part->format, sizeof s.format);
    s.dataKind = part->dataKind;
    s.name = part->name;
    s.variableName = part->variableName;
  }
}

VUndoCmd* VUndoListBoxSubObjectDisplayCmd::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoListBoxSubObjectDisplayCmd(fListBox, fColumn) : nullptr;
  if (VRefPtr<VValueBag> element = ColumnElement(fListBox, fColumn); element && fElement) *element = *fElement;
  for (sLONG kind = 1; kind <= 2; ++kind) {
    const PartState& s = fParts[kind - 1];
    VGridSubObject* part = fListBox ? fListBox->GetPart(kind, fColumn) : nullptr;
    if (!part || !s.present) continue;
    std::memcpy(part->format, s.format, sizeof s.format);
    part->dataKind = s.dataKind;
    part->name = s.name;
    part->variableName = s.variableName;
  }
  return inverse;
}

VUndoListBoxHeaderImageCmd::VUndoListBoxHeaderImageCmd(VGridSubObject* header)
    : VUndoListBoxHeaderImageCmd(header->GetListBox(), header->GetColumnNumber()) {}

VUndoListBoxHeaderImageCmd::VUndoListBoxHeaderImageCmd(VLayoutGrid* listBox, sLONG column)
    : fListBox(listBox), fColumn(column) {
  if (VRefPtr<VValueBag> element = ColumnElement(listBox, column))
    if (const VValueBag* header = element->GetElement(kHeader)) fIcon = CopyOf(header->GetElement(kIcon));
}

VUndoCmd* VUndoListBoxHeaderImageCmd::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoListBoxHeaderImageCmd(fListBox, fColumn) : nullptr;
  if (VRefPtr<VValueBag> element = ColumnElement(fListBox, fColumn)) {
    // No header element is made to hold no picture: the stored view stays as it was.
    if (fIcon)
      element->GetOrCreateElement(kHeader)->ReplaceElement(kIcon, CopyOf(fIcon.Get()).Get());
    else if (VRefPtr<VValueBag> header = VRefPtr<VValueBag>::Adopt(element->RetainElement(kHeader)))
      header->RemoveElements(kIcon);
  }
  return inverse;
}

VUndoListBoxColumnSizingCmd::VUndoListBoxColumnSizingCmd(VGridSubObject* column)
    : VUndoListBoxColumnSizingCmd(column->GetListBox(), column->GetColumnNumber()) {}

VUndoListBoxColumnSizingCmd::VUndoListBoxColumnSizingCmd(VLayoutGrid* listBox, sLONG column)
    : fListBox(listBox), fColumn(column), fSizing(VRefPtr<VValueBag>::Adopt(new VValueBag)) {
  if (VRefPtr<VValueBag> element = ColumnElement(listBox, column))
    for (const char* key : kSizingKeys)
      if (const VValueSingle* value = element->GetAttribute(VString(key))) fSizing->SetAttribute(VString(key), *value);
}

VUndoCmd* VUndoListBoxColumnSizingCmd::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoListBoxColumnSizingCmd(fListBox, fColumn) : nullptr;
  if (VRefPtr<VValueBag> element = ColumnElement(fListBox, fColumn)) {
    for (const char* key : kSizingKeys) {
      if (const VValueSingle* value = fSizing->GetAttribute(VString(key)))
        element->SetAttribute(VString(key), *value);
      else
        element->RemoveAttribute(VString(key));
    }
  }
  return inverse;
}

VUndoListBoxMainCmd::Settings VUndoListBoxMainCmd::Read(const VLayoutGrid& g) {
  return {g.extendsSingleColumnVisibility, g.drawScrollbarWhenLinked, g.dragColumn, g.selectWithElement0,
          g.hidden, g.hideFocusRing, g.tableNumber, g.doubleClickAction, g.platform, g.borderStyle,
          g.visibilityMode, g.dialect, g.selectionName, g.setName, g.inputFormName, g.sourceName, g.sourceKind};
}

VUndoListBoxMainCmd::VUndoListBoxMainCmd(VLayoutGrid* listBox) : fListBox(listBox), fSaved(Read(*listBox)) {
  if (!listBox->view) return;
  fViewAttributes = VRefPtr<VValueBag>::Adopt(new VValueBag);
  for (VIndex i = 1; i <= listBox->view->GetAttributesCount(); ++i) {
    VString key;
    if (const VValueSingle* value = listBox->view->GetNthAttribute(i, &key)) fViewAttributes->SetAttribute(key, *value);
  }
}

VUndoCmd* VUndoListBoxMainCmd::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoListBoxMainCmd(fListBox) : nullptr;
  VLayoutGrid& g = *fListBox;
  const Settings& s = fSaved;
  g.extendsSingleColumnVisibility = s.extendsSingleColumnVisibility;
  g.drawScrollbarWhenLinked = s.drawScrollbarWhenLinked;
  g.dragColumn = s.dragColumn;
  g.selectWithElement0 = s.selectWithElement0;
  g.hidden = s.hidden;
  g.hideFocusRing = s.hideFocusRing;
  g.tableNumber = s.tableNumber;
  g.doubleClickAction = s.doubleClickAction;
  g.platform = s.platform;
  g.borderStyle = s.borderStyle;
  g.visibilityMode = s.visibilityMode;
  g.dialect = s.dialect;
  // Every text comes back as it was, an empty one too: undo leaves no text it did not find.
  g.selectionName = s.selectionName;
  g.setName = s.setName;
  g.inputFormName = s.inputFormName;
  g.sourceName = s.sourceName;
  g.sourceKind = s.sourceKind;
  if (g.view && fViewAttributes) {
    while (g.view->GetAttributesCount() > 0) {
      VString key;
      g.view->GetNthAttribute(1, &key);
      g.view->RemoveAttribute(key);
    }
    for (VIndex i = 1; i <= fViewAttributes->GetAttributesCount(); ++i) {
      VString key;
      if (const VValueSingle* value = fViewAttributes->GetNthAttribute(i, &key)) g.view->SetAttribute(key, *value);
    }
  }
  return inverse;
}

VUndoListBoxColumnsCountCmd::VUndoListBoxColumnsCountCmd(VLayoutGrid* listBox) : fListBox(listBox) {
  listBox->SyncViewFromParts();
  fView = CopyOf(listBox->view.Get());
}

VUndoCmd* VUndoListBoxColumnsCountCmd::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoListBoxColumnsCountCmd(fListBox) : nullptr;
  fListBox->view = CopyOf(fView.Get());
  fListBox->RebuildParts(true);
  return inverse;
}

VUndoListboxDataKindCmd::VUndoListboxDataKindCmd(VLayoutGrid* g)
    : fListBox(g),
      fDataKind(g->dataKind),
      fTable(g->tableNumber),
      fSource(g->sourceName),
      fSelection(g->selectionName),
      fSet(g->setName),
      fSourceKind(g->sourceKind) {
  const sLONG columns = g->CountColumns();
  for (sLONG c = 1; c <= columns; ++c)
    for (sLONG kind = 1; kind <= 3; ++kind) {
      const VGridSubObject* part = g->GetPart(kind, c);
      fVariables.push_back(part ? part->variableName : VString());
    }
}

VUndoCmd* VUndoListboxDataKindCmd::Undo(VLayoutDocument&, bool wantInverse) {
  VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoListboxDataKindCmd(fListBox) : nullptr;
  VLayoutGrid& g = *fListBox;
  g.dataKind = fDataKind;
  g.tableNumber = fTable;
  g.sourceName = fSource;
  g.selectionName = fSelection;
  g.setName = fSet;
  g.sourceKind = fSourceKind;
  for (size_t i = 0; i < fVariables.size(); ++i)
    if (VGridSubObject* part = g.GetPart(sLONG(i % 3) + 1, sLONG(i / 3) + 1)) part->variableName = fVariables[i];
  // Stored from the view, not the parts: without this the restored variables would not be saved.
  g.SyncViewFromParts();
  return inverse;
}
