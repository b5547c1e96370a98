// The catalog XML: byte-exact writing, reading back, partial imports, and .QzCatalog bases.
#include <fstream>
#include <iterator>

#include "platform/storex/DBQzBagXML.h"
#include "platform/storex/DBQzDefinition.h"
#include "platform/storex/tests/StorexTestSupport.h"

using namespace nexa;
using namespace storex_test;

namespace {

DBQzUUID Id(const char* hex) {
  DBQzUUID id;
  DBQzUUID::FromText(hex, id);
  return id;
}

std::string Repeat(const char* two, int n = 16) {
  std::string s;
  for (int i = 0; i < n; ++i) s += two;
  return s;
}

// Two tables, a relation between them and an index, every UUID fixed.
VRefPtr<CDBQzBase> MakeSampleBase(const std::string& path) {
  DBQzBaseOptions options;
  options.uuid = Id("0123456789ABCDEF0123456789ABCDEF");
  VError err;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->CreateBase(path, options, err);
  EXPECT_EQ(err, VE_OK);
  DBQzTableDefinition customer = Table("Customer", {Field("name", DB_STRING, 40), Field("code", DB_LONG)});
  customer.uuid = Id(Repeat("11").c_str());
  customer.fields[0].uuid = Id(Repeat("A1").c_str());
  customer.fields[0].neverNull = true;
  customer.fields[1].uuid = Id(Repeat("A2").c_str());
  customer.fields[1].unique = true;
  customer.extra = DBQzBag::New();
  customer.extra->SetBool("visible", false);
  DBQzBag* comment = customer.extra->AddElement("comment");
  comment->SetString("format", VString("rtf"));
  comment->SetCData(VString("{\\rtf1 x]]>y}"));
  EXPECT_EQ(base->CreateTable(customer, nullptr), VE_OK);

  DBQzTableDefinition invoice = Table("Invoice", {Field("customer", DB_LONG), Field("total", DB_REAL)});
  invoice.uuid = Id(Repeat("22").c_str());
  invoice.fields[0].uuid = Id(Repeat("B1").c_str());
  invoice.fields[1].uuid = Id(Repeat("B2").c_str());
  invoice.fields[1].extra = DBQzBag::New();
  invoice.fields[1].extra->SetBool("enterable", false);
  EXPECT_EQ(base->CreateTable(invoice, nullptr), VE_OK);

  DBQzRelationDefinition relation;
  relation.nameNto1 = VString("invoice_customer");
  relation.name1toN = VString("customer_invoices");
  relation.uuid = Id(Repeat("33").c_str());
  relation.sourceTable = 2;
  relation.sourceField = 1;
  relation.destinationTable = 1;
  relation.destinationField = 2;
  relation.autoLoadNto1 = true;
  relation.integrity = DB_IntegrityReject;
  relation.extra = DBQzBag::New();
  relation.extra->SetBool("entry_autofill", true);
  EXPECT_EQ(base->CreateRelation(relation, nullptr), VE_OK);

  DBQzIndexDefinition index;
  index.uuid = Id(Repeat("44").c_str());
  index.name = VString("byName");
  index.fields = {{1, 1}};
  EXPECT_EQ(base->CreateIndex(index, nullptr), VE_OK);
  return base;
}

const char* const kSampleCatalog =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE base SYSTEM \"http://www.qzengine.org/dtd/2007/base.dtd\" >\n"
    "<base uuid=\"0123456789ABCDEF0123456789ABCDEF\">\n"
    "\t<table name=\"Customer\" id=\"1\" uuid=\"11111111111111111111111111111111\">\n"
    "\t\t<field name=\"name\" id=\"1\" uuid=\"A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1\" type=\"10\" limiting_length=\"40\" "
    "never_null=\"true\"/>\n"
    "\t\t<field name=\"code\" id=\"2\" uuid=\"A2A2A2A2A2A2A2A2A2A2A2A2A2A2A2A2\" type=\"4\" unique=\"true\"/>\n"
    "\t\t<table_extra visible=\"false\">\n"
    "\t\t\t<comment format=\"rtf\"><![CDATA[{\\rtf1 x]]]]><![CDATA[>y}]]></comment>\n"
    "\t\t</table_extra>\n"
    "\t</table>\n"
    "\t<table name=\"Invoice\" id=\"2\" uuid=\"22222222222222222222222222222222\">\n"
    "\t\t<field name=\"customer\" id=\"1\" uuid=\"B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1\" type=\"4\"/>\n"
    "\t\t<field name=\"total\" id=\"2\" uuid=\"B2B2B2B2B2B2B2B2B2B2B2B2B2B2B2B2\" type=\"6\">\n"
    "\t\t\t<field_extra enterable=\"false\"/>\n"
    "\t\t</field>\n"
    "\t</table>\n"
    "\t<relation name_Nto1=\"invoice_customer\" name_1toN=\"customer_invoices\" uuid=\"33333333333333333333333333333333\" "
    "auto_load_Nto1=\"true\" auto_load_1toN=\"false\" state=\"1\" integrity=\"reject\">\n"
    "\t\t<related_field kind=\"source\">\n"
    "\t\t\t<field_ref uuid=\"B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1B1\" name=\"customer\">\n"
    "\t\t\t\t<table_ref uuid=\"22222222222222222222222222222222\" name=\"Invoice\"/>\n"
    "\t\t\t</field_ref>\n"
    "\t\t</related_field>\n"
    "\t\t<related_field kind=\"destination\">\n"
    "\t\t\t<field_ref uuid=\"A2A2A2A2A2A2A2A2A2A2A2A2A2A2A2A2\" name=\"code\">\n"
    "\t\t\t\t<table_ref uuid=\"11111111111111111111111111111111\" name=\"Customer\"/>\n"
    "\t\t\t</field_ref>\n"
    "\t\t</related_field>\n"
    "\t\t<relation_extra entry_autofill=\"true\"/>\n"
    "\t</relation>\n"
    "\t<index uuid=\"44444444444444444444444444444444\" name=\"byName\" kind=\"regular\" type=\"7\">\n"
    "\t\t<field_ref uuid=\"A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1\" name=\"name\">\n"
    "\t\t\t<table_ref uuid=\"11111111111111111111111111111111\" name=\"Customer\"/>\n"
    "\t\t</field_ref>\n"
    "\t</index>\n"
    "</base>\n";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(DBQzDefinition, ExportWritesTheCatalogByteForByte) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = MakeSampleBase(dir.File("s.QZB"));
  ASSERT_EQ(DBQzWriteDefinitionFile(*DBQzExportDefinition(*base), dir.File("catalog.xml")), VE_OK);
  EXPECT_EQ(ReadFile(dir.File("catalog.xml")), kSampleCatalog);
}

