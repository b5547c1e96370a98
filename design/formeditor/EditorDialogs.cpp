#include "design/formeditor/EditorDialogs.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <string>

#include "database/TableProxyHelpers.h"
#include "design/DrawingObjects.h"
#include "design/VarObject.h"
#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/formeditor/EditorMenuBars.h"
#include "design/formeditor/LayoutEditor.h"
#include "design/formeditor/PropertiesDelegate.h"
#include "forms/objects/VFormObject.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "platform/vuzorere/MacSystem.h"
#include "ui/dialogs/DialogArrays.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

const VString kHCopies("HCopies"), kVCopies("VCopies"), kHOffset("HOffset"), kVOffset("VOffset"), kNumber("chkNum"),
    kRow("N1"), kColumn("N2"), kAccept("bOK");

// The dialogs asking one size: "Size" preset, its value when accepted.
class SizeDelegate : public IQzDialogDelegate {
 public:
  explicit SizeDelegate(sLONG shown) : size(shown) {}
  void DialogOpened(VQzDialog* dialog) override { dialog->SetLongVariable(VString("Size"), size); }
  bool CanAccept(VQzDialog* dialog) override {
    size = dialog->GetLongVariable(VString("Size"));
    return true;
  }
  sLONG size;
};

sLONG ChooseSize(const char* form, const char* title, sLONG shown) {
  SizeDelegate delegate(shown);
  return RunProgramDialogForm(VString(form), VString(title), delegate) == 1 ? delegate.size : -1000;
}

VString Digit(const char* prefix, sLONG d) { return VString((std::string(prefix) + std::to_string(d)).c_str()); }

// The dialog's text array of the selected objects' names.
VRefPtr<VDataSource_variable> ObjectList(VQzDialog& dialog) {
  return VRefPtr<VDataSource_variable>::Adopt(
      new VDataSource_variable(dialog.GetLanguageContext(), 1, VString("ObjList"), 5));
}

}  // namespace

AlignChoices& GetAlignChoices() {
  static AlignChoices choices;
  return choices;
}

void AlignDelegate::DialogCreated(VQzDialog* dialog) {
  for (sLONG d = 0; d <= 4; ++d) {
    dialog->SetLongVariable(Digit("h", d), 0);
    dialog->SetLongVariable(Digit("v", d), 0);
  }
  dialog->SetLongVariable(VString("chkObj"), 0);
  VRefPtr<VDataSource_variable> names = ObjectList(*dialog);
  VDataSource_array list(names.Get());
  list.EnsureArrayKind(VT_ARRAY_TEXT, 0);
  list.DeleteElements(1, list.GetCount());
  VLayoutDocument* document = fEditor.GetDocument();
  for (LayoutObject* o = document ? document->GetPageFirstObject(-1) : nullptr; o; o = o->GetNext())
    if (o->selected) list.AppendText(o->GetName());
  list.SetSelectedElement(1);
  fCount = sWORD(list.GetCount());
  // Fewer than three objects cannot be distributed: a distribution kept from before is dropped.
  AlignChoices& c = GetAlignChoices();
  if (fCount < 3) {
    if (c.horizontalDistribute) c.horizontalDistribute = false, c.horizontal = 0;
    if (c.verticalDistribute) c.verticalDistribute = false, c.vertical = 0;
  }
}

void AlignDelegate::DialogOpened(VQzDialog* dialog) {
  DialogCreated(dialog);
  const AlignChoices& c = GetAlignChoices();
  dialog->SetLongVariable(Digit("h", c.horizontal), 1);
  dialog->SetLongVariable(Digit("v", c.vertical), 1);
  dialog->SetLongVariable(VString("chkHDist"), c.horizontalDistribute ? 1 : 0);
  dialog->SetLongVariable(VString("chkVDist"), c.verticalDistribute ? 1 : 0);
  const bool many = fCount > 2;
  for (const char* name : {"chkHDist", "h4", "chkVDist", "v4"}) dialog->SetObjectEnabled(VString(name), true, many);
  UpdateReference(*dialog);
}

