#include "design/formwizard/FormWizardDialog.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/VLayoutDocument.h"
#include "design/formwizard/AButtonFamily.h"
#include "design/formwizard/AFGSampleManager.h"
#include "design/formwizard/AFormDecorator.h"
#include "design/formwizard/AFieldGroup.h"
#include "design/formwizard/AFormSample.h"
#include "design/formwizard/DefaultForms.h"
#include "design/formwizard/FormNames.h"
#include "design/formwizard/WizardButtons.h"
#include "design/formwizard/WizardDialogObjects.h"
#include "design/formwizard/WizardOptions.h"
#include "design/formwizard/WizardResources.h"
#include "forms/input/DialQzRec.h"
#include "forms/VFormList.h"
#include "forms/records/VFormList.h"
#include "lists/VTree.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"
#include "reports/VQzPrintManager.h"
#include "ui/VMenuList.h"
#include "ui/VTreeMenu.h"

using namespace nexa;

namespace {

constexpr sLONG kFWLooks = 860;
constexpr sWORD kFWWebLook = 2, kFWBarBelowRight = 9;
constexpr size_t kFWBarPositionAt = 2;  // in the button layout
constexpr sLONG kFWPreviewWidth = 240, kFWPreviewHeight = 290, kFWButtonWidth = 150, kFWButtonHeight = 60;

const char* const kFWLookNames[] = {"Classic", "Web", "Simple", "Metallica", "3D", "Simple 3D",
                                    "Next", "Cactus", "None", "XP", "OSX"};

// The tab labels by their index: the fields, the options, the buttons and the related table.
const std::vector<const char*> kFWTabNames = {"Fields", "Options", "Buttons", "Related table"};

// A look's name as the user sees it; empty past the last look.
VString FWLookName(sLONG look) {
  if (look < 1 || look > sLONG(std::size(kFWLookNames))) return VString();
  return WizardText(kFWLooks, look, kFWLookNames[look - 1]);
}

bool FWIsScreenKind(sLONG kind) { return kind == 1 || kind == 2; }

// Page 1 of the document drawn and scaled down (never up) into a picture of that size.
VPicture FWDrawPage(VLayoutDocument* document, sLONG pictureWidth, sLONG pictureHeight) {
  VPicture shown;
  if (!document) return shown;
  const LegacyRect bounds = document->GetPageBounds(false, 1, true, 0);
  const sLONG width = std::clamp<sLONG>(bounds.right + 10, 10, 4000), height = std::clamp<sLONG>(bounds.bottom + 10, 10, 4000);
  VRefPtr<VGraphicContext> full = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(width, height));
  VRefPtr<VGraphicContext> small =
      VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(pictureWidth, pictureHeight));
  if (!full || !small) return shown;
  full->BeginUsingContext();
  full->SetFillColor(VColor(255, 255, 255));
  full->FillRect(VRect(0, 0, GReal(width), GReal(height)));
  document->DrawPage(*full, false, 1, true, true, VRect(0, 0, GReal(width), GReal(height)), 0, 0, 0, nullptr);
  full->EndUsingContext();
  VRefPtr<VPictureData> drawn = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(full->GetDrawSurface()));
  const GReal scale = std::min<GReal>({GReal(pictureWidth) / width, GReal(pictureHeight) / height, 1});
  small->BeginUsingContext();
  small->SetFillColor(VColor(255, 255, 255));
  small->FillRect(VRect(0, 0, GReal(pictureWidth), GReal(pictureHeight)));
  if (drawn) small->DrawPictureData(drawn.Get(), VRect(0, 0, width * scale, height * scale));
  small->EndUsingContext();
  VRefPtr<VPictureData> preview = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(small->GetDrawSurface()));
  if (preview) shown = VPicture(preview.Get());
  return shown;
}

// The buttons pages of the two screen kinds show the same variables; their objects are told
// apart by a last letter.
void FWEnableOnBothPages(DialQzRec* record, const char* name, bool enabled) {
  for (const char* page : {"a", "b"}) EnableDialogObject(record, (std::string(name) + page).c_str(), enabled);
}

