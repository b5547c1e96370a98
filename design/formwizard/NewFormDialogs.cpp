#include "design/formwizard/NewFormDialogs.h"

#include <algorithm>
#include <memory>

#include "database/TableProxyHelpers.h"
#include "database/VDBTableContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/VCurrentForm.h"
#include "design/VLayoutDocument.h"
#include "design/VStructureTree.h"
#include "design/formwizard/AFGSampleManager.h"
#include "design/formwizard/AFormSample.h"
#include "design/formwizard/DefaultForms.h"
#include "design/formwizard/FieldPicker.h"
#include "design/formwizard/FormNames.h"
#include "design/formwizard/FormWizardDialog.h"
#include "design/formwizard/WizardDialogObjects.h"
#include "design/formwizard/WizardResources.h"
#include "forms/input/DialQzRec.h"
#include "forms/records/VFormList.h"
#include "forms/saisierec.h"
#include "lists/VTree.h"
#include "reports/PrintJobSteps.h"
#include "runtime/QzAlerts.h"

using namespace nexa;

namespace {

// The alert of settings that could not be stored as a template.
constexpr sLONG kNFTemplateNotStored = 53;
// The alert of a form made to be edited whose editor could not open.
constexpr sLONG kNFNotOpenedItem = 54;
// The template of an empty form.
constexpr sLONG kNFBlankTemplate = 863;

// Remembered while the program runs, not stored.
sLONG gNFLastKind = 1;
sWORD gNFLastTemplates[5] = {0, 863, 861, 861, 861};

VString NFDefaultName(VDBQzTableProxy* table) {
  return MakeUniqueFormName(GetWizardHostDatabase(), table, WizardText(19, 14, "Form"));
}

// A field item of the available list.
void NFAddAvailableField(VTree& into, VDBQzTableProxy* table, sLONG field, bool reference) {
  VString text;
  if (reference)
    GetFieldReferenceText(table, field, text);
  else
    GetFieldName(table, field, text);
  if (VTreeItem* item = into.AddNewItem(text, field, 0, table, -1)) {
    item->SetLongProperty(VString("X"), field);
    item->Release();
  }
}

// A node of a table's fields.
void NFAddTableNode(VTree& into, VDBQzTableProxy* table) {
  VString text;
  GetTableReferenceText(table, text);
  VTreeItem* node = into.AddNewItem(text, 0, 0, nullptr, -1);
  if (!node) return;
  VRefPtr<VTree> fields = VRefPtr<VTree>::Adopt(node->RetainSubList());
  for (sLONG f = 1; fields && f <= CountFields(table); ++f)
    if (FieldExists(table, f)) NFAddAvailableField(*fields, table, f, true);
  node->Release();
}

}  // namespace

// --- the field picker's dialog ---------------------------------------------------------------------

ADialFieldSelect::ADialFieldSelect(const char* formName, VDBQzTableProxy* table, VTree* available, VTree* chosen,
                                   sLONG listKind, AFieldGroupArray* groups)
    : ADialQz(formName), fTable(table), fAvailable(available), fChosen(chosen), fGroups(groups),
      fListKind(table ? std::clamp<sLONG>(listKind, 1, 3) : 3) {}

void ADialFieldSelect::FillAvailable() {
  if (!fAvailable) return;
  fAvailable->RemoveAllItems(true, false, true, false, 1);
  if (fListKind == 3 || !fTable) {
    for (VTableIterator tables(GetWizardHostDatabase()); tables.GetTableNumber() != 0; tables.Next())
      if (VDBQzTableProxy* table = tables.GetTableProxy(); table && IsTableVisibleAndNotTrashed(table))
        NFAddTableNode(*fAvailable, table);
    return;
  }
  for (sLONG f = 1; f <= CountFields(fTable); ++f)
    if (FieldExists(fTable, f)) NFAddAvailableField(*fAvailable, fTable, f, false);
  if (fListKind == 2) {
    std::vector<sLONG> entries;
    std::vector<VString> names;
    ListRelatedTables(entries, fTable, names);
    VQzDatabase* host = GetWizardHostDatabase();
    for (sLONG entry : entries)
      if (VDBQzTableProxy* related = entry < 0 && host ? host->GetTableProxy(-entry) : nullptr)
        NFAddTableNode(*fAvailable, related);
  }
}

