// Form samples opened from the store: the styles their fields take, their sizes, what they write
// into a new form's descriptor, and a setting saved as the user's own sample.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/DrawingObjects.h"
#include "design/VLayoutDocument.h"
#include "design/formwizard/LayoutChains.h"
#include "design/formwizard/AFGSampleManager.h"
#include "design/formwizard/AFieldGroup.h"
#include "design/formwizard/AFormSample.h"
#include "design/formwizard/WizardResources.h"
#include "design/formwizard/tests/WizardTestRecords.h"
#include "forms/VFormList.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/winsys/VHeadlessWindowServer.h"
#include "resources/VLegacyResourceFile.h"
#include "resources/VResourceChain.h"

using namespace nexa;

namespace {

// Fields 1 to 6: boolean, unique and mandatory; mandatory; not enterable; plain text; boolean;
// a text that cannot be modified. Company is another table.
const char* kSamplesStructure = R"(<base name="Samples" uuid="5A1E0C0DE0000000000000000000F0A3">
  <table name="Person">
    <field name="member" type="1" unique="true"><field_extra mandatory="true"/></field>
    <field name="code" type="10" limiting_length="20"><field_extra mandatory="true"/></field>
    <field name="stamp" type="10" limiting_length="20"><field_extra enterable="false"/></field>
    <field name="name" type="10" limiting_length="40"/>
    <field name="active" type="1"/>
    <field name="fixed" type="10" limiting_length="20"><field_extra modifiable="false"/></field>
  </table>
  <table name="Company"><field name="title" type="10" limiting_length="40"/></table>
  <table name="Labels"><field name="abc" type="10" limiting_length="9"/><field name="abcdefghij" type="10" limiting_length="9"/>
    <field name="a_field_name_of_28_character" type="10" limiting_length="9"/></table>
  <index kind="regular"><field_ref name="member"><table_ref name="Person"/></field_ref></index>
</base>)";

class FormWizardSamples : public WizardDatabaseTest {
 protected:
  FormWizardSamples() : WizardDatabaseTest(kSamplesStructure) {}
  void SetUp() override {
    person = OpenTable("Person");
    company = OpenTable("Company");
    ASSERT_TRUE(person && company);
    auto group = std::make_unique<AFieldGroup>(person);
    for (sLONG f = 1; f <= 6; ++f) group->Append(0, f);
    group->Append(company->GetTableNumber(), 1);
    groups.Append(std::move(group));
    groups.Append(std::make_unique<AFieldGroup>(person));  // empty
  }
  void TearDown() override {
    document->Release();
  }
  std::unique_ptr<AFormSample> Open(sLONG kind, sLONG id) {
    return std::unique_ptr<AFormSample>(OpenSample(kind, id, person, &groups, document, VString("  Entry  ")));
  }
  // The styles fields 1 to 6 and the other table's field take.
  std::vector<sWORD> Styles(AFormSample& sample) {
    std::vector<sWORD> styles;
    for (sWORD f = 1; f <= 6; ++f) {
      sWORD label = 0;
      styles.push_back(sample.GetFieldStyles(0, f, label));
      EXPECT_EQ(label, styles.back() + 1);
    }
    sWORD label = 0;
    styles.push_back(sample.GetFieldStyles(company->GetTableNumber(), 1, label));
    return styles;
  }

  VLayoutDocument* document = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  VDBQzTableProxy* person = nullptr;
  VDBQzTableProxy* company = nullptr;
  AFieldGroupArray groups;
};

}  // namespace

