#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/storex/tests/StorexTestSupport.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "resources/PseudoResourceFolder.h"
#include "resources/QzResourceTypes.h"
#include "resources/VLegacyResourceFile.h"

namespace {

using namespace nexa;
using storex_test::TempDir;
namespace fs = std::filesystem;

TEST(PseudoResourceContainer, EqualBytesAreNotWrittenAgain) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = storex_test::CreateBase(dir.File("s.QZB"));
  auto container = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), false));
  const uBYTE bytes[] = {1, 2, 3};
  ASSERT_EQ(container->WriteResource(kResType_Parameters, 0, bytes, 3), 0);
  sLONG8 stamp = container->GetResourceStamp(kResType_Parameters, 0);
  ASSERT_EQ(container->WriteResource(kResType_Parameters, 0, bytes, 3), 0);
  EXPECT_EQ(container->GetResourceStamp(kResType_Parameters, 0), stamp);
  const uBYTE other[] = {1, 2, 4};
  ASSERT_EQ(container->WriteResource(kResType_Parameters, 0, other, 3), 0);
  EXPECT_GT(container->GetResourceStamp(kResType_Parameters, 0), stamp);

  EXPECT_EQ(container->RemoveResource(kResType_Parameters, 9), kResErr_NotFound);
  EXPECT_EQ(container->UniqueID(kResType_FormList), 1);
  auto readOnly = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), true));
  EXPECT_EQ(readOnly->WriteResource(kResType_Parameters, 0, bytes, 3), kResErr_ReadOnly);
  base->Close();
}

TEST(PseudoResourceFolder, TypeFolderNames) {
  struct Case {
    OsType type;
    const char* name;
  } cases[] = {{MakeOsType('T', 'E', 'X', 'T'), "TEXT_0x54584554"},
               {MakeOsType('S', 't', 'l', '#'), "Stl#_0x236c7453"},
               {MakeOsType('a', 'b', ' ', 'c'), "0x63206261"},
               {MakeOsType('S', 'T', 'R', ' '), "0x20525453"}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetResourceTypeFolderName(c.type), c.name);
    OsType back = 0;
    ASSERT_TRUE(ParseResourceTypeFolderName(c.name, back)) << c.name;
    EXPECT_EQ(back, c.type) << c.name;
  }
  OsType ignored;
  EXPECT_FALSE(ParseResourceTypeFolderName("TEXT", ignored));
}

TEST(PseudoResourceFolder, ExportThenImportGivesTheResourcesBack) {
  TempDir dir;
  VRefPtr<CDBQzBase> from = storex_test::CreateBase(dir.File("a.QZB"));
  auto source = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(from.Get(), false));
  const OsType odd = MakeOsType('a', 'b', ' ', 'c');
  VString name("Invoice & total");
  source->WriteResource(kResType_Form, 12, "form", 4, &name);
  source->WriteResource(odd, -3, "", 0);
  ASSERT_TRUE(ExportAllResources(dir.File("export"), *source));
  EXPECT_TRUE(fs::exists(dir.File("export/0x63206261/-3.blob")));

  VRefPtr<CDBQzBase> to = storex_test::CreateBase(dir.File("b.QZB"));
  auto target = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(to.Get(), false));
  std::string problems;
  ASSERT_TRUE(ImportAllResources(dir.File("export/AllResources.xml"), *target, &problems)) << problems;
  std::vector<uBYTE> data;
  VString got;
  ASSERT_EQ(target->GetResource(kResType_Form, 12, data, &got), 0);
  EXPECT_EQ(std::string(data.begin(), data.end()), "form");
  EXPECT_EQ(got.ToUTF8(), "Invoice & total");
  EXPECT_EQ(target->GetResource(odd, -3, data), 0);
  EXPECT_TRUE(data.empty());

  std::ofstream(dir.File("bad.xml")) << "<resources/>";
  EXPECT_FALSE(ImportAllResources(dir.File("bad.xml"), *target, &problems));
  // An element that fails leaves nothing of its own or of the one before to the next.
  std::ofstream(dir.File("export/mixed.xml"))
      << "<database><ressource type=\"TEXT_0x54584554\" id=\"1\" name=\"First\"/>"
         "<ressource type=\"nonsense\" id=\"2\" name=\"Second\"/>"
         "<ressource type=\"TEXT_0x54584554\" id=\"3\"/></database>";
  problems.clear();
  EXPECT_FALSE(ImportAllResources(dir.File("export/mixed.xml"), *target, &problems));
  EXPECT_NE(problems.find("resource 2"), std::string::npos) << problems;
  const OsType text = MakeOsType('T', 'E', 'X', 'T');
  ASSERT_EQ(target->GetResource(text, 1, data, &got), 0);
  EXPECT_EQ(got.ToUTF8(), "First");
  ASSERT_EQ(target->GetResource(text, 3, data, &got), 0);
  EXPECT_TRUE(got.IsEmpty());
  EXPECT_TRUE(data.empty());
  EXPECT_FALSE(target->HasResource(text, 2));
  from->Close();
  to->Close();
}

// A resource file of one type 'TEXT' holding id 128 "hi" named "greeting", written from the
// layout: header, data, map (type list and reference list), name list.
std::vector<uBYTE> LegacyResourceFileBytes() {
  // Sized at once: GCC 12 optimising takes a resize that grows for a copy past the old end
  // (-Warray-bounds), which cannot happen.
  std::vector<uBYTE> b(256 + 6 + 64, 0);
  auto put = [&](size_t at, uLONG v, int n) {
    for (int i = 0; i < n; ++i) b[at + size_t(i)] = uBYTE(v >> (8 * (n - 1 - i)));
  };
  put(0, 256, 4);    // data offset (after this header block)
  put(4, 262, 4);    // map offset
  put(8, 6, 4);      // data length
  put(12, 64, 4);    // map length
  put(256, 2, 4);    // resource length
  b[260] = 'h';
  b[261] = 'i';
  const size_t map = 262;
  put(map + 24, 28, 2);  // type list at map + 28
  put(map + 26, 50, 2);  // name list at map + 50
  put(map + 28, 0, 2);   // one type
  put(map + 30, MakeOsType('T', 'E', 'X', 'T'), 4);
  put(map + 34, 0, 2);   // one resource
  put(map + 36, 10, 2);  // references at type list + 10
  put(map + 38, 128, 2);  // id
  put(map + 40, 0, 2);    // name at name list + 0
  put(map + 43, 0, 3);    // data at data offset + 0
  b[map + 50] = 8;
  std::string text = "greeting";
  std::copy(text.begin(), text.end(), b.begin() + long(map + 51));
  return b;
}

TEST(LegacyResourceFile, ReadsTheResourceForkLayout) {
  auto file = VRefPtr<VLegacyResourceFile>::Adopt(new VLegacyResourceFile);
  ASSERT_TRUE(file->Parse(LegacyResourceFileBytes()));
  std::vector<uBYTE> data;
  VString name;
  ASSERT_TRUE(file->GetResource(MakeOsType('T', 'E', 'X', 'T'), 128, data, &name));
  EXPECT_EQ(std::string(data.begin(), data.end()), "hi");
  EXPECT_EQ(name.ToUTF8(), "greeting");
  EXPECT_EQ(file->GetResourceIDs(MakeOsType('T', 'E', 'X', 'T')), std::vector<sLONG>{128});

  std::vector<uBYTE> cut = LegacyResourceFileBytes();
  cut.resize(300);  // the map is gone
  EXPECT_FALSE(file->Parse(cut));
  EXPECT_FALSE(file->Parse({1, 2, 3}));
}

}  // namespace
