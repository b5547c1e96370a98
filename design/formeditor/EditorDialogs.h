#pragma once
// The form editor's small modal dialogs, forms of the program's dialogs: "Align" (alignment and
// distribution of the selection, tried with Apply), "DuplicateMany" (the copies, offsets and
// numbering of a duplicate-many, left in its parameters), "ChooseAnotherSize" (a font size) and
// "ChooseLineSize" (a line width), "defechelle" (the rulers' unit), "Grid_Obj" (a matrix's
// columns and lines), "Scale" (the form's scale), "Layout_Info" (the form's information).
#include <utility>
#include <vector>

#include "design/formeditor/LayoutEditorArrange.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class MatrixObject;
struct FormInformation;

// The alignment chosen, kept for the whole run (the dialog reopens with it): types 0 none, 1
// left or top, 2 centres, 3 right or bottom, 4 distributed.
struct AlignChoices {
  nexa::sWORD horizontal = 0, vertical = 0;
  bool horizontalDistribute = false, verticalDistribute = false;
};
AlignChoices& GetAlignChoices();

class AlignDelegate : public IQzDialogDelegate {
 public:
  explicit AlignDelegate(LayoutEditor& editor) : fEditor(editor) {}
  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;

  bool WasApplied() const { return fApplied; }
  const nexa::VString& GetReference() const { return fReference; }
  // The editor's alignment with the choices and the reference; whether an object moved.
  bool Align() const;

 private:
  // Distribution, or no alignment at all, leaves no room for a reference object; the object list
  // is open exactly while its box is checked.
  void UpdateReference(VQzDialog& dialog);
  nexa::VString SelectedName(VQzDialog& dialog) const;

  LayoutEditor& fEditor;
  nexa::VString fReference;
  nexa::sWORD fCount = 0;
  bool fApplied = false;
};

// Runs the dialog for the editor's selection: a tried alignment is taken back, then an accepted
// one is made, as one undo action. Whether the dialog was accepted.
bool RunAlignDialog(LayoutEditor& editor);

class DuplicateManyDelegate : public IQzDialogDelegate {
 public:
  // Numbering is offered only when a selected object is a variable.
  explicit DuplicateManyDelegate(bool numberingAllowed);
  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  void ObjectDataChanged(VQzDialog* dialog, VFormObject* object) override;
  bool CanAccept(VQzDialog* dialog) override;

 private:
  void EnableAccept(VQzDialog& dialog);

  nexa::uBYTE fDirection;
  bool fNumbering;
  bool fAllowed;
};

// Runs the dialog; when accepted, GetDuplicateManyParameters holds what was chosen.
bool RunDuplicateManyDialog(bool numberingAllowed);
// What the size dialogs show first for the current value: a font size outside 1 to 127 shows 12,
// a line width outside 1 to 33 shows 1.
nexa::sLONG FontSizeShown(nexa::sLONG current);
nexa::sLONG LineWidthShown(nexa::sLONG current);
// The size chosen, or -1000 when cancelled; a current size outside 1 to 127 shows 12.
nexa::sLONG ChooseFontSize(nexa::sLONG current);
// The width chosen, or -1000 when cancelled; a current width outside 1 to 33 shows 1.
nexa::sLONG ChooseLineWidth(nexa::sLONG current);

// The rulers' unit chosen in "defechelle" (0 points, 1 centimetres, 2 inches), the current one's
// button set first; -1 when cancelled.
nexa::sLONG ChooseRulerUnit(nexa::sLONG current);

// A keyboard shortcut as an object keeps it: the key's character (empty for a special key or
// none), the special key's code and the modifiers (0x10 control, 0x02 shift, 0x08 alt).
struct ShortcutKeys {
  nexa::VString key;
  nexa::uLONG code = 0;
  nexa::uLONG modifiers = 0;
};
// The shortcut dialog ("GetKeys"): the key typed (one character; none clears it) and the modifier
// boxes. A key left as it was keeps its special key code. Whether it was accepted; the keys then
// hold what was chosen.
bool EditShortcut(ShortcutKeys& keys);

// The matrix's columns and lines in "Grid_Obj" ("cols", "lines"). Counts that leave no cell to
// draw are refused with a beep and the dialog stays; cancelled, the matrix keeps its counts.
// Whether the counts were taken.
class GridCountsDelegate : public IQzDialogDelegate {
 public:
  explicit GridCountsDelegate(MatrixObject& matrix) : fMatrix(matrix) {}
  void DialogOpened(VQzDialog* dialog) override;
  bool CanAccept(VQzDialog* dialog) override;

 private:
  MatrixObject& fMatrix;
};
bool RunGridDialog(MatrixObject& matrix);

// The form's scale in "Scale": 134 % ("r1"), 75 % ("r2", the first choice) or the percentage typed
// in "vRatio" ("r3", the only time it can be typed). A typed percentage below 1 is refused with a
// beep and the dialog stays.
class ScaleDelegate : public IQzDialogDelegate {
 public:
  void DialogOpened(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  bool CanAccept(VQzDialog* dialog) override;
  nexa::sLONG ratio = 75;

 private:
  bool fCustom = false;
};
// The percentage chosen, or 0 when cancelled.
nexa::sLONG ChooseFormScale();

// "Layout_Info": the form's name, access groups ("tPrivileges102" use, "tOwner103" ownership),
// look, window title, menu bar (active or not), form type, help tip, end-user editing,
// right-to-left and published, filled from info and read back into it when accepted. A form that
// cannot change shows everything disabled (OK too, without the design lock); a table form cannot
// be published. The help tip goes into the form as soon as it is typed.
// The objects of "Layout_Info" that start disabled: on a form that can change, "cb_Published"
// of a table form; on one that cannot, every choice, "bEditByUser196" too and "bOK1" without the
// design lock; "bActiveMenu107" without a menu bar.
std::vector<const char*> FormInfoDisabledObjects(bool editable, bool locked, bool tableForm, bool hasMenuBar);

class FormInfoDelegate : public IQzDialogDelegate {
 public:
  FormInfoDelegate(LayoutEditor& editor, FormInformation& info);
  void DialogOpened(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  void ObjectDataChanged(VQzDialog* dialog, VFormObject* object) override;
  bool CanAccept(VQzDialog* dialog) override;

  // The pop-ups' entries as shown, and what each entry of the look, menu bar and type stands for.
  const std::vector<nexa::VString>& GetTypeEntries() const { return fTypeNames; }
  const std::vector<nexa::VString>& GetLookEntries() const { return fLookNames; }
  const std::vector<nexa::VString>& GetMenuBarEntries() const { return fBarNames; }

 private:
  LayoutEditor& fEditor;
  FormInformation& fInfo;
  std::vector<std::pair<nexa::sLONG, nexa::VString>> fGroups;
  std::vector<nexa::VString> fLookNames, fBarNames, fTypeNames;
  std::vector<nexa::sLONG> fBarIds, fTypes;  // per entry from the third on
  nexa::sWORD fOpenedBar = 1, fOpenedType = 1;  // the entries the pop-ups opened on
};

// "Dflt Strings": "vTexte", the variable's default values one a line (CR between them), read back
// when accepted.
class DefaultStringsDelegate : public IQzDialogDelegate {
 public:
  explicit DefaultStringsDelegate(nexa::VString& text) : fText(text) {}
  void DialogOpened(VQzDialog* dialog) override;
  bool CanAccept(VQzDialog* dialog) override;

 private:
  nexa::VString& fText;
};
