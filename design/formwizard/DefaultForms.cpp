#include "design/formwizard/DefaultForms.h"

#include <memory>
#include <string>
#include <vector>

#include "app/base/taskuser.h"
#include "database/QzValueTypes.h"
#include "database/StructureProperties.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "design/VCurrentForm.h"
#include "design/VLayoutDocument.h"
#include "design/formwizard/AFGSampleManager.h"
#include "design/formwizard/AFieldGroup.h"
#include "design/formwizard/AFormSample.h"
#include "design/formwizard/WizardResources.h"
#include "forms/VFormContext.h"
#include "forms/input/DialQzRec.h"
#include "forms/records/VFormList.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "platform/tagwork/VPreferences.h"
#include "reports/PrintJobSteps.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

constexpr sLONG kDFWizardTexts = 852;
constexpr sLONG kDFQuestionItem = 49;
constexpr sLONG kDFTemplateFailedItem = 50;
constexpr sLONG kDFFormNames = 168;

VString DFText(sLONG list, sLONG item, const char* fallback) {
  VString out;
  if (!LookupIndexedString(out, list, item)) out = VString(fallback);
  return out;
}

VString DFReplace(VString text, const char* marker, const VString& by) {
  const VString what(marker);
  const sLONG at = text.Find(what);
  if (at > 0) text.Replace(by, at, what.GetLength());
  return text;
}

// The name the store lists for the template of the kind; its number when none does.
VString DFTemplateName(sLONG kind, sLONG id) {
  if (AFGSampleManager* manager = GetSampleManager() ? GetSampleManager() : CreateSampleManager())
    for (sLONG i = 1; i <= manager->CountSamples(kind); ++i) {
      sLONG listed = 0;
      VString name;
      if (manager->GetSampleInfo(kind, i, listed, name) && listed == id && !name.IsEmpty()) return name;
    }
  VString number;
  number.FromLong(id);
  return number;
}

// The template of that name the store lists for the kind; the remembered one otherwise.
sLONG DFTemplateID(sLONG kind, const char* templateName) {
  if (templateName && *templateName)
    if (AFGSampleManager* manager = GetSampleManager() ? GetSampleManager() : CreateSampleManager())
      for (sLONG i = 1; i <= manager->CountSamples(kind); ++i) {
        sLONG id = 0;
        VString name;
        if (manager->GetSampleInfo(kind, i, id, name) && id != 0 && name.EqualToString(VString(templateName)))
          return id;
      }
  WizardDefaults defaults;
  LoadWizardDefaults(defaults);
  return defaults.SampleOfKind(kind);
}

sLONG DFPreference(VQzDatabase& host) {
  VPreferences* preferences = host.GetUserPreferences();
  return preferences ? preferences->GetLongPref(kAutomatismsPath, kAutomaticFormCreationKey, kAutomaticFormCreationDefault)
                     : kAutomaticFormCreationDefault;
}

bool DFHasVisibleField(VDBQzTableProxy* table) {
  for (sLONG f = 1; f <= CountFields(table); ++f)
    if (IsFieldVisible(table, f)) return true;
  return false;
}

// The table context's slot given the form when it holds none.
void DFFillEmptySlot(VDBQzTableProxy* table, int slot, sLONG key) {
  VDBTableContext* context = GetTableContextOfTable(table);
  VFormList* list = table->GetFormList();
  if (!context || !list || key == 0) return;
  if (VCurrentForm* current = VCurrentForm::FromSlot(context->GetFormSlot(slot)); current && current->HasForm()) return;
  VString name;
  const sLONG index = list->FindFormByKey(key);
  if (index < 1 || !list->GetFormAt(index, nullptr, &name)) return;
  auto form = VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(table));
  form->SetForm(key, name);
  HandFormToTableContext(*context, slot, *form);
}

sLONG DFKeyOf(VFormInfo* info) {
  const sLONG key = info ? info->GetFormKey() : 0;
  if (info) info->Release();
  return key;
}

}  // namespace

sLONG FindTableDefaultForm(const VFormList& forms, bool output) {
  sLONG index = forms.FindFormByKey(output ? forms.GetSecondSelectedValue() : forms.GetFirstSelectedValue());
  for (sLONG i = 1; index < 1 && i <= forms.CountForms(); ++i) {
    VRefPtr<VFormInfo> info = VRefPtr<VFormInfo>::Adopt(forms.NewFormInfoByIndex(i));
    const sWORD kind = info ? info->GetFormKind() : -1;
    if (output ? kind == 2 || kind == 4 : kind == 0 || kind == 1 || kind == 3) index = i;
  }
  // Without a form of the list type, a form with bands lists the records.
  for (sLONG i = 1; output && index < 1 && i <= forms.CountForms(); ++i) {
    VRefPtr<VFormInfo> info = VRefPtr<VFormInfo>::Adopt(forms.NewFormInfoByIndex(i));
    sWORD geometry[23] = {};
    if (info) info->GetGeometryBlock(geometry);
    if (geometry[VFormContext::kDetailMarker] > 0) index = i;
  }
  if (index < 1 && forms.CountForms() > 0) index = 1;
  sLONG key = 0;
  return index > 0 && forms.GetFormAt(index, &key, nullptr) ? key : 0;
}

