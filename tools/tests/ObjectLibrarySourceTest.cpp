// The sample object library: built from its source folder as an application is, then opened as
// a library database beside no application, writable and read-only.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/base/VQzLocalizationManager.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase_Library.h"
#include "database/tests/OpenTestSupport.h"
#include "design/VMethodList.h"
#include "forms/VFormList.h"
#include "forms/records/VFormList.h"
#include "tools/MethodSourceTokens.h"
#include "tools/QzStructureBuilder.h"

namespace {

using namespace open_test;
namespace fs = std::filesystem;

class ObjectLibrarySource : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UseFixedInternationalSettings();
    ASSERT_TRUE(LoadProgramLanguage(QZ_SOURCE_DIR "/app/Resources"));
    InstallFormListServices();
    InstallMethodListServices();
  }

  void SetUp() override {
    const fs::path package = fs::path(dir.File("ObjectLib.QzLibrary"));
    fs::create_directories(package);
    file = (package / "ObjectLib.QIL").string();
    std::vector<std::string> problems;
    ASSERT_TRUE(BuildStructure(QZ_SOURCE_DIR "/examples/objectlib", file, problems))
        << (problems.empty() ? "" : problems.front());
    fs::copy(QZ_SOURCE_DIR "/examples/objectlib/Resources", package / "Resources", fs::copy_options::recursive);
  }

  // The key of a form of the list, by name; 0 when it has none.
  static sLONG FormKey(const VFormList* list, const char* name) {
    return list ? list->GetEntryValueByName(VString(name)) : 0;
  }

  // Everything the library offers of its objects.
  static void ExpectTheObjects(VQzDatabase_Library& library) {
    ASSERT_EQ(library.CountTableProxies(), 1);
    VDBQzTableProxy* buttons = library.GetTableProxy(1);
    ASSERT_TRUE(buttons);
    const sLONG confirm = FormKey(library.GetProjectFormList(), "Confirm");
    const sLONG entry = FormKey(library.GetTableFormList(buttons), "Entry");
    ASSERT_NE(confirm, 0);
    ASSERT_NE(entry, 0);
    VDBQzTableProxy* table = buttons;
    EXPECT_EQ(library.FindFormById(confirm, &table), library.GetProjectFormList());
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(library.FindFormById(entry, &table), library.GetTableFormList(buttons));
    EXPECT_EQ(table, buttons);
    EXPECT_FALSE(library.FindFormById(entry + confirm + 1000));
    EXPECT_GT(library.GetMethodNumber(VString("Library_note")), 0);
    VString title;
    ASSERT_TRUE(library.GetLocalizationManager()->LocalizeKey(VString("library_title"), title));
    EXPECT_EQ(title.ToUTF8(), "Shared objects");
  }

  TempDir dir;
  std::string file;
};

TEST_F(ObjectLibrarySource, OpensWritableWithItsFormsMethodsAndTexts) {
  VRefPtr<VQzDatabase_Library> library = OpenLibraryIfValid(VString(file.c_str()));
  ASSERT_TRUE(library);
  EXPECT_TRUE(library->IsWritable());
  ExpectTheObjects(*library);
}

TEST_F(ObjectLibrarySource, ReadOnlyItOffersTheSameObjectsAndWritesNothing) {
  // Opened once writable, the library has stored what its first opening completes.
  ASSERT_TRUE(OpenLibrary(VString(file.c_str()), false));
  const std::string before = FileBytes(file);
  {
    VRefPtr<VQzDatabase_Library> library = OpenLibrary(VString(file.c_str()), true);
    ASSERT_TRUE(library);
    EXPECT_FALSE(library->IsWritable());
    ExpectTheObjects(*library);
  }
  EXPECT_EQ(FileBytes(file), before);
}

}  // namespace
