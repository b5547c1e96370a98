#include "design/explorer/VPrimaryKeyValidator.h"

#include "database/VDBQzTableProxy.h"
#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzTable.h"
#include "runtime/QzStringLists.h"
#include "ui/dialogs/IQzDialogDelegate.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

void PKReportNoTable(VQzDatabase&, VJSONObject& out) { out.SetProperty(VString("tables"), VJSONValue(JSON_array)); }

PrimaryKeyCheck gPKCheck = &PKReportNoTable;

VString PKMessage(const char* key, const char* fallback) {
  VString text;
  GetLocalizedStringOrDefault(text, VString(key), fallback);
  return text;
}

struct KeyStateText {
  sLONG state;
  const char* key;
  const char* fallback;
};
constexpr KeyStateText kKeyStateTexts[] = {
    {2, "PrimaryKeyContainsDuplicateValuesMsg", "The primary key holds duplicate values."},
    {3, "PrimaryKeyContainsNullValuesMsg", "The primary key holds null values."},
    {4, "PrimaryKeyIsMissingMsg", "The table has no primary key."},
};

// The message of a key state; null for a state that has none (a missing key only with missingToo).
const KeyStateText* PKFindKeyState(sLONG state, bool missingToo) {
  if (state == 4 && !missingToo) return nullptr;
  for (const KeyStateText& text : kKeyStateTexts)
    if (text.state == state) return &text;
  return nullptr;
}

VString PKStateMessage(sLONG state, bool missingToo) {
  const KeyStateText* text = PKFindKeyState(state, missingToo);
  return text ? PKMessage(text->key, text->fallback) : VString();
}

// The tables of the answer that hold an object with a string "id".
template <typename F>
void PKForEachReported(const VJSONObject* result, F&& action) {
  VJSONArray* tables = result ? result->GetProperty(VString("tables")).GetArray() : nullptr;
  for (sLONG i = 0; tables && i < tables->GetCount(); ++i) {
    VJSONObject* table = tables->GetNth(i).GetObject();
    if (table && table->GetProperty(VString("id")).IsString()) action(*table);
  }
}

// The table of a reported UUID when the structure still holds it outside the trash.
VDBQzTableProxy* PKLiveTable(VQzDatabase& database, const VJSONObject& reported) {
  DBQzUUID uuid;
  CDBQzBase* engine = database.GetEngineDatabase();
  if (!engine || !DBQzUUID::FromText(reported.GetProperty(VString("id")).GetString().ToUTF8(), uuid)) return nullptr;
  VRefPtr<CDBQzTable> table = engine->RetainTableByUUID(uuid);
  VDBQzTableProxy* proxy = table ? database.GetTableProxy(table->GetNumber()) : nullptr;
  return proxy && !proxy->IsTrashed() ? proxy : nullptr;
}

VRefPtr<VDataSource_variable> PKDialogVariable(VQzDialog& dialog, const char* name) {
  return VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(dialog.GetLanguageContext(), 1, VString(name), 5));
}

// An array variable of the dialog emptied and made of that kind.
struct PKDialogArray {
  PKDialogArray(VQzDialog& dialog, const char* name, uint8_t kind) : variable(PKDialogVariable(dialog, name)), array(variable.Get()) {
    array.EnsureArrayKind(kind, 0);
    array.DeleteElements(1, array.GetCount());
  }
  VRefPtr<VDataSource_variable> variable;
  VDataSource_array array;  // written back when it goes
};

class VPrimaryKeyWizardDialog;
VPrimaryKeyWizardDialog* gPKWizard = nullptr;

class VPrimaryKeyWizardDialog final : public IQzDialogDelegate {
 public:
  VPrimaryKeyWizardDialog() { gPKWizard = this; }
  ~VPrimaryKeyWizardDialog() {
    if (gPKWizard == this) gPKWizard = nullptr;
  }
  void DialogClosed(VQzDialog*) override {
    // The next open makes a new window; this one goes once its dialog is destroyed.
    if (gPKWizard == this) gPKWizard = nullptr;
    fDialog = nullptr;
  }
  void DialogDestroyed(VQzDialog*) override { delete this; }

  VRefPtr<VQzDialog> fDialog;
};

}  // namespace

PrimaryKeyCheck SetPrimaryKeyCheck(PrimaryKeyCheck check) {
  PrimaryKeyCheck previous = gPKCheck;
  gPKCheck = check ? check : &PKReportNoTable;
  return previous;
}

VPrimaryKeyValidator::VPrimaryKeyValidator(VQzDatabase* database) : fDatabase(database) {}

VPrimaryKeyValidator::~VPrimaryKeyValidator() {
  if (fResult) fResult->Release();
}

VError VPrimaryKeyValidator::Validate() {
  if (fResult) fResult->Release();
  fResult = nullptr;
  fIssueCount = fJournaledIssueCount = 0;
  if (!fDatabase || !fDatabase->GetEngineDatabase()) return kPrimaryKeyNoDatabase;
  fResult = new VJSONObject;
  gPKCheck(*fDatabase, *fResult);
  PKForEachReported(fResult, [&](const VJSONObject& table) {
    if (!PKLiveTable(*fDatabase, table)) return;
    ++fIssueCount;
    ++fJournaledIssueCount;  // the engine keeps no table out of the journal
  });
  return VE_OK;
}