TEST_F(FormWizardSamples, AFieldTakesTheFirstStyleItsSetHas) {
  struct Case {
    sLONG kind, id;
    const char* set;
    std::vector<sWORD> styles;
  } cases[] = {
      // The page screens: 862's set has boolean and unique styles, 861's boolean ones only, 863's
      // unique ones only, 864's neither.
      {1, 862, "852", {35, 27, 23, 1, 35, 1, 23}},
      {1, 861, "851", {35, 27, 23, 1, 35, 1, 23}},
      {1, 863, "853", {31, 27, 23, 1, 1, 1, 23}},
      {1, 864, "854", {27, 27, 23, 1, 1, 1, 23}},
      {2, 862, "852", {37, 29, 25, 3, 37, 3, 25}},
      {2, 864, "854", {29, 29, 25, 3, 3, 3, 25}},
      // Print kinds tell only fields of other tables apart.
      {3, 861, "853", {5, 5, 5, 5, 5, 5, 17}},
      {4, 861, "853", {7, 7, 7, 7, 7, 7, 19}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<AFormSample> sample = Open(c.kind, c.id);
    ASSERT_TRUE(sample) << c.kind << "/" << c.id;
    EXPECT_EQ(sample->GetKind(), c.kind);
    EXPECT_EQ(Styles(*sample), c.styles) << c.kind << "/" << c.id << " with set " << c.set;
  }
  // With fields of other tables enterable, such a field is no longer taken for locked.
  std::unique_ptr<AFormSample> sample = Open(1, 862);
  sample->SetFlags(sample->GetFlags() | kSampleRelatedEnterable);
  sWORD label = 0;
  EXPECT_EQ(sample->GetFieldStyles(company->GetTableNumber(), 1, label), 13);
}

TEST_F(FormWizardSamples, OpeningBindsNamesTablesGroupsAndTheButtons) {
  std::unique_ptr<AFormSample> sample = Open(1, 863);
  ASSERT_TRUE(sample);
  EXPECT_EQ(sample->GetFormName().ToUTF8(), "Entry");
  EXPECT_EQ(sample->GetSampleName().ToUTF8(), "Simple");
  EXPECT_EQ(sample->GetTable(), person);
  EXPECT_EQ(sample->GetMainTable(), person);
  EXPECT_EQ(sample->GetSampleID(), 863);
  EXPECT_TRUE(sample->IsBuiltIn());
  EXPECT_EQ(sample->GetStyleSet()->GetDefaultDataStyle(), 1);
  const std::vector<uBYTE>* layout = nullptr;
  AButtonFamily* family = sample->GetButtonFamily(&layout);
  ASSERT_TRUE(family && layout);
  EXPECT_EQ(family->GetName().ToUTF8(), "Regular");
  EXPECT_EQ(GetButtonLayoutEntries(*layout).size(), 13u);
  EXPECT_EQ(GetButtonLayoutPlacement(*layout), 4);
  // Groups and their fields.
  EXPECT_EQ(sample->GetGroupCount(), 2);
  sLONG index = -1;
  EXPECT_TRUE(sample->NextNonEmptyGroup(index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(sample->NextNonEmptyGroup(index)) << "the empty group is skipped";
  sWORD field = 0;
  bool related = true, enterable = false;
  EXPECT_EQ(sample->GetFieldRef(0, 3, field, related, enterable), 0);
  EXPECT_EQ(field, 4);
  EXPECT_FALSE(related);
  EXPECT_TRUE(enterable);
  sample->GetFieldRef(0, 5, field, related, enterable);
  EXPECT_EQ(field, 6);
  EXPECT_FALSE(enterable) << "the structure does not let it be modified";
  EXPECT_EQ(sample->GetFieldRef(0, 6, field, related, enterable), company->GetTableNumber());
  EXPECT_TRUE(related);
  EXPECT_FALSE(enterable);
  EXPECT_EQ(sample->GetTitle().ToUTF8(), "Person");
  // Missing samples and kinds open nothing.
  EXPECT_FALSE(Open(1, 4444));
  EXPECT_FALSE(Open(5, 861));
  EXPECT_EQ(NewSampleOfKind(0, document), nullptr);
}

TEST_F(FormWizardSamples, APageScreenIsNeverNarrowerThan250) {
  std::unique_ptr<AFormSample> sample = Open(1, 863);
  auto* page = dynamic_cast<AFormSamplePageScreen*>(sample.get());
  ASSERT_TRUE(page);
  // Not stored: the screen's client area, from a screen of at most 1024 x 768.
  sWORD screenWidth = 800, screenHeight = 600;
  ReduceToUsableSize(screenWidth, screenHeight);
  sWORD largestWidth = 1024, largestHeight = 768;
  ReduceToUsableSize(largestWidth, largestHeight);
  struct Case {
    sLONG screenWidth, screenHeight;
    sWORD width, height;
    LegacyRect form;
  } cases[] = {
      {800, 600, 100, 300, {0, 0, 300, 250}},
      {800, 600, 600, 400, {0, 0, 400, 600}},
      {800, 600, 0, 400, {0, 0, screenHeight, screenWidth}},
      {800, 600, 600, -1, {0, 0, screenHeight, screenWidth}},
      {1920, 600, 0, 0, {0, 0, largestHeight, largestWidth}},  // wider: both replaced
      {200, 100, 0, 0, {0, 0, 50, 250}},
  };
  for (const Case& c : cases) {
    VHeadlessWindowServer server(c.screenWidth, c.screenHeight);
    SetWindowServer(&server);
    page->SetWord(6, c.width);
    page->SetWord(7, c.height);
    EXPECT_EQ(page->GetFormSize(), c.form) << c.width << "x" << c.height << " on " << c.screenWidth << "x" << c.screenHeight;
    SetWindowServer(nullptr);
  }
  // A list screen's size only with its flag; a print form takes its page.
  std::unique_ptr<AFormSample> list = Open(2, 863);
  auto* listScreen = dynamic_cast<AFormSampleListScreen*>(list.get());
  ASSERT_TRUE(listScreen);
  listScreen->SetWord(6, 500);
  listScreen->SetWord(7, 300);
  sLONG width = -1, height = -1;
  bool fixed = true;
  listScreen->GetFormSize(width, height, fixed);
  EXPECT_EQ(std::make_tuple(width, height, fixed), std::make_tuple(0, 0, false));
  listScreen->SetFlags(kSampleStoredSize | kSampleFixedWidth);
  listScreen->GetFormSize(width, height, fixed);
  EXPECT_EQ(std::make_tuple(width, height, fixed), std::make_tuple(500, 300, true));
  std::unique_ptr<AFormSample> print = Open(3, 861);
  auto* pagePrint = dynamic_cast<AFormSamplePagePrint*>(print.get());
  ASSERT_TRUE(pagePrint);
  const LegacyRect paper = pagePrint->GetFormSize();
  EXPECT_EQ(paper.top, 0);
  EXPECT_EQ(paper.left, 0);
  EXPECT_GT(paper.right, 400) << "the printer's default page";
  EXPECT_GT(paper.bottom, 600);
}

TEST_F(FormWizardSamples, EachKindWritesItsSettingsIntoTheFormDescriptor) {
  struct Case {
    sLONG kind;
    std::vector<std::pair<size_t, uBYTE>> bytes;
  } cases[] = {
      {2, {{215, 1}, {216, 1}, {217, 0}, {218, 0}}},
      {4, {{215, 1}, {216, 1}, {217, 0}, {218, 1}}},
      {3, {{215, 0}, {216, 0}, {218, 1}}},
      // The header value is the form's menu bar, 32 bits big-endian as the descriptor keeps them.
      {1, {{215, 0}, {218, 0}, {40, 0}, {41, 0}, {42, 0}, {43, 7}}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<AFormSample> sample = Open(c.kind, 861);
    ASSERT_TRUE(sample) << c.kind;
    if (c.kind == 1) sample->SetWord(8, 7);
    std::vector<uBYTE> descriptor(280, 0);
    descriptor[217] = 9;
    sample->FillFormHeader(descriptor);
    ASSERT_EQ(descriptor.size(), 280u);
    for (const auto& [at, value] : c.bytes) EXPECT_EQ(descriptor[at], value) << c.kind << " byte " << at;
    // The print record, the printer's defaults for every kind here.
    EXPECT_NE(std::vector<uBYTE>(descriptor.begin() + 92, descriptor.begin() + 212), std::vector<uBYTE>(120, 0)) << c.kind;
  }
}

TEST_F(FormWizardSamples, ASettingSavedAsANewSampleIsListedAndOpensAgain) {
  std::unique_ptr<AFormSample> sample = Open(1, 863);
  ASSERT_TRUE(sample);
  sample->SetButtonFamily(866);
  sample->SetFlags(kSampleNoSideBySide);
  const sLONG id = sample->SaveAsNewSample(VString("My page with a name much too long for it"));
  ASSERT_LT(id, 0);
  EXPECT_LT(sample->GetWord(2), 0) << "its own copy of the style set";
  AFGSampleManager* manager = GetSampleManager();
  sLONG listed = 0;
  VString name;
  ASSERT_TRUE(manager->GetSampleInfo(1, manager->CountSamples(1), listed, name));
  EXPECT_EQ(listed, id);
  EXPECT_EQ(name.ToUTF8(), "My page with a name much too lo");
  std::unique_ptr<AFormSample> again = Open(1, id);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->IsBuiltIn());
  EXPECT_EQ(again->GetFlags(), kSampleNoSideBySide);
  EXPECT_EQ(again->GetButtonFamily(nullptr)->GetID(), 866);
  EXPECT_EQ(again->GetStyleSet()->GetID(), sample->GetWord(2));
  // Changed and stored again.
  again->SetFlags(kSampleNoSideBySide | kSamplePages);
  EXPECT_TRUE(again->UpdateStoredSample());
  EXPECT_EQ(Open(1, id)->GetFlags(), kSampleNoSideBySide | kSamplePages);
  EXPECT_FALSE(sample->UpdateStoredSample()) << "the built-in one it was made from is not stored over";
  // Deleted with its style set.
  const sWORD styleSet = again->GetWord(2);
  manager->DeleteSample(1, id);
  EXPECT_FALSE(Open(1, id));
  std::vector<uBYTE> data;
  EXPECT_FALSE(GetUserResource(MakeOsType('S', 't', 'y', 'S'), -styleSet, data));
}

TEST_F(FormWizardSamples, LabelsKeepRoomForMoreLettersTheShorterTheirNames) {
  VDBQzTableProxy* labels = db.Database()->GetTableProxy(db.TableNumber("Labels"));
  ASSERT_TRUE(labels);
  AFieldGroupArray each;
  for (sLONG f = 1; f <= 3; ++f) {
    auto group = std::make_unique<AFieldGroup>(labels);
    group->Append(0, f);
    each.Append(std::move(group));
  }
  auto all = std::make_unique<AFieldGroup>(labels);
  for (sLONG f = 1; f <= 3; ++f) all->Append(0, f);
  each.Append(std::move(all));
  std::unique_ptr<AFormSample> sample(OpenSample(1, 863, labels, &each, document, VString("Labels")));
  ASSERT_TRUE(sample);
  VFont* font = sample->GetStyleSet()->RetainFontOf(2);
  ASSERT_TRUE(font);
  double w = 0, longest = 0;
  {
    VFontMetrics metrics(font);
    w = metrics.GetTextWidth(VString("w"));
    longest = metrics.GetTextWidth(VString("a_field_name_of_28_character"));
  }
  font->Release();
  ASSERT_GT(w, 1);
  EXPECT_NEAR(sample->GetLabelColumnWidth(3), std::ceil(longest), 0.5) << "the widest name";
  const sLONG plain[] = {sample->GetLabelColumnWidth(0), sample->GetLabelColumnWidth(1), sample->GetLabelColumnWidth(2)};
  sample->SetFlags(kSampleTitleReference);
  const sLONG letters[] = {7, 5, 3};  // 10 - 3; 5; 31 - 28
  for (sLONG g = 0; g < 3; ++g)
    EXPECT_NEAR(sample->GetLabelColumnWidth(g) - plain[g], letters[g] * w, 1.0) << "group " << g;
  EXPECT_EQ(sample->GetLabelColumnWidth(7), 0) << "no such group";
}

TEST_F(FormWizardSamples, ChainsGoOnTheCurrentPageAndAClearedFormHasOneEmptyPage) {
  std::unique_ptr<AFormSample> sample = Open(1, 863);
  ASSERT_TRUE(sample);
  sample->ClearForm();
  EXPECT_EQ(sample->GetPageCount(), 0);
  EXPECT_EQ(document->CountPages(), 0) << "page 0 alone";
  LayoutObject* tail = nullptr;
  auto* background = new RectObject(document);
  AppendChain(background, tail);
  sample->InsertChain(background);
  sample->EnsurePage(2);  // not the next page: nothing
  EXPECT_EQ(document->CountPages(), 0);
  sample->EnsurePage(1);
  EXPECT_EQ(sample->GetPageCount(), 1);
  EXPECT_EQ(document->CountPages(), 1);
  sample->EnsurePage(1);  // the page there is
  EXPECT_EQ(document->CountPages(), 1);
  tail = nullptr;
  auto* first = new RectObject(document);
  auto* second = new RectObject(document);
  auto* third = new RectObject(document);
  for (LayoutObject* o : {static_cast<LayoutObject*>(first), static_cast<LayoutObject*>(second), static_cast<LayoutObject*>(third)})
    AppendChain(o, tail);
  sample->InsertChain(second);  // from the chain's first, whichever is given
  EXPECT_EQ(document->GetPageFirstObject(1), first);
  EXPECT_EQ(document->GetPageLastObject(1), third);
  EXPECT_EQ(document->CountObjects(1), 3);
  EXPECT_EQ(document->GetPageFirstObject(0), background);
  EXPECT_EQ(document->CountObjects(0), 1);
  sample->ClearForm();
  EXPECT_EQ(sample->GetPageCount(), 0);
  EXPECT_EQ(document->CountPages(), 0);
  EXPECT_EQ(document->CountAllObjects(), 0);
  EXPECT_FALSE(document->CanUndo());
}