// The built-in pictures a sample may show; the sample keeps the chosen one's id in record word 5.
constexpr OsType kFWPictureType = MakeOsType('P', 'I', 'C', 'T');
constexpr sWORD kFWFirstPicture = 652, kFWLastPicture = 676;
constexpr size_t kFWPictureWord = 5, kFWMenuBarWord = 8;

SamplePageSetup gFWPageSetup = nullptr;

// The print manager's page setup, inside its print session.
bool FWPrintManagerPageSetup(std::vector<uBYTE>& printRecord) {
  return printRecord.size() >= kSamplePrintRecordSize && RunPageSetupOnRecordBytes(printRecord.data());
}

WizardOptionVariables FWVariables(DialQzRec* record) {
  return {[record](const char* name, sLONG value) { SetDialogLong(record, VString(name), value); },
          [record](const char* name) { return GetDialogLong(record, VString(name)); },
          [record](const char* name, bool enabled) { EnableDialogObject(record, name, enabled); }};
}

}  // namespace

ADialFormWizard::ADialFormWizard(VDBQzTableProxy* table, VTree* available, VTree* chosen, sLONG listKind,
                                 AFieldGroupArray* groups, AFormSample* sample)
    : ADialFieldSelect("LayoutWizard", table, available, chosen, listKind, groups), fSample(sample),
      fActions(VRefPtr<VTree>::Adopt(new VTree)), fChosenActions(VRefPtr<VTree>::Adopt(new VTree)) {}

ADialFormWizard::~ADialFormWizard() = default;

AFormSample* ADialFormWizard::DetachSample() {
  AFormSample* sample = fSample;
  fSample = nullptr;
  return sample;
}

std::vector<sLONG> ADialFormWizard::TabPagesOfKind(sLONG kind) {
  std::vector<sLONG> pages{1};
  for (sLONG page : {OptionsPageOfKind(kind), ButtonsPageOfKind(kind)})
    if (page != 0) pages.push_back(page);
  return pages;
}

sLONG ADialFormWizard::ButtonsPageOfKind(sLONG kind) { return kind == 1 ? 4 : kind == 2 ? 7 : 0; }

sLONG ADialFormWizard::RelatedPageOfKind(sLONG kind) { return kind == 1 ? 5 : kind == 3 ? 11 : 0; }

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
    VString look = FWLookName(item);
    if (look.IsEmpty()) break;
    looks.push_back(look);
  }
  SetDialogPopup(fRecord, "tDecorators", looks, fSample->GetDecoratorStyle());
  SetDialogLong(fRecord, VString("bEnterLinke"), (fSample->GetFlags() & 0x0100) ? 1 : 0);
  LoadOptions(false);
  LoadButtons();
  LoadRelated();
  fTabPages = TabPagesOfKind(fSample->GetKind());
  std::vector<VString> labels = WizardGroupTexts("LayoutWizardTabs", kFWTabNames), tabs;
  for (size_t i = 0; i < fTabPages.size(); ++i) tabs.push_back(labels[fTabPages[i] == 1 ? 0 : fTabPages[i] == ButtonsPageOfKind(fSample->GetKind()) ? 2 : 1]);
  // The related table's tab only where there is a table to relate.
  if (RelatedPageOfKind(fSample->GetKind()) != 0 && !fRelatedEntries.empty()) {
    fTabPages.push_back(RelatedPageOfKind(fSample->GetKind()));
    tabs.push_back(labels[3]);
  }
  SetDialogPopup(fRecord, "fTab", tabs, 1);
  RefreshPreview();
}

void ADialFormWizard::InitObjects() {
  ADialFieldSelect::InitObjects();
  for (const char* name : {"Text1", "vFileName", "bEnterLinke", "bWithRecNum"}) ShowDialogObject(fRecord, name, fTable != nullptr);
  LoadOptions(true);
  ShowBarPosition();
}

