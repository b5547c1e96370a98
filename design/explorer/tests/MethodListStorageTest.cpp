// The method list of a real structure: code lost and given back, a second list, the resource
// file of the previous generation written and read again, and walks over the methods.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase.h"
#include "design/MethodText.h"
#include "design/VMethodList.h"
#include "design/VMethodListIterator.h"
#include "language/interpreter/VQzTokens.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "resources/VLegacyResourceFile.h"
#include "resources/VResourceChain.h"
#include "design/explorer/tests/TestComponents.h"
#include "tools/QzStructureBuilder.h"

using namespace nexa;

namespace {

const char* kListsStructure = R"(<base name="Lists" uuid="5A1E0C0DE0000000000000000000B0A7">
  <table name="Item"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

class StoredMethodList : public ::testing::Test {
 protected:
  void SetUp() override {
    db = std::make_unique<DatabaseCommandRunner>(
        kListsStructure, std::map<std::string, std::string>{{"methods/Alpha.txt", "//%attributes = {\"shared\":true}\n$0:=1"},
                                                       {"methods/Beta.txt", "$0:=2"},
                                                       {"methods/unused_Gamma.txt", "$0:=3"}});
    ASSERT_TRUE(db->IsOpen()) << db->Problems();
  }
  VMethodList* List() { return db->Database()->GetMethodList(); }
  CPseudoResContainer* Structure() { return db->Database()->GetPseudoResourceManager()->GetMainContainer(); }
  std::vector<uBYTE> Code(sLONG id) {
    std::vector<uBYTE> code;
    Structure()->GetResource(kResType_MethodCode, id, code);
    return code;
  }
  std::string CodeText(sLONG id) {
    sWORD error = 0;
    VRefPtr<VQzTokens> tokens = db->Database()->LoadMethodTokens(id, &error);
    if (!tokens) return "(none)";
    VString text;
    GetTokensText(*tokens, 0, text);
    return text.ToUTF8();
  }
  std::unique_ptr<DatabaseCommandRunner> db;
};

}  // namespace

TEST_F(StoredMethodList, EmptyCodeIsRepairedInPlaceAndLostCodeIsMadeAnewUnderANewID) {
  const sLONG alpha = List()->FindIdByName(VString("Alpha"));
  const sLONG position = List()->FindIndexByName(VString("Alpha"));
  ASSERT_GT(position, 0);
  // Code that has bytes is not touched.
  const std::vector<uBYTE> before = Code(alpha);
  EXPECT_FALSE(List()->RepairEmptyMethodCode(position));
  EXPECT_EQ(Code(alpha), before);
  ASSERT_EQ(Structure()->WriteResource(kResType_MethodCode, alpha, nullptr, 0), 0);
  EXPECT_TRUE(List()->RepairEmptyMethodCode(position));
  EXPECT_EQ(CodeText(alpha), "  //automatically repaired method");
  EXPECT_FALSE(List()->RepairEmptyMethodCode(0));
  EXPECT_FALSE(List()->RepairEmptyMethodCode(List()->CountMethods() + 1));

  const sLONG beta = List()->FindIdByName(VString("Beta"));
  sLONG made = 0;
  ASSERT_TRUE(List()->RecreateMethodCode(List()->FindIndexByName(VString("Beta")), made));
  EXPECT_NE(made, beta);
  EXPECT_EQ(List()->FindIdByName(VString("Beta")), made);
  EXPECT_EQ(CodeText(made), "  //automatically repaired method");
  // The stored list names the new code.
  std::vector<uBYTE> stored;
  ASSERT_EQ(Structure()->GetResource(kResType_MethodList, 0, stored), 0);
  std::unique_ptr<VMethodList> reread(VMethodList::FromBlock(stored));
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->FindIdByName(VString("Beta")), made);
  EXPECT_FALSE(List()->RecreateMethodCode(0, made));
  EXPECT_EQ(made, 0);
}

TEST_F(StoredMethodList, AMethodsPictureNameAndCompilerMarkInLists) {
  ASSERT_TRUE(List()->SetAvailableThroughActionURL(List()->FindIdByName(VString("Beta")), true));
  struct Case {
    const char* name;
    sLONG icon;
  } cases[] = {{"Alpha", 602}, {"Beta", 612}};
  for (const Case& c : cases) {
    VRefPtr<VMethodInfo> info =
        VRefPtr<VMethodInfo>::Adopt(List()->RetainMethodInfoById(List()->FindIdByName(VString(c.name)), db->Database()));
    ASSERT_TRUE(info) << c.name;
    EXPECT_EQ(info->GetIconId(), c.icon) << c.name;
    VString name;
    info->GetNameWithOwner(name);
    EXPECT_EQ(name.ToUTF8(), c.name) << "the host's own methods name no owner";
    EXPECT_FALSE(info->IsCompilerMethod());
  }
  // Code that is gone makes the method unusable.
  const sLONG alpha = List()->FindIdByName(VString("Alpha"));
  ASSERT_EQ(Structure()->RemoveResource(kResType_MethodCode, alpha), 0);
  VRefPtr<VMethodInfo> gone = VRefPtr<VMethodInfo>::Adopt(List()->RetainMethodInfoById(alpha, db->Database()));
  EXPECT_EQ(gone->GetIconId(), 618);
}

TEST_F(StoredMethodList, ASecondListIsStoredEmptyUnderItsOwnID) {
  std::unique_ptr<VMethodList> second(VMethodList::CreateInStructure(*db->Database()));
  ASSERT_TRUE(second);
  EXPECT_NE(second->GetListID(), 0);
  EXPECT_EQ(second->CountMethods(), 0);
  std::vector<uBYTE> stored;
  ASSERT_EQ(Structure()->GetResource(kResType_MethodList, second->GetListID(), stored), 0);
  EXPECT_EQ(stored, VMethodList::NewEmptyBlock());
  // The first list is untouched.
  EXPECT_GT(List()->FindIdByName(VString("Alpha")), 0);
}