void ADialFieldSelect::PrepareVariables() {
  if (!fRecord) return;
  if (!fTable) fListKind = 3;
  FillListKindPopup(fRecord->GetLanguageContext(), VString("tListKind"), fListKind);
  FillAvailable();
  SetDialogLong(fRecord, VString("tFields"), fAvailable ? fAvailable->GetListRef() : 0);
  SetDialogLong(fRecord, VString("tGroups"), fChosen ? fChosen->GetListRef() : 0);
}

void ADialFieldSelect::UpdatePickerButtons() {
  VRefPtr<VTreeItem> chosen = VRefPtr<VTreeItem>::Adopt(fChosen ? fChosen->RetainCurrentItem() : nullptr);
  VRefPtr<VTreeItem> available = VRefPtr<VTreeItem>::Adopt(fAvailable ? fAvailable->RetainCurrentItem() : nullptr);
  EnableDialogObject(fRecord, "bRemoveOne", chosen != nullptr);
  EnableDialogObject(fRecord, "bRemoveAll", fChosen && fChosen->HasItems());
  EnableDialogObject(fRecord, "bOne", available != nullptr);
  EnableDialogObject(fRecord, "bAll", fAvailable && fAvailable->HasItems());
}

void ADialFieldSelect::InitObjects() {
  EnableDialogObject(fRecord, "bNewGroup", AllowsGroups());
  ShowDialogObject(fRecord, "tListKind", fTable != nullptr);
  UpdatePickerButtons();
}

bool ADialFieldSelect::SetTable(VDBQzTableProxy* table) {
  if (table != fTable) {
    fTable = table;
    fListKind = table ? std::max<sLONG>(GetDialogPopupChoice(fRecord, "tListKind"), 1) : 3;
    if (!table) SelectDialogPopupItem(fRecord, "tListKind", 3);
    ShowDialogObject(fRecord, "tListKind", table != nullptr);
    FillAvailable();
    if (fChosen) fChosen->RemoveAllItems(true, false, true, false, 1);
    if (fGroups) fGroups->Clear();
  }
  UpdatePickerButtons();
  return false;
}

sLONG ADialFieldSelect::HandleHit(sLONG /*page*/, const VString& hit, bool /*cancelled*/, bool& /*done*/) {
  bool changed = fAvailable && fChosen && ApplyPickerButton(hit, *fAvailable, *fChosen, fTable, AllowsGroups());
  if (changed || fListsChanged) {
    if (fGroups) BuildFieldGroups(fChosen, fTable, *fGroups);
    fListsChanged = false;
  }
  if (hit.EqualToString(VString("tListKind"))) {
    fListKind = std::max<sLONG>(GetDialogPopupChoice(fRecord, "tListKind"), 1);
    FillAvailable();
    changed = true;
  }
  UpdatePickerButtons();
  return changed ? 1 : 0;
}

// --- "NewLayout" ---------------------------------------------------------------------------------

ADialNewForm::ADialNewForm(VDBQzTableProxy* table, VTree* available, VTree* chosen, sLONG listKind,
                           AFieldGroupArray* groups, VLayoutDocument* document)
    : ADialFieldSelect("NewLayout", table, available, chosen, listKind, groups), fDocument(document),
      fCurrentTable(table), fKind(gNFLastKind) {}

ADialNewForm::~ADialNewForm() = default;

sLONG ADialNewForm::LastKind() { return gNFLastKind; }
sLONG ADialNewForm::LastTemplate(sLONG kind) { return kind >= 1 && kind <= 4 ? gNFLastTemplates[kind] : 0; }

bool ADialNewForm::AllowsGroups() const { return fSample && fSample->IsPageForm(); }

