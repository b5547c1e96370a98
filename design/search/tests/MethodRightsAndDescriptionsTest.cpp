// Against a real structure: who may run and change a project method, and what lists and messages
// show for each kind of code, found again by its id after a rename.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase.h"
#include "design/VCodeDescriptor.h"
#include "design/VComment.h"
#include "design/VMethodList.h"
#include "forms/VFormList.h"
#include "forms/records/VFormList.h"
#include "platform/tagwork/VPreferences.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "resources/VQzUserLockManager.h"
#include "security/VSecurityManager.h"

using namespace nexa;

namespace {

const char* kRightsStructure = R"(<base name="Rights" uuid="5A1E0C0DE0000000000000000000D1A7">
  <table name="Item"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

const char* kRightsForm = R"({"name": "Entry", "pages": [{"objects": [
  {"class": "button", "name": "bOK", "rect": [10, 10, 30, 100], "title": "OK"}]}]})";

const char* kRightsHome = R"({"name": "Home", "pages": [{"objects": []}]})";

void PutLong32(uBYTE* p, sLONG v) {
  for (int i = 0; i < 4; ++i) p[i] = uBYTE(uLONG(v) >> (8 * i));
}

class DesignObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFormListServices();
    db = std::make_unique<DatabaseCommandRunner>(
        kRightsStructure, std::map<std::string, std::string>{{"methods/Compute.txt", "$0:=1"},
                                                   {"tables/Item/forms/Entry.json", kRightsForm},
                                                   {"forms/Home.json", kRightsHome}});
    ASSERT_TRUE(db->IsOpen()) << db->Problems();
    database = db->Database();
    compute = List()->FindIdByName(VString("Compute"));
    ASSERT_NE(compute, 0);
  }
  VMethodList* List() { return database->GetMethodList(); }
  // The method's run and change references.
  void Guard(sLONG access, sLONG owner) {
    uBYTE record[kMethodRecordSize];
    std::memcpy(record, List()->GetRecordById(compute), kMethodRecordSize);
    PutLong32(record + kMethodRecordAccess, access);
    PutLong32(record + kMethodRecordOwner, owner);
    ASSERT_TRUE(List()->SetMethodRecord(compute, record));
  }
  VRefPtr<VMethodInfo> Info() { return VRefPtr<VMethodInfo>::Adopt(List()->RetainMethodInfoById(compute, database)); }
  static std::string Description(VCodeDescriptor* d, const char* before = "") {
    VString text(before);
    GetCodeDescription(d, text);
    return text.ToUTF8();
  }

  std::unique_ptr<DatabaseCommandRunner> db;
  VQzDatabase* database = nullptr;
  sLONG compute = 0;
};

TEST_F(DesignObjects, AMethodIsRunAndChangedByItsGroupsMembersTheNamedUserAndTheDesigner) {
  VSecurityManager* security = database->GetSecurityManager();
  ASSERT_TRUE(security);
  const sLONG accountants = security->CreateGroup(true, VString("Accountants"));
  const sLONG clerk = security->CreateUser(true, VString("Clerk"));
  const sLONG auditor = security->CreateUser(true, VString("Auditor"));
  ASSERT_NE(accountants, 0);
  security->AddUserToGroups(clerk, {accountants});

  // No reference: everybody.
  EXPECT_TRUE(Info()->CanRun(auditor));
  EXPECT_TRUE(Info()->CanModify(auditor));

  Guard(accountants, auditor);
  struct Case {
    sLONG user;
    bool run, modify;
  } cases[] = {
      {clerk, true, false},    // a member of the group runs it, but is not its owner
      {auditor, false, true},  // the owner changes it, outside the group
      {1, true, true},         // the designer
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Info()->CanRun(c.user), c.run) << c.user;
    EXPECT_EQ(Info()->CanModify(c.user), c.modify) << c.user;
  }
  // Without a user: the process's.
  ASSERT_TRUE(security->SetProcessUser(clerk));
  EXPECT_TRUE(Info()->CanRun());
  EXPECT_FALSE(Info()->CanModify());
}

