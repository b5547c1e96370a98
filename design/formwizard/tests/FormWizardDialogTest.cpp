// The wizard before a form is made: its option pages map the sample's options word to check boxes
// and back, its tabs lead to the kind's pages, and its choices go straight into the sample.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/SubFormObject.h"
#include "design/VLayoutDocument.h"
#include "design/formwizard/AFGSampleManager.h"
#include "design/formwizard/AFieldGroup.h"
#include "design/formwizard/AFormSample.h"
#include "design/formwizard/FormWizardDialog.h"
#include "design/formwizard/AButtonFamily.h"
#include "design/formwizard/WizardButtons.h"
#include "design/formwizard/WizardDialogObjects.h"
#include "design/formwizard/WizardOptions.h"
#include "design/formwizard/WizardResources.h"
#include "design/formwizard/tests/WizardTestRecords.h"
#include "forms/VFormList.h"
#include "forms/records/VFormList.h"
#include "forms/input/DialQzRec.h"
#include "lists/VTree.h"
#include "platform/pictor/VPicture.h"
#include "resources/VLegacyResourceFile.h"
#include "resources/VResourceChain.h"

using namespace nexa;

namespace {

// A page's variables kept in a map; what was disabled noted.
struct OptionPage {
  std::map<std::string, sLONG> values;
  std::map<std::string, bool> enabled;
  WizardOptionVariables Variables() {
    return {[this](const char* name, sLONG value) { values[name] = value; },
            [this](const char* name) { return values[name]; },
            [this](const char* name, bool on) { enabled[name] = on; }};
  }
};

}  // namespace

TEST(FormWizardOptions, AnUntouchedPageGivesBackItsWordButTheBitsTheKindNeverHas) {
  const struct {
    sLONG kind;
    uWORD options, back;
  } cases[] = {
      {1, 0x0000, 0x0000}, {1, 0xFFFF, 0xFFFF}, {1, 0x5A5A, 0x5A5A}, {3, 0xC3C3, 0xC3C3},
      {2, 0xFFFF, 0x7FFF},   // a list screen has no labels in front
      {2, 0x0080, 0x0000},   // a strict width needs the limited one
      {4, 0xFFFF, 0x57FF},   // nor has a printed list a picture or a record number
      {4, 0x0040, 0x0040},   // a bit the kind does not show stays
  };
  for (const auto& c : cases) {
    OptionPage page;
    ShowWizardOptions(c.kind, c.options, page.Variables());
    EXPECT_EQ(ReadWizardOptions(c.kind, c.options, page.Variables()), c.back) << c.kind << " " << c.options;
  }
}

TEST(FormWizardOptions, TheCheckBoxesShowTheirBitsAndTheLabelsTheirPlace) {
  OptionPage page;
  ShowWizardOptions(1, 0x1000 | 0x0040 | 0x8000, page.Variables());
  EXPECT_EQ(page.values["bWithTitle"], 1);
  EXPECT_EQ(page.values["bAdjustSize"], 0) << "shown inverted: the form is not fitted";
  EXPECT_EQ(page.values["dLabelFront"], 1);
  EXPECT_EQ(page.values["dLabelTop"], 0);
  EXPECT_EQ(page.values["dNoLabel"], 0);
  EXPECT_EQ(page.values.count("bWithTime"), 0u) << "a screen form prints no time";
  page.values["dLabelFront"] = 0;
  page.values["dNoLabel"] = 1;
  page.values["bAdjustSize"] = 1;
  EXPECT_EQ(ReadWizardOptions(1, 0x1000 | 0x0040 | 0x8000, page.Variables()), 0x1000);
  OptionPage printed;
  ShowWizardOptions(4, 0, printed.Variables());
  EXPECT_EQ(printed.values["dNoLabel"], 1);
  EXPECT_EQ(printed.values["bAdjustSize"], 1);
}