void ADialFormWizard::LoadOptions(bool initObjects) {
  if (!fSample || !fRecord) return;
  const sLONG kind = fSample->GetKind();
  if (initObjects) {
    ShowWizardOptions(kind, fSample->GetFlags(), FWVariables(fRecord));
    if (kind == 1) SetDialogLong(fRecord, VString("bWithMenu"), fSample->GetWord(kFWMenuBarWord) != 0 ? 1 : 0);
    return;
  }
  LoadPictureAndMenuBar();
  if (FWIsScreenKind(kind)) {
    SetDialogLong(fRecord, VString("vWidth"), fSample->GetWord(6));
    if (kind == 1) SetDialogLong(fRecord, VString("vHeight"), fSample->GetWord(7));
    if (AFGSampleManager* manager = GetSampleManager())
      SetDialogPopup(fRecord, "tScreenSize", manager->GetScreenSizeNames(),
                     manager->FindScreenSize(kind == 1 ? fSample->GetWord(7) : sWORD(0), fSample->GetWord(6)));
  }
}

void ListSamplePictures(std::vector<VString>& names, std::vector<sWORD>& ids) {
  names.clear();
  ids.clear();
  for (sWORD id = kFWFirstPicture; id <= kFWLastPicture; ++id) {
    std::vector<uBYTE> bytes;
    VString name;
    if (!GetBuiltInResource(kFWPictureType, id, bytes, &name)) continue;
    if (name.IsEmpty()) name.FromLong(id);
    names.push_back(name);
    ids.push_back(id);
  }
}

void SetSamplePageSetup(SamplePageSetup setup) { gFWPageSetup = setup; }

void ADialFormWizard::LoadPictureAndMenuBar() {
  const sLONG kind = fSample->GetKind();
  if (kind < 1 || kind > 3) return;
  std::vector<VString> names;
  ListSamplePictures(names, fPictureIDs);
  const auto at = std::find(fPictureIDs.begin(), fPictureIDs.end(), fSample->GetWord(kFWPictureWord));
  SetDialogPopup(fRecord, "tImage", names, at == fPictureIDs.end() ? 0 : sLONG(at - fPictureIDs.begin()) + 1);
  if (kind != 1) return;
  // No menu bar, a separator, then the application's bars by their numbers (their places).
  std::vector<VString> bars{WizardText(79, 3, "None"), VString("-")};
  fMenuBars.clear();
  if (VQzDatabase* host = GetWizardHostDatabase()) {
    VMenuList list(*host);
    list.LoadMenuBars(true);
    std::vector<VTreeMenu*> menus;
    list.ListMenuBars(menus);
    for (VTreeMenu* bar : menus) {
      bars.push_back(bar->GetDistantName());
      fMenuBars.push_back(sLONG(fMenuBars.size()) + 1);
      bar->Release();
    }
  }
  const auto bar = std::find(fMenuBars.begin(), fMenuBars.end(), sLONG(fSample->GetWord(kFWMenuBarWord)));
  SetDialogPopup(fRecord, "vMenuPopup", bars, bar == fMenuBars.end() ? 1 : sLONG(bar - fMenuBars.begin()) + 3);
}

void ADialFormWizard::SavePictureAndMenuBar(const VString& hit) {
  const sLONG kind = fSample->GetKind();
  if (kind >= 1 && kind <= 3 && hit.EqualToString(VString("tImage"))) {
    // A picture chosen is a picture shown.
    SetDialogLong(fRecord, VString("bWithPict"), 1);
    const sLONG item = GetDialogPopupChoice(fRecord, "tImage");
    fSample->SetWord(kFWPictureWord, item >= 1 && item <= sLONG(fPictureIDs.size()) ? fPictureIDs[size_t(item - 1)] : 0);
  }
  if (kind != 1) return;
  const sLONG entry = GetDialogPopupChoice(fRecord, "vMenuPopup");
  const sLONG number = entry >= 3 && entry - 3 < sLONG(fMenuBars.size()) ? fMenuBars[size_t(entry - 3)] : 0;
  if (hit.EqualToString(VString("vMenuPopup"))) SetDialogLong(fRecord, VString("bWithMenu"), number > 0 ? 1 : 0);
  fSample->SetWord(kFWMenuBarWord, GetDialogLong(fRecord, VString("bWithMenu")) != 0 ? sWORD(number) : sWORD(0));
}

