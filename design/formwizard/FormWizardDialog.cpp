#include "design/formwizard/FormWizardDialog.h"

#include <algorithm>
#include <vector>

#include "database/TableProxyHelpers.h"
#include "design/formwizard/AFormSample.h"
#include "design/formwizard/FormNames.h"
#include "design/formwizard/WizardDialogObjects.h"
#include "design/formwizard/WizardOptions.h"
#include "design/formwizard/WizardResources.h"
#include "forms/input/DialQzRec.h"
#include "lists/VTree.h"

using namespace nexa;

namespace {

constexpr sLONG kFWLooks = 860;
constexpr sWORD kFWWebLook = 2, kFWBarBelowRight = 9;
constexpr size_t kFWBarPositionAt = 2;  // in the button layout

const char* const kFWLookNames[] = {"Classic", "Web", "Simple", "Metallica", "3D", "Simple 3D",
                                    "Next", "Cactus", "None", "XP", "OSX"};

// The tab labels by their index: the fields, the options, the buttons and the related table
// (the last two have no page here yet).
const std::vector<const char*> kFWTabNames = {"Fields", "Options", "Buttons", "Related table"};

bool FWIsScreenKind(sLONG kind) { return kind == 1 || kind == 2; }

WizardOptionVariables FWVariables(DialQzRec* record) {
  return {[record](const char* name, sLONG value) { SetDialogLong(record, VString(name), value); },
          [record](const char* name) { return GetDialogLong(record, VString(name)); },
          [record](const char* name, bool enabled) { EnableDialogObject(record, name, enabled); }};
}

}  // namespace

ADialFormWizard::ADialFormWizard(VDBQzTableProxy* table, VTree* available, VTree* chosen, sLONG listKind,
                                 AFieldGroupArray* groups, AFormSample* sample)
    : ADialFieldSelect("LayoutWizard", table, available, chosen, listKind, groups), fSample(sample) {}

AFormSample* ADialFormWizard::DetachSample() {
  AFormSample* sample = fSample;
  fSample = nullptr;
  return sample;
}

std::vector<sLONG> ADialFormWizard::TabPagesOfKind(sLONG kind) {
  const sLONG options = OptionsPageOfKind(kind);
  return options == 0 ? std::vector<sLONG>{1} : std::vector<sLONG>{1, options};
}

sLONG ADialFormWizard::OptionsPageOfKind(sLONG kind) {
  switch (kind) {
    case 1: return 3;
    case 2: return 6;
    case 3: return 8;
    case 4: return 9;
    default: return 0;
  }
}

sWORD ADialFormWizard::BarPositionForLook(sWORD look, sWORD position) {
  if (look != kFWWebLook) return position;
  return (position >= 4 && position <= 6) || (position >= 10 && position <= 12) ? kFWBarBelowRight : position;
}

bool ADialFormWizard::AllowsGroups() const { return fSample && fSample->IsPageForm(); }

void ADialFormWizard::PrepareVariables() {
  if (!fRecord || !fSample) return;
  ADialFieldSelect::PrepareVariables();
  if (fTable) {
    VString name;
    GetTableName(fTable, name);
    SetDialogText(fRecord, VString("vFileName"), name);
  }
  if (fSample->GetFormName().IsEmpty())
    fSample->SetFormName(MakeUniqueFormName(GetWizardHostDatabase(), fTable, WizardText(19, 14, "Form")));
  std::vector<VString> looks;
  for (sLONG item = 1; item <= sLONG(std::size(kFWLookNames)); ++item) {
    VString look = WizardText(kFWLooks, item, kFWLookNames[item - 1]);
    if (look.IsEmpty()) break;
    looks.push_back(look);
  }
  SetDialogPopup(fRecord, "tDecorators", looks, fSample->GetDecoratorStyle());
  SetDialogLong(fRecord, VString("bEnterLinke"), (fSample->GetFlags() & 0x0100) ? 1 : 0);
  LoadOptions(false);
  fTabPages = TabPagesOfKind(fSample->GetKind());
  std::vector<VString> tabs = WizardGroupTexts("LayoutWizardTabs", kFWTabNames);
  tabs.resize(fTabPages.size());
  SetDialogPopup(fRecord, "fTab", tabs, 1);
  RefreshPreview();
}

void ADialFormWizard::InitObjects() {
  ADialFieldSelect::InitObjects();
  for (const char* name : {"Text1", "vFileName", "bEnterLinke", "bWithRecNum"}) ShowDialogObject(fRecord, name, fTable != nullptr);
  LoadOptions(true);
}