bool EnsureDefaultForms(VDBQzTableProxy* table, void* parentWindow, sWORD* ioAnswer, const char* outputTemplate,
                        const char* inputTemplate) {
  (void)parentWindow;  // the dialog opens over the front window
  VQzDatabase* host = GetWizardHostDatabase();
  VFormList* list = table ? table->GetFormList() : nullptr;
  // Forms are made only where they can be stored: not into a structure opened read-only.
  if (!host || !table || !list || host->IsCompiledMode() || !UserResourcesWritable()) return false;
  sLONG input = FindTableDefaultForm(*list, false);
  sLONG output = FindTableDefaultForm(*list, true);
  bool wanted = input != 0 && output != 0;
  bool made = false;
  if (!wanted && DFHasVisibleField(table)) {
    if (!ioAnswer || *ioAnswer == kDefaultFormsYesForAll) {
      wanted = true;
    } else if (*ioAnswer == kDefaultFormsAsk) {
      const sLONG preference = DFPreference(*host);
      sLONG answer = preference == 1 ? 3 : preference == 3 ? 2 : ADialCreateDefaultForms(table).Run();
      wanted = answer == 1 || answer == 2;
      *ioAnswer = answer == 2 ? kDefaultFormsYesForAll : answer == 3 ? kDefaultFormsNoForAll : kDefaultFormsAsk;
    }
    if (wanted) {
      if (input == 0) made |= (input = DFKeyOf(CreateDefaultForm(table, false, inputTemplate))) != 0;
      if (output == 0) made |= (output = DFKeyOf(CreateDefaultForm(table, true, outputTemplate))) != 0;
      if (output == 0) output = input;
    }
  }
  // Recorded when forms were made: the structure of a table that has its forms is not
  // rewritten each time its list shows.
  if (made && (list->GetFirstSelectedValue() != input || list->GetSecondSelectedValue() != output))
    list->SetSelectedForms(&output, &input);
  DFFillEmptySlot(table, 0, input);
  DFFillEmptySlot(table, 1, output);
  return wanted;
}

void MakePluginTableForms(VDBQzTableProxy* table, const VString& outputTemplate, const VString& inputTemplate) {
  const std::string output = outputTemplate.ToUTF8(), input = inputTemplate.ToUTF8();
  EnsureDefaultForms(table, nullptr, nullptr, output.empty() ? nullptr : output.c_str(),
                     input.empty() ? nullptr : input.c_str());
}

VFormInfo* CreateDefaultForm(VDBQzTableProxy* table, bool output, const char* templateName) {
  if (!table) return nullptr;
  const sLONG kind = output ? 2 : 1;
  const VString name = DFText(kDFFormNames, kind, output ? "Output" : "Input");
  std::vector<sWORD> tables, fields;
  for (sLONG f = 1; f <= CountFields(table); ++f) {
    if (!IsFieldVisible(table, f)) continue;
    const QzValueType type = GetFieldValueType(table, f, nullptr, 0);
    if (type == kQzType_Subtable || type == kQzType_Blob || (output && type == kQzType_Picture)) continue;
    tables.push_back(0);
    fields.push_back(sWORD(f));
  }
  if (fields.empty()) return nullptr;
  return CreateFormFromFields(table, sLONG(fields.size()), tables.data(), fields.data(), kind,
                              DFTemplateID(kind, templateName), name);
}

VFormInfo* CreateFormFromFields(VDBQzTableProxy* table, sLONG count, const sWORD* tables, const sWORD* fields,
                                sLONG kind, sLONG templateID, const VString& name) {
  VQzDatabase* host = GetWizardHostDatabase();
  if (!host || !table || count < 1) return nullptr;
  VLayoutDocument* document = new VLayoutDocument(host);
  document->table = table;
  AFieldGroupArray groups;
  auto group = std::make_unique<AFieldGroup>(table);
  for (sLONG i = 0; i < count; ++i) group->Append(tables[i], fields[i]);
  groups.Append(std::move(group));
  sLONG id = 0;
  std::unique_ptr<AFormSample> sample(OpenSample(kind, templateID, table, &groups, document, name));
  if (sample) id = sample->GenerateForm(0);
  const bool opened = sample != nullptr;
  sample.reset();
  document->Release();
  // Nothing was stored: the table and its forms are as they were. A store or a lock that refused
  // the form has said so; a template that cannot be opened is named here.
  if (!opened) {
    VString reference;
    GetTableReferenceText(table, reference);
    ShowAlert(DFReplace(DFReplace(DFText(kDFWizardTexts, kDFTemplateFailedItem,
                                         "The form template \"^1\" is damaged or missing: no form was made for ^2."),
                                  "^1", DFTemplateName(kind, templateID)),
                        "^2", reference),
              0);
    return nullptr;
  }
  VFormList* list = table->GetFormList();
  return list && id != 0 ? list->NewFormInfoByKey(id) : nullptr;
}

sLONG ADialCreateDefaultForms::AnswerOfHit(const VString& hit, bool cancelled) {
  if (cancelled) return 0;
  if (hit.EqualToString(VString("bOK"))) return 1;
  if (hit.EqualToString(VString("bYesForAll"))) return 2;
  if (hit.EqualToString(VString("bNoForAll"))) return 3;
  return 0;
}

void ADialCreateDefaultForms::PrepareVariables() {
  if (!fRecord) return;
  VString reference;
  GetTableReferenceText(fTable, reference);
  SetDialogText(fRecord, VString("vMessage"),
                DFReplace(DFText(kDFWizardTexts, kDFQuestionItem, "The table ^1 has no forms. Create its default input and output forms?"),
                          "^1", reference));
}

sLONG ADialCreateDefaultForms::HandleHit(sLONG /*page*/, const VString& hit, bool cancelled, bool& /*done*/) {
  return AnswerOfHit(hit, cancelled);
}
