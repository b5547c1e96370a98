#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "commands/ImportExportLegacySettings.h"
#include "commands/ImportExportSettings.h"
#include "commands/tests/SharedDatabaseTest.h"
#include "database/VQzDatabase.h"
#include "platform/fundus/VTextJoin.h"

using nexa::VString;
using nexa::sLONG;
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

TEST_F(ImportExportCommands, ODBCRunsAndShownDialogsAnswerNotAvailable) {
  const std::string settings = "<?xml version=\"1.0\"?><settings-import-export format=\"0\" table_no=\"1\"/>";
  sRunner->SetText("vIESettings", settings);
  sRunner->SetBytes("vIEBlob", settings);
  ASSERT_EQ(Run("Export data(\"out.txt\";vIESettings;*)\rvOK1:=OK\rvDoc1:=Document\r"
                "Export ODBC(\"source\";vIEBlob)\rvOK3:=OK\r"),
            0);
  for (const char* ok : {"vOK1", "vOK3"}) EXPECT_EQ(Number(ok), 0) << ok;
  EXPECT_EQ(Text("vDoc1"), "");
  EXPECT_EQ(Text("vIESettings"), settings);
  EXPECT_EQ(sRunner->Bytes("vIEBlob"), settings);
}

}  // namespace

// --- the older binary form ----------------------------------------------------------------------

namespace {

// Writes a binary settings document field by field as its layout gives them, in either byte order.
class LegacyWriter {
 public:
  explicit LegacyWriter(bool bigEndian) : fBig(bigEndian) {}
  LegacyWriter& Int(uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
      const int shift = fBig ? 8 * (width - 1 - i) : 8 * i;
      fBytes += char((value >> shift) & 0xFF);
    }
    return *this;
  }
  LegacyWriter& Byte(uint8_t v) { return Int(v, 1); }
  LegacyWriter& Word(uint16_t v) { return Int(v, 2); }
  LegacyWriter& Long(uint32_t v) { return Int(v, 4); }
  LegacyWriter& Raw(const std::string& bytes) {
    fBytes += bytes;
    return *this;
  }
  // Mac bytes (kind 0) with their terminating 0; empty: the count alone.
  LegacyWriter& MacString(const std::string& bytes) {
    Long(uint32_t(bytes.size()));
    if (bytes.empty()) return *this;
    return Long(0).Raw(bytes).Byte(0);
  }
  LegacyWriter& UniString(const std::u16string& units) {
    Long(uint32_t(units.size())).Long(2);
    for (char16_t u : units) Word(u);
    return Word(0);
  }
  const std::string& Bytes() const { return fBytes; }

 private:
  bool fBig;
  std::string fBytes;
};

std::string TextSettingsDocument(bool bigEndian, uint16_t version) {
  LegacyWriter w(bigEndian);
  w.Raw("IEst").Word(version).Byte(bigEndian ? 1 : 0);
  w.Word(3).Byte(0);                        // table 3, delimited text
  w.Word(0).Word(0);                        // no form
  w.Byte(2);                                // characters shown as characters
  w.Raw(std::string(" \0\0\0", 4)).Raw(std::string("0\0\0\0", 4)).Raw(std::string(4, '\0'));  // paddings
  w.Raw(std::string("\t\0\0\0", 4)).Raw(std::string("\r\n\0A", 4)).Raw(std::string(4, '\0'));  // delimiters
  w.Byte(0).Byte(2).Byte(0);                // platform: Windows
  w.Byte(0).Byte(0).Byte(0).Byte(1).Byte(0).Byte(0);  // all records, no new table
  w.Byte(1).Byte(1).Byte(0).Long(2).MacString("Caf\x8E").Byte(0);  // title, column titles, from line 2
  w.Word(2).UniString(u"Articl\u00E9");     // update; table name
  w.MacString("/tmp/prices.txt").Byte(1);   // file; rebuild the indexes
  if (version > 1) {
    w.Byte(1).MacString("UTF-8");
    w.Byte(0).Byte(1).Byte(1).Byte(0).Byte(0).MacString("prices.dtd");  // DTD generated outside
    w.Byte(1).Byte(1).Byte(0).MacString("look.xsl");                     // XSL referenced
    w.Byte(0).Byte(1).MacString("alt.dtd");
  }
  w.Word(2);
  w.Word(3).Word(2).Byte(1).Word(0).MacString("###0.00").Word(0);       // a field, real
  w.Word(0).Word(0).MacString("vTotal").Byte(9).Word(12).MacString("").Word(3);  // a variable, int32
  return w.Bytes();
}