TEST(DBQzDefinition, ImportRebuildsTheSameStructure) {
  TempDir dir;
  VRefPtr<DBQzBag> definition;
  ASSERT_EQ(ReadBagFromXML(kSampleCatalog, "base", definition), VE_OK);
  DBQzBaseOptions options;
  options.uuid = Id("0123456789ABCDEF0123456789ABCDEF");
  VError err;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->CreateBase(dir.File("copy.QZB"), options, err);
  ASSERT_EQ(DBQzImportDefinition(*base, *definition, {}, nullptr), VE_OK);
  EXPECT_EQ(WriteBagToXML(*DBQzExportDefinition(*base), "base", DBQzCatalogWriteOptions()), kSampleCatalog);
  VRefPtr<CDBQzField> code = base->RetainTable(1)->RetainField(2);
  EXPECT_TRUE(code->IsUnique());
  EXPECT_FALSE(code->IsIndexed());
  EXPECT_TRUE(base->RetainTable(1)->RetainField(1)->IsIndexed());
  EXPECT_TRUE(base->RetainTable(2)->RetainField(1)->IsRelationStart());
  VString text;
  ASSERT_TRUE(base->RetainTable(1)->RetainExtraProperties()->FindElement("comment"));
  EXPECT_EQ(base->RetainTable(1)->RetainExtraProperties()->FindElement("comment")->GetCData().ToUTF8(), "{\\rtf1 x]]>y}");
}

