// Start-up parameters as they travel between runs in a bag.
#include <gtest/gtest.h>

#include "database/VDatabaseStartupParameters.h"

using namespace nexa;

namespace {
VString Text(const VValueBag& bag, const char* key) {
  VString v;
  bag.GetString(key, v);
  return v;
}
}  // namespace

TEST(VDatabaseStartupParameters, LocalRoundTripKeepsEverySerialisedField) {
  VDatabaseStartupParameters p;
  p.SetCredentials(VString("ada"), VString("secret"), VString("5ebe2294ecd0e0f08eab7690d2a6ee69"));
  p.fStructureOpeningMode = 3;
  p.fStructureFile = VString("/data/My Base/app \xC3\xA9t\xC3\xA9.QZB");
  p.fDataFile = VString("/data/My Base/app.QZD");
  p.fCreateDataFile = true;
  p.fSkipOnStartupMethod = true;
  p.fStructureConversionMode = 2;
  p.fDataOpeningMode = 4;
  p.fOpenTools = true;
  p.fAllowNewerData = true;
  p.fOpenPrimaryKeyAssistant = true;
  p.fDefinitionImportFile = VString("/tmp/def#1.xml");
  p.fResourcesImportFile = VString("/tmp/res%.xml");
  p.fValue1 = 77;  // never serialised
  VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  p.WriteToBag(*bag);
  EXPECT_FALSE(bag->AttributeExists("password"));  // the clear password is never written
  EXPECT_FALSE(bag->AttributeExists("is_remote"));
  EXPECT_EQ(Text(*bag, "structure_file").ToUTF8(), "file:///data/My%20Base/app%20%C3%A9t%C3%A9.QZB");
  EXPECT_EQ(Text(*bag, "data_conversion_mode").ToUTF8(), "0");  // always written

  VDatabaseStartupParameters q;
  q.ReadFromBag(*bag);
  VString user, password, digest;
  q.GetCredentials(user, password, digest);
  EXPECT_EQ(user.ToUTF8(), "ada");
  EXPECT_TRUE(password.IsEmpty());
  EXPECT_EQ(digest.ToUTF8(), "5ebe2294ecd0e0f08eab7690d2a6ee69");
  EXPECT_EQ(q.fStructureOpeningMode, 3);
  EXPECT_EQ(q.fStructureFile, p.fStructureFile);
  EXPECT_EQ(q.fDataFile, p.fDataFile);
  EXPECT_TRUE(q.fCreateDataFile);
  EXPECT_TRUE(q.fSkipOnStartupMethod);
  EXPECT_EQ(q.fStructureConversionMode, 2);
  EXPECT_EQ(q.fDataOpeningMode, 4);
  EXPECT_TRUE(q.fOpenTools);
  EXPECT_TRUE(q.fAllowNewerData);
  EXPECT_TRUE(q.fOpenPrimaryKeyAssistant);
  EXPECT_EQ(q.fDefinitionImportFile, p.fDefinitionImportFile);
  EXPECT_EQ(q.fResourcesImportFile, p.fResourcesImportFile);
  EXPECT_EQ(q.fValue1, 0);
  EXPECT_FALSE(q.IsRemote());
}

TEST(VDatabaseStartupParameters, DefaultsAreNotWrittenAndReadBack) {
  VDatabaseStartupParameters p;
  p.fStructureFile = VString("/a.QZB");
  VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  p.WriteToBag(*bag);
  EXPECT_FALSE(bag->AttributeExists("data_opening_mode"));
  EXPECT_FALSE(bag->AttributeExists("user_name"));
  VDatabaseStartupParameters q;
  q.fDataOpeningMode = 4;
  q.ReadFromBag(*bag);
  EXPECT_EQ(q.fDataOpeningMode, 1);
  // Without a structure file nothing local is written.
  VDatabaseStartupParameters none;
  none.fDataFile = VString("/d.QZD");
  VRefPtr<VValueBag> empty = VRefPtr<VValueBag>::Adopt(new VValueBag);
  none.WriteToBag(*empty);
  EXPECT_TRUE(empty->IsEmpty());
}