TEST_F(StoredMethodList, AnExportPastTheLastResourceNumberIsRefused) {
  const std::string folder = ::testing::TempDir();
  const std::filesystem::path path = std::filesystem::path(folder) / "exported_wrap.rsrc";
  std::filesystem::remove(path);
  sLONG next = 32767;  // room for one method, and the list holds more
  EXPECT_FALSE(List()->ExportToResourceFile(folder, "exported_wrap.rsrc", next));
  EXPECT_EQ(next, 32767);
  EXPECT_FALSE(std::filesystem::exists(path)) << "refused before the file is made";
}

TEST_F(StoredMethodList, AnExportedResourceFileReadsBackAsTheResourceChainsList) {
  const std::string folder = ::testing::TempDir();
  const std::string name = "exported_methods.rsrc";
  std::filesystem::remove(std::filesystem::path(folder) / name);
  // A name the legacy set lacks goes in UTF-8 and comes back whole.
  ASSERT_TRUE(List()->RenameMethod(List()->FindIdByName(VString("Alpha")), VString("Mesure_Čas")));
  sLONG next = 20000;
  ASSERT_TRUE(List()->ExportToResourceFile(folder, name, next));
  EXPECT_EQ(next, 20000 + List()->CountMethods() - 1) << "\"unused@\" stays out";
  VRefPtr<VLegacyResourceFile> file;
  ASSERT_EQ(VLegacyResourceFile::Open((std::filesystem::path(folder) / name).string(), file), 0);
  std::vector<uBYTE> code;
  VString codeName;
  ASSERT_TRUE(file->GetResource(kResType_MethodCode, 20001, code, &codeName));
  EXPECT_EQ(codeName.ToUTF8(), "Beta");
  EXPECT_EQ(code, Code(List()->FindIdByName(VString("Beta"))));
  std::vector<uBYTE> legacy;
  ASSERT_TRUE(file->GetResource(kResType_MethodList, 0, legacy));
  ASSERT_EQ(legacy.size(), 44u * size_t(next - 20000));
  EXPECT_EQ(legacy[36], 0xFF);
  EXPECT_EQ(legacy[37], 0xFF);

  VRefPtr<VResourceChain> saved(db->Database()->GetResourceChain());
  auto chain = VRefPtr<VResourceChain>::Adopt(new VResourceChain());
  chain->AddResourceFile(file.Get());
  db->Database()->SetResourceChain(chain.Get());
  std::unique_ptr<VMethodList> read(VMethodList::OpenFromResourceChain(*db->Database()));
  db->Database()->SetResourceChain(saved.Get());
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->IsEditable());
  EXPECT_EQ(read->CountMethods(), next - 20000);
  EXPECT_EQ(read->FindIdByName(VString("unused_Gamma")), 0);
  EXPECT_EQ(read->FindIdByName(VString("Mesure_Čas")), 20000);
  EXPECT_EQ(read->FindIdByName(VString("Beta")), 20001);
  EXPECT_EQ(read->GetRecordAt(1)[kMethodRecordPublishedWeb], 1) << "flags 0: on the web";
  EXPECT_FALSE(read->RenameMethod(20000, VString("Other")));
  // A chain without the list gives an empty one.
  std::unique_ptr<VMethodList> none(VMethodList::OpenFromResourceChain(*db->Database(), 77));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->CountMethods(), 0);
}

TEST_F(StoredMethodList, AWalkYieldsEveryMethodInListOrderOnce) {
  std::vector<std::string> names;
  for (VMethodListIterator it(db->Database(), true); it.GetCurrent(); it.Next()) {
    VString name;
    it.GetCurrent()->GetName(name);
    names.push_back(name.ToUTF8());
  }
  // The runner's own error method comes last.
  ASSERT_EQ(sLONG(names.size()), List()->CountMethods());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
            (std::vector<std::string>{"Alpha", "Beta", "unused_Gamma"}));
  sLONG count = 0;
  for (VMethodListIterator it(List()); it.GetCurrent(); it.Next()) ++count;
  EXPECT_EQ(count, List()->CountMethods());
  VMethodListIterator none(static_cast<VQzDatabase*>(nullptr), true);
  EXPECT_EQ(none.GetCurrent(), nullptr);
}

namespace {

// The walk's method names, in order.
std::vector<std::string> Walk(VQzDatabase* start) {
  std::vector<std::string> names;
  for (VMethodListIterator it(start, true); it.GetCurrent(); it.Next()) {
    VString name;
    it.GetCurrent()->GetName(name);
    names.push_back(name.ToUTF8());
  }
  return names;
}

}  // namespace

TEST_F(StoredMethodList, AWalkGoesOnWithTheSharedMethodsOfTheComponentsOrOfTheHost) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "walked_components";
  AddTestComponents(db->Database(), folder, {"One", "Two"});
  ASSERT_EQ(db->Database()->CountSubDatabases(), 2);
  std::vector<std::string> fromHost = Walk(db->Database());
  ASSERT_EQ(sLONG(fromHost.size()), List()->CountMethods() + 2);
  EXPECT_EQ(std::vector<std::string>(fromHost.end() - 2, fromHost.end()), (std::vector<std::string>{"One_shared", "Two_shared"}));
  // From a component: its own methods, then the host's shared one, once.
  std::vector<std::string> fromComponent = Walk(db->Database()->GetSubDatabase(2));
  std::sort(fromComponent.begin(), fromComponent.end() - 1);
  EXPECT_EQ(fromComponent, (std::vector<std::string>{"Two_own", "Two_shared", "Alpha"}));
}
