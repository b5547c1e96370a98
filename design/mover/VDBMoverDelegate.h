#pragma once
// The mover dialog "MOV_ObjectList": page 1 lists every object of a move with a check box (is it
// handled at all), page 2 the handled ones with the action carried out in the target and an
// alternate name (a new name for a copy, or the target's object to use instead). The choices are
// checked before the dialog may close and written into the objects when it is accepted.
//
// The rows are a model of their own, so that the rules hold whatever shows them; the dialog's
// arrays are filled from it and read back into it.
#include <map>
#include <vector>

#include "design/mover/VQzObject.h"
#include "ui/dialogs/IQzDialogDelegate.h"

namespace nexa {
class VValueBag;
}

class VDBMoverDelegate : public nexa::VObject, public IQzDialogDelegate {
 public:
  struct Row {
    VQzObject* object = nullptr;
    nexa::VString name;
    nexa::VString kindText;
    nexa::VString alternate;
    nexa::sLONG shown = 1;  // 1-based position in the row's action list
    bool handled = true;
    nexa::sLONG index = 0;  // the object's key in the index maps
    nexa::sLONG colour = 0;
    nexa::sLONG style = 0;
  };
  struct RowState {
    nexa::VString alternate;
    nexa::sLONG action = 0;
    bool handled = false;
  };

  VDBMoverDelegate(VQzDatabase* target, VQzObjectList* objects, const nexa::VValueBag* header);
  ~VDBMoverDelegate() override;

  // --- the model ---
  void CollectTargetNames();
  void ShowPage(nexa::sLONG page);
  nexa::sLONG GetPage() const { return fPage; }
  const std::vector<Row>& GetRows() const { return fRows; }
  // What the page's message says.
  const nexa::VString& GetMessage() const { return fMessage; }
  std::vector<Row>& GetRows() { return fRows; }
  // The entries (0-based, of "MoverDefaultActions") the row's pop-up offers, in order.
  std::vector<nexa::sLONG> GetActionList(VQzObject& object);
  nexa::sLONG ShownToAction(VQzObject& object, nexa::sLONG shown);
  nexa::sLONG ActionToShown(VQzObject& object, nexa::sLONG action);
  nexa::sLONG DialogDefaultAction(VQzObject& object, bool exists, bool local) const;
  // A click on page 1's list: with Alt every row takes the negation of the clicked row's check.
  void ClickHandled(size_t row, bool alternate);
  void ApplyHandled();
  // A new shown action for a row, and for every other selected row of the same kind.
  void ApplyAction(size_t row, nexa::sLONG shown, const std::vector<size_t>& selected = {});
  void MakeAlternateName(VQzObject& object, size_t row, nexa::VString& ioName);
  bool NameExistsInTarget(VQzObject& object, const nexa::VString& name);
  // Marks the rejected rows; their count (0: the dialog may close).
  nexa::sLONG Check();
  void Accept();
  // The names of the target of a kind (null for a kind without a name set).
  const std::vector<nexa::VString>* GetNameSet(const VQzObject& object) const;

  // --- the dialog ---
  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  bool CanAccept(VQzDialog* dialog) override;
  void DialogAccepted(VQzDialog* dialog) override;
  void ObjectDataChanged(VQzDialog* dialog, VFormObject* object) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;

 private:
  bool IsLocal() const;
  void FillRow(VQzObject& object, nexa::sLONG& ioNumber, bool& someExist, bool& someDependencies);
  void RememberRow(const Row& row);
  void WriteRows(VQzDialog& dialog);
  void ReadRows(VQzDialog& dialog);
  std::vector<size_t> SelectedRows(VQzDialog& dialog, const char* listBox);

  std::map<VQzObject*, RowState> fStates;
  std::map<nexa::sLONG, VQzObject*> fIndexToObject;
  std::map<VQzObject*, nexa::sLONG> fObjectToIndex;
  const nexa::VValueBag* fHeader;
  VQzDialog* fDialog = nullptr;
  bool fAlertOpen = false;
  VQzObjectList* fObjects;
  VQzDatabase* fTarget;
  std::vector<nexa::VString> fListNames, fStyleSheetNames, fFilterNames, fPictureNames, fPictureFileNames, fTipNames,
      fMenuBarNames, fTableNames;
  std::vector<Row> fRows;
  nexa::sLONG fPage = 1;
  nexa::VString fMessage;
};

// RunMoverDialog: "MOV_ObjectList" shown modally over the flat list; whether it was accepted.
bool RunMoverDialog(VQzDatabase* target, VQzObjectList& flat, const nexa::VValueBag& header);
