#pragma once
// The commands of the layout's undo history: each captures what a change is about to overwrite,
// restores it on Undo and returns the command that redoes the change. The structural ones (the
// page's object order, deleted and created objects, groups, pages, cleared methods) keep the
// objects alive between the two lists; the others keep values.
#include <memory>
#include <vector>

#include "design/EditableObject.h"
#include "design/LayoutObjectIterator.h"
#include "design/VFormProperties.h"
#include "design/VUndoLayout.h"
#include "legacy/compat/LegacyRect.h"
#include "platform/fundus/VValueBag.h"

class DrawingObject;
class FieldObject;
class GroupObject;
class ImageObject;
class SubFormObject;
class VGridSubObject;
class VLayoutGrid;
class LayoutObject;
class MatrixObject;
class TextObject;
class VarObject;

// The members of one group (and, when asked, of its nested groups and list boxes) and nothing
// after it.
class LayoutGroupIterator : public LayoutObjectIterator {
 public:
  LayoutGroupIterator(LayoutObject* group, bool intoGroups, bool intoLists);
  LayoutObject* Next() override;

 private:
  LayoutObject* fEnd = nullptr;
};

// The top-level chain of the current page, in order.
class VUndoObjOrder : public VUndoCmd {
 public:
  explicit VUndoObjOrder(std::vector<LayoutObject*> order) : fOrder(std::move(order)) {}
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;
  const std::vector<LayoutObject*>& GetOrder() const { return fOrder; }

 private:
  std::vector<LayoutObject*> fOrder;
};

// An object taken out of the page; the command owns it.
class VUndoDeleteCmd : public VUndoCmd {
 public:
  VUndoDeleteCmd(LayoutObject* object, VLayoutDocument* document) : fObject(object), fDocument(document) {}
  ~VUndoDeleteCmd() override;
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;
  // The object's methods (and its members') are queued for deletion with the history.
  void Discard(bool inUndoList) override;
  LayoutObject* GetObject() const { return fObject; }

 private:
  LayoutObject* fObject;
  VLayoutDocument* fDocument;
};

// An object that was added; the page owns it.
class VUndoCreateObjectCmd : public VUndoCmd {
 public:
  VUndoCreateObjectCmd(VLayoutDocument* document, LayoutObject* object) : fObject(object), fDocument(document) {}
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;
  LayoutObject* GetObject() const { return fObject; }

 private:
  LayoutObject* fObject;
  VLayoutDocument* fDocument;
};

// Object method ids taken off objects (swap: an entry holds either the id or nothing).
class VUndoClearScripts : public VUndoCmd {
 public:
  struct Entry {
    LayoutObject* object;
    nexa::sLONG methodId;
  };
  VUndoClearScripts(std::vector<Entry> entries, VLayoutDocument* document)
      : fEntries(std::move(entries)), fDocument(document) {}
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;
  void Discard(bool inUndoList) override;

 private:
  std::vector<Entry> fEntries;
  VLayoutDocument* fDocument;
};

// A group that was made: undoing dissolves it.
class VUndoGroupObjectCmd : public VUndoCmd {
 public:
  explicit VUndoGroupObjectCmd(GroupObject* group);
  VUndoGroupObjectCmd(GroupObject* group, std::vector<LayoutObject*> members)
      : fGroup(group), fMembers(std::move(members)) {}
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  GroupObject* fGroup;
  std::vector<LayoutObject*> fMembers;
};

// A group that was dissolved; the command owns it while it is out of the page.
class VUndoUngroupObjectCmd : public VUndoCmd {
 public:
  explicit VUndoUngroupObjectCmd(GroupObject* group);
  VUndoUngroupObjectCmd(GroupObject* group, std::vector<LayoutObject*> members)
      : fGroup(group), fMembers(std::move(members)) {}
  ~VUndoUngroupObjectCmd() override;
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  GroupObject* fGroup;
  std::vector<LayoutObject*> fMembers;
};

class VUndoDeletePageCmd : public VUndoCmd {
 public:
  explicit VUndoDeletePageCmd(nexa::sLONG page) : fPage(page) {}
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  nexa::sLONG fPage;
};

class VUndoInsertPageCmd : public VUndoCmd {
 public:
  explicit VUndoInsertPageCmd(nexa::sLONG page) : fPage(page) {}
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  nexa::sLONG fPage;
};

// The page shown before a change of page.
class VUndoChangePageCmd : public VUndoCmd {
 public:
  explicit VUndoChangePageCmd(nexa::sLONG page) : fPage(page) {}
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  nexa::sLONG fPage;
};

// Per object its bounds (snapshot).
class VUndoChangeBounds : public VUndoCmd {
 public:
  struct Entry {
    LayoutObject* object;
    LegacyRect bounds;
  };
  explicit VUndoChangeBounds(std::vector<Entry> entries) : fEntries(std::move(entries)) {}
  // The bounds of the objects as they are now.
  static std::vector<Entry> Capture(const std::vector<LayoutObject*>& objects);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  std::vector<Entry> fEntries;
};

