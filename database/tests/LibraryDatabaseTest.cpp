#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase_Library.h"
#include "database/tests/OpenTestSupport.h"
#include "resources/VResourceChain.h"

namespace {

using namespace open_test;

std::vector<uBYTE> ParametersOf(const std::string& path) { return ReadResource(path, kResType_Parameters, 0); }

TEST(LibraryDatabase, OpensWritableWithoutDataFileUserOrLanguage) {
  TempDir dir;
  const std::string path = dir.File("Objects.QIL");
  MakeStructure(path, 2);
  VRefPtr<VQzDatabase_Library> library = OpenLibrary(VString(path.c_str()), false);
  ASSERT_TRUE(library);
  EXPECT_TRUE(library->IsWritable());
  EXPECT_EQ(library->CountTableProxies(), 2);
  ASSERT_TRUE(library->GetTableProxy(2));
  EXPECT_EQ(library->GetTableProxy(2)->GetTableNumber(), 2);
  EXPECT_FALSE(library->GetTableProxy(3));
  VString name;
  library->GetName(name, true);
  EXPECT_EQ(name.ToUTF8(), "Objects");
  library->GetName(name, false);
  EXPECT_EQ(name.ToUTF8(), "Objects.QIL");
  library->GetReferenceName(name);
  EXPECT_EQ(name.ToUTF8(), "Objects.QIL");
  EXPECT_EQ(library->GetResourcesFolder(), dir.File("Resources"));
  EXPECT_FALSE(library->GetLanguageRoot());
  EXPECT_FALSE(library->GetCurrentLanguageContext());
  EXPECT_TRUE(library->CheckGroupAccess1(0, 0, 15001, 1));
  EXPECT_TRUE(library->GetDataFile().IsEmpty());
  // No resource file beside it: an empty chain.
  ASSERT_TRUE(library->GetResourceChain());
  EXPECT_EQ(library->GetResourceChain()->CountStores(), 0);
  ASSERT_TRUE(library->GetPreferences());
  EXPECT_TRUE(library->GetEffectiveUnicodeMode());
  EXPECT_TRUE(library->GetLocalizationManager());
  EXPECT_TRUE(library->GetPictureLibrary());
  EXPECT_TRUE(library->GetTipsManager());
  EXPECT_TRUE(library->GetStyleSheetManager());
  EXPECT_EQ(library->GetPseudoResourceManager()->GetMainContainer()->IsReadOnly(), false);
}

TEST(LibraryDatabase, ParameterResourceDescribingFewerTablesIsGrownAndSaved) {
  TempDir dir;
  const std::string path = dir.File("Objects.QIL");
  MakeStructure(path, 3);
  ASSERT_EQ(ParametersOf(path).size(), kParameterHeaderSize);  // describes no table yet
  {
    VRefPtr<VQzDatabase_Library> library = OpenLibrary(VString(path.c_str()), false);
    ASSERT_TRUE(library);
    EXPECT_EQ(GetParameterTableCount(library->GetParameterResource()), 3);
  }
  std::vector<uBYTE> stored = ParametersOf(path);
  EXPECT_EQ(stored.size(), kParameterHeaderSize + 3 * kParameterEntrySize);
  EXPECT_EQ(GetParameterTableCount(stored), 3);
}

TEST(LibraryDatabase, ParameterResourceDescribingMoreTablesIsRefusedAndLeftAsItWas) {
  TempDir dir;
  const std::string path = dir.File("Objects.QIL");
  MakeStructure(path, 2);
  std::vector<uBYTE> parameters = ParametersOf(path);
  GrowParameterResource(parameters, 5);
  SetParameterTableCount(parameters, 5);
  WriteResource(path, kResType_Parameters, 0, parameters);
  EXPECT_FALSE(OpenLibrary(VString(path.c_str()), false));
  EXPECT_EQ(ParametersOf(path), parameters);
}

TEST(LibraryDatabase, ParameterVersionsFrom17To20Open) {
  const struct {
    sLONG version;
    bool opens;
  } cases[] = {{16, false}, {17, true}, {18, true}, {20, true}, {21, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    TempDir dir;
    const std::string path = dir.File("Objects.QIL");
    MakeStructure(path, 1);
    std::vector<uBYTE> parameters = ParametersOf(path);
    SetParameterLong(parameters, 4, c.version);
    WriteResource(path, kResType_Parameters, 0, parameters);
    EXPECT_EQ(bool(OpenLibrary(VString(path.c_str()), false)), c.opens);
    EXPECT_EQ(bool(OpenLibraryIfValid(VString(path.c_str()))), c.opens);
  }
}

TEST(LibraryDatabase, AskedReadOnlyItWritesNothing) {
  TempDir dir;
  const std::string path = dir.File("Objects.QIL");
  MakeStructure(path, 2);
  const std::string before = FileBytes(path);
  {
    VRefPtr<VQzDatabase_Library> library = OpenLibrary(VString(path.c_str()), true);
    ASSERT_TRUE(library);
    EXPECT_FALSE(library->IsWritable());
    EXPECT_TRUE(library->GetPseudoResourceManager()->GetMainContainer()->IsReadOnly());
    // Grown in memory for its two tables, not on disk.
    EXPECT_EQ(GetParameterTableCount(library->GetParameterResource()), 2);
  }
  EXPECT_EQ(FileBytes(path), before);
}

// The open as a user who may only read the file, in a child process (the tests may run as
// root, who writes any file): 0 read-only, 1 writable, 2 not opened.
int OpenAsReaderInChild(const std::string& path) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    VRefPtr<VQzDatabase_Library> library = OpenLibrary(VString(path.c_str()), false);
    ::_exit(!library ? 2 : library->IsWritable() ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LibraryDatabase, FileThatCannotBeWrittenOpensReadOnly) {
  TempDir dir;
  const std::string path = dir.File("Objects.QIL");
  MakeStructure(path, 2);
  const std::string before = FileBytes(path);
  ASSERT_EQ(::chmod(std::filesystem::path(path).parent_path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(OpenAsReaderInChild(path), 0);
  EXPECT_EQ(FileBytes(path), before);
}

TEST(LibraryDatabase, ResourceFileBesideItJoinsTheChain) {
  TempDir dir;
  const std::string path = dir.File("Objects.QIL");
  MakeStructure(path, 1);
  const std::string companion = dir.File("Objects.RSR");
  ASSERT_EQ(CreateLegacyResourceFile(companion), 0);
  {
    sWORD ref = -1;
    ASSERT_EQ(OpenResourceFileOfFile(companion, false, ref), 0);
    auto chain = VRefPtr<VResourceChain>::Adopt(new VResourceChain);
    chain->AddResourceFile(ref, true);
    // A string list of one string, "Chair".
    const std::vector<uBYTE> list = {0, 1, 5, 'C', 'h', 'a', 'i', 'r'};
    ASSERT_EQ(chain->AddResourceToFile(ref, list.data(), list.size(), MakeOsType('S', 'T', 'R', '#'), 5000, VString()), 0);
    ASSERT_EQ(chain->UpdateResourceFile(ref), 0);
  }
  VRefPtr<VQzDatabase_Library> library = OpenLibrary(VString(path.c_str()), false);
  ASSERT_TRUE(library);
  ASSERT_EQ(library->GetResourceChain()->CountStores(), 1);
  VString text;
  ASSERT_TRUE(library->GetResourceChain()->GetListString(5000, 1, text));
  EXPECT_EQ(text.ToUTF8(), "Chair");
}

TEST(LibraryDatabase, WhatIsNoStructureIsNotALibrary) {
  TempDir dir;
  EXPECT_FALSE(OpenLibraryIfValid(VString(dir.File("Missing.QIL").c_str())));
  EXPECT_FALSE(OpenLibraryIfValid(VString(dir.File("").c_str())));  // a folder
  const std::string text = dir.File("Notes.QIL");
  std::ofstream(text) << "not a structure";
  EXPECT_FALSE(OpenLibraryIfValid(VString(text.c_str())));
  EXPECT_EQ(FileBytes(text), "not a structure");
}

TEST(LibraryDatabase, ClosingItLetsTheFileBeOpenedAgain) {
  TempDir dir;
  const std::string path = dir.File("Objects.QIL");
  MakeStructure(path, 1);
  for (int i = 0; i < 2; ++i) {
    VRefPtr<VQzDatabase_Library> library = OpenLibrary(VString(path.c_str()), false);
    ASSERT_TRUE(library);
    EXPECT_TRUE(library->IsWritable());
  }
}

}  // namespace
