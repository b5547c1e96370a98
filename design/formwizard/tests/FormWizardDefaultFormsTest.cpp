// A table's default forms: made silently, never, or as the answers given for the tables before
// say, from the remembered templates, and recorded as the table's selected and current forms.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/VCurrentForm.h"
#include "design/FieldObject.h"
#include "design/VLayoutDocument.h"
#include "design/formwizard/AFGSampleManager.h"
#include "design/formwizard/DefaultForms.h"
#include "design/formwizard/WizardResources.h"
#include "design/formwizard/tests/WizardTestRecords.h"
#include "forms/VFormList.h"
#include "forms/records/VFormList.h"
#include "platform/tagwork/VPreferences.h"
#include "resources/VLegacyResourceFile.h"
#include "resources/VResourceChain.h"

using namespace nexa;

namespace {

// Person has a field of each kind the forms show; Hidden only a field no form shows.
const char* kDefaultFormsStructure = R"(<base name="Defaults" uuid="5A1E0C0DE0000000000000000000F0C1">
  <table name="Person"><field name="name" type="10" limiting_length="40"/><field name="born" type="8"/>
    <field name="member" type="1"/><field name="photo" type="12"/></table>
  <table name="Company"><field name="title" type="10" limiting_length="40"/></table>
  <table name="Hidden"><field name="secret" type="10" limiting_length="40"><field_extra visible="false"/></field></table>
</base>)";

class FormWizardDefaultForms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InstallFormListServices(); }
  void SetUp() override {
    ASSERT_TRUE(db.IsOpen()) << db.Problems();
    ASSERT_TRUE(records.Open());
    person = Table("Person");
    company = Table("Company");
    ASSERT_TRUE(person && company);
    VQzDatabase* host = GetWizardHostDatabase();
    ASSERT_TRUE(host);
    if (!host->GetUserPreferences()) host->CreateUserPreferences();
    ASSERT_TRUE(host->GetUserPreferences());
  }
  VDBQzTableProxy* Table(const char* name) { return db.Database()->GetTableProxy(db.TableNumber(name)); }
  void Prefer(sLONG value) {
    GetWizardHostDatabase()->GetUserPreferences()->SetLongPref(kAutomatismsPath, kAutomaticFormCreationKey, value);
  }
  // The field numbers a form of the table shows.
  std::string FieldsOf(VDBQzTableProxy* table, sLONG key) {
    VLayoutDocument* stored = new VLayoutDocument(table, key, db.Database());
    std::string fields;
    if (stored->LoadFromResource(0))
      for (sLONG page = 0; page <= stored->CountPages(); ++page)
        for (LayoutObject* o = stored->GetPageFirstObject(page); o; o = o->GetNext())
          if (o->IsField()) fields += std::to_string(static_cast<FieldObject*>(o)->fieldNumber);
    stored->Release();
    return fields;
  }
  VCurrentForm* Current(VDBQzTableProxy* table, int slot) {
    return VCurrentForm::FromSlot(db.BaseContext()->GetTableContext(table, true)->GetFormSlot(slot));
  }

  DatabaseCommandRunner db{kDefaultFormsStructure};
  WizardTestRecords records;
  VDBQzTableProxy* person = nullptr;
  VDBQzTableProxy* company = nullptr;
};

}  // namespace

TEST_F(FormWizardDefaultForms, AlwaysMakesBothFormsAndStopsAsking) {
  Prefer(3);
  sWORD answer = kDefaultFormsAsk;
  EXPECT_TRUE(EnsureDefaultForms(person, nullptr, &answer, nullptr, nullptr));
  EXPECT_EQ(answer, kDefaultFormsYesForAll);
  VFormList* list = person->GetFormList();
  ASSERT_EQ(list->CountForms(), 2);
  const sLONG input = list->GetFirstSelectedValue(), output = list->GetSecondSelectedValue();
  ASSERT_GT(input, 0);
  ASSERT_GT(output, 0);
  ASSERT_NE(input, output);
  VRefPtr<VFormInfo> in = VRefPtr<VFormInfo>::Adopt(list->NewFormInfoByKey(input));
  VRefPtr<VFormInfo> out = VRefPtr<VFormInfo>::Adopt(list->NewFormInfoByKey(output));
  EXPECT_EQ(in->GetName().ToUTF8(), "Input");
  EXPECT_EQ(in->GetFormKind(), 1);
  EXPECT_EQ(out->GetName().ToUTF8(), "Output");
  EXPECT_EQ(out->GetFormKind(), 2);
  EXPECT_EQ(FieldsOf(person, input), "1234") << "the picture is on the input form";
  EXPECT_EQ(FieldsOf(person, output), "123") << "and not in the list";
  ASSERT_TRUE(Current(person, 0) && Current(person, 1));
  EXPECT_EQ(Current(person, 0)->GetFormKey(), input);
  EXPECT_EQ(Current(person, 1)->GetFormKey(), output);
  // A second call finds them and makes nothing more.
  EXPECT_TRUE(EnsureDefaultForms(person, nullptr, &answer, nullptr, nullptr));
  EXPECT_EQ(list->CountForms(), 2);
}