// Per object its font size and bounds (snapshot); the size is set before the bounds.
class VUndoChangeTextSize : public VUndoCmd {
 public:
  struct Entry {
    LayoutObject* object;
    nexa::sWORD fontSize;
    LegacyRect bounds;
  };
  explicit VUndoChangeTextSize(std::vector<Entry> entries) : fEntries(std::move(entries)) {}
  static std::vector<Entry> Capture(const std::vector<LayoutObject*>& objects);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  std::vector<Entry> fEntries;
};

// The form's marker positions and its number of break markers (snapshot).
class VUndoChangeTaquet : public VUndoCmd {
 public:
  explicit VUndoChangeTaquet(const VFormProperties& properties);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  nexa::uWORD fMarkers[23];
  nexa::sLONG fBreakCount;
  nexa::sLONG fHeaderCount;  // the repeats of the header marker, which a removal counts down
};

// A whole copy of the form's properties, for a property change while nothing is selected.
class VUndoFormPropCmd : public VUndoCmd {
 public:
  explicit VUndoFormPropCmd(const VLayoutDocument& document);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  VFormProperties fProperties;
};

// An object's name; the form's own record of it follows when it named the object.
class VUndoObjectNameCmd : public VUndoCmd {
 public:
  explicit VUndoObjectNameCmd(LayoutObject* object);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  LayoutObject* fObject;
  nexa::VString fName;
};

// The text an object showed before it was edited in place.
class VUndoEditInPlaceCmd : public VUndoCmd {
 public:
  explicit VUndoEditInPlaceCmd(LayoutObject* object);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  LayoutObject* fObject;
  nexa::VString fText;
};

// The one-byte sizing options of an object.
class VUndoObjSizingOptionsCmd : public VUndoCmd {
 public:
  explicit VUndoObjSizingOptionsCmd(LayoutObject* object);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  LayoutObject* fObject;
  nexa::uBYTE fOptions;
};

// One member of an object (snapshot): the value it had, put back on undo.
template <class Object, class Value, Value Object::*Member>
class VUndoMemberCmd : public VUndoCmd {
 public:
  explicit VUndoMemberCmd(Object* object) : fObject(object), fValue(object->*Member) {}
  VUndoCmd* Undo(VLayoutDocument&, bool wantInverse) override {
    VUndoCmd* inverse = wantInverse ? new (std::nothrow) VUndoMemberCmd(fObject) : nullptr;
    fObject->*Member = fValue;
    return inverse;
  }

 private:
  Object* fObject;
  Value fValue;
};

// The events an object's method runs for.
using VUndoScriptFlagsCmd = VUndoMemberCmd<EditableObject, nexa::uLONG8, &EditableObject::eventMask>;
// The entry filter text (a null text for none).
using VUndoEntryFilterCmd = VUndoMemberCmd<EditableObject, nexa::VString, &EditableObject::entryFilter>;
// The help tip (its reference).
using VUndoTipsIDCmd = VUndoMemberCmd<EditableObject, VTipRef, &EditableObject::helpTip>;

// The value of one property of an object, through the property interface.
class VUndoBooleanPropertyCmd : public VUndoCmd {
 public:
  VUndoBooleanPropertyCmd(LayoutObject* object, nexa::sLONG propertyId);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  LayoutObject* fObject;
  nexa::sLONG fId;
  nexa::sLONG fValue;
};

// A variable's name (a frame's source name).
class VUndoVarNameCmd : public VUndoCmd {
 public:
  explicit VUndoVarNameCmd(EditableObject* object);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  EditableObject* fObject;
  nexa::VString fName;
};

// A static text's text.
class VUndoTextChangeCmd : public VUndoCmd {
 public:
  explicit VUndoTextChangeCmd(TextObject* object);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  TextObject* fObject;
  nexa::VString fText;
};

// The display format (a length byte and its text) and, for a variable, its data kind.
class VUndoDisplayFormatCmd : public VUndoCmd {
 public:
  explicit VUndoDisplayFormatCmd(EditableObject* object);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  EditableObject* fObject;
  nexa::uBYTE fFormat[256];
  nexa::uBYTE fDataKind;
};

// The two scroll bar modes.
class VUndoSetScrollBarModeCmd : public VUndoCmd {
 public:
  explicit VUndoSetScrollBarModeCmd(EditableObject* object);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  EditableObject* fObject;
  nexa::uBYTE fVertical, fHorizontal;
};

// A field's table and field numbers, through its setters.
class VUndoTableFieldCmd : public VUndoCmd {
 public:
  explicit VUndoTableFieldCmd(FieldObject* object);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  FieldObject* fObject;
  nexa::uWORD fTable, fField;
};