TEST_F(DesignObjects, EachKindOfCodeIsDescribedWithItsLabelAndItsCurrentName) {
  const sLONG item = db->TableNumber("Item");
  VFormList* itemForms = database->GetTableFormList(database->GetTableProxy(item));
  ASSERT_NE(itemForms, nullptr);
  const sLONG entry = itemForms->GetEntryValueByName(VString("Entry"));
  ASSERT_NE(entry, 0);

  auto byID = VRefPtr<VCodeDescriptor>::Adopt(new VProjectMethodDesc(database, compute));
  auto byName = VRefPtr<VCodeDescriptor>::Adopt(new VProjectMethodDesc(database, VString("Compute")));
  EXPECT_EQ(Description(byID.Get()), "Method: Compute");
  ASSERT_TRUE(List()->RenameMethod(compute, VString("Compute2")));
  EXPECT_EQ(Description(byID.Get()), "Method: Compute2") << "the name it has now";
  EXPECT_EQ(Description(byName.Get()), "Method: Compute") << "a name given is kept";

  auto trigger = VRefPtr<VCodeDescriptor>::Adopt(new VTriggerMethodDesc(database, item, 0));
  EXPECT_EQ(Description(trigger.Get()), "Trigger: Item");

  // A form by its id, and by its table and name alone; the object method names the form in full.
  auto form = VRefPtr<VCodeDescriptor>::Adopt(new VFormMethodDesc(database, item, 0, entry, VString()));
  EXPECT_EQ(Description(form.Get()), "Form: [Item]Entry");
  auto named = VRefPtr<VCodeDescriptor>::Adopt(new VFormMethodDesc(database, item, 0, 0, VString("Entry")));
  auto info = VRefPtr<VFormInfo>::Adopt(RetainCodeFormInfo(named.Get()));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->GetFormKey(), entry);
  auto object = VRefPtr<VCodeDescriptor>::Adopt(
      new VFormObjectMethodDesc(database, item, entry, 0, VString(), VString("bOK")));
  EXPECT_EQ(Description(object.Get()), "Object Method: [Item].Entry.bOK");
  auto project = VRefPtr<VCodeDescriptor>::Adopt(new VFormMethodDesc(database, 0, 0, 0, VString("Home")));
  EXPECT_EQ(Description(project.Get()), "Form: Home");

  // Not found: empty, and no form.
  auto missing = VRefPtr<VCodeDescriptor>::Adopt(new VFormMethodDesc(database, item, 0, 0, VString("Nowhere")));
  EXPECT_EQ(Description(missing.Get(), "old"), "");
  EXPECT_EQ(RetainCodeFormInfo(missing.Get()), nullptr);
  EXPECT_EQ(RetainCodeFormInfo(trigger.Get()), nullptr);
  auto gone = VRefPtr<VCodeDescriptor>::Adopt(new VProjectMethodDesc(database, sLONG(987654)));
  EXPECT_EQ(Description(gone.Get(), "old"), "");

  // Database methods show their localized name; a number without one leaves the text alone.
  auto startup = VRefPtr<VCodeDescriptor>::Adopt(new VDatabaseMethodDesc(database, 0, VString(), 1));
  EXPECT_EQ(Description(startup.Get()), "On Startup");
  auto byKindName = VRefPtr<VCodeDescriptor>::Adopt(new VDatabaseMethodDesc(database, 0, VString("onSystemEvent")));
  EXPECT_EQ(Description(byKindName.Get()), "On System Event");
  for (sWORD number : {sWORD(0), sWORD(17)}) {
    auto outside = VRefPtr<VCodeDescriptor>::Adopt(new VDatabaseMethodDesc(database, 0, VString(), number));
    EXPECT_EQ(Description(outside.Get(), "kept"), "kept") << number;
  }
  auto server = VRefPtr<VCodeDescriptor>::Adopt(new VExecuteOnServerDesc());
  EXPECT_EQ(Description(server.Get(), "old"), "");
}