sLONG VPrimaryKeyValidator::ShowErrors(VError* outError, sLONG context) {
  if (outError) *outError = VE_OK;
  if (!fDatabase || !fDatabase->GetEngineDatabase()) {
    if (outError) *outError = kPrimaryKeyNoDatabase;
    return 1;
  }
  if (!fResult) return 1;
  VRefPtr<VQzDialog> dialog =
      VRefPtr<VQzDialog>::Adopt(NewDialogFromForm(GetDialogDatabase(), VString("PRIMARY_KEYS_ERRORS"), nullptr, false));
  if (!dialog) return 1;
  sLONG missing = 0;
  {
    PKDialogArray names(*dialog, "tTxt_tables", VT_ARRAY_TEXT);
    PKDialogArray messages(*dialog, "tTxt_messages", VT_ARRAY_TEXT);
    PKForEachReported(fResult, [&](const VJSONObject& table) {
      if (!table.GetProperty(VString("name")).IsString() || !PKLiveTable(*fDatabase, table)) return;
      const sLONG state = table.GetProperty(VString("primaryKeyValidityState")).GetLongInRange();
      if (state == 4) ++missing;
      names.array.AppendText(table.GetProperty(VString("name")).GetString());
      messages.array.AppendText(PKStateMessage(state, true));
    });
  }
  dialog->SetLongVariable(VString("PKerrorContext"), context);
  const sLONG codeState = fDatabase->GetCompiledCodeState(nullptr);
  // Without source code, or when every bad key only needs its values mended, there is no key
  // for the wizard to make.
  const bool compiledOnly = (codeState != 0 && codeState != 2) || missing == 0;
  dialog->SetBooleanVariable(VString("pkCompiledOnly"), compiledOnly);
  dialog->SetObjectVisible(VString("bWizard"), false, !compiledOnly);
  // The buttons are process variables: a previous showing's choice must not count.
  for (const char* button : {"bQuit", "bWizard", "bContinue"}) dialog->SetLongVariable(VString(button), 0);
  dialog->OpenWindow(1, 0);
  dialog->RunModalLoop();
  // The choice of the buttons; closed otherwise, as its close button.
  sLONG pressed = 0;
  if (dialog->GetLongVariable(VString("bWizard")))
    pressed = 2;
  else if (dialog->GetLongVariable(VString("bContinue")))
    pressed = 1;
  dialog->SetLongVariable(VString("PKresult"), pressed);
  sLONG result = 1;
  const sLONG choice = dialog->GetLongVariable(VString("PKresult"));
  if (choice >= 0 && choice <= 2) result = choice;
  dialog->Close();
  return result;
}

void OpenPrimaryKeyWizard(VQzDatabase* database) {
  if (gPKWizard) {
    if (gPKWizard->fDialog) gPKWizard->fDialog->BringToFront();
    return;
  }
  auto* wizard = new VPrimaryKeyWizardDialog;
  wizard->fDialog = VRefPtr<VQzDialog>::Adopt(NewDialogFromForm(GetDialogDatabase(), VString("wpk_WIZARD"), wizard, false));
  if (!wizard->fDialog) {
    delete wizard;
    return;
  }
  if (database && database->GetEngineDatabase()) {
    auto* result = new VJSONObject;
    gPKCheck(*database, *result);
    PKDialogArray numbers(*wizard->fDialog, "pk_C_statusIDs", VT_ARRAY_LONGINT);
    PKDialogArray messages(*wizard->fDialog, "pk_C_statusErrorMessages", VT_ARRAY_TEXT);
    VJSONArray* tables = result->GetProperty(VString("tables")).GetArray();
    for (sLONG i = 0; tables && i < tables->GetCount(); ++i) {
      VJSONObject* table = tables->GetNth(i).GetObject();
      if (!table) continue;
      const sLONG state = table->GetProperty(VString("primaryKeyValidityState")).GetLongInRange();
      if (!PKFindKeyState(state, false)) continue;
      numbers.array.AppendLong(table->GetProperty(VString("number")).GetLongInRange());
      messages.array.AppendText(PKStateMessage(state, false));
    }
    result->Release();
  }
  wizard->fDialog->OpenWindow(0, 0);
}

bool IsPrimaryKeyWizardOpen() { return gPKWizard && gPKWizard->fDialog; }

void ClosePrimaryKeyWizard() {
  if (!gPKWizard || !gPKWizard->fDialog) return;
  VRefPtr<VQzDialog> dialog = gPKWizard->fDialog;
  dialog->Close();
}

void InstallPrimaryKeyValidation() {
  GetDatabaseServices().validatePrimaryKeys = [](VQzDatabase& database, sLONG* outIssues, sLONG* outJournaled) {
    VPrimaryKeyValidator validator(&database);
    const VError error = validator.Validate();
    if (outIssues) *outIssues = validator.GetIssueCount();
    if (outJournaled) *outJournaled = validator.GetJournaledIssueCount();
    return error;
  };
}