VString AlignDelegate::SelectedName(VQzDialog& dialog) const {
  VRefPtr<VDataSource_variable> names = ObjectList(dialog);
  VDataSource_array list(names.Get());
  VString name;
  if (list.GetSelectedElement() > 0) list.GetTextElement(list.GetSelectedElement(), name);
  return name;
}

void AlignDelegate::UpdateReference(VQzDialog& dialog) {
  const AlignChoices& c = GetAlignChoices();
  const bool allowed = !(c.horizontalDistribute || c.verticalDistribute || (c.horizontal == 0 && c.vertical == 0));
  // A box left checked while disabled would keep offering a reference the alignment ignores.
  if (!allowed) {
    fReference = VString();
    dialog.SetLongVariable(VString("chkObj"), 0);
  }
  dialog.SetObjectEnabled(VString("chkObj"), true, allowed);
  dialog.SetObjectEnabled(VString("ObjList"), true, dialog.GetLongVariable(VString("chkObj")) != 0);
}

bool AlignDelegate::Align() const {
  const AlignChoices& c = GetAlignChoices();
  AlignAxis across, down;
  across.mode = c.horizontal, across.distribute = c.horizontalDistribute || c.horizontal == 4, across.reference = fReference;
  down.mode = c.vertical, down.distribute = c.verticalDistribute || c.vertical == 4, down.reference = fReference;
  return AlignObjects(fEditor, across, down);
}

void AlignDelegate::ObjectClicked(VQzDialog* dialog, sLONG, const VString& objectName) {
  const std::string name = objectName.ToUTF8();
  if (name.empty()) return;
  AlignChoices& c = GetAlignChoices();
  if (name.size() == 2 && (name[0] == 'h' || name[0] == 'v') && name[1] >= '0' && name[1] <= '4') {
    const bool across = name[0] == 'h';
    const sWORD type = sWORD(name[1] - '0');
    (across ? c.horizontal : c.vertical) = type;
    if (type == 4) {
      (across ? c.horizontalDistribute : c.verticalDistribute) = true;
      dialog->SetLongVariable(VString(across ? "chkHDist" : "chkVDist"), 1);
    }
    UpdateReference(*dialog);
  } else if (name == "chkHDist" || name == "chkVDist") {
    const bool across = name == "chkHDist";
    const bool on = dialog->GetLongVariable(objectName) != 0;
    (across ? c.horizontalDistribute : c.verticalDistribute) = on;
    if (!on) {
      dialog->SetLongVariable(VString("chkObj"), 0);
      fReference = VString();
      sWORD& type = across ? c.horizontal : c.vertical;
      if (type == 4) {
        type = 0;
        dialog->SetLongVariable(VString(across ? "h0" : "v0"), 1);
        dialog->SetLongVariable(VString(across ? "h4" : "v4"), 0);
      }
    }
    UpdateReference(*dialog);
  } else if (name == "chkObj") {
    const bool on = dialog->GetLongVariable(objectName) != 0;
    dialog->SetObjectEnabled(VString("ObjList"), true, on);
    fReference = on ? SelectedName(*dialog) : VString();
  } else if (name == "ObjList") {
    fReference = SelectedName(*dialog);
  } else if (name == "bApply") {
    // Each try takes back the one before. A try that moved nothing left no step of its own: taking
    // one back then would take back the user's edit before the dialog.
    if (fApplied) fEditor.UndoRedo(true);
    fApplied = Align();
  }
}

bool RunAlignDialog(LayoutEditor& editor) {
  AlignDelegate delegate(editor);
  const bool accepted = RunProgramDialogForm(VString("Align"), VString("Alignment"), delegate) == 1;
  if (delegate.WasApplied()) editor.UndoRedo(true);
  if (accepted) delegate.Align();
  return accepted;
}

DuplicateManyDelegate::DuplicateManyDelegate(bool numberingAllowed)
    : fDirection(uBYTE(GetDuplicateManyParameters().numbering)),
      fNumbering(numberingAllowed && GetDuplicateManyParameters().numbering != 0),
      fAllowed(numberingAllowed) {}