TEST(FormWizardOptions, AListScreensStrictWidthFollowsItsLimitedWidth) {
  OptionPage page;
  ShowWizardOptions(2, 0x0080, page.Variables());
  EXPECT_EQ(page.values["bMaxWidth"], 0);
  EXPECT_EQ(page.values["bStrictWidth"], 0);
  EXPECT_FALSE(page.enabled["bStrictWidth"]);
  page.values["bStrictWidth"] = 1;  // whatever it showed
  EXPECT_EQ(ReadWizardOptions(2, 0x00C0, page.Variables()) & 0x00C0, 0);
  EXPECT_EQ(page.values["bStrictWidth"], 0);
  page.values["bMaxWidth"] = 1;
  EXPECT_EQ(ReadWizardOptions(2, 0, page.Variables()) & 0x00C0, 0x0040);
  EXPECT_TRUE(page.enabled["bStrictWidth"]);
  page.values["bStrictWidth"] = 1;
  EXPECT_EQ(ReadWizardOptions(2, 0, page.Variables()) & 0x00C0, 0x00C0);
}

TEST(FormWizardOptions, TabsLeadToTheKindsPagesAndTheWebLookHasNoSideBar) {
  EXPECT_EQ(ADialFormWizard::TabPagesOfKind(1), (std::vector<sLONG>{1, 3, 4}));
  EXPECT_EQ(ADialFormWizard::TabPagesOfKind(2), (std::vector<sLONG>{1, 6, 7}));
  EXPECT_EQ(ADialFormWizard::TabPagesOfKind(3), (std::vector<sLONG>{1, 8}));
  EXPECT_EQ(ADialFormWizard::TabPagesOfKind(4), (std::vector<sLONG>{1, 9}));
  // The web look moves the side bars (4-6 and 10-12) below on the right (9); the others stay.
  const sWORD web[] = {1, 2, 3, 9, 9, 9, 7, 8, 9, 9, 9, 9};
  for (sWORD position = 1; position <= 12; ++position) {
    EXPECT_EQ(ADialFormWizard::BarPositionForLook(2, position), web[position - 1]) << position;
    EXPECT_EQ(ADialFormWizard::BarPositionForLook(1, position), position) << position;
  }
}

// A layout's actions in order, with the titles of their own.
std::string Actions(const std::vector<uBYTE>& layout) {
  std::string out;
  for (const AButtonLayoutEntry& e : GetButtonLayoutEntries(layout))
    out += std::to_string(e.action) + (e.withTitle ? "(" + e.title.ToUTF8() + ")" : "") + " ";
  return out;
}

TEST(FormWizardButtons, ActionsAreAddedOnceRemovedTitledAndTheBarKeepsItsPlace) {
  std::vector<uBYTE> layout(kButtonLayoutHeader, 0);
  SetRecordWord(layout, 0, 865);
  SetLayoutPlacement(layout, 4);
  EXPECT_EQ(AddLayoutAction(layout, 5, -1), 0);
  EXPECT_EQ(AddLayoutAction(layout, 3, -1), 1);
  EXPECT_EQ(AddLayoutAction(layout, 4, 1), 1) << "before the entry named";
  EXPECT_EQ(AddLayoutAction(layout, 5, -1), 0) << "a chosen action is only found";
  EXPECT_EQ(Actions(layout), "5 4 3 ");
  SetLayoutEntryTitle(layout, 1, VString(std::string(70, 'x').c_str()));
  EXPECT_EQ(Actions(layout), "5 4(" + std::string(63, 'x') + ") 3 ");
  RemoveLayoutEntry(layout, 0);
  RemoveLayoutEntry(layout, 7);  // none there
  EXPECT_EQ(Actions(layout), "4(" + std::string(63, 'x') + ") 3 ");
  SetLayoutPlacement(layout, 13);  // no such place
  ClearLayoutEntries(layout);
  EXPECT_EQ(Actions(layout), "");
  EXPECT_EQ(layout.size(), kButtonLayoutHeader);
  EXPECT_EQ(GetButtonLayoutPlacement(layout), 4) << "the bar keeps its place";
  EXPECT_EQ(GetButtonLayoutFamily(layout), 865);
  // A count past the entries there is not carried on.
  SetRecordWord(layout, 4, 9);
  EXPECT_EQ(AddLayoutAction(layout, 2, -1), 0);
  EXPECT_EQ(Actions(layout), "2 ");
}