TEST(DBQzDefinition, FaultyDefinitionsReportEveryProblemOrStopAtTheFirst) {
  const char* faulty =
      "<base>"
      "<table name=\"Good\"><field name=\"a\" type=\"4\"/><field name=\"b\" type=\"99\"/><field name=\"c\" type=\"14\"/></table>"
      "<table name=\"good\"><field name=\"x\" type=\"4\"/></table>"
      "<table name=\"Bad-Name\"/>"
      "<relation name_Nto1=\"r\"><related_field kind=\"source\"><field_ref name=\"zz\"><table_ref name=\"Good\"/></field_ref>"
      "</related_field></relation>"
      "<index kind=\"regular\"><field_ref name=\"c\"><table_ref name=\"Good\"/></field_ref></index>"
      "</base>";
  VRefPtr<DBQzBag> definition;
  ASSERT_EQ(ReadBagFromXML(faulty, "base", definition), VE_OK);
  TempDir dir;
  VRefPtr<CDBQzBase> all = CreateBase(dir.File("all.QZB"));
  std::vector<std::string> problems;
  DBQzImportOptions goOn;
  goOn.stopOnFirstError = false;
  EXPECT_EQ(DBQzImportDefinition(*all, *definition, goOn, &problems), MakeDBError(kDBErr_BadDefinition));
  EXPECT_EQ(problems.size(), 4u);
  EXPECT_EQ(all->CountTables(), 1);
  VRefPtr<CDBQzTable> good = all->RetainTable(1);
  EXPECT_EQ(good->FindField(VString("a")), 1);
  EXPECT_EQ(good->FindField(VString("b")), 0);
  EXPECT_EQ(good->FindField(VString("c")), 3);  // numbered by its place in the definition
  EXPECT_EQ(all->GetIndexes().size(), 1u);

  VRefPtr<CDBQzBase> first = CreateBase(dir.File("first.QZB"));
  problems.clear();
  EXPECT_EQ(DBQzImportDefinition(*first, *definition, {}, &problems), MakeDBError(kDBErr_BadDefinition));
  EXPECT_EQ(problems.size(), 1u);
  EXPECT_EQ(first->RetainTable(1)->CountFields(), 1);

  // Names the engine would refuse pass when the caller asks for no name checks.
  VRefPtr<CDBQzBase> loose = CreateBase(dir.File("loose.QZB"));
  DBQzImportOptions unchecked;
  unchecked.stopOnFirstError = false;
  unchecked.checkNames = false;
  DBQzImportDefinition(*loose, *definition, unchecked, nullptr);
  EXPECT_EQ(loose->FindTable(VString("Bad-Name")), 2);
  EXPECT_EQ(loose->CheckTableName(VString("Bad-Name2"), nullptr), MakeDBError(kDBErr_InvalidTableName));
}