void DuplicateManyDelegate::DialogCreated(VQzDialog* dialog) {
  const DuplicateManyParameters& p = GetDuplicateManyParameters();
  dialog->SetLongVariable(kHCopies, p.hCopies);
  dialog->SetLongVariable(kVCopies, p.vCopies);
  dialog->SetLongVariable(kHOffset, p.hOffset);
  dialog->SetLongVariable(kVOffset, p.vOffset);
  dialog->SetLongVariable(kNumber, 0);
  dialog->SetLongVariable(kRow, 1);
  dialog->SetLongVariable(kColumn, 0);
}

void DuplicateManyDelegate::DialogOpened(VQzDialog* dialog) {
  DialogCreated(dialog);
  if (!fAllowed || fDirection == 0) {
    dialog->SetLongVariable(kNumber, 0);
    if (!fAllowed) dialog->SetObjectEnabled(kNumber, true, false);
    dialog->SetObjectEnabled(kRow, true, false);
    dialog->SetObjectEnabled(kColumn, true, false);
  } else {
    dialog->SetLongVariable(kNumber, 1);
    dialog->SetLongVariable(kRow, fDirection == 1 ? 1 : 0);
    dialog->SetLongVariable(kColumn, fDirection == 2 ? 1 : 0);
  }
  EnableAccept(*dialog);
}

void DuplicateManyDelegate::EnableAccept(VQzDialog& dialog) {
  // At least one copy: 1 across and 1 down is the selection itself.
  dialog.SetObjectEnabled(kAccept, true, dialog.GetLongVariable(kHCopies) + dialog.GetLongVariable(kVCopies) > 2);
}

void DuplicateManyDelegate::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  if (name == kNumber) {
    fNumbering = dialog->GetLongVariable(kNumber) == 1;
    dialog->SetObjectEnabled(kRow, true, fNumbering);
    dialog->SetObjectEnabled(kColumn, true, fNumbering);
  } else if (name == kRow || name == kColumn) {
    fDirection = name == kRow ? 1 : 2;
  } else if (name == kHCopies || name == kVCopies) {
    EnableAccept(*dialog);
  }
}

void DuplicateManyDelegate::ObjectDataChanged(VQzDialog* dialog, VFormObject* object) {
  if (!object) return;
  VString name;
  object->GetName(name);
  ObjectClicked(dialog, 0, name);
}

bool DuplicateManyDelegate::CanAccept(VQzDialog* dialog) {
  DuplicateManyParameters& p = GetDuplicateManyParameters();
  p.hCopies = sWORD(dialog->GetLongVariable(kHCopies));
  p.vCopies = sWORD(dialog->GetLongVariable(kVCopies));
  p.hOffset = sWORD(dialog->GetLongVariable(kHOffset));
  p.vOffset = sWORD(dialog->GetLongVariable(kVOffset));
  if (fAllowed) p.numbering = fNumbering ? fDirection : 0;
  return true;
}

bool RunDuplicateManyDialog(bool numberingAllowed) {
  DuplicateManyDelegate delegate(numberingAllowed);
  return RunProgramDialogForm(VString("DuplicateMany"), VString("Duplicate Many"), delegate) == 1;
}

sLONG FontSizeShown(sLONG current) { return current >= 1 && current <= 127 ? current : 12; }
sLONG LineWidthShown(sLONG current) { return current >= 1 && current <= 33 ? current : 1; }

sLONG ChooseFontSize(sLONG current) { return ChooseSize("ChooseAnotherSize", "Font Size", FontSizeShown(current)); }

sLONG ChooseLineWidth(sLONG current) { return ChooseSize("ChooseLineSize", "Line Width", LineWidthShown(current)); }