TEST_F(DesignObjects, ANewObjectsCommentGetsTheAutomaticCommentWhenItIsOnAndItsLockIsFree) {
  VPreferences* preferences = database->GetPreferences();
  ASSERT_TRUE(preferences);
  const std::string rtf = "{\\rtf1\\ansi Made by #N on #D at #H. #N}";
  VString encoded;
  encoded.EncodeBase64(rtf.data(), VSize(rtf.size()));
  preferences->SetStringPref("general/auto_comment", "use_template", encoded);
  auto plain = [&](sLONG id) {
    VRefPtr<VComment> comment = VCommentManager::CreateComment(*database, kCommentKind_Form, id, true);
    VString text;
    if (comment) comment->GetText(text, VComment::kPlainText);
    return text.ToUTF8();
  };

  // Off: nothing.
  EXPECT_TRUE(ApplyAutomaticComment(*database, kCommentKind_Form, 7));
  EXPECT_EQ(plain(7), "");

  preferences->SetBooleanPref("general/auto_comment", "activated", true);
  ASSERT_TRUE(IsAutomaticCommentActive(*database));
  EXPECT_TRUE(ApplyAutomaticComment(*database, kCommentKind_Form, 7));
  const std::string made = plain(7);
  EXPECT_EQ(made.rfind("Made by Designer on ", 0), 0u) << made;
  EXPECT_EQ(made.find('#'), std::string::npos) << made;
  EXPECT_EQ(made.substr(made.size() - 10), ". Designer") << made;

  // The comment held by another editor is left alone.
  VQzUserLock* held = GetUserLockManager(database)->LockFormComment(8, VString("Other"), 0, nullptr, nullptr);
  ASSERT_NE(held, nullptr);
  ApplyAutomaticComment(*database, kCommentKind_Form, 8);
  held->Release();
  EXPECT_EQ(plain(8), "");
}

TEST_F(DesignObjects, AStoredCommentOfThePreviousFormatIsShownAndSavedInTheCurrentForm) {
  // "Old note" in the previous format, as a big-endian writer left it: no style runs.
  std::vector<uBYTE> legacy = {'H', 'E', 'M', 'C', 0, 0, 0, 128, 0, 0, 0, 2, 0, 0, 0, 0, 0, 8};
  for (char c : std::string("Old note")) legacy.push_back(uBYTE(c));
  legacy.resize(legacy.size() + 16, 0);
  CPseudoResContainer* structure = database->GetPseudoResourceManager()->GetMainContainer();
  ASSERT_EQ(structure->WriteResource(kCommentKind_Method, compute, legacy.data(), legacy.size()), 0);

  VString rtf;
  ReadResourceCommentRTF(structure, kCommentKind_Method, compute, rtf);
  EXPECT_TRUE(rtf.ToUTF8().find("Old note") != std::string::npos) << rtf.ToUTF8();
  ReadResourceCommentRTF(structure, MakeOsType('C', 'C', 'Q', 'Z'), compute, rtf);
  EXPECT_TRUE(rtf.IsEmpty()) << "a type that holds no comments is not read";

  VRefPtr<VComment> comment = VCommentManager::CreateComment(*database, kCommentKind_Method, compute, false);
  ASSERT_TRUE(comment);
  VString plain;
  comment->GetText(plain, VComment::kPlainText);
  EXPECT_EQ(plain.ToUTF8(), "Old note");
  comment->AppendComment(*comment);
  ASSERT_TRUE(comment->Save());
  std::vector<uBYTE> stored;
  ASSERT_EQ(structure->GetResource(kCommentKind_Method, compute, stored), 0);
  ASSERT_TRUE(ParseCommentBlob(stored.data(), stored.size(), rtf));
}

TEST(CommentTemplates, EveryOccurrenceIsReplacedAndAnEmptyPatternIsSkipped) {
  auto stamp = VRefPtr<VComment>::Adopt(new VComment(nullptr, OsType(0), 0, nullptr, VString()));
  stamp->SetText(VString("#D and #D, #X"), VComment::kMultiStyleText);
  ExpandCommentTemplate(*stamp, {{VString(), VString("never")}, {VString("#D"), VString("1 May")}});
  VString text;
  stamp->GetText(text, VComment::kPlainText);
  EXPECT_EQ(text.ToUTF8(), "1 May and 1 May, #X");
  // A user named "#D" is not then taken for the date.
  stamp->SetText(VString("By #N on #D"), VComment::kMultiStyleText);
  ExpandCommentTemplate(*stamp, {{VString("#N"), VString("#D#H")}, {VString("#D"), VString("1 May")}, {VString("#H"), VString("9:00")}});
  stamp->GetText(text, VComment::kPlainText);
  EXPECT_EQ(text.ToUTF8(), "By #D#H on 1 May");
}

}  // namespace