void ADialNewForm::FillTables() {
  std::vector<VString> items{WizardText(1002, 5, "Project form"), VString("-")};
  fTables.clear();
  sLONG selected = 1;
  if (fCurrentTable) {
    VString name;
    GetTableName(fCurrentTable, name);
    items.push_back(name);
    items.push_back(VString("-"));
  }
  const sLONG first = sLONG(items.size()) + 1;
  for (VTableIterator tables(GetWizardHostDatabase()); tables.GetTableNumber() != 0; tables.Next())
    if (VDBQzTableProxy* table = tables.GetTableProxy(); table && IsTableVisibleAndNotTrashed(table)) {
      VString name;
      GetTableName(table, name);
      if (table == fTable) selected = first + sLONG(fTables.size());
      items.push_back(name);
      fTables.push_back(table);
    }
  SetDialogPopup(fRecord, "vFileName", items, fTable ? selected : 1);
}

void ADialNewForm::FillKinds() {
  const bool table = fTable != nullptr;
  std::vector<VString> items;
  for (sLONG item = 1; item <= CountOfferedKinds(table); ++item) {
    static const char* const kLabels[] = {"", "Page form for the screen", "List form for the screen",
                                          "Page form for printing", "List form for printing"};
    const sLONG kind = FormKindOfTypeItem(table, item);
    items.push_back(WizardText(859, kind, kLabels[kind]));
  }
  if (TypeItemOfFormKind(table, fKind) > CountOfferedKinds(table) || FormKindOfTypeItem(table, TypeItemOfFormKind(table, fKind)) != fKind)
    fKind = 1;
  SetDialogPopup(fRecord, "tTypes", items, TypeItemOfFormKind(table, fKind));
}

void ADialNewForm::FillTemplates() {
  std::vector<VString> names;
  fTemplateID = sWORD(ListFormTemplates(fKind, LastTemplate(fKind), names, fTemplateIDs));
  const auto at = std::find(fTemplateIDs.begin(), fTemplateIDs.end(), fTemplateID);
  SetDialogPopup(fRecord, "tSamples", names, at == fTemplateIDs.end() ? 0 : sLONG(at - fTemplateIDs.begin()) + 1);
}

sLONG ADialNewForm::ReadKind() { return FormKindOfTypeItem(fTable != nullptr, GetDialogPopupChoice(fRecord, "tTypes")); }

bool ADialNewForm::RebuildSample() {
  fSample.reset();
  if (fTemplateID == 0) return false;
  const VString name = fRecord ? GetDialogText(fRecord, VString("vName")) : VString();
  fSample.reset(OpenSample(fKind, fTemplateID, fTable, fGroups, fDocument, name));
  return fSample != nullptr;
}

void ADialNewForm::PrepareVariables() {
  if (!fRecord) return;
  ADialFieldSelect::PrepareVariables();
  FillTables();
  if (!fNameEdited) SetDialogText(fRecord, VString("vName"), NFDefaultName(fTable));
  FillKinds();
  FillTemplates();
  RebuildSample();
}

void ADialNewForm::InitObjects() {
  ADialFieldSelect::InitObjects();
  EnableDialogObject(fRecord, "bDelete", fSample && !fSample->IsBuiltIn());
  EnableDialogObject(fRecord, "bCreateUse", fTable && (fKind == 1 || fKind == 2));
}

bool ADialNewForm::SetTable(VDBQzTableProxy* table) {
  const sLONG before = fKind;
  ADialFieldSelect::SetTable(table);
  if (fDocument) fDocument->table = table;
  FillKinds();
  EnableDialogObject(fRecord, "bCreateUse", fTable && (fKind == 1 || fKind == 2));
  if (fKind == before) return false;
  FillTemplates();
  return true;
}