namespace {

constexpr const char* kUnitButtons[] = {"rpoints", "rcentimeters", "rinches"};

class RulerUnitDelegate : public IQzDialogDelegate {
 public:
  explicit RulerUnitDelegate(sLONG current) : unit(current >= 0 && current <= 2 ? current : 0) {}
  void DialogOpened(VQzDialog* dialog) override {
    for (sLONG u = 0; u <= 2; ++u) dialog->SetLongVariable(VString(kUnitButtons[u]), u == unit ? 1 : 0);
  }
  void ObjectClicked(VQzDialog*, sLONG, const VString& name) override {
    for (sLONG u = 0; u <= 2; ++u)
      if (name == VString(kUnitButtons[u])) unit = u;
  }
  bool CanAccept(VQzDialog* dialog) override {
    // An answer that set one button without a click counts as well.
    sLONG set = 0, on = unit;
    for (sLONG u = 0; u <= 2; ++u)
      if (dialog->GetLongVariable(VString(kUnitButtons[u])) == 1) ++set, on = u;
    if (set == 1) unit = on;
    return true;
  }
  sLONG unit;
};

}  // namespace

sLONG ChooseRulerUnit(sLONG current) {
  RulerUnitDelegate delegate(current);
  return RunProgramDialogForm(VString("defechelle"), VString("Ruler Unit"), delegate) == 1 ? delegate.unit : -1;
}

namespace {

constexpr struct {
  const char* box;
  nexa::uLONG bit;
} kShortcutBoxes[] = {{"cbCommand", 0x10}, {"cbShift", 0x02}, {"cbOption", 0x08}};

class ShortcutDelegate : public IQzDialogDelegate {
 public:
  explicit ShortcutDelegate(ShortcutKeys& keys) : fKeys(keys) {}
  void DialogOpened(VQzDialog* dialog) override {
    dialog->SetTextVariable(VString("vKey"), fKeys.key);
    for (const auto& b : kShortcutBoxes) dialog->SetLongVariable(VString(b.box), (fKeys.modifiers & b.bit) ? 1 : 0);
  }
  bool CanAccept(VQzDialog* dialog) override {
    VString key;
    dialog->GetTextVariable(VString("vKey"), key);
    // One character makes a key; a control character none.
    if (key.GetLength() > 1) key.Truncate(1);
    if (!key.IsEmpty() && key[0] < 32) key.Clear();
    if (key != fKeys.key) {
      fKeys.key = key;
      fKeys.code = 0;
    }
    fKeys.modifiers = 0;
    for (const auto& b : kShortcutBoxes)
      if (dialog->GetLongVariable(VString(b.box)) != 0) fKeys.modifiers |= b.bit;
    return true;
  }

 private:
  ShortcutKeys& fKeys;
};

}  // namespace

bool EditShortcut(ShortcutKeys& keys) {
  ShortcutKeys edited = keys;
  ShortcutDelegate delegate(edited);
  if (RunProgramDialogForm(VString("GetKeys"), VString("Shortcut"), delegate) != 1) return false;
  keys = edited;
  return true;
}

void GridCountsDelegate::DialogOpened(VQzDialog* dialog) {
  dialog->SetLongVariable(VString("cols"), fMatrix.columnCount);
  dialog->SetLongVariable(VString("lines"), fMatrix.rowCount);
}

bool GridCountsDelegate::CanAccept(VQzDialog* dialog) {
  // A count of 0 would divide the cells' size by nothing when the matrix is drawn.
  if (fMatrix.SetCounts(dialog->GetLongVariable(VString("cols")), dialog->GetLongVariable(VString("lines")))) return true;
  vuzorere::SysBeep(5);
  return false;
}

bool RunGridDialog(MatrixObject& matrix) {
  GridCountsDelegate delegate(matrix);
  return RunProgramDialogForm(VString("Grid_Obj"), VString("Matrix"), delegate) == 1;
}

void ScaleDelegate::DialogOpened(VQzDialog* dialog) {
  for (const char* r : {"r1", "r2", "r3"}) dialog->SetLongVariable(VString(r), std::string(r) == "r2" ? 1 : 0);
  dialog->SetLongVariable(VString("vRatio"), 100);
  dialog->SetObjectEnabled(VString("vRatio"), true, false);
}

