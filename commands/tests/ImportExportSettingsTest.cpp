#include <gtest/gtest.h>

#include <string>

#include "commands/ImportExportSettings.h"
#include "commands/tests/SharedDatabaseTest.h"

using nexa::VString;
using nexa::VValueBag;

namespace {

TEST(ImportExportSettings, WrittenFormReadsBackEqual) {
  VValueBag settings;
  settings.SetString(VString("separator"), VString(";"));
  settings.SetLong(VString("format"), 2);
  VString xml;
  ASSERT_TRUE(ImportExportSettingsToXML(settings, xml));
  std::string text = xml.ToUTF8();
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings-import-export";
  EXPECT_EQ(text.substr(0, declaration.size()), declaration) << text;

  // From the text and from its UTF-8 bytes (the BLOB form).
  nexa::VRefPtr<VValueBag> fromText = ImportExportSettingsFromXML(&xml, nullptr);
  nexa::VRefPtr<VValueBag> fromBytes = ImportExportSettingsFromXML(nullptr, &text);
  for (const nexa::VRefPtr<VValueBag>& bag : {fromText, fromBytes}) {
    ASSERT_TRUE(bag);
    VString separator;
    nexa::sLONG format = 0;
    EXPECT_TRUE(bag->GetString(VString("separator"), separator));
    EXPECT_EQ(separator.ToUTF8(), ";");
    EXPECT_TRUE(bag->GetLong(VString("format"), format));
    EXPECT_EQ(format, 2);
  }
}

TEST(ImportExportSettings, AnotherRootOrBadXMLGivesNoSettings) {
  const char* cases[] = {"<?xml version=\"1.0\"?><other a=\"1\"/>", "<?xml version=\"1.0\"?><settings-import-export"};
  for (const char* c : cases) {
    VString text(c);
    EXPECT_FALSE(ImportExportSettingsFromXML(&text, nullptr)) << c;
  }
}

class ImportExportCommands : public SharedDatabaseTest {};

TEST_F(ImportExportCommands, RunsAnswerNotAvailableAndWriteNothingBack) {
  const std::string settings = "<?xml version=\"1.0\"?><settings-import-export format=\"0\"/>";
  sRunner->SetText("vIESettings", settings);
  sRunner->SetBytes("vIEBlob", settings);
  ASSERT_EQ(Run("Export data(\"out.txt\";vIESettings;*)\rvOK1:=OK\rvDoc1:=Document\r"
                "Import data(\"in.txt\")\rvOK2:=OK\rExport ODBC(\"source\";vIEBlob)\rvOK3:=OK\r"
                "EXPORT TEXT([Item];\"t.txt\")\rvOK4:=OK\rvDoc4:=Document"),
            0);
  for (const char* ok : {"vOK1", "vOK2", "vOK3", "vOK4"}) EXPECT_EQ(Number(ok), 0) << ok;
  EXPECT_EQ(Text("vDoc1"), "");
  EXPECT_EQ(Text("vDoc4"), "");
  EXPECT_EQ(Text("vIESettings"), settings);
  EXPECT_EQ(sRunner->Bytes("vIEBlob"), settings);
}

}  // namespace