// A matrix's row and column counts.
class VUndoMatrixCmd : public VUndoCmd {
 public:
  explicit VUndoMatrixCmd(MatrixObject* object);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  MatrixObject* fObject;
  nexa::sWORD fRows, fColumns;
};

// Whether a button was the form's default button (its kind 28, else the plain button's 2).
class VUndoDefaultButtonCmd : public VUndoCmd {
 public:
  VUndoDefaultButtonCmd(VarObject* button, bool wasDefault) : fButton(button), fDefault(wasDefault) {}
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  VarObject* fButton;
  bool fDefault;
};

// Per object its drawing description (swap: the entries take the present ones on undo).
class VUndoChangeGraphics : public VUndoCmd {
 public:
  struct Entry {
    LayoutObject* object;
    VLayoutObjectDrawingSpec spec;
  };
  explicit VUndoChangeGraphics(std::vector<Entry> entries) : fEntries(std::move(entries)) {}
  static std::vector<Entry> Capture(const std::vector<LayoutObject*>& objects);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  std::vector<Entry> fEntries;
};

// Per added object a copy of its font description; objects without one are skipped.
class VUndoFontCmd : public VUndoCmd {
 public:
  void AddObject(LayoutObject* object);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;
  size_t CountObjects() const { return fEntries.size(); }

 private:
  std::vector<std::pair<LayoutObject*, VLayoutObjectFontSpec>> fEntries;
};

// One attribute of each object, chosen by a selector: 0 the kind (with the data kind it implied),
// 1 the standard action, 4 and 304 to 313 the one-byte attribute of that property (swap).
class VUndoSomethingOnEditableCmd : public VUndoCmd {
 public:
  struct Entry {
    EditableObject* object;
    nexa::sLONG value;
    nexa::uBYTE dataKind;  // selector 0: the variable's data kind with that kind
  };
  VUndoSomethingOnEditableCmd(std::vector<Entry> entries, nexa::sWORD selector)
      : fEntries(std::move(entries)), fSelector(selector) {}
  // The present values of the objects for the selector.
  static std::vector<Entry> Capture(const std::vector<EditableObject*>& objects, nexa::sWORD selector);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  static Entry Read(EditableObject* object, nexa::sWORD selector);
  static void Write(const Entry& entry, nexa::sWORD selector);

  std::vector<Entry> fEntries;
  nexa::sWORD fSelector;
};

// Per object its two appearance values, the renderer kind and the style variant (swap).
class VUndoChangeAppearance : public VUndoCmd {
 public:
  struct Entry {
    LayoutObject* object;
    nexa::sWORD rendererKind;
    nexa::sWORD styleVariant;
  };
  explicit VUndoChangeAppearance(std::vector<Entry> entries) : fEntries(std::move(entries)) {}
  static std::vector<Entry> Capture(const std::vector<LayoutObject*>& objects);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  std::vector<Entry> fEntries;
};

// The dialect code of an object.
using VUndoDialectCodeCmd = VUndoMemberCmd<EditableObject, nexa::sLONG, &EditableObject::value283>;
// The default value text (a null text for none).
using VUndoDefaultValueCmd = VUndoMemberCmd<EditableObject, nexa::VString, &EditableObject::text274>;

// A variable's standard action: its low 16 bits are put back, the high ones kept.
class VUndoSubSubTypeCmd : public VUndoCmd {
 public:
  explicit VUndoSubSubTypeCmd(VarObject* object);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  VarObject* fObject;
  nexa::uWORD fValue;
};

// The choice, required and excluded lists of an object's entry attributes.
class VUndoChoiceListsCmd : public VUndoCmd {
 public:
  explicit VUndoChoiceListsCmd(EditableObject* object);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  EditableObject* fObject;
  nexa::sWORD fChoice, fRequired, fExcluded;
  nexa::uBYTE fHasChoice;
};

// One of the two bounds of entry (kind 5: none).
class VUndoEntryBoundCmd : public VUndoCmd {
 public:
  VUndoEntryBoundCmd(EditableObject* object, bool maximum);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  EditableObject* fObject;
  bool fMaximum;
  VEntryBound fBound;
};

class VUndoMinValueCmd : public VUndoEntryBoundCmd {
 public:
  explicit VUndoMinValueCmd(EditableObject* object) : VUndoEntryBoundCmd(object, false) {}
};

class VUndoMaxValueCmd : public VUndoEntryBoundCmd {
 public:
  explicit VUndoMaxValueCmd(EditableObject* object) : VUndoEntryBoundCmd(object, true) {}
};