void ScaleDelegate::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  const bool wasCustom = fCustom;
  if (name == VString("r1")) ratio = 134, fCustom = false;
  if (name == VString("r2")) ratio = 75, fCustom = false;
  if (name == VString("r3")) fCustom = true;
  if (fCustom == wasCustom) return;
  dialog->SetObjectEnabled(VString("vRatio"), true, fCustom);
  dialog->GotoObject(VString(fCustom ? "vRatio" : "r1"));
}

bool ScaleDelegate::CanAccept(VQzDialog* dialog) {
  // An answer that set the third button without a click counts as well.
  if (dialog->GetLongVariable(VString("r3")) == 1) fCustom = true;
  if (!fCustom) return true;
  const sLONG typed = dialog->GetLongVariable(VString("vRatio"));
  if (typed < 1) {
    vuzorere::SysBeep(5);
    return false;
  }
  ratio = typed;
  return true;
}

sLONG ChooseFormScale() {
  ScaleDelegate delegate;
  return RunProgramDialogForm(VString("Scale"), VString("Scale"), delegate) == 1 ? delegate.ratio : 0;
}

// --- the form's information ------------------------------------------------------------------------

namespace {

// The pop-ups' first entry (none) and their separator.
VString NoneEntry() { return Localized(79, 3, "None"); }

sWORD EntryOf(const std::vector<sLONG>& values, sLONG value, sWORD fallback) {
  for (size_t i = 0; i < values.size(); ++i)
    if (values[i] == value) return sWORD(i + 3);
  return fallback;
}

}  // namespace

std::vector<const char*> FormInfoDisabledObjects(bool editable, bool locked, bool tableForm, bool hasMenuBar) {
  std::vector<const char*> names;
  if (editable) {
    if (tableForm) names.push_back("cb_Published");
  } else {
    names = {"vName101", "vWindow105", "tPrivileges102", "tOwner103", "tLook104", "tMenuBars106", "bActiveMenu107",
             "tTypes108", "vhelpix401", "vComment", "cb_Published", "bFRightToLeft"};
    if (!locked) names.insert(names.end(), {"bEditByUser196", "bOK1"});
  }
  // Without a menu bar, it cannot be active.
  if (!hasMenuBar && std::find(names.begin(), names.end(), std::string_view("bActiveMenu107")) == names.end())
    names.push_back("bActiveMenu107");
  return names;
}

FormInfoDelegate::FormInfoDelegate(LayoutEditor& editor, FormInformation& info) : fEditor(editor), fInfo(info) {
  VLayoutDocument* document = editor.GetDocument();
  VQzDatabase* database = document ? document->database : nullptr;
  fGroups = AccessChoices(database);
  fLookNames = {Localized(803, 47, "Automatic"), Localized(803, 20, "None"), Localized(810, 9, "Classic"),
                Localized(810, 10, "Modern"), Localized(810, 11, "Flat")};
  fBarNames = {NoneEntry(), VString("-")};
  if (database) {
    std::vector<VString> names;
    std::vector<sLONG> ids;
    BuildMenuBarPopup(*database, names, ids);
    // Element 0 is the list's own "none".
    for (size_t i = 1; i < names.size(); ++i) {
      fBarNames.push_back(names[i]);
      fBarIds.push_back(ids[i]);
    }
  }
  // A project form of a page type offers the page types only.
  const bool project = !document || !document->table;
  fTypes = project && (info.formKind == 1 || info.formKind == 3) ? std::vector<sLONG>{1, 3}
                                                                  : std::vector<sLONG>{1, 2, 3, 4};
  fTypeNames = {NoneEntry(), VString("-")};
  static const char* const kTypes[] = {"Page form for the screen", "List form for the screen",
                                       "Page form for printing", "List form for printing"};
  for (sLONG type : fTypes) fTypeNames.push_back(Localized(859, type, kTypes[type - 1]));
}