void ADialFormWizard::LoadOptions(bool initObjects) {
  if (!fSample || !fRecord) return;
  const sLONG kind = fSample->GetKind();
  if (initObjects) {
    ShowWizardOptions(kind, fSample->GetFlags(), FWVariables(fRecord));
    return;
  }
  if (FWIsScreenKind(kind)) {
    SetDialogLong(fRecord, VString("vWidth"), fSample->GetWord(6));
    if (kind == 1) SetDialogLong(fRecord, VString("vHeight"), fSample->GetWord(7));
  }
}

void ADialFormWizard::SaveOptions(const VString& hit) {
  const sLONG kind = fSample->GetKind();
  fSample->SetFlags(ReadWizardOptions(kind, fSample->GetFlags(), FWVariables(fRecord)));
  if (FWIsScreenKind(kind)) {
    // A size the form cannot have is shown again as it is.
    const sLONG width = GetDialogLong(fRecord, VString("vWidth"));
    if (width >= 0 && width <= 32767) fSample->SetWord(6, sWORD(width));
    SetDialogLong(fRecord, VString("vWidth"), fSample->GetWord(6));
    if (kind == 1) {
      const sLONG height = GetDialogLong(fRecord, VString("vHeight"));
      if (height >= 0 && height <= 32767) fSample->SetWord(7, sWORD(height));
      SetDialogLong(fRecord, VString("vHeight"), fSample->GetWord(7));
    }
  }
  if (!hit.IsEmpty() && !hit.EqualToString(VString("+++"))) fPreviewDirty = true;
}

void ADialFormWizard::TakeLook() {
  const sLONG look = GetDialogPopupChoice(fRecord, "tDecorators");
  if (look < 1) return;
  fSample->SetDecoratorStyle(sWORD(look));
  fPreviewDirty = true;
  if (auto* screen = dynamic_cast<AFormSampleScreen*>(fSample)) {
    std::vector<uBYTE> layout = screen->GetButtonLayout();
    const sWORD position = GetRecordWord(layout, kFWBarPositionAt);
    const sWORD moved = BarPositionForLook(sWORD(look), position);
    if (moved != position) {
      SetRecordWord(layout, kFWBarPositionAt, moved);
      screen->SetButtonLayout(std::move(layout));
      screen->StoreButtonLayout();
    }
  }
}

void ADialFormWizard::RefreshPreview() {
  if (!fRecord || !fSample) return;
  // What will be made, in words: the form's name, its look and how many fields it shows.
  sLONG fields = 0;
  for (sLONG g = 0; g < fSample->GetGroupCount(); ++g) fields += fSample->GetFieldCount(g);
  VString look = WizardText(kFWLooks, fSample->GetDecoratorStyle(),
                            fSample->GetDecoratorStyle() >= 1 && fSample->GetDecoratorStyle() <= 11
                                ? kFWLookNames[fSample->GetDecoratorStyle() - 1]
                                : "");
  VString count;
  count.FromLong(fields);
  VString message = fSample->GetFormName();
  message.AppendString(VString(": "));
  message.AppendString(look);
  message.AppendString(VString(", "));
  message.AppendString(count);
  message.AppendString(VString(fields == 1 ? " field" : " fields"));
  SetDialogText(fRecord, VString("vMessage"), message);
}

sLONG ADialFormWizard::HandleHit(sLONG page, const VString& hit, bool cancelled, bool& done) {
  if (!fSample) return 0;
  if (hit.EqualToString(VString("fTab"))) {
    const sLONG tab = GetDialogPopupChoice(fRecord, "fTab");
    if (tab >= 1 && tab <= sLONG(fTabPages.size())) SetDialogPage(fRecord, fTabPages[size_t(tab - 1)]);
  } else if (hit.EqualToString(VString("tDecorators"))) {
    TakeLook();
  } else if (page == 1) {
    if (hit.EqualToString(VString("bEnterLinke"))) {
      const uWORD flags = fSample->GetFlags();
      fSample->SetFlags(GetDialogLong(fRecord, VString("bEnterLinke")) ? uWORD(flags | 0x0100) : uWORD(flags & ~0x0100));
      fPreviewDirty = true;
    } else if (ADialFieldSelect::HandleHit(page, hit, cancelled, done) != 0) {
      fPreviewDirty = true;
    }
  } else if (page == OptionsPageOfKind(fSample->GetKind())) {
    SaveOptions(hit);
  }
  if (!done && fPreviewDirty) {
    fPreviewDirty = false;
    RefreshPreview();
  }
  return 1;
}

bool RunFormWizard(AFormSample& sample, VTree* available, VTree* chosen, AFieldGroupArray* groups) {
  ADialFormWizard wizard(sample.GetTable(), available, chosen, 1, groups, &sample);
  return wizard.Run() == 1;
}
