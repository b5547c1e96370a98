#include "language/interpreter/QzDatabaseFiles.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/fundus/VFile.h"
#include "platform/fundus/VFolder.h"
#include "platform/fundus/VValueBag.h"

using nexa::VString;

namespace {

class DatabaseFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qzfilesXXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    fFolder = pattern + "/";
  }
  void TearDown() override { std::filesystem::remove_all(fFolder); }

  std::string fFolder;
};

std::string NameOf(const nexa::VFile* file) {
  VString name;
  file->GetName(name);
  return name.ToUTF8();
}

std::string XMLOf(const nexa::VValueBag& bag) {
  VString xml;
  bag.DumpXML(xml, VString("base"), false);
  return xml.ToUTF8();
}

}  // namespace

TEST_F(DatabaseFiles, MaintenanceLogNames) {
  nexa::VFolder folder{VString(fFolder.c_str())};
  struct {
    nexa::sLONG kind;
    const char* name;
  } cases[] = {{kVerifyLog, "Sales_Verify_Log.xml"},
               {kCompactLog, "Sales_Compact_Log.xml"},
               {kRepairLog, "Sales_Repair_Log.xml"},
               {kDataConversionLog, "DataConversion_Log.log"}};
  for (const auto& c : cases) {
    nexa::VFile* file = GetMaintenanceLogFile(VString("Sales"), &folder, c.kind);
    ASSERT_NE(file, nullptr) << c.kind;
    EXPECT_EQ(NameOf(file), c.name);
    VString path;
    file->GetPath(path);
    EXPECT_EQ(path.ToUTF8(), fFolder + c.name);
    file->Release();
  }
  EXPECT_EQ(GetMaintenanceLogFile(VString("Sales"), &folder, 5), nullptr);
  EXPECT_EQ(GetMaintenanceLogFile(VString("Sales"), nullptr, kCompactLog), nullptr);
}

TEST_F(DatabaseFiles, StructureDefinitionRoundTrip) {
  nexa::VValueBag* bag = new nexa::VValueBag;
  bag->SetString(VString("uuid"), VString("00112233445566778899AABBCCDDEEFF"));
  bag->SetString(VString("collation_locale"), VString("fr"));
  nexa::VValueBag* table = bag->AddElement(VString("table"));
  table->SetString(VString("name"), VString("Clients & <Suppliers>"));
  table->SetLong(VString("id"), 3);
  table->AddElement(VString("field"))->SetString(VString("name"), VString("Nom"));
  table->AddElement(VString("field"))->SetString(VString("name"), VString("Ville"));

  nexa::VFile file{VString((fFolder + "def.xml").c_str())};
  ASSERT_TRUE(WriteStructureDefinition(*bag, VString("base"), VString("base_core.dtd"), file));
  VString text;
  ASSERT_EQ(file.GetContentAsString(text), nexa::VE_OK);
  EXPECT_EQ(text.ToUTF8().rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE base SYSTEM \"base_core.dtd\" >\n<base", 0),
            0u);
  nexa::VValueBag* read = ReadStructureDefinition(file);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(XMLOf(*read), XMLOf(*bag));
  read->Release();

  // Another root element is not a definition; a missing file gives none.
  ASSERT_TRUE(WriteStructureDefinition(*bag, VString("other"), VString(), file));
  EXPECT_EQ(ReadStructureDefinition(file), nullptr);
  EXPECT_EQ(ReadStructureDefinition(nexa::VFile{VString((fFolder + "none.xml").c_str())}), nullptr);
  bag->Release();
}

TEST_F(DatabaseFiles, WritingWhereNoFileCanBeMadeFails) {
  nexa::VValueBag* bag = new nexa::VValueBag;
  bag->SetString(VString("uuid"), VString("01"));
  nexa::VFile inMissingFolder{VString((fFolder + "missing/def.xml").c_str())};
  EXPECT_FALSE(WriteStructureDefinition(*bag, VString("base"), VString(), inMissingFolder));
  EXPECT_FALSE(inMissingFolder.Exists());
  bag->Release();
}