namespace {

const char* kWizardStructure = R"(<base name="Wizard" uuid="5A1E0C0DE0000000000000000000F0E1">
  <table name="Person"><field name="name" type="10" limiting_length="40"/><field name="born" type="8"/>
    <field name="member" type="1"/></table>
  <table name="Company"><field name="title" type="10" limiting_length="40"/></table>
</base>)";

class WizardOf : public ADialFormWizard {
 public:
  using ADialFormWizard::ADialFormWizard;
  using ADialFormWizard::HandleHit;
  using ADialFormWizard::InitObjects;
  using ADialFormWizard::PrepareVariables;
};

class FormWizardDialog : public WizardDatabaseTest {
 protected:
  FormWizardDialog() : WizardDatabaseTest(kWizardStructure) {}
  void SetUp() override {
    person = OpenTable("Person");
    ASSERT_TRUE(person);
    dialogs = CreateDialogDatabase(QZ_BINARY_DIR "/bin/dialQz.QZB");
    ASSERT_TRUE(dialogs);
    SetDialogDatabase(dialogs.Get());
    auto group = std::make_unique<AFieldGroup>(person);
    for (sLONG f = 1; f <= 3; ++f) group->Append(0, f);
    groups.Append(std::move(group));
  }
  void TearDown() override {
    SetDialogDatabase(nullptr);
    document->Release();
  }
  // A hit on the page after the variable took the value.
  sLONG Hit(WizardOf& wizard, sLONG page, const char* name, sLONG value, bool popup = false) {
    if (popup)
      SelectDialogPopupItem(wizard.GetRecord(), name, value);
    else
      SetDialogLong(wizard.GetRecord(), VString(name), value);
    bool done = false;
    return wizard.HandleHit(page, VString(name), false, done);
  }

  VRefPtr<VQzDatabase_dialQz> dialogs;
  VDBQzTableProxy* person = nullptr;
  AFieldGroupArray groups;
  VLayoutDocument* document = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  VRefPtr<VTree> available = VRefPtr<VTree>::Adopt(new VTree);
  VRefPtr<VTree> chosen = VRefPtr<VTree>::Adopt(new VTree);
};

}  // namespace