sLONG ADialNewForm::HandleHit(sLONG page, const VString& hit, bool cancelled, bool& done) {
  if (!hit.EqualToString(VString("vName"))) {
    if (fSample) {
      fSample->SetFormName(GetDialogText(fRecord, VString("vName")));
      SetDialogText(fRecord, VString("vName"), fSample->GetFormName());
    }
  }
  bool rebuild = false;
  if (ADialFieldSelect::HandleHit(page, hit, cancelled, done) == 0) {
    if (hit.EqualToString(VString("tTypes"))) {
      fKind = ReadKind();
      FillTemplates();
      EnableDialogObject(fRecord, "bCreateUse", fTable && (fKind == 1 || fKind == 2));
      rebuild = true;
    } else if (hit.EqualToString(VString("tSamples"))) {
      const sLONG item = GetDialogPopupChoice(fRecord, "tSamples");
      if (item >= 1 && item <= sLONG(fTemplateIDs.size())) fTemplateID = fTemplateIDs[size_t(item - 1)];
      rebuild = true;
    } else if (hit.EqualToString(VString("vFileName"))) {
      const sLONG item = GetDialogPopupChoice(fRecord, "vFileName");
      const sLONG first = fCurrentTable ? 5 : 3;
      VDBQzTableProxy* table = nullptr;
      if (fCurrentTable && item == 3)
        table = fCurrentTable;
      else if (item >= first && item - first < sLONG(fTables.size()))
        table = fTables[size_t(item - first)];
      else if (item != 1)
        SelectDialogPopupItem(fRecord, "vFileName", 1);  // a separator: the project form
      if (table != fTable) {
        SetTable(table);
        if (!fNameEdited) SetDialogText(fRecord, VString("vName"), NFDefaultName(fTable));
        rebuild = true;
      }
    } else if (hit.EqualToString(VString("bDelete"))) {
      // Only the user's own templates go, and only when the user confirms.
      if (fSample && !fSample->IsBuiltIn() && AskAreYouSure(VString("DelCustomTemplate"), 0)) {
        fSample.reset();
        if (AFGSampleManager* manager = GetSampleManager()) manager->DeleteSample(fKind, fTemplateID);
        FillTemplates();
        rebuild = true;
      }
    } else if (hit.EqualToString(VString("vName"))) {
      fNameEdited = true;
    }
  }
  if (rebuild) {
    gNFLastKind = fKind;
    if (!RebuildSample()) {
      done = true;
      return 0;
    }
    EnableDialogObject(fRecord, "bNewGroup", AllowsGroups());
    EnableDialogObject(fRecord, "bDelete", !fSample->IsBuiltIn());
  }
  if (!done || cancelled || !fSample) return 0;
  sLONG answer = HitIs("bCreateEdit") ? 1 : HitIs("bCreateUse") ? 2 : HitIs("bWizard") ? 3 : 0;
  if ((answer == 1 || answer == 2) && KeepDialogOnFormName(fRecord, *fSample, fTable, done)) return 0;
  if (answer != 0) gNFLastTemplates[fKind] = fTemplateID;
  return answer;
}

// --- "NewLayoutEmpty" -------------------------------------------------------------------------------

ADialNewEmptyForm::ADialNewEmptyForm(VDBQzTableProxy* table, AFieldGroupArray* groups, VLayoutDocument* document)
    : ADialQz("NewLayoutEmpty"), fDocument(document), fTable(table), fGroups(groups) {}

ADialNewEmptyForm::~ADialNewEmptyForm() = default;

void ADialNewEmptyForm::PrepareVariables() {
  if (!fRecord) return;
  VString title;
  if (fTable) {
    title = WizardText(1051, 5, "New form of the table %");
    VString name;
    GetTableName(fTable, name);
    if (const sLONG at = title.Find(VString("%")); at > 0) title.Replace(name, at, 1);
  } else {
    title = WizardText(1051, 6, "New project form");
  }
  SetDialogText(fRecord, VString("Form_C_NewLayoutEmpty"), title);
  const VString name = NFDefaultName(fTable);
  SetDialogText(fRecord, VString("vName"), name);
  fSample.reset(OpenSample(1, kNFBlankTemplate, fTable, fGroups, fDocument, name));
}

void ADialNewEmptyForm::InitObjects() {
  SetDialogLong(fRecord, VString("cbObjectMethod"), 0);
  ShowDialogObject(fRecord, "cbObjectMethod", false);
}