TEST(VDatabaseStartupParameters, RemoteBagsIgnoreLocalKeys) {
  VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  bag->SetBool("is_remote", true);
  bag->SetString("server_database_name", VString("Sales"));
  bag->SetString("structure_file", VString("file:///local.QZB"));
  bag->SetBool("open_tools", true);
  bag->SetBool("clear_cache_folder", true);
  VDatabaseStartupParameters p;
  p.ReadFromBag(*bag);
  VString name;
  p.GetServerDatabaseName(name);
  EXPECT_EQ(name.ToUTF8(), "Sales");
  EXPECT_TRUE(p.IsRemote());
  EXPECT_TRUE(p.fClearCacheFolder);
  EXPECT_TRUE(p.fStructureFile.IsEmpty());
  EXPECT_FALSE(p.fOpenTools);
}

TEST(VDatabaseStartupParameters, CopiesAndCredentials) {
  VDatabaseStartupParameters empty;
  EXPECT_FALSE(empty.CopyForRestart());

  VDatabaseStartupParameters local;
  local.fStructureFile = VString("/s.QZB");
  local.fDataFile = VString("/s.QZD");
  local.fOpenTools = true;
  local.SetCredentials(VString("u"), VString("p"), VString("d"));
  VRefPtr<VDatabaseStartupParameters> restart = local.CopyForRestart();
  ASSERT_TRUE(restart);
  EXPECT_EQ(restart->fDataFile, local.fDataFile);
  EXPECT_FALSE(restart->fOpenTools);
  VString user, password, digest;
  restart->GetCredentials(user, password, digest);
  EXPECT_EQ(password.ToUTF8(), "p");

  VRefPtr<VRefCountable> address = VRefPtr<VRefCountable>::Adopt(new VRefCountable);
  VDatabaseStartupParameters remote;
  remote.SetServer(VString("Sales"), VString("/srv"), address.Get());
  address->Retain();  // the parameters took the caller's reference
  remote.SetCacheFolderName(VString("cache"));
  remote.GetExtraBag()->SetLong("x", 1);
  VDatabaseStartupParameters copy(remote);
  EXPECT_EQ(copy.GetServerAddress(), address.Get());
  EXPECT_NE(copy.GetExtraBag(), remote.GetExtraBag());
  restart = remote.CopyForRestart();
  EXPECT_EQ(restart->GetCacheFolderName().ToUTF8(), "cache");
  EXPECT_EQ(restart->GetServerAddress(), address.Get());

  VRefPtr<VValueBag> credentials = VRefPtr<VValueBag>::Adopt(new VValueBag);
  credentials->SetString("password", VString("ignored"));
  EXPECT_FALSE(local.SetCredentialsFromBag(*credentials));
  local.GetCredentials(user, password, digest);
  EXPECT_EQ(user.ToUTF8(), "u");
  credentials->SetString("user_name", VString("bob"));
  EXPECT_TRUE(local.SetCredentialsFromBag(*credentials));
  local.GetCredentials(user, password, digest);
  EXPECT_EQ(user.ToUTF8(), "bob");
  EXPECT_EQ(password.ToUTF8(), "ignored");
  EXPECT_TRUE(digest.IsEmpty());
}

TEST(VDatabaseStartupParameters, FileURLs) {
  struct Case {
    const char* url;
    const char* path;
  } cases[] = {{"file:///a/b%20c.QZB", "/a/b c.QZB"},
               {"file:///a/%25x", "/a/%x"},
               {"http://host/a.QZB", ""},
               {"file://relative", ""},
               {"file:///a%00b", ""}};
  for (const Case& c : cases) EXPECT_EQ(URLToFilePath(VString(c.url)).ToUTF8(), c.path) << c.url;
  EXPECT_EQ(FilePathToURL(VString("/x/y z#")).ToUTF8(), "file:///x/y%20z%23");
}