TEST(DBQzDefinition, ReaderRefusesOtherRootsAndNeverFetchesEntities) {
  VRefPtr<DBQzBag> bag;
  EXPECT_EQ(ReadBagFromXML("<catalog/>", "base", bag), MakeDBError(kDBErr_BadDefinition));
  EXPECT_EQ(ReadBagFromXML("<base><table>", "base", bag), MakeDBError(kDBErr_BadDefinition));
  const char* external =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE base [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>\n"
      "<base name=\"x\">&secret;</base>";
  VError err = ReadBagFromXML(external, "base", bag);
  if (err == VE_OK) {
    EXPECT_EQ(bag->GetCData().ToUTF8().find("root:"), std::string::npos);
  }
  const char* laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE base [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
      "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]><base>&e;</base>";
  EXPECT_EQ(ReadBagFromXML(laughs, "base", bag), MakeDBError(kDBErr_BadDefinition));
}

// A bag read without the XML library (a document of plain XML) is the bag the library's DOM
// gives: attributes in the order of their names, the element's own text whole.
TEST(DBQzDefinition, PlainDocumentsReadAsTheLibraryReadsThem) {
  const char* documents[] = {
      "<bag version=\"3\" uuid=\"0A\" name=\"x y\" Zeta=\"&lt;&#9;\"><compiled state=\"2\" at=\"1\"/>"
      "<note>one &amp; <![CDATA[<two>]]></note><note/></bag>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<bag b='1\r\n2' a='3'>\n  <x>  </x>\n  <y>t<z/>u</y>\n</bag>\n",
  };
  for (const char* document : documents) {
    VRefPtr<DBQzBag> plain, library;
    ASSERT_EQ(ReadBagFromXML(document, "bag", plain), VE_OK) << document;
    const std::string text = document;
    const size_t at = text.compare(0, 5, "<?xml") == 0 ? text.find("?>") + 2 : 0;
    ASSERT_EQ(ReadBagFromXML(text.substr(0, at) + "<!DOCTYPE bag>" + text.substr(at), "bag", library), VE_OK);
    DBQzXMLWriteOptions options;
    EXPECT_EQ(WriteBagToXML(*plain, "bag", options), WriteBagToXML(*library, "bag", options)) << document;
  }
  VRefPtr<DBQzBag> bag;
  EXPECT_EQ(ReadBagFromXML("<other a='1'/>", "bag", bag), MakeDBError(kDBErr_BadDefinition));
}

TEST(DBQzDefinition, CatalogBaseWritesItsChangesBack) {
  TempDir dir;
  std::string path = dir.File("app.QzCatalog");
  DBQzUUID id;
  {
    VRefPtr<CDBQzBase> base = CreateBase(path);
    id = base->GetUUID();
    ASSERT_EQ(base->CreateTable(Table("Note", {Field("text", DB_TEXT)}), nullptr), VE_OK);
    ASSERT_EQ(base->CreateDataFile(dir.File("app.QZD")), VE_OK);
    VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
    AddRecord(*base->RetainTable(1), context->RetainBaseContext(base.Get()).Get(), {Str("hello")});
    ASSERT_EQ(base->Close(), VE_OK);
  }
  VRefPtr<DBQzBag> written;
  ASSERT_EQ(DBQzReadDefinitionFile(path, written), VE_OK);
  EXPECT_EQ(written->CountElements("table"), 1);
  VRefPtr<CDBQzBase> base = OpenBase(path);
  EXPECT_EQ(base->GetUUID(), id);
  ASSERT_EQ(base->FindTable(VString("Note")), 1);
  ASSERT_EQ(base->OpenDataFile(dir.File("app.QZD"), true), VE_OK);
  VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
  VError err;
  VRefPtr<CDBQzRecord> record = base->RetainTable(1)->LoadRecord(1, false, context->RetainBaseContext(base.Get()).Get(), err);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->GetFieldValue(1)->GetString().ToUTF8(), "hello");
}

TEST(DBQzDefinition, NumbersGivenOutOfOrderAreKept) {
  TempDir dir;
  VRefPtr<DBQzBag> definition;
  ASSERT_EQ(ReadBagFromXML("<base><table name=\"B\" id=\"2\"><field name=\"x\" id=\"3\" type=\"4\"/>"
                           "<field name=\"y\" id=\"1\" type=\"4\"/><field name=\"z\" type=\"4\"/></table>"
                           "<table name=\"A\"><field name=\"w\" type=\"4\"/></table>"
                           "<table name=\"C\" id=\"1\"><field name=\"v\" type=\"4\"/></table></base>",
                           "base", definition),
            VE_OK);
  VRefPtr<CDBQzBase> base = CreateBase(dir.File("s.QZB"));
  std::vector<std::string> problems;
  ASSERT_EQ(DBQzImportDefinition(*base, *definition, DBQzImportOptions(), &problems), VE_OK)
      << (problems.empty() ? "" : problems[0]);
  VRefPtr<CDBQzTable> b = base->RetainTable(2);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetName().ToUTF8(), "B");
  EXPECT_EQ(b->FindField(VString("x")), 3);
  EXPECT_EQ(b->FindField(VString("y")), 1);
  EXPECT_EQ(b->FindField(VString("z")), 4);  // its position is claimed
  EXPECT_EQ(base->FindTable(VString("C")), 1);
  EXPECT_EQ(base->FindTable(VString("A")), 3);
}