TEST_F(FormWizardDefaultForms, NeverMakesNoneAndAnswersNoForAll) {
  Prefer(1);
  sWORD answer = kDefaultFormsAsk;
  EXPECT_FALSE(EnsureDefaultForms(person, nullptr, &answer, nullptr, nullptr));
  EXPECT_EQ(answer, kDefaultFormsNoForAll);
  EXPECT_EQ(person->GetFormList()->CountForms(), 0);
  // The answer holds for the tables that follow, whatever the setting.
  Prefer(3);
  EXPECT_FALSE(EnsureDefaultForms(company, nullptr, &answer, nullptr, nullptr));
  EXPECT_EQ(company->GetFormList()->CountForms(), 0);
  // Without an answer to keep, the forms are made without asking.
  EXPECT_TRUE(EnsureDefaultForms(company, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(company->GetFormList()->CountForms(), 2);
}

// A plug-in's new table gets its forms without a question, whatever the setting; a template name
// the store does not list means the remembered one.
TEST_F(FormWizardDefaultForms, APlugInsTableGetsItsFormsWithoutAsking) {
  Prefer(1);
  MakePluginTableForms(person, VString("No such template"), VString());
  VFormList* list = person->GetFormList();
  ASSERT_EQ(list->CountForms(), 2);
  EXPECT_EQ(FieldsOf(person, list->GetFirstSelectedValue()), "1234");
  EXPECT_EQ(FieldsOf(person, list->GetSecondSelectedValue()), "123");
  MakePluginTableForms(person, VString(), VString());
  EXPECT_EQ(list->CountForms(), 2) << "a table that has its forms gets no more";
}

TEST_F(FormWizardDefaultForms, AnExistingInputFormStaysAndOnlyTheOutputFormIsMade) {
  VRefPtr<VFormInfo> made = VRefPtr<VFormInfo>::Adopt(CreateDefaultForm(person, false, nullptr));
  ASSERT_TRUE(made);
  const sLONG input = made->GetFormKey();
  // A table with one form shows it both ways: only a table without forms gets its forms.
  sWORD answer = kDefaultFormsYesForAll;
  EXPECT_TRUE(EnsureDefaultForms(person, nullptr, &answer, nullptr, nullptr));
  EXPECT_EQ(person->GetFormList()->CountForms(), 1);
  EXPECT_EQ(FindTableDefaultForm(*person->GetFormList(), false), input);
  EXPECT_EQ(FindTableDefaultForm(*person->GetFormList(), true), input);
  // A list form made from a named template joins it.
  VString name;
  sLONG id = 0;
  ASSERT_TRUE(GetSampleManager()->GetSampleInfo(2, 1, id, name));
  VRefPtr<VFormInfo> list = VRefPtr<VFormInfo>::Adopt(CreateDefaultForm(person, true, name.ToUTF8().c_str()));
  ASSERT_TRUE(list);
  EXPECT_EQ(FindTableDefaultForm(*person->GetFormList(), true), list->GetFormKey());
  EXPECT_EQ(FindTableDefaultForm(*person->GetFormList(), false), input);
}

TEST_F(FormWizardDefaultForms, ATableWithoutAVisibleFieldGetsNoForm) {
  VDBQzTableProxy* hidden = Table("Hidden");
  ASSERT_TRUE(hidden);
  EXPECT_FALSE(EnsureDefaultForms(hidden, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(hidden->GetFormList()->CountForms(), 0);
  EXPECT_EQ(CreateDefaultForm(hidden, false, nullptr), nullptr);
  EXPECT_FALSE(EnsureDefaultForms(nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(FormWizardDefaultForms, ADamagedTemplateMakesNoFormAndSaysWhichItIs) {
  // A user template whose record lost its words: listed, but it cannot make a form.
  ASSERT_EQ(PutUserResource(SampleTypeOfKind(1), 5, {1, 2, 3}), 0);
  ASSERT_TRUE(GetSampleManager()->AddIndexEntry(1, -5, VString("Broken")));
  const sWORD tables[2] = {0, 0}, fields[2] = {1, 2};
  for (sLONG id : {-5, 999}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(CreateFormFromFields(person, 2, tables, fields, 1, id, VString("Input")), nullptr) << id;
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find(id < 0 ? "\"Broken\"" : "\"999\""), std::string::npos) << said;
    EXPECT_NE(said.find("[Person]"), std::string::npos) << said;
  }
  EXPECT_EQ(person->GetFormList()->CountForms(), 0) << "the form list is unchanged";
  EXPECT_EQ(person->GetFormList()->GetFirstSelectedValue(), 0);
}

// A built-in template whose record is cut short (here one in a resource file searched before the
// program's own): no form, a message naming it, the form list as it was.
TEST_F(FormWizardDefaultForms, ADamagedBuiltInTemplateMakesNoForm) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("wizard-damaged-" + std::to_string(getpid()) + ".rsr")).string();
  ASSERT_TRUE(VLegacyResourceFile::CreateEmpty(path));
  // Put back however the test ends, so that a failure here leaves the next tests the program's
  // own templates; declared first, it runs once the chain and the files below are let go.
  struct Restore {
    std::string path;
    ~Restore() {
      SetBuiltInResources(nullptr);
      std::error_code ec;
      std::filesystem::remove(path, ec);
    }
  } restore{path};
  VRefPtr<VLegacyResourceFile> damaged, builtIn;
  ASSERT_EQ(VLegacyResourceFile::Open(path, damaged), 0);
  damaged->SetReadOnly(false);
  ASSERT_EQ(VLegacyResourceFile::Open(QZ_BINARY_DIR "/bin/dialQz.RSR", builtIn), 0);
  // Its look and style set are there, the rest is gone.
  std::vector<uBYTE> cut;
  ASSERT_TRUE(builtIn->GetResource(SampleTypeOfKind(2), 861, cut));
  ASSERT_GT(cut.size(), 6u);
  cut.resize(6);
  ASSERT_EQ(damaged->AddResource(SampleTypeOfKind(2), 861, VString("Cut short"), cut.data(), cut.size()), 0);
  VRefPtr<VResourceChain> chain = VRefPtr<VResourceChain>::Adopt(new VResourceChain);
  chain->AddResourceFile(builtIn.Get());
  chain->AddResourceFile(damaged.Get());  // the last added is searched first
  SetBuiltInResources(chain.Get());
  const sWORD tables[2] = {0, 0}, fields[2] = {1, 2};
  testing::internal::CaptureStdout();
  EXPECT_EQ(CreateFormFromFields(person, 2, tables, fields, 2, 861, VString("Output")), nullptr);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(said.find("\"Cut short\"") != std::string::npos || said.find("\"861\"") != std::string::npos) << said;
  EXPECT_NE(said.find("[Person]"), std::string::npos) << said;
  EXPECT_EQ(person->GetFormList()->CountForms(), 0) << "the form list is unchanged";
  EXPECT_EQ(person->GetFormList()->GetSecondSelectedValue(), 0);
}

TEST_F(FormWizardDefaultForms, TheDialogsButtonsGiveTheirAnswers) {
  const struct {
    const char* hit;
    bool cancelled;
    sLONG answer;
  } cases[] = {{"bOK", false, 1}, {"bYesForAll", false, 2}, {"bNoForAll", false, 3},
               {"bCancel", true, 0}, {"bOK", true, 0}, {"other", false, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(ADialCreateDefaultForms::AnswerOfHit(VString(c.hit), c.cancelled), c.answer) << c.hit << c.cancelled;
}

namespace {

class QuestionOf : public ADialCreateDefaultForms {
 public:
  using ADialCreateDefaultForms::ADialCreateDefaultForms;
  using ADialCreateDefaultForms::PrepareVariables;
};

}  // namespace

TEST_F(FormWizardDefaultForms, TheQuestionNamesTheTable) {
  VRefPtr<VQzDatabase_dialQz> dialogs = CreateDialogDatabase(QZ_BINARY_DIR "/bin/dialQz.QZB");
  ASSERT_TRUE(dialogs);
  SetDialogDatabase(dialogs.Get());
  {
    QuestionOf question(person);
    ASSERT_TRUE(question.GetRecord());
    question.PrepareVariables();
  }
  SetDialogDatabase(nullptr);
  EXPECT_EQ(db.Text("vMessage"), "The table [Person] has no forms. Create its default input and output forms?");
}