TEST_F(FormWizardDialog, ItsChoicesGoIntoTheSampleThatThenMakesTheForm) {
  std::unique_ptr<AFormSample> sample(OpenSample(2, 861, person, &groups, document, VString()));
  ASSERT_TRUE(sample);
  const uWORD before = sample->GetFlags();
  {
    WizardOf wizard(person, available.Get(), chosen.Get(), 1, &groups, sample.get());
    ASSERT_TRUE(wizard.GetRecord());
    wizard.PrepareVariables();
    wizard.InitObjects();
    EXPECT_FALSE(sample->GetFormName().IsEmpty()) << "a name is proposed";
    EXPECT_EQ(db.Text("vFileName"), "Person");
    EXPECT_NE(db.Text("vMessage").find("3 fields"), std::string::npos) << db.Text("vMessage");
    // The form as it would be made, drawn into the preview; nothing of it is left in the document.
    const VPicture preview = GetDialogPicture(wizard.GetRecord(), VString("vPreview"));
    EXPECT_FALSE(preview.IsEmpty());
    EXPECT_EQ(preview.GetWidth(), 240);
    EXPECT_EQ(document->GetPageFirstObject(1), nullptr);
    EXPECT_EQ(db.Number("bWithTitle"), (before & 0x1000) ? 1 : 0);
    // The options page of a list screen: a title, labels above the columns.
    EXPECT_EQ(Hit(wizard, 6, "bWithTitle", 1), 1);
    Hit(wizard, 6, "dNoLabel", 0);
    Hit(wizard, 6, "dLabelTop", 1);
    EXPECT_EQ(sample->GetFlags() & (0x1000 | 0x4000), 0x1000 | 0x4000);
    // The look: the web look moves a bar on the right side below.
    auto* screen = dynamic_cast<AFormSampleScreen*>(sample.get());
    ASSERT_TRUE(screen);
    std::vector<uBYTE> layout = screen->GetButtonLayout();
    ASSERT_GE(layout.size(), 6u);
    SetRecordWord(layout, 2, 5);
    screen->SetButtonLayout(layout);
    Hit(wizard, 1, "tDecorators", 2, true);
    EXPECT_EQ(sample->GetDecoratorStyle(), 2);
    EXPECT_EQ(GetRecordWord(screen->GetButtonLayout(), 2), 9);
    // A screen chosen for a list form gives its width only.
    const sWORD heightBefore = sample->GetWord(7);
    Hit(wizard, 6, "tScreenSize", 1, true);
    sWORD height = 0, width = 0;
    GetSampleManager()->GetScreenSize(1, height, width);
    EXPECT_EQ(sample->GetWord(6), width);
    EXPECT_EQ(sample->GetWord(7), heightBefore);
    EXPECT_EQ(db.Number("vWidth"), width);
    // A hit on the fields page is not read as options.
    Hit(wizard, 1, "bWithTitle", 0);
    EXPECT_NE(sample->GetFlags() & 0x1000, 0);
  }
  // The buttons page: none, every action offered for a list screen, then none again; the bar
  // keeps its place.
  {
    WizardOf wizard(person, available.Get(), chosen.Get(), 1, &groups, sample.get());
    wizard.PrepareVariables();
    auto* screen = dynamic_cast<AFormSampleScreen*>(sample.get());
    // The family's buttons one by one: the next one's title and picture.
    const std::string first = db.Text("vActionName");
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(GetDialogPicture(wizard.GetRecord(), VString("vButPrevi")).IsEmpty());
    Hit(wizard, 7, "bNextBut", 1);
    EXPECT_NE(db.Text("vActionName"), first);
    Hit(wizard, 7, "bPreviousBut", 1);
    EXPECT_EQ(db.Text("vActionName"), first);
    Hit(wizard, 7, "mPos7", 1);
    EXPECT_EQ(GetButtonLayoutPlacement(screen->GetButtonLayout()), 7);
    Hit(wizard, 7, "bDelBut", 1);
    Hit(wizard, 7, "bAllBut", 1);
    std::vector<sWORD> offered;
    std::vector<VString> titles;
    ListOfferedActions(2, false, offered, titles);
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(GetButtonLayoutEntries(screen->GetButtonLayout()).size(), offered.size());
    Hit(wizard, 7, "bAllBut", 1);
    EXPECT_EQ(GetButtonLayoutEntries(screen->GetButtonLayout()).size(), offered.size()) << "each once";
    Hit(wizard, 7, "bDelBut", 1);
    EXPECT_TRUE(GetButtonLayoutEntries(screen->GetButtonLayout()).empty());
    EXPECT_EQ(GetButtonLayoutPlacement(screen->GetButtonLayout()), 7);
    EXPECT_EQ(GetButtonLayoutPlacement(screen->GetButtonLayout()),
              GetButtonLayoutPlacement(std::vector<uBYTE>(sample->GetRecord().begin() + 16, sample->GetRecord().end())))
        << "stored in the sample's record";
  }
  const sLONG id = sample->GenerateForm(0);
  ASSERT_GT(id, 0);
  VRefPtr<VFormInfo> info = VRefPtr<VFormInfo>::Adopt(person->GetFormList()->NewFormInfoByKey(id));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->GetName(), sample->GetFormName());
}