bool ADialFormWizard::RunPageSetup() {
  auto* printed = dynamic_cast<AFormSamplePrinted*>(fSample);
  if (!printed) return false;
  std::vector<uBYTE> record = printed->GetPrintRecord();
  if (record.size() < kSamplePrintRecordSize) return false;
  const bool confirmed = (gFWPageSetup ? gFWPageSetup : &FWPrintManagerPageSetup)(record);
  if (!confirmed || !printed->SetPrintRecord(record)) return false;
  // The settings chosen are the template's from now on, not the printer's defaults.
  fSample->SetFlags(uWORD(fSample->GetFlags() & ~kSamplePrintDefaults));
  return true;
}

void ADialFormWizard::SaveOptions(const VString& hit) {
  const sLONG kind = fSample->GetKind();
  if (hit.EqualToString(VString("bSetPrinting")) && (kind == 3 || kind == 4)) RunPageSetup();
  SavePictureAndMenuBar(hit);
  fSample->SetFlags(ReadWizardOptions(kind, fSample->GetFlags(), FWVariables(fRecord)));
  if (FWIsScreenKind(kind)) {
    AFGSampleManager* manager = GetSampleManager();
    // A screen chosen gives its usable size (a list form takes its width alone).
    if (hit.EqualToString(VString("tScreenSize")) && manager) {
      sWORD height = 0, width = 0;
      manager->GetScreenSize(GetDialogPopupChoice(fRecord, "tScreenSize"), height, width);
      SetDialogLong(fRecord, VString("vWidth"), width);
      if (kind == 1) SetDialogLong(fRecord, VString("vHeight"), height);
    }
    // A size the form cannot have is shown again as it is.
    const sLONG width = GetDialogLong(fRecord, VString("vWidth"));
    if (width >= 0 && width <= 32767) fSample->SetWord(6, sWORD(width));
    SetDialogLong(fRecord, VString("vWidth"), fSample->GetWord(6));
    if (kind == 1) {
      const sLONG height = GetDialogLong(fRecord, VString("vHeight"));
      if (height >= 0 && height <= 32767) fSample->SetWord(7, sWORD(height));
      SetDialogLong(fRecord, VString("vHeight"), fSample->GetWord(7));
    }
    if (manager && !hit.EqualToString(VString("tScreenSize")))
      SelectDialogPopupItem(fRecord, "tScreenSize",
                            manager->FindScreenSize(kind == 1 ? fSample->GetWord(7) : sWORD(0), fSample->GetWord(6)));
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
  ShowBarPosition();
}

void ADialFormWizard::RefreshPreview() {
  if (!fRecord || !fSample) return;
  DrawPreview();
  // What will be made, in words: the form's name, its look and how many fields it shows.
  sLONG fields = 0;
  for (sLONG g = 0; g < fSample->GetGroupCount(); ++g) fields += fSample->GetFieldCount(g);
  VString look = FWLookName(fSample->GetDecoratorStyle());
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
  } else if (page == ButtonsPageOfKind(fSample->GetKind())) {
    HandleButtonsHit(hit);
  } else if (page == RelatedPageOfKind(fSample->GetKind())) {
    HandleRelatedHit(hit);
  }
  if (!done && fPreviewDirty) {
    fPreviewDirty = false;
    RefreshPreview();
  }
  return 1;
}

void ADialFormWizard::DrawPreview() {
  // The form as it would be made, drawn and scaled into the preview; the document is emptied
  // again (generating starts from an empty one).
  fSample->ClearForm();
  if (std::unique_ptr<AFormDecorator> decorator(CreateDecorator(fSample->GetDecoratorStyle(), fSample, true)); decorator)
    fSample->Build(*decorator);
  const VPicture shown = FWDrawPage(fSample->GetDocument(), kFWPreviewWidth, kFWPreviewHeight);
  SetDialogPicture(fRecord, VString("vPreview"), &shown);
  fSample->ClearForm();
}

// --- the buttons page --------------------------------------------------------------------------

