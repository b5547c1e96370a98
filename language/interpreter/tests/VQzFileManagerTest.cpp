#include "language/interpreter/VQzFileManager.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/fundus/VFile.h"
#include "platform/fundus/VFolder.h"

using nexa::sLONG;
using nexa::VFilePath;
using nexa::VString;

namespace {

class FileManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qzfmXXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    manager = new VQzFileManager;
  }
  void TearDown() override {
    manager->Release();
    std::filesystem::remove_all(folder);
  }

  // An open file of the folder.
  nexa::VFileDesc* Open(const std::string& name) {
    nexa::VFile file(VString((folder + "/" + name).c_str()));
    nexa::VFileDesc* description = nullptr;
    EXPECT_EQ(file.Open(nexa::FA_READ_WRITE, &description, nexa::FO_CREATE_IF_NOT_FOUND), nexa::VE_OK);
    return description;
  }
  VFilePath Folder() const { return VFilePath(VString((folder + "/").c_str())); }

  std::string folder;
  VQzFileManager* manager = nullptr;
};

}  // namespace

TEST_F(FileManagerTest, AClosedNumberIsTheNextOneGiven) {
  nexa::VFileDesc* first = Open("a");
  EXPECT_EQ(manager->RegisterFileDesc(first), 1);
  EXPECT_EQ(manager->RegisterFileDesc(Open("b")), 2);
  EXPECT_EQ(manager->RegisterFileDesc(Open("c")), 3);
  EXPECT_EQ(manager->RegisterFileDesc(first), 1);  // the same description keeps its number
  manager->CloseDocument(2);
  EXPECT_EQ(manager->GetFileDesc(2), nullptr);
  EXPECT_EQ(manager->RegisterFileDesc(Open("d")), 2);
  EXPECT_EQ(manager->RegisterFileDesc(Open("e")), 4);
  manager->CloseDocument(99);  // unknown: nothing
  EXPECT_EQ(manager->CountDocuments(), 4);
  EXPECT_EQ(manager->GetFileDesc(1), first);
}

TEST_F(FileManagerTest, AnEndingProcessClosesItsOwnDocuments) {
  manager->RegisterFileDesc(Open("a"), 5);
  manager->RegisterFileDesc(Open("b"), 7);
  manager->RegisterFileDesc(Open("c"), 5);
  manager->CloseDocumentsOf(5);
  EXPECT_EQ(manager->CountDocuments(), 1);
  EXPECT_NE(manager->GetFileDesc(2), nullptr);
}

TEST_F(FileManagerTest, RememberedFoldersAreFoldersOnly) {
  VFilePath file(VString((folder + "/note.txt").c_str()));
  manager->SetRememberedPath(1, file);
  manager->SetRememberedPath(2, Folder());
  EXPECT_EQ(manager->GetRememberedFolder(1), nullptr);
  nexa::VFolder* remembered = manager->GetRememberedFolder(2);
  ASSERT_NE(remembered, nullptr);
  EXPECT_EQ(remembered->GetPath(), Folder());
  remembered->Release();
  EXPECT_EQ(manager->GetRememberedFolder(3), nullptr);

  VFilePath out;
  EXPECT_TRUE(manager->HasRememberedPath(1, out));
  EXPECT_EQ(out, file);
  EXPECT_FALSE(manager->HasRememberedPath(3, out));
  manager->SetRememberedPath(4, VFilePath());
  EXPECT_FALSE(manager->HasRememberedPath(4, out));
}

TEST_F(FileManagerTest, MethodPathsStayInTheirFolder) {
  struct Case {
    std::string text;
    bool ok;
    std::string expected;  // relative to the folder, or absolute when it starts with "/"
  } cases[] = {
      {"report.txt", true, "report.txt"},
      {"sub/../report.txt", true, "report.txt"},
      {"sub/deeper/", true, "sub/deeper/"},
      {"../outside.txt", false, ""},
      {"sub/../../outside.txt", false, ""},
      {"", false, ""},
      {"/etc/hosts", true, "/etc/hosts"},
  };
  for (const Case& c : cases) {
    VFilePath out(VString("/previous"));
    EXPECT_EQ(VQzFileManager::ResolveDocumentPath(VString(c.text.c_str()), Folder(), out), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_TRUE(out.IsEmpty()) << c.text;
      continue;
    }
    std::string expected = c.expected[0] == '/' ? c.expected : folder + "/" + c.expected;
    EXPECT_EQ(out.GetPath().ToUTF8(), expected) << c.text;
  }
  VFilePath out;
  EXPECT_FALSE(VQzFileManager::ResolveDocumentPath(VString("a.txt"), VFilePath(), out));
}