// A page form shows the records of another table in a subform: the table gets its forms first,
// silently, and the subform shows its list form.
TEST_F(FormWizardDialog, APageFormsSubformShowsTheListFormOfTheTableChosen) {
  VDBQzTableProxy* company = OpenTable("Company");
  ASSERT_TRUE(company);
  std::unique_ptr<AFormSample> sample(OpenSample(1, 863, person, &groups, document, VString("With companies")));
  ASSERT_TRUE(sample);
  {
    WizardOf wizard(person, available.Get(), chosen.Get(), 1, &groups, sample.get());
    wizard.PrepareVariables();
    EXPECT_EQ(company->GetFormList()->CountForms(), 2) << "its forms made to be shown";
    EXPECT_FALSE(sample->HasSubform()) << "until it is asked for";
    Hit(wizard, 5, "bAddSubform", 1);
    EXPECT_TRUE(sample->HasSubform());
    EXPECT_EQ(sample->GetSubformTable(), -db.TableNumber("Company"));
    EXPECT_EQ(sample->GetSubformListForm().ToUTF8(), "Output");
    EXPECT_EQ(sample->GetSubformOptions(), 1 | 2 | 8 | 16) << "the settings it starts with";
  }
  ASSERT_GT(sample->GenerateForm(0), 0);
  SubFormObject* subform = nullptr;
  for (sLONG page = 0; page <= document->CountPages(); ++page)
    for (LayoutObject* o = document->GetPageFirstObject(page); o; o = o->GetNext())
      if (o->IsSubForm()) subform = static_cast<SubFormObject*>(o);
  ASSERT_TRUE(subform);
  EXPECT_EQ(subform->listFormName.ToUTF8(), "Output");
  EXPECT_EQ(subform->tableReference, -db.TableNumber("Company"));
  EXPECT_EQ(subform->selectionMode, 2) << "several rows can be chosen";
  EXPECT_LE(subform->bounds.right - subform->bounds.left, 500);
  EXPECT_GT(subform->bounds.bottom, subform->bounds.top);
  // A list form has no subform, whatever it was told.
  std::unique_ptr<AFormSample> list(OpenSample(2, 861, person, &groups, document, VString()));
  ASSERT_TRUE(list);
  list->SetSubformSettings(-db.TableNumber("Company"), VString("Output"), VString("Input"), 0);
  EXPECT_FALSE(list->HasSubform());
}

namespace {

class AcceptOf : public ADialAcceptForm {
 public:
  using ADialAcceptForm::ADialAcceptForm;
  using ADialAcceptForm::HandleHit;
  using ADialAcceptForm::PrepareVariables;
};

}  // namespace

// The accepted form's settings kept as a new template of its kind, named as asked; a blank name
// stores none.
TEST_F(FormWizardDialog, AcceptedSettingsBecomeATemplateWhenAsked) {
  std::unique_ptr<AFormSample> sample(OpenSample(2, 861, person, &groups, document, VString("Listed")));
  ASSERT_TRUE(sample);
  const sLONG before = GetSampleManager()->CountSamples(2);
  AcceptOf accept(sample.get());
  ASSERT_TRUE(accept.GetRecord());
  accept.PrepareVariables();
  EXPECT_EQ(db.Text("vName"), "Listed");
  EXPECT_EQ(db.Text("vNewSample"), sample->GetSampleName().ToUTF8() + " 2");
  EXPECT_EQ(db.Number("dNo"), 1);
  EXPECT_TRUE(accept.KeepTemplate()) << "none asked for";
  EXPECT_EQ(GetSampleManager()->CountSamples(2), before);
  SetDialogLong(accept.GetRecord(), VString("dNo"), 0);
  SetDialogLong(accept.GetRecord(), VString("dYes"), 1);
  SetDialogText(accept.GetRecord(), VString("vNewSample"), VString("  "));
  EXPECT_FALSE(accept.KeepTemplate()) << "a blank name";
  SetDialogText(accept.GetRecord(), VString("vNewSample"), VString("My list"));
  EXPECT_TRUE(accept.KeepTemplate());
  ASSERT_EQ(GetSampleManager()->CountSamples(2), before + 1);
  sLONG id = 0;
  VString name;
  ASSERT_TRUE(GetSampleManager()->GetSampleInfo(2, before + 1, id, name));
  EXPECT_LT(id, 0) << "a user template";
  EXPECT_EQ(name.ToUTF8(), "My list");
  // The name typed is the form's; an ending hit other than the two creating ones makes nothing.
  SetDialogText(accept.GetRecord(), VString("vName"), VString(" Renamed "));
  bool done = false;
  EXPECT_EQ(accept.HandleHit(1, VString("dYes"), false, done), 0);
  EXPECT_EQ(sample->GetFormName().ToUTF8(), "Renamed");
}