void ADialFormWizard::LoadButtons() {
  auto* screen = dynamic_cast<AFormSampleScreen*>(fSample);
  if (!screen || !fRecord) return;
  const std::vector<AButtonLayoutEntry> entries = GetButtonLayoutEntries(screen->GetButtonLayout());
  std::vector<VString> names;
  fFamilies.clear();
  sLONG selected = 0;
  const sWORD current = GetButtonLayoutFamily(screen->GetButtonLayout());
  for (sWORD id : ListButtonFamilies())
    if (std::unique_ptr<AButtonFamily> family(NewButtonFamily(id)); family) {
      fFamilies.push_back(id);
      names.push_back(family->GetName());
      if (id == current) selected = sLONG(fFamilies.size());
    }
  SetDialogPopup(fRecord, "tButFamilies", names, selected);
  std::vector<VString> titles;
  ListOfferedActions(fSample->GetKind(), fTable == nullptr, fOfferedActions, titles);
  fActions->RemoveAllItems(true, false, true, false, 1);
  for (size_t i = 0; i < fOfferedActions.size(); ++i)
    if (VTreeItem* item = fActions->AddNewItem(titles[i], fOfferedActions[i], 0, nullptr, -1)) item->Release();
  SetDialogLong(fRecord, VString("tButtons"), fActions->GetListRef());
  SetDialogLong(fRecord, VString("tSelButtons"), fChosenActions->GetListRef());
  ShowChosenActions(0);
  ShowBarPosition();
  ShowAction();
}

void ADialFormWizard::ShowAction() {
  auto* screen = dynamic_cast<AFormSampleScreen*>(fSample);
  AButtonFamily* family = screen ? screen->GetButtonFamily(nullptr) : nullptr;
  VPicture shown;
  if (family) {
    family->ValidateAction(fCurrentAction);
    // A family whose first action comes after the current one starts at its first: browsing
    // from none would stay there.
    if (fCurrentAction == 0 && !family->GetButtons().empty()) fCurrentAction = family->GetButtons().front().action;
    SetDialogText(fRecord, VString("vActionName"), GetActionTitle(fCurrentAction));
    // The family's button of the action, alone on the sample's emptied document.
    fSample->ClearForm();
    fSample->EnsurePage(1);
    fSample->InsertChain(family->MakeButton(fSample->GetDocument(), fCurrentAction, 5, 5, nullptr, 0, true, 2));
    shown = FWDrawPage(fSample->GetDocument(), kFWButtonWidth, kFWButtonHeight);
    fSample->ClearForm();
  } else {
    SetDialogText(fRecord, VString("vActionName"), VString());
  }
  SetDialogPicture(fRecord, VString("vButPrevi"), &shown);
  FWEnableOnBothPages(fRecord, "bPreviousBut", family && fCurrentAction > 1);
}

void ADialFormWizard::ShowBarPosition() {
  auto* screen = dynamic_cast<AFormSampleScreen*>(fSample);
  if (!screen || !fRecord) return;
  const sWORD placement = GetButtonLayoutPlacement(screen->GetButtonLayout());
  for (sWORD position = 1; position <= 12; ++position) {
    const std::string name = "mPos" + std::to_string(position);
    SetDialogLong(fRecord, VString(name.c_str()), position == placement ? 1 : 0);
    // The web look has no bar on the sides.
    const bool shown = BarPositionForLook(fSample->GetDecoratorStyle(), position) == position;
    FWEnableOnBothPages(fRecord, name.c_str(), shown);
  }
}

void ADialFormWizard::ShowChosenActions(sLONG selected) {
  auto* screen = dynamic_cast<AFormSampleScreen*>(fSample);
  if (!screen) return;
  fChosenActions->RemoveAllItems(true, false, true, false, 1);
  sLONG position = 0;
  for (const AButtonLayoutEntry& entry : GetButtonLayoutEntries(screen->GetButtonLayout())) {
    ++position;
    VString title = entry.withTitle && !entry.title.IsEmpty() ? entry.title : GetActionTitle(entry.action);
    if (VTreeItem* item = fChosenActions->AddNewItem(title, entry.action, 0, nullptr, -1)) {
      if (position == selected) fChosenActions->SetCurrentItem(item);
      item->Release();
    }
  }
  VString label;
  if (VTreeItem* item = fChosenActions->GetItemAt(selected)) label = item->GetTextRef();
  SetDialogText(fRecord, VString("vButLabel"), label);
  FWEnableOnBothPages(fRecord, "vButLabel", selected >= 1);
  FWEnableOnBothPages(fRecord, "bRemoveBut", selected >= 1);
  FWEnableOnBothPages(fRecord, "bDelBut", fChosenActions->HasItems());
}

