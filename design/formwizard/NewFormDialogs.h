#pragma once
// The dialogs that lead to a new form: the field picker's dialog base and the new-form dialog
// ("NewLayout"), which chooses the table, the kind, the template, the fields and the name.
#include <memory>
#include <vector>

#include "design/formwizard/ADialQz.h"
#include "design/formwizard/AFieldGroup.h"

class AFormSample;
class VDBQzTableProxy;
class VLayoutDocument;
class VTree;

// A dialog with the field picker: the available fields ("tFields"), the chosen ones ("tGroups",
// loose or in groups), the five buttons and the kind of list ("tListKind": 1 the table's fields,
// 2 and those of its related tables, 3 every table's; 3 without a table).
class ADialFieldSelect : public ADialQz {
 public:
  ADialFieldSelect(const char* formName, VDBQzTableProxy* table, VTree* available, VTree* chosen, nexa::sLONG listKind,
                   AFieldGroupArray* groups);
  VDBQzTableProxy* GetTable() const { return fTable; }
  nexa::sLONG GetListKind() const { return fListKind; }
  // Fills the available list for the table and the kind of list.
  void FillAvailable();

 protected:
  void PrepareVariables() override;
  void InitObjects() override;
  nexa::sLONG HandleHit(nexa::sLONG page, const nexa::VString& hit, bool cancelled, bool& done) override;
  virtual bool AllowsGroups() const { return false; }
  // A new table: the lists start again. Whether the kind of form changed.
  virtual bool SetTable(VDBQzTableProxy* table);
  void UpdatePickerButtons();

  VDBQzTableProxy* fTable;
  VTree* fAvailable;  // the caller's
  VTree* fChosen;     // the caller's
  AFieldGroupArray* fGroups;
  nexa::sLONG fListKind;
  bool fListsChanged = false;
};

// "NewLayout": Run answers 0 (nothing), 1 "bCreateEdit", 2 "bCreateUse" or 3 "bWizard"; the caller
// then takes the sample (DetachSample) that generates the form.
class ADialNewForm : public ADialFieldSelect {
 public:
  ADialNewForm(VDBQzTableProxy* table, VTree* available, VTree* chosen, nexa::sLONG listKind, AFieldGroupArray* groups,
               VLayoutDocument* document);
  ~ADialNewForm() override;
  AFormSample* DetachSample() { return fSample.release(); }
  nexa::sLONG GetKind() const { return fKind; }

  // The choices remembered while the program runs: the last kind and each kind's last template.
  static nexa::sLONG LastKind();
  static nexa::sLONG LastTemplate(nexa::sLONG kind);

 protected:
  void PrepareVariables() override;
  void InitObjects() override;
  nexa::sLONG HandleHit(nexa::sLONG page, const nexa::VString& hit, bool cancelled, bool& done) override;
  bool AllowsGroups() const override;
  bool SetTable(VDBQzTableProxy* table) override;

 private:
  void FillTables();
  void FillKinds();
  void FillTemplates();
  // The sample of the chosen kind and template for the table; false when it cannot be opened.
  bool RebuildSample();
  nexa::sLONG ReadKind();

  VLayoutDocument* fDocument;
  std::unique_ptr<AFormSample> fSample;
  std::vector<nexa::sWORD> fTemplateIDs;
  std::vector<VDBQzTableProxy*> fTables;  // the tables of "vFileName" after its first entries
  VDBQzTableProxy* fCurrentTable;
  nexa::sLONG fKind;
  nexa::sWORD fTemplateID = 0;
  bool fNameEdited = false;
};

// "NewLayoutEmpty": only the name of a new page form made from the blank template (863). Run
// answers 0 or 1 "bCreateEdit"; the caller then takes the sample (DetachSample).
class ADialNewEmptyForm : public ADialQz {
 public:
  ADialNewEmptyForm(VDBQzTableProxy* table, AFieldGroupArray* groups, VLayoutDocument* document);
  ~ADialNewEmptyForm() override;
  AFormSample* DetachSample() { return fSample.release(); }

 protected:
  void PrepareVariables() override;
  void InitObjects() override;
  nexa::sLONG HandleHit(nexa::sLONG page, const nexa::VString& hit, bool cancelled, bool& done) override;

 private:
  VLayoutDocument* fDocument;
  VDBQzTableProxy* fTable;
  AFieldGroupArray* fGroups;
  std::unique_ptr<AFormSample> fSample;
};

// The name check of the dialogs that create a form: an empty name is replaced by a new one, a
// taken one is said to be taken; then the dialog stays open on "vName" (done cleared) and the
// answer is true.
bool KeepDialogOnFormName(DialQzRec* record, AFormSample& sample, VDBQzTableProxy* table, bool& done);

// The developer's entry to a new form of the database: "NewLayout" for its first table; a form
// made with "bCreateUse" becomes the table's current form of its kind, one made with
// "bCreateEdit" opens in the form editor. The name of the form made, empty when none was.
nexa::VString RunNewFormDialog(VDBQzTableProxy* table);

// Opens a form just made in its design window and answers once the designer closed it; false when
// it could not be opened. The form editor installs it (it sits above the wizard); without one a
// form made to be edited is only made.
using NewFormEditor = bool (*)(VDBQzTableProxy* table, nexa::sLONG formKey, const nexa::VString& formName);
void SetNewFormEditor(NewFormEditor editor);
NewFormEditor GetNewFormEditor();