namespace {

class EmptyOf : public ADialNewEmptyForm {
 public:
  using ADialNewEmptyForm::ADialNewEmptyForm;
  using ADialNewEmptyForm::PrepareVariables;
};

}  // namespace

// An empty form is only named: its title names the table, a free name is proposed, and the blank
// template makes a page form of that name.
TEST_F(FormWizardDialog, AnEmptyFormIsOnlyNamed) {
  EmptyOf empty(person, &groups, document);
  ASSERT_TRUE(empty.GetRecord());
  empty.PrepareVariables();
  EXPECT_NE(db.Text("Form_C_NewLayoutEmpty").find("Person"), std::string::npos) << db.Text("Form_C_NewLayoutEmpty");
  EXPECT_FALSE(db.Text("vName").empty());
  std::unique_ptr<AFormSample> sample(empty.DetachSample());
  ASSERT_TRUE(sample);
  EXPECT_EQ(sample->GetKind(), 1);
  EXPECT_EQ(sample->GetSampleID(), 863);
  EXPECT_EQ(sample->GetFormName().ToUTF8(), db.Text("vName"));
}

// The options page's picture and menu bar: the built-in pictures are listed by name, choosing one
// shows it; no menu bar chosen is none, whatever the check box said.
TEST_F(FormWizardDialog, APictureChosenIsShownAndNoMenuBarIsNone) {
  const std::string path = (std::filesystem::temp_directory_path() / ("wizard-pictures-" + std::to_string(getpid()) + ".rsr")).string();
  ASSERT_TRUE(VLegacyResourceFile::CreateEmpty(path));
  VRefPtr<VLegacyResourceFile> builtIn, pictures;
  ASSERT_EQ(VLegacyResourceFile::Open(QZ_BINARY_DIR "/bin/dialQz.RSR", builtIn), 0);
  ASSERT_EQ(VLegacyResourceFile::Open(path, pictures), 0);
  pictures->SetReadOnly(false);
  const uBYTE bytes[4] = {0, 1, 2, 3};
  // 651 and 677 lie outside the pictures a sample may show.
  for (const auto& [id, name] : std::vector<std::pair<sWORD, const char*>>{{651, "Before"}, {660, "Stamp"}, {655, "Logo"}, {677, "After"}})
    ASSERT_EQ(pictures->AddResource(MakeOsType('P', 'I', 'C', 'T'), id, VString(name), bytes, sizeof bytes), 0);
  VRefPtr<VResourceChain> chain = VRefPtr<VResourceChain>::Adopt(new VResourceChain);
  chain->AddResourceFile(builtIn.Get());
  chain->AddResourceFile(pictures.Get());
  SetBuiltInResources(chain.Get());
  std::vector<VString> names;
  std::vector<sWORD> ids;
  ListSamplePictures(names, ids);
  ASSERT_EQ(ids, (std::vector<sWORD>{655, 660}));
  EXPECT_EQ(names[0].ToUTF8(), "Logo");

  std::unique_ptr<AFormSample> sample(OpenSample(1, 863, person, &groups, document, VString("Pictured")));
  ASSERT_TRUE(sample);
  sample->SetFlags(uWORD(sample->GetFlags() & ~0x0800));
  sample->SetWord(8, 2);
  {
    WizardOf wizard(person, available.Get(), chosen.Get(), 1, &groups, sample.get());
    wizard.PrepareVariables();
    wizard.InitObjects();
    EXPECT_EQ(GetDialogPopupChoice(wizard.GetRecord(), "tImage"), 0) << "the sample shows no listed picture";
    EXPECT_EQ(db.Number("bWithPict"), 0);
    EXPECT_EQ(db.Number("bWithMenu"), 1) << "the sample has a menu bar";
    Hit(wizard, 3, "tImage", 2, true);
    EXPECT_EQ(db.Number("bWithPict"), 1);
    EXPECT_EQ(sample->GetWord(5), 660);
    EXPECT_EQ(sample->GetExtraValue(), 660) << "the picture is the form's";
    // The bar the sample named is not one of this application's: "None" is chosen.
    EXPECT_EQ(GetDialogPopupChoice(wizard.GetRecord(), "vMenuPopup"), 1);
    Hit(wizard, 3, "vMenuPopup", 2, true);
    EXPECT_EQ(db.Number("bWithMenu"), 0);
    EXPECT_EQ(sample->GetWord(8), 0);
  }
  // Opened again, the wizard shows the picture chosen.
  {
    WizardOf wizard(person, available.Get(), chosen.Get(), 1, &groups, sample.get());
    wizard.PrepareVariables();
    EXPECT_EQ(GetDialogPopupChoice(wizard.GetRecord(), "tImage"), 2);
  }
  SetBuiltInResources(nullptr);
  chain = nullptr;
  pictures = nullptr;
  std::filesystem::remove(path);
}