void ADialFormWizard::HandleButtonsHit(const VString& hit) {
  auto* screen = dynamic_cast<AFormSampleScreen*>(fSample);
  if (!screen) return;
  std::vector<uBYTE> layout = screen->GetButtonLayout();
  VRefPtr<VTreeItem> chosen = VRefPtr<VTreeItem>::Adopt(fChosenActions->RetainCurrentItem());
  sLONG selected = chosen ? fChosenActions->IndexOfItem(chosen.Get()) : 0;
  auto is = [&hit](const char* name) { return hit.EqualToString(VString(name)); };
  if (is("tButFamilies")) {
    const sLONG item = GetDialogPopupChoice(fRecord, "tButFamilies");
    if (item >= 1 && item <= sLONG(fFamilies.size())) {
      if (AButtonFamily* family = screen->SetButtonFamily(fFamilies[size_t(item - 1)])) {
        layout = screen->GetButtonLayout();
        family->DropEmptyTitleFlags(layout);
      }
    }
    ShowAction();
  } else if (is("bNextBut") || is("bPreviousBut")) {
    if (AButtonFamily* family = screen->GetButtonFamily(nullptr)) {
      const sWORD before = fCurrentAction;
      fCurrentAction = is("bNextBut") ? family->NextAction(fCurrentAction) : family->PreviousAction(fCurrentAction);
      FWEnableOnBothPages(fRecord, "bNextBut", fCurrentAction != before || is("bPreviousBut"));
    }
    ShowAction();
    return;
  } else if (is("bAllBut")) {
    for (sWORD action : fOfferedActions) AddLayoutAction(layout, action, -1);
  } else if (is("bAddBut")) {
    VRefPtr<VTreeItem> offered = VRefPtr<VTreeItem>::Adopt(fActions->RetainCurrentItem());
    if (offered) selected = AddLayoutAction(layout, sWORD(offered->GetRef()), -1) + 1;
  } else if (is("bDelBut")) {
    ClearLayoutEntries(layout);
    selected = 0;
  } else if (is("bRemoveBut")) {
    RemoveLayoutEntry(layout, selected - 1);
    selected = 0;
  } else if (is("vButLabel")) {
    SetLayoutEntryTitle(layout, selected - 1, GetDialogText(fRecord, VString("vButLabel")));
  } else if (hit.BeginsWith(VString("mPos"))) {
    for (sWORD position = 1; position <= 12; ++position) {
      if (GetDialogLong(fRecord, VString(("mPos" + std::to_string(position)).c_str())) != 0) {
        SetLayoutPlacement(layout, position);
        break;
      }
    }
  } else if (!is("tSelButtons")) {
    return;
  }
  screen->SetButtonLayout(std::move(layout));
  screen->StoreButtonLayout();
  ShowChosenActions(selected);
  if (!is("tSelButtons")) fPreviewDirty = true;
}

// --- the related-table page ----------------------------------------------------------------------