void FormInfoDelegate::DialogOpened(VQzDialog* dialog) {
  using dialogarrays::FillTextArray;
  VLayoutDocument* document = fEditor.GetDocument();
  std::vector<VString> groupNames;
  sWORD use = 1, owner = 1;
  for (size_t i = 0; i < fGroups.size(); ++i) {
    groupNames.push_back(fGroups[i].second);
    if (fGroups[i].first == fInfo.useGroup) use = sWORD(i + 1);
    if (fGroups[i].first == fInfo.designGroup) owner = sWORD(i + 1);
  }
  dialog->SetTextVariable(VString("vName101"), fInfo.name);
  FillTextArray(dialog, "tPrivileges102", groupNames, use);
  FillTextArray(dialog, "tOwner103", groupNames, owner);
  const sLONG look = fInfo.look;
  FillTextArray(dialog, "tLook104", fLookNames, sWORD(look == 0 ? 1 : look == -1 ? 2 : look - 2));
  dialog->SetTextVariable(VString("vWindow105"), fInfo.windowTitle);
  fOpenedBar = fInfo.menuBar == 0 ? 1 : EntryOf(fBarIds, std::abs(fInfo.menuBar), 1);
  FillTextArray(dialog, "tMenuBars106", fBarNames, fOpenedBar);
  dialog->SetLongVariable(VString("bActiveMenu107"), fInfo.menuBar < 0 ? 1 : 0);
  fOpenedType = EntryOf(fTypes, fInfo.formKind, 1);
  FillTextArray(dialog, "tTypes108", fTypeNames, fOpenedType);
  VString table;
  if (document && document->table) GetTableName(document->table, table);
  if (table.IsEmpty()) table = Localized(1002, 5, "Project form");
  dialog->SetTextVariable(VString("FORM_C_Table"), table);
  dialog->SetLongVariable(VString("vhelpix401"), fInfo.helpId);
  dialog->SetLongVariable(VString("bEditByUser196"), fInfo.endUserEditable ? 1 : 0);
  dialog->SetLongVariable(VString("bFRightToLeft"), fInfo.rightToLeft ? 1 : 0);
  dialog->SetLongVariable(VString("cb_Published"), fInfo.published ? 1 : 0);
  for (const char* name : FormInfoDisabledObjects(fEditor.CheckModifiable(), document && document->lockOk,
                                                  document && document->table, fInfo.menuBar != 0))
    dialog->SetObjectEnabled(VString(name), false, false);
}

void FormInfoDelegate::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  if (name != VString("tMenuBars106") || !fEditor.CheckModifiable()) return;
  const bool bar = dialogarrays::SelectedElement(dialog, "tMenuBars106") > 2;
  if (!bar) dialog->SetLongVariable(VString("bActiveMenu107"), 0);
  dialog->SetObjectEnabled(VString("bActiveMenu107"), false, bar);
}

void FormInfoDelegate::ObjectDataChanged(VQzDialog* dialog, VFormObject* object) {
  VString name;
  if (object) object->GetName(name);
  if (name != VString("vhelpix401") || !fEditor.CheckModifiable()) return;
  fInfo.helpId = dialog->GetLongVariable(VString("vhelpix401"));
  fEditor.GetDocument()->GetProperties().helpId = fInfo.helpId;
}