namespace {
sLONG gPageSetups = 0;
bool gPageSetupConfirms = true;
bool FakePageSetup(std::vector<uBYTE>& record) {
  ++gPageSetups;
  if (gPageSetupConfirms) record[0] = uBYTE(record[0] ^ 0x5A);
  return gPageSetupConfirms;
}
}  // namespace

// A printed form's Page Setup runs on the sample's print settings; what it confirms is the
// sample's (its record too), what it cancels leaves them.
TEST_F(FormWizardDialog, PageSetupChangesThePrintedSamplesSettingsOnlyWhenConfirmed) {
  SetSamplePageSetup(&FakePageSetup);
  for (sLONG kind : {3, 4}) {
    std::unique_ptr<AFormSample> sample(OpenSample(kind, 861, person, &groups, document, VString("Printed")));
    ASSERT_TRUE(sample) << kind;
    auto* printed = dynamic_cast<AFormSamplePrinted*>(sample.get());
    ASSERT_TRUE(printed);
    const std::vector<uBYTE> before = printed->GetPrintRecord();
    ASSERT_EQ(before.size(), 120u);
    WizardOf wizard(person, available.Get(), chosen.Get(), 1, &groups, sample.get());
    wizard.PrepareVariables();
    wizard.InitObjects();
    const sLONG page = ADialFormWizard::OptionsPageOfKind(kind);
    gPageSetups = 0;
    gPageSetupConfirms = false;
    Hit(wizard, page, "bSetPrinting", 1);
    EXPECT_EQ(gPageSetups, 1);
    EXPECT_EQ(printed->GetPrintRecord(), before);
    gPageSetupConfirms = true;
    Hit(wizard, page, "bSetPrinting", 1);
    ASSERT_EQ(printed->GetPrintRecord().size(), 120u);
    EXPECT_EQ(printed->GetPrintRecord()[0], uBYTE(before[0] ^ 0x5A));
    EXPECT_EQ(sample->GetRecord()[12], uBYTE(before[0] ^ 0x5A)) << "kept in the sample's record";
    EXPECT_EQ(sample->GetFlags() & kSamplePrintDefaults, 0) << "no longer the printer's defaults";
    // Another hit on the page does not run it.
    Hit(wizard, page, "bWithTitle", 1);
    EXPECT_EQ(gPageSetups, 2);
  }
  SetSamplePageSetup(nullptr);
}
