// What the engine asks of the application without the language: a schema's access groups by
// name; and the REST user check run in the language process, which stays closed when nothing
// configures it.
#include <gtest/gtest.h>

#include <vector>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/BridgeErrors.h"
#include "database/VComponentBridgeDBQz.h"
#include "database/VQzDatabase.h"
#include "platform/storex/IDBQzApplicationIntf.h"
#include "security/VSecurityManager.h"

namespace {

using nexa::VString;

const char* kRestStructure = R"(<base name="Rest" uuid="5A1E0C0DE0000000000000000000BE57">
  <table name="Item"><field name="name" type="10" limiting_length="20"/></table></base>)";

TEST(EngineBridgeTest, TheGroupsOfASchemaAreNamedByWhoTheyLetIn) {
  DatabaseCommandRunner db(kRestStructure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  VSecurityManager* security = db.Database()->GetSecurityManager();
  ASSERT_NE(security, nullptr);
  const nexa::sLONG clerks = security->CreateGroup(true, VString("Clerks"));
  ASSERT_NE(clerks, 0);
  ASSERT_EQ(security->AddSchemaGranter(7, VString("Sales")), 0);
  ASSERT_EQ(security->SetSchemaGranterGroup(1, 7, 0), 0);
  ASSERT_EQ(security->SetSchemaGranterGroup(2, 7, clerks), 0);
  ASSERT_EQ(security->SetSchemaGranterGroup(3, 7, 1), 0);
  VComponentBridgeDBQz::SchemaGroups groups;
  EXPECT_EQ(VComponentBridgeDBQz::GetSchemaAccessGroups(security, 7, groups), nexa::VE_OK);
  EXPECT_EQ(groups.readOnly, 0);
  EXPECT_EQ(groups.readOnlyName.ToUTF8(), "<EVERYBODY>");
  EXPECT_EQ(groups.readWrite, clerks);
  EXPECT_EQ(groups.readWriteName.ToUTF8(), "Clerks");
  EXPECT_EQ(groups.allAccess, 1);
  EXPECT_EQ(groups.allAccessName.ToUTF8(), "<NOBODY>");

  VComponentBridgeDBQz::SchemaGroups unknown;
  EXPECT_EQ(VComponentBridgeDBQz::GetSchemaAccessGroups(security, 99, unknown), MakeBridgeError(kBridgeErr_NoSuchSchema));
  EXPECT_EQ(unknown.readOnly, 1);
  EXPECT_EQ(unknown.allAccessName.ToUTF8(), "<NOT AVAILABLE>");
}

TEST(EngineBridgeTest, TheEngineManagerReachesTheBridgeItWasGiven) {
  DatabaseCommandRunner db(kRestStructure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  VComponentBridgeDBQz::Register();
  nexa::IDBQz_GraphicsIntf* graphics = nexa::GetDBQzGraphicsIntf();
  nexa::IDBQz_ApplicationIntf* application = nexa::GetDBQzApplicationIntf();
  ASSERT_EQ(graphics, &VComponentBridgeDBQz::Get());
  ASSERT_EQ(application, &VComponentBridgeDBQz::Get());
  // A value that is no picture, or no extension to keep, is refused.
  VString text("x");
  EXPECT_EQ(graphics->EnsurePictureFormat(&text, {VString(".png")}), nexa::MakeVError(nexa::kCOMPONENT_NEXA, 3));
  // The host database's schemas, with their groups named.
  VSecurityManager* security = db.Database()->GetSecurityManager();
  ASSERT_NE(security, nullptr);
  ASSERT_EQ(security->AddSchemaGranter(7, VString("Sales")), 0);
  ASSERT_EQ(security->SetSchemaGranterGroup(1, 7, 0), 0);
  ASSERT_EQ(security->SetSchemaGranterGroup(2, 7, 1), 0);
  ASSERT_EQ(security->SetSchemaGranterGroup(3, 7, 1), 0);
  nexa::sLONG readOnly = -1, readWrite = -1, all = -1;
  VString readOnlyName, readWriteName, allName;
  EXPECT_EQ(application->GetSchemaAccessGroups(7, readOnly, readOnlyName, readWrite, readWriteName, all, allName),
            nexa::VE_OK);
  EXPECT_EQ(std::vector<nexa::sLONG>({readOnly, readWrite, all}), std::vector<nexa::sLONG>({0, 1, 1}));
  EXPECT_EQ(readOnlyName.ToUTF8() + "/" + allName.ToUTF8(), "<EVERYBODY>/<NOBODY>");
  EXPECT_EQ(application->GetSchemaAccessGroups(99, readOnly, readOnlyName, readWrite, readWriteName, all, allName),
            MakeBridgeError(kBridgeErr_NoSuchSchema));
  EXPECT_EQ(allName.ToUTF8(), "<NOBODY><NOT AVAILABLE>");  // appended to what the caller's name held
  nexa::RegisterDBQzGraphicsIntf(nullptr);
  nexa::RegisterDBQzApplicationIntf(nullptr);
}

TEST(EngineBridgeTest, ARESTUserIsCheckedByTheRESTGroupWhenOneIsSetElseRefused) {
  DatabaseCommandRunner db(kRestStructure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  VSecurityManager* security = db.Database()->GetSecurityManager();
  const nexa::sLONG user = security->AddUser(VString("Rita"), VString("pw"), VString("Rest"));
  const nexa::sLONG group = security->CreateGroup(true, VString("REST users"));
  ASSERT_NE(user, 0);
  // Neither a method nor a group: refused, rather than everybody let in unchecked.
  for (const char* name : {"Rita", "nobody"})
    EXPECT_FALSE(VComponentBridgeDBQz::RunRESTAuthentication(db.LanguageContext(), VString(name), VString("pw"), false, 0))
        << name;
  EXPECT_FALSE(
      VComponentBridgeDBQz::RunRESTAuthentication(db.LanguageContext(), VString("Rita"), VString("pw"), false, group));
  security->AddUserToGroups(user, {group});
  EXPECT_TRUE(
      VComponentBridgeDBQz::RunRESTAuthentication(db.LanguageContext(), VString("Rita"), VString("pw"), false, group));
  EXPECT_FALSE(
      VComponentBridgeDBQz::RunRESTAuthentication(db.LanguageContext(), VString("Rita"), VString("no"), false, group));
  // With the option the text is a digest, which the password itself is not.
  EXPECT_FALSE(
      VComponentBridgeDBQz::RunRESTAuthentication(db.LanguageContext(), VString("Rita"), VString("pw"), true, group));
}

TEST(EngineBridgeTest, TheRESTAuthenticationMethodAnswersWhenThereIsOne) {
  DatabaseCommandRunner db(kRestStructure, {{"database-methods/onRESTAuthentication.txt", "$0:=($1=\"api\") & Not($3)"}});
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  struct Case {
    const char* user;
    bool digest, accepted;
  } cases[] = {{"api", false, true}, {"api", true, false}, {"other", false, false}};
  for (const Case& c : cases)
    EXPECT_EQ(VComponentBridgeDBQz::RunRESTAuthentication(db.LanguageContext(), VString(c.user), VString("x"), c.digest, 0),
              c.accepted)
        << c.user << c.digest;
}

}  // namespace