bool FormInfoDelegate::CanAccept(VQzDialog* dialog) {
  using dialogarrays::SelectedElement;
  VLayoutDocument* document = fEditor.GetDocument();
  // Without the design lock nothing is taken (OK is disabled then; an answer given anyway too).
  if (!document || !document->lockOk) return true;
  dialog->GetTextVariable(VString("vName101"), fInfo.name);
  const sWORD use = SelectedElement(dialog, "tPrivileges102"), owner = SelectedElement(dialog, "tOwner103");
  if (use >= 1 && size_t(use) <= fGroups.size()) fInfo.useGroup = fGroups[size_t(use) - 1].first;
  if (owner >= 1 && size_t(owner) <= fGroups.size()) fInfo.designGroup = fGroups[size_t(owner) - 1].first;
  const sWORD look = SelectedElement(dialog, "tLook104");
  if (look >= 1 && size_t(look) <= fLookNames.size()) fInfo.look = look == 1 ? 0 : look == 2 ? -1 : look + 2;
  dialog->GetTextVariable(VString("vWindow105"), fInfo.windowTitle);
  // A pop-up left as it opened keeps the form's value, even one it does not list (a table form's
  // types 5 and 6, a menu bar gone since).
  const sWORD bar = SelectedElement(dialog, "tMenuBars106");
  if (bar != fOpenedBar) fInfo.menuBar = bar >= 3 && size_t(bar - 3) < fBarIds.size() ? fBarIds[size_t(bar - 3)] : 0;
  const bool active = dialog->GetLongVariable(VString("bActiveMenu107")) != 0;
  if (fInfo.menuBar != 0) fInfo.menuBar = active ? -std::abs(fInfo.menuBar) : std::abs(fInfo.menuBar);
  const sWORD type = SelectedElement(dialog, "tTypes108");
  if (type != fOpenedType) fInfo.formKind = type >= 3 && size_t(type - 3) < fTypes.size() ? fTypes[size_t(type - 3)] : 0;
  fInfo.helpId = dialog->GetLongVariable(VString("vhelpix401"));
  fInfo.endUserEditable = dialog->GetLongVariable(VString("bEditByUser196")) != 0;
  fInfo.rightToLeft = dialog->GetLongVariable(VString("bFRightToLeft")) != 0;
  fInfo.published = dialog->GetLongVariable(VString("cb_Published")) != 0;
  return true;
}

bool LayoutEditor::ShowFormInfo() {
  if (!document) return false;
  // An editor without its form yet (a tool's, without a window) reads it under the design lock.
  if (!document->pageList) {
    RequestEditing(false);
    if (!LoadForm(-1)) return false;
  }
  FormInformation info = GetFormInformation();
  FormInfoDelegate delegate(*this, info);
  if (RunProgramDialogForm(VString("Layout_Info"), VString("Form Properties"), delegate) != 1) return false;
  // A form that cannot change (or whose lock is not held) keeps what it has.
  if (!CheckModifiable()) return false;
  const bool stored = SetFormInformation(info);
  // The limits follow a new look.
  if (showLimits && document->ComputeFormSize(0)) InvalidateAll(false);
  return stored;
}

// --- a variable's default values -------------------------------------------------------------------

void DefaultStringsDelegate::DialogOpened(VQzDialog* dialog) { dialog->SetTextVariable(VString("vTexte"), fText); }

bool DefaultStringsDelegate::CanAccept(VQzDialog* dialog) {
  dialog->GetTextVariable(VString("vTexte"), fText);
  // Lines as the text area gives them (LF, or CR LF) are kept CR apart, as the values are stored.
  VString lines;
  for (VIndex i = 0; i < fText.GetLength(); ++i) {
    const UniChar c = fText[i];
    if (c == 10 && i > 0 && fText[i - 1] == 13) continue;
    lines.AppendUniChar(c == 10 ? UniChar(13) : c);
  }
  fText = lines;
  return true;
}

VarObject* LayoutEditor::TextDialogTarget() const {
  for (LayoutObject* o : GetSelectedObjects(true))
    if (o->IsVariable() && !o->IsPluginArea()) return static_cast<VarObject*>(o);
  return nullptr;
}

bool LayoutEditor::EditTextByDialog() {
  VarObject* variable = TextDialogTarget();
  if (!variable || !CheckModifiable()) return false;
  InvalidateObject(variable, 0, false);
  VString text = variable->defaultValuesText;
  DefaultStringsDelegate delegate(text);
  if (RunProgramDialogForm(VString("Dflt Strings"), VString("Default Values"), delegate) != 1) return false;
  if (text == variable->defaultValuesText) return false;
  variable->defaultValuesText = text;
  ++document->changeCount;
  InvalidateObject(variable, 0, false);
  UpdateMenus();
  return true;
}