sLONG ADialNewEmptyForm::HandleHit(sLONG /*page*/, const VString& hit, bool cancelled, bool& done) {
  if (fSample && !hit.EqualToString(VString("vName"))) {
    fSample->SetFormName(GetDialogText(fRecord, VString("vName")));
    SetDialogText(fRecord, VString("vName"), fSample->GetFormName());
  }
  if (!done || cancelled || !fSample || !HitIs("bCreateEdit")) return 0;
  return KeepDialogOnFormName(fRecord, *fSample, fTable, done) ? 0 : 1;
}

bool KeepDialogOnFormName(DialQzRec* record, AFormSample& sample, VDBQzTableProxy* table, bool& done) {
  VString name = sample.GetFormName();
  const bool empty = name.IsEmpty();
  if (empty) {
    name = NFDefaultName(table);
    SetDialogText(record, VString("vName"), name);
    sample.SetFormName(name);
  }
  if (!empty && !FormNameExists(GetWizardHostDatabase(), table, name)) return false;
  if (!empty) ShowIndexedAlert(0, 91, 114);
  done = false;
  if (saisierec* controller = record->GetController()) controller->finished = false;
  GotoDialogObject(record, VString("vName"));
  return true;
}

namespace {
NewFormEditor gNewFormEditor = nullptr;
}

void SetNewFormEditor(NewFormEditor editor) { gNewFormEditor = editor; }
NewFormEditor GetNewFormEditor() { return gNewFormEditor; }

VString RunNewFormDialog(VDBQzTableProxy* table) {
  VQzDatabase* host = GetWizardHostDatabase();
  if (!host) return VString();
  VRefPtr<VTree> available = VRefPtr<VTree>::Adopt(new VTree);
  VRefPtr<VTree> chosen = VRefPtr<VTree>::Adopt(new VTree);
  AFieldGroupArray groups;
  VLayoutDocument* document = new VLayoutDocument(host);
  document->table = table;
  std::unique_ptr<AFormSample> sample;
  sLONG answer = 0, kind = 0;
  VDBQzTableProxy* chosenTable = table;
  {
    ADialNewForm dialog(table, available.Get(), chosen.Get(), 1, &groups, document);
    answer = dialog.Run();
    kind = dialog.GetKind();
    chosenTable = dialog.GetTable();
    sample.reset(dialog.DetachSample());
  }
  VString made;
  sLONG id = 0;
  // "bWizard" goes on in the wizard with the same fields; cancelling it makes no form.
  if (answer != 0 && sample) {
    sample->SetFieldGroups(&groups);
    // The wizard's form is named and kept (its settings as a template when asked) once accepted.
    std::unique_ptr<ADialAcceptForm> accept;
    if (answer == 3) {
      answer = 0;
      if (RunFormWizard(*sample, available.Get(), chosen.Get(), &groups)) {
        accept = std::make_unique<ADialAcceptForm>(sample.get());
        answer = accept->Run();
      }
    }
    if (answer != 0) id = sample->GenerateForm(0);
    if (id != 0 && accept && !accept->KeepTemplate())
      ShowAlert(WizardText(852, kNFTemplateNotStored, "The form was made, but its settings could not be stored as a template."), 0);
  }
  if (id != 0) {
    made = sample->GetFormName();
    if (answer == 2 && chosenTable)
      if (VFormList* list = chosenTable->GetFormList()) {
        if (kind == 1) list->SetSelectedForms(nullptr, &id);
        if (kind == 2) list->SetSelectedForms(&id, nullptr);
        if (VDBTableContext* context = GetTableContextOfTable(chosenTable)) {
          auto form = VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(chosenTable));
          form->SetForm(id, made);
          HandFormToTableContext(*context, kind == 2 ? 1 : 0, *form);
        }
      }
    // A form that cannot be opened for editing is still made, and said to be.
    if (answer == 1 && (!gNewFormEditor || !gNewFormEditor(chosenTable, id, made)))
      ShowAlert(WizardText(852, kNFNotOpenedItem, "The form was made, but it could not be opened in the form editor."), 0);
  }
  sample.reset();
  document->Release();
  return made;
}