// A picture's display format and transparency and, for a library picture, its reference: a
// number, or -1 with a picture name or file reference.
class VUndoImageCmd : public VUndoCmd {
 public:
  explicit VUndoImageCmd(ImageObject* object);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  ImageObject* fObject;
  nexa::uBYTE fDisplayFormat, fTransparent;
  nexa::sWORD fReference = 0;
  nexa::uBYTE fFileReference = 0;
  nexa::VString fName;
};

// A static picture's picture (none when it had none); the data is shared, never changed.
class VUndoStaticPictChangeCmd : public VUndoCmd {
 public:
  explicit VUndoStaticPictChangeCmd(ImageObject* object);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  ImageObject* fObject;
  std::shared_ptr<const std::vector<nexa::uBYTE>> fPicture;
};

// A subform's table and option bits, its two forms, its sizing and double-click settings and its
// selection mode.
class VUndoSubFormCmd : public VUndoCmd {
 public:
  explicit VUndoSubFormCmd(SubFormObject* object);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  SubFormObject* fObject;
  nexa::sWORD fTable;
  nexa::uWORD fFlags;
  nexa::VString fDetailForm, fListForm;
  nexa::uBYTE fAutoSize, fDoubleClick, fSecondAction;
  nexa::sLONG fSelectionMode;
};

// --- list boxes: the parts are rebuilt from the list box's view, so the commands of a part keep
// its list box and column number, not the part itself.

// A column's settings: its element of the view (its header and footer with it) and the format,
// data kind and names of its column and header parts.
class VUndoListBoxSubObjectDisplayCmd : public VUndoCmd {
 public:
  explicit VUndoListBoxSubObjectDisplayCmd(VGridSubObject* part);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  struct PartState {
    bool present = false;
    nexa::uBYTE format[256] = {0};
    nexa::uBYTE dataKind = 0;
    nexa::VString name, variableName;
  };
  VUndoListBoxSubObjectDisplayCmd(VLayoutGrid* listBox, nexa::sLONG column);
  void Capture();

  VLayoutGrid* fListBox;
  nexa::sLONG fColumn;
  nexa::VRefPtr<nexa::VValueBag> fElement;  // null: the view had no such column
  PartState fParts[2];                      // column, header
};

// A header's picture: the "icon" element of its column's header.
class VUndoListBoxHeaderImageCmd : public VUndoCmd {
 public:
  explicit VUndoListBoxHeaderImageCmd(VGridSubObject* header);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  VUndoListBoxHeaderImageCmd(VLayoutGrid* listBox, nexa::sLONG column);

  VLayoutGrid* fListBox;
  nexa::sLONG fColumn;
  nexa::VRefPtr<nexa::VValueBag> fIcon;  // null: no picture
};

// A column's sizing: whether it can be resized and its width with its two limits.
class VUndoListBoxColumnSizingCmd : public VUndoCmd {
 public:
  explicit VUndoListBoxColumnSizingCmd(VGridSubObject* column);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  VUndoListBoxColumnSizingCmd(VLayoutGrid* listBox, nexa::sLONG column);

  VLayoutGrid* fListBox;
  nexa::sLONG fColumn;
  nexa::VRefPtr<nexa::VValueBag> fSizing;  // the four attributes that were set
};

// The list box's own settings, its data expression and the attributes of its view (not its
// columns).
class VUndoListBoxMainCmd : public VUndoCmd {
 public:
  explicit VUndoListBoxMainCmd(VLayoutGrid* listBox);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  struct Settings {
    bool extendsSingleColumnVisibility, drawScrollbarWhenLinked, dragColumn, selectWithElement0, hidden,
        hideFocusRing;
    nexa::sLONG tableNumber, doubleClickAction, platform, borderStyle, visibilityMode, dialect;
    nexa::VString selectionName, setName, inputFormName, sourceName;
    nexa::uBYTE sourceKind;
  };
  static Settings Read(const VLayoutGrid& listBox);

  VLayoutGrid* fListBox;
  Settings fSaved;
  nexa::VRefPtr<nexa::VValueBag> fViewAttributes;  // null: the list box had no view
};

// The whole view of a list box; undo rebuilds its parts from it.
class VUndoListBoxColumnsCountCmd : public VUndoCmd {
 public:
  explicit VUndoListBoxColumnsCountCmd(VLayoutGrid* listBox);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  VLayoutGrid* fListBox;
  nexa::VRefPtr<nexa::VValueBag> fView;
};

// The list box's data kind with its data: the data source, table, selection and set names, and
// every column's, header's and footer's variable.
class VUndoListboxDataKindCmd : public VUndoCmd {
 public:
  explicit VUndoListboxDataKindCmd(VLayoutGrid* listBox);
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override;

 private:
  VLayoutGrid* fListBox;
  nexa::sLONG fDataKind, fTable;
  nexa::VString fSource, fSelection, fSet;
  nexa::uBYTE fSourceKind;
  std::vector<nexa::VString> fVariables;  // per column: column, header, footer
};