std::string FixtureText(const char* name) {
  std::ifstream in(nexa::JoinText({QZ_TEST_DATA_DIR, "/", name}), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(LegacyImportExportSettings, BothByteOrdersReadAsTheSettingsDocument) {
  const std::string expected = FixtureText("legacy_text_settings.xml");
  ASSERT_FALSE(expected.empty());
  for (bool big : {false, true}) {
    const std::string bytes = TextSettingsDocument(big, 2);
    bool complete = false;
    nexa::VRefPtr<VValueBag> bag = LegacySettingsToBag(nullptr, bytes.data(), bytes.size(), &complete);
    EXPECT_TRUE(complete) << big;
    VString xml;
    ASSERT_TRUE(ImportExportSettingsToXML(*bag, xml));
    EXPECT_EQ(xml.ToUTF8(), expected) << (big ? "big-endian" : "little-endian");
    // Through the BLOB reading, which tells the binary form from XML.
    nexa::VRefPtr<VValueBag> fromBlob = ImportExportSettingsFromBytes(bytes, nullptr);
    VString again;
    ASSERT_TRUE(fromBlob && ImportExportSettingsToXML(*fromBlob, again));
    EXPECT_EQ(again.ToUTF8(), expected);
  }
}

TEST(LegacyImportExportSettings, VersionOneHasNoXMLOptionsAndOtherVersionsNothing) {
  const std::string one = TextSettingsDocument(false, 1);
  nexa::VRefPtr<VValueBag> bag = LegacySettingsToBag(nullptr, one.data(), one.size());
  EXPECT_EQ(bag->GetElement(VString("xml_settings")), nullptr);
  EXPECT_FALSE(bag->AttributeExists(VString("encoding")));
  EXPECT_EQ(bag->GetElementsCount(VString("field")), 2);
  testing::internal::CaptureStdout();
  for (uint16_t version : {0, 4}) {
    const std::string bytes = TextSettingsDocument(false, version);
    bool complete = true;
    EXPECT_TRUE(LegacySettingsToBag(nullptr, bytes.data(), bytes.size(), &complete)->IsEmpty()) << version;
    EXPECT_FALSE(complete);
  }
  testing::internal::GetCapturedStdout();
}

TEST(LegacyImportExportSettings, AShortOrLyingStreamStopsWithoutReadingPastItsEnd) {
  const std::string whole = TextSettingsDocument(false, 2);
  // Every cut ends the reading quietly, with what came before it.
  for (size_t cut = 7; cut < whole.size(); cut += 5) {
    bool complete = true;
    nexa::VRefPtr<VValueBag> bag = LegacySettingsToBag(nullptr, whole.data(), cut, &complete);
    EXPECT_FALSE(complete) << cut;
    sLONG table = 0;
    if (cut >= 9) {
      EXPECT_TRUE(bag->GetLong(VString("table_no"), table) && table == 3) << cut;
    }
  }
  // A string count near the 32-bit limit is checked against the bytes there, not allocated.
  LegacyWriter w(false);
  w.Raw("IEst").Word(2).Byte(0).Word(1).Byte(7).Word(0).Word(0);  // ODBC: no text options
  w.Byte(0).Byte(0).Byte(1).Byte(0).Word(0).Long(0x7FFFFFFF).Long(2).Raw("xx");
  bool complete = true;
  nexa::VRefPtr<VValueBag> bag = LegacySettingsToBag(nullptr, w.Bytes().data(), w.Bytes().size(), &complete);
  EXPECT_FALSE(complete);
  bool all = false;
  EXPECT_TRUE(bag->GetBool(VString("all_records"), all) && all);
  EXPECT_FALSE(bag->AttributeExists(VString("table_name")));
}

TEST_F(ImportExportCommands, ABinaryDocumentReadByAUnicodeDatabaseAsksForTheByteOrderMark) {
  ASSERT_TRUE(sRunner->Database()->IsUnicodeMode());
  const std::string bytes = TextSettingsDocument(true, 3);
  nexa::VRefPtr<VValueBag> bag = LegacySettingsToBag(sRunner->Database(), bytes.data(), bytes.size());
  const VValueBag* text = bag->GetElement(VString("text_settings"));
  bool mark = false;
  ASSERT_TRUE(text && text->GetBool(VString("with_bom"), mark));
  EXPECT_TRUE(mark);
}