void ADialFormWizard::LoadRelated() {
  fRelatedEntries.clear();
  if (!fRecord || !fTable || RelatedPageOfKind(fSample->GetKind()) == 0) return;
  std::vector<sLONG> entries;
  std::vector<VString> names;
  ListRelatedTables(entries, fTable, names);
  for (sLONG entry : entries) fRelatedEntries.push_back(sWORD(entry));
  if (!entries.empty()) {
    fRelatedEntries.push_back(0);
    names.emplace_back("-");
  }
  for (VTableIterator tables(GetWizardHostDatabase()); tables.GetTableNumber() != 0; tables.Next()) {
    VDBQzTableProxy* table = tables.GetTableProxy();
    const sWORD entry = sWORD(-tables.GetTableNumber());
    if (!table || table == fTable || !IsTableVisibleAndNotTrashed(table) ||
        std::find(fRelatedEntries.begin(), fRelatedEntries.end(), entry) != fRelatedEntries.end())
      continue;
    VString name;
    GetTableName(table, name);
    fRelatedEntries.push_back(entry);
    names.push_back(name);
  }
  if (fRelatedEntries.empty()) return;
  SetDialogPopup(fRecord, "tLinkFile", names, 1);
  SetDialogLong(fRecord, VString("bAddSubform"), 0);
  for (const char* on : {"bAddLinkBut", "bEnterInList", "bMultipleSelection", "sVariable"})
    SetDialogLong(fRecord, VString(on), 1);
  FillRelatedForms();
}

void ADialFormWizard::FillRelatedForms() {
  const sLONG item = GetDialogPopupChoice(fRecord, "tLinkFile");
  const sWORD entry = item >= 1 && item <= sLONG(fRelatedEntries.size()) ? fRelatedEntries[size_t(item - 1)] : 0;
  VQzDatabase* host = GetWizardHostDatabase();
  VDBQzTableProxy* table = entry < 0 && host ? host->GetTableProxy(-entry)
                           : entry > 0       ? GetSubtableProxyOfField(fTable, entry)
                                             : nullptr;
  fListForms.clear();
  fDetailForms.clear();
  sLONG listSelected = 0, detailSelected = 0;
  if (table) {
    // A table without forms gets its own first, silently.
    EnsureDefaultForms(table, nullptr, nullptr, nullptr, nullptr);
    if (VFormList* forms = table->GetFormList())
      for (sLONG i = 1; i <= forms->CountForms(); ++i) {
        VRefPtr<VFormInfo> info = VRefPtr<VFormInfo>::Adopt(forms->NewFormInfoByIndex(i));
        if (!info) continue;
        const sWORD kind = info->GetFormKind();
        const sLONG key = info->GetFormKey();
        if (kind == 2) {
          fListForms.push_back(info->GetName());
          if (key == forms->GetSecondSelectedValue() || listSelected == 0) listSelected = sLONG(fListForms.size());
        } else if (kind == 0 || kind == 1) {
          fDetailForms.push_back(info->GetName());
          if (key == forms->GetFirstSelectedValue() || detailSelected == 0) detailSelected = sLONG(fDetailForms.size());
        }
      }
  }
  SetDialogPopup(fRecord, "vListForm", fListForms, listSelected);
  SetDialogPopup(fRecord, "vDetailForm", fDetailForms, detailSelected);
  if (fListForms.empty()) SetDialogLong(fRecord, VString("bAddSubform"), 0);
  FWEnableOnBothPages(fRecord, "bAddSubform", !fListForms.empty());
}

void ADialFormWizard::HandleRelatedHit(const VString& hit) {
  if (fRelatedEntries.empty()) return;
  auto is = [&hit](const char* name) { return hit.EqualToString(VString(name)); };
  if (is("tLinkFile")) {
    const sLONG item = GetDialogPopupChoice(fRecord, "tLinkFile");
    // The separator chooses nothing: the first entry again.
    if (item >= 1 && item <= sLONG(fRelatedEntries.size()) && fRelatedEntries[size_t(item - 1)] == 0)
      SelectDialogPopupItem(fRecord, "tLinkFile", 1);
    SetDialogLong(fRecord, VString("bAddSubform"), 1);
    FillRelatedForms();
  } else if (is("vListForm")) {
    SetDialogLong(fRecord, VString("bAddSubform"), 1);
  }
  const sLONG item = GetDialogPopupChoice(fRecord, "tLinkFile");
  const sWORD entry = item >= 1 && item <= sLONG(fRelatedEntries.size()) ? fRelatedEntries[size_t(item - 1)] : 0;
  const sLONG list = GetDialogPopupChoice(fRecord, "vListForm"), detail = GetDialogPopupChoice(fRecord, "vDetailForm");
  const bool add = GetDialogLong(fRecord, VString("bAddSubform")) != 0 && !fListForms.empty();
  sWORD options = 0;
  for (const auto& [name, bit] : {std::pair<const char*, sWORD>{"bMultipleSelection", 1}, {"bEnterInList", 2},
                                  {"bAddLinkBut", 8}, {"sVariable", 16}, {"sFixedM", 32}, {"sFixedT", 64}})
    if (GetDialogLong(fRecord, VString(name)) != 0) options = sWORD(options | bit);
  fSample->SetSubformSettings(add ? entry : 0,
                              list >= 1 && list <= sLONG(fListForms.size()) ? fListForms[size_t(list - 1)] : VString(),
                              detail >= 1 && detail <= sLONG(fDetailForms.size()) ? fDetailForms[size_t(detail - 1)] : VString(),
                              options);
  if (is("tLinkFile") || is("bAddLinkBut") || is("vListForm") || is("bAddSubform")) fPreviewDirty = true;
}

// --- "AcceptLayout" --------------------------------------------------------------------------------

void ADialAcceptForm::PrepareVariables() {
  if (!fRecord || !fSample) return;
  SetDialogText(fRecord, VString("vName"), fSample->GetFormName());
  SetDialogText(fRecord, VString("vSampleName"), fSample->GetSampleName());
  VString proposed = fSample->GetSampleName();
  proposed += VString(" 2");
  SetDialogText(fRecord, VString("vNewSample"), proposed);
  SetDialogLong(fRecord, VString("dNo"), 1);
  SetDialogLong(fRecord, VString("dUpdate"), 0);
  SetDialogLong(fRecord, VString("dYes"), 0);
  // A user template may be written again: its page offers that.
  if (!fSample->IsBuiltIn()) SetDialogPage(fRecord, 2);
}

void ADialAcceptForm::InitObjects() {
  if (!fSample) return;
  GotoDialogObject(fRecord, VString("vName"));
  const bool usable = fSample->GetTable() && (fSample->GetKind() == 1 || fSample->GetKind() == 2);
  for (const char* name : {"bCreateUse", "bCreateUse2"}) EnableDialogObject(fRecord, name, usable);
  for (const char* name : {"vNewSample", "vNewSample2"}) EnableDialogObject(fRecord, name, false);
}

sLONG ADialAcceptForm::HandleHit(sLONG /*page*/, const VString& hit, bool cancelled, bool& done) {
  if (!fSample) {
    done = true;
    return 0;
  }
  if (!hit.EqualToString(VString("vName"))) fSample->SetFormName(GetDialogText(fRecord, VString("vName")));
  const bool naming = hit.EqualToString(VString("dYes"));
  if (naming || hit.EqualToString(VString("dNo")) || hit.EqualToString(VString("dUpdate")))
    for (const char* name : {"vNewSample", "vNewSample2"}) EnableDialogObject(fRecord, name, naming);
  if (!done || cancelled) return 0;
  const sLONG answer = HitIs("bCreateUse") ? 2 : HitIs("bCreateEdit") ? 1 : 0;
  if (answer == 0) return 0;
  return KeepDialogOnFormName(fRecord, *fSample, fSample->GetTable(), done) ? 0 : answer;
}

bool ADialAcceptForm::KeepTemplate() {
  if (!fRecord || !fSample) return true;
  if (GetDialogLong(fRecord, VString("dUpdate")) != 0) return fSample->UpdateStoredSample();
  if (GetDialogLong(fRecord, VString("dYes")) == 0) return true;
  const VString name = GetDialogText(fRecord, VString("vNewSample"));
  const std::u16string_view text = name.View();
  if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c == ' ' || c == '\t'; })) return false;
  return fSample->SaveAsNewSample(name) != 0;
}

bool RunFormWizard(AFormSample& sample, VTree* available, VTree* chosen, AFieldGroupArray* groups) {
  ADialFormWizard wizard(sample.GetTable(), available, chosen, 1, groups, &sample);
  return wizard.Run() == 1;
}
