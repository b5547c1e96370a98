#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "database/tests/OpenTestSupport.h"
#include "design/VMethodList.h"
#include "resources/CPseudoResDBQz.h"
#include "security/VPasswordStore.h"
#include "security/VSecurityManager.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VQzTokens.h"
#include "design/MethodText.h"
#include "design/VInMemoryDatabase.h"
#include "app/base/VQzLocalizationManager.h"
#include "tools/MethodSourceTokens.h"
#include "tools/QzStructureBuilder.h"

namespace {

using namespace open_test;
namespace fs = std::filesystem;

void QzStructureBuilderWriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

class StructureBuilder : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseFixedInternationalSettings();
    ASSERT_TRUE(LoadProgramLanguage(QZ_SOURCE_DIR "/app/Resources")); }

  void SetUp() override {
    structure.AddTable(1, VString("Customer"))->AddField(1, VString("name"));
    structure.AddTable(2, VString("Invoice"))->AddField(1, VString("total"));
    source = dir.File("src");
    target = dir.File("Shop.QZB");
    QzStructureBuilderWriteText(fs::path(source) / "structure.xml",
              "<base><table name=\"Customer\"><field name=\"name\" type=\"10\"/></table>"
              "<table name=\"Invoice\"><field name=\"total\" type=\"6\"/></table></base>");
  }

  bool Build(std::vector<std::string>& problems) { return BuildStructure(source, target, problems); }

  TempDir dir;
  std::string source, target;
  VInMemoryDatabase structure;  // as the parser sees the built structure
};

TEST_F(StructureBuilder, StoresTablesMethodsAndDatabaseMethods) {
  QzStructureBuilderWriteText(fs::path(source) / "methods" / "Total.txt", "$0:=[Invoice]total*2\r\n\r\nALERT(\"é\")\n");
  QzStructureBuilderWriteText(fs::path(source) / "database-methods" / "onExit.txt", "// bye\n");
  QzStructureBuilderWriteText(fs::path(source) / "resources" / "AllResources.xml",
            "<database><ressource type=\"TEXT_0x54584554\" id=\"7\" name=\"note\" little_endian=\"true\" stamp=\"1\"/>"
            "</database>");
  QzStructureBuilderWriteText(fs::path(source) / "resources" / "TEXT_0x54584554" / "7.blob", "hello");
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << (problems.empty() ? "" : problems[0]);

  VRefPtr<CDBQzBase> base = storex_test::OpenBase(target, false);
  ASSERT_TRUE(base);
  EXPECT_EQ(base->CountTables(), 2);
  std::vector<uBYTE> text;
  VString name;
  ASSERT_EQ(base->GetResource(nexa::MakeOsType('T', 'E', 'X', 'T'), 7, text, &name), VE_OK);
  EXPECT_EQ(std::string(text.begin(), text.end()), "hello");
  EXPECT_EQ(name.ToUTF8(), "note");

  // The method list names the method; its code is the parser's tokens of each source line.
  std::vector<uBYTE> list;
  ASSERT_EQ(base->GetResource(kResType_MethodList, 0, list), VE_OK);
  std::unique_ptr<VMethodList> methods(VMethodList::FromBlock(list));
  ASSERT_TRUE(methods);
  sLONG id = methods->FindIdByName(VString("Total"));
  ASSERT_NE(id, 0);
  std::vector<uBYTE> code;
  ASSERT_EQ(base->GetResource(kResType_MethodCode, id, code), VE_OK);
  sWORD result = 0;
  auto tokens = VRefPtr<VQzTokens>::Adopt(NewTokensFromBlob(code.data(), code.size(), &result));
  ASSERT_EQ(result, 0);
  ASSERT_EQ(tokens->CountLines(), 3);
  std::vector<VString> lines;
  GetTokensLines(*tokens, 0, lines, &structure);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].ToUTF8(), "$0:=[Invoice]total*2");
  EXPECT_EQ(lines[1].ToUTF8(), "");
  EXPECT_EQ(lines[2].ToUTF8(), "Alert(\"é\")");  // the command, as the catalog names it
  // The field is a field token of table 2, field 1.
  const uint8_t* line = reinterpret_cast<const uint8_t*>(*tokens->GetLine(1));
  bool fieldToken = false;
  for (size_t at = 16; at + 8 <= 16 + size_t(GetTokenDataLength(line, 64)); at += size_t(TokenSize(line + at))) {
    if (line[at] == kTokenField) fieldToken = line[at + 2] == 1 && line[at + 4] == 2;
    if (TokenSize(line + at) == 0) break;
  }
  EXPECT_TRUE(fieldToken);

  // onExit is database method 3: 'DBPR' holds its code id as the third little-endian value.
  std::vector<uBYTE> ids;
  ASSERT_EQ(base->GetResource(kResType_DatabaseMethods, 0, ids), VE_OK);
  ASSERT_EQ(ids.size(), 12u);
  sLONG exitID = sLONG(ids[8] | ids[9] << 8 | ids[10] << 16 | ids[11] << 24);
  EXPECT_NE(exitID, 0);
  EXPECT_EQ(ids[0] | ids[4], 0);
  EXPECT_EQ(base->GetResource(kResType_MethodCode, exitID, code), VE_OK);
  base->Close();
}

TEST_F(StructureBuilder, BadSourcesNameTheFileAndLineAndLeaveTheStructureAsItWas) {
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems));
  const std::string before = FileBytes(target);
  struct Case {
    const char* file;
    std::string text;
    std::string problem;  // the file's path follows the source folder
  } cases[] = {
      {"methods/Bad.txt", "$a:=1\n$b:=2\n\xC3\x28 broken\n", "methods/Bad.txt:3: the text is not UTF-8"},
      {"methods/Typo.txt", "$a:=1\n\n[Nowhere]x:=2\n", "methods/Typo.txt:3: "},
      {"methods/Open.txt", "$a:=(1+2\n", "methods/Open.txt:1: "},
      {"database-methods/onStartUp.txt", "ALERT(\"x\")\n", "database-methods/onStartUp.txt: \"onStartUp\" is not the name of a database method"},
      {"methods/ThisNameIsFarLongerThanThirtyOneCharacters.txt", "x\n",
       "methods/ThisNameIsFarLongerThanThirtyOneCharacters.txt: a method name has 1 to 31 characters"},
      {"structure.xml", "<base>\n<table name=\"A\"></base>", "structure.xml:2: "},
      {"structure.xml", "<base><table name=\"Bad-Name\"/></base>", "structure.xml:1: table \"Bad-Name\": invalid table name"},
      {"native-methods.txt", "// offered\nC_ONE\nC_TWO(1)\n", "native-methods.txt:3: \"C_TWO(1)\" is not a method name"},
  };
  const std::string goodDefinition = FileBytes((fs::path(source) / "structure.xml").string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fs::path file = fs::path(source) / c.file;
    QzStructureBuilderWriteText(file, c.text);
    problems.clear();
    EXPECT_FALSE(Build(problems));
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].rfind((fs::path(source) / c.problem).string(), 0), 0u) << problems[0];
    EXPECT_EQ(FileBytes(target), before);
    for (const auto& entry : fs::directory_iterator(dir.File("")))
      EXPECT_EQ(entry.path().filename().string().find(".building"), std::string::npos);
    if (std::string(c.file) == "structure.xml")
      QzStructureBuilderWriteText(file, goodDefinition);
    else
      fs::remove(file);
  }
}

TEST_F(StructureBuilder, RestAttributesOfferAMethodAsATablesMethod) {
  QzStructureBuilderWriteText(fs::path(source) / "methods" / "Open_invoices.txt",
                              "//%attributes = {\"restScope\":2,\"restTable\":\"Invoice\"}\n$0:=1\n");
  QzStructureBuilderWriteText(fs::path(source) / "methods" / "Customers.txt",
                              "//%attributes = {\"restTable\":\"Customer\",\"restScope\":1}\n$0:=2\n");
  QzStructureBuilderWriteText(fs::path(source) / "methods" / "Plain.txt", "$0:=3\n");
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << (problems.empty() ? "" : problems[0]);
  std::vector<uBYTE> block = ReadResource(target, kResType_MethodList, 0);
  std::unique_ptr<VMethodList> methods(VMethodList::FromBlock(block));
  ASSERT_TRUE(methods);
  const sLONG invoices = methods->FindIdByName(VString("Open_invoices"));
  const sLONG customers = methods->FindIdByName(VString("Customers"));
  const uBYTE* record = methods->GetRecordById(invoices);
  ASSERT_TRUE(record);
  EXPECT_EQ(record[kMethodRecordRestScope], 2);
  EXPECT_EQ(record[kMethodRecordRestTable] | record[kMethodRecordRestTable + 1] << 8, 2);
  EXPECT_EQ(methods->GetRecordById(methods->FindIdByName(VString("Plain")))[kMethodRecordRestScope], 0);
  std::vector<sLONG> ids;
  methods->CollectRestMethods(0, ids);
  EXPECT_EQ(ids.size(), 2u);
  methods->CollectRestMethods(1, ids);
  EXPECT_EQ(ids, std::vector<sLONG>{customers});
  // In the trash a method is no longer offered.
  uBYTE trashed[kMethodRecordSize];
  std::copy(record, record + kMethodRecordSize, trashed);
  trashed[kMethodRecordTrashed] = 1;
  ASSERT_TRUE(methods->SetMethodRecord(invoices, trashed));
  methods->CollectRestMethods(2, ids);
  EXPECT_TRUE(ids.empty());

  const std::string before = FileBytes(target);
  const struct {
    const char* attributes;
    const char* problem;
  } refused[] = {
      {"{\"restScope\":2}", "methods/Bad.txt:1: \"restScope\" and \"restTable\" go together"},
      {"{\"restTable\":\"Invoice\"}", "methods/Bad.txt:1: \"restScope\" and \"restTable\" go together"},
      {"{\"restScope\":256,\"restTable\":\"Invoice\"}", "methods/Bad.txt:1: \"restScope\" is a number from 1 to 255"},
      {"{\"restScope\":1,\"restTable\":\"Nowhere\"}", "methods/Bad.txt: the REST table \"Nowhere\" is not a table"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.attributes);
    QzStructureBuilderWriteText(fs::path(source) / "methods" / "Bad.txt",
                                std::string("//%attributes = ") + c.attributes + "\n$0:=4\n");
    problems.clear();
    EXPECT_FALSE(Build(problems));
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0], (fs::path(source) / c.problem).string());
    EXPECT_EQ(FileBytes(target), before);
  }
}

TEST_F(StructureBuilder, StatementsOfSQLMayCallTheMethodsThatTheComponentsBesideTheStructureShare) {
  // A component, built first into the folder the application loads its components from.
  const fs::path component = fs::path(dir.File("component"));
  QzStructureBuilderWriteText(component / "structure.xml", "<base><table name=\"Note\"><field name=\"text\" type=\"10\"/></table></base>");
  QzStructureBuilderWriteText(component / "methods" / "Shared_twice.txt",
                              "//%attributes = {\"shared\":true,\"publishedSql\":true}\n$0:=$1*2\n");
  QzStructureBuilderWriteText(component / "methods" / "Shared_only.txt", "//%attributes = {\"shared\":true}\n$0:=1\n");
  QzStructureBuilderWriteText(component / "methods" / "Own_sql.txt", "//%attributes = {\"publishedSql\":true}\n$0:=1\n");
  const fs::path built = fs::path(target).parent_path() / "Components" / "Comp.QZB";
  fs::create_directories(built.parent_path());
  std::vector<std::string> problems;
  ASSERT_TRUE(BuildStructure(component.string(), built.string(), problems)) << (problems.empty() ? "" : problems[0]);
  std::unique_ptr<VMethodList> methods(VMethodList::FromBlock(ReadResource(built.string(), kResType_MethodList, 0)));
  ASSERT_TRUE(methods);
  EXPECT_TRUE(methods->IsShared(methods->FindIdByName(VString("Shared_twice"))));
  EXPECT_FALSE(methods->IsShared(methods->FindIdByName(VString("Own_sql"))));

  const struct {
    const char* call;
    const char* problem;  // null: built
  } cases[] = {
      {"{FN Shared_twice(4) AS INT}", nullptr},
      {"{FN Shared_only() AS INT}", "the SQL calls Shared_only, which is not available through SQL"},
      {"{FN Own_sql() AS INT}", "the SQL calls Own_sql, which is no project method"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    QzStructureBuilderWriteText(fs::path(source) / "methods" / "Caller.txt",
                                std::string("Begin SQL\n SELECT ") + c.call + " INTO :vOut;\nEnd SQL\n");
    problems.clear();
    EXPECT_EQ(Build(problems), c.problem == nullptr);
    if (c.problem) {
      ASSERT_FALSE(problems.empty());
      EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    }
  }
}

TEST_F(StructureBuilder, NamesTheProgramOffersAreCalledAsMethodsOnlyWhereListed) {
  QzStructureBuilderWriteText(fs::path(source) / "methods" / "Caller.txt", "C_OFFERED(1;\"x\")\n");
  QzStructureBuilderWriteText(fs::path(source) / "forms" / "Panel.json",
            R"j({"name": "Panel", "events": ["load"], "method": "vN:=c_offered(2)", "pages": [{"objects": []}]})j");
  std::vector<std::string> problems;
  EXPECT_FALSE(Build(problems));
  ASSERT_FALSE(problems.empty());
  EXPECT_NE(problems[0].find("\"C_OFFERED\" is neither a command nor a project method"), std::string::npos)
      << problems[0];
  QzStructureBuilderWriteText(fs::path(source) / "native-methods.txt", "// the program's own\n  C_OFFERED  \n\n");
  problems.clear();
  EXPECT_TRUE(Build(problems)) << (problems.empty() ? "" : problems[0]);
  // Not stored as a project method of the structure.
  VRefPtr<CDBQzBase> base = storex_test::OpenBase(target, false);
  ASSERT_TRUE(base);
  std::vector<uBYTE> block;
  ASSERT_EQ(base->GetResource(kResType_MethodList, 0, block), VE_OK);
  std::unique_ptr<VMethodList> list(VMethodList::FromBlock(block));
  EXPECT_EQ(list->FindIdByName(VString("C_OFFERED")), 0);
  EXPECT_NE(list->FindIdByName(VString("Caller")), 0);
  base->Close();
}

TEST_F(StructureBuilder, TwoMethodsOfOneNameAreRefused) {
  QzStructureBuilderWriteText(fs::path(source) / "methods" / "Total.txt", "a\n");
  QzStructureBuilderWriteText(fs::path(source) / "methods" / "TOTAL.txt", "b\n");
  std::vector<std::string> problems;
  EXPECT_FALSE(Build(problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("the method name is the name of"), std::string::npos) << problems[0];
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(StructureBuilder, DeclaresUsersGroupsAndSchemasWithTheirTables) {
  QzStructureBuilderWriteText(fs::path(source) / "users.xml",
      "<?xml version=\"1.0\"?>\n<users>\n"
      "  <user name=\"Designer\" password=\"d-pw\"/>\n"
      "  <user name=\"Ada\" password=\"a&amp;b\"/>\n  <user name=\"Bob\" password=\"b-pw\"/>\n"
      "  <!-- <group name=\"Ignored\"/> -->\n"
      "  <group name=\"Clerks\"><member name=\"Ada\"/></group>\n"
      "  <group name=\"Staff\">\n    <member name=\"Clerks\"/>\n    <member name=\"Bob\"/>\n  </group>\n"
      "  <group name=\"Empty\"/>\n"
      "  <schema name=\"Sales\" read_only=\"Staff\" read_write=\"Clerks\">\n    <table name=\"Invoice\"/>\n  </schema>\n"
      "  <schema name=\"DEFAULT_SCHEMA\" read_write=\"&lt;NOBODY&gt;\" all=\"Staff\"/>\n"
      "</users>\n");
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << (problems.empty() ? "" : problems[0]);

  VRefPtr<CDBQzBase> base = storex_test::OpenBase(target, false);
  ASSERT_TRUE(base);
  {
    auto container = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), true));
    auto security = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(container.Get()));
    ASSERT_TRUE(security->AttachPasswordStore(VPasswordStore::PathBeside(target)));
    security->LoadAll();
    const sLONG ada = security->GetUserIDByName(VString("Ada")), bob = security->GetUserIDByName(VString("Bob"));
    const sLONG clerks = security->GetGroupIDByName(VString("Clerks")), staff = security->GetGroupIDByName(VString("Staff"));
    ASSERT_NE(ada, 0);
    ASSERT_NE(clerks, 0);
    ASSERT_NE(staff, 0);
    EXPECT_NE(security->GetGroupIDByName(VString("Empty")), 0);
    EXPECT_EQ(security->GetGroupIDByName(VString("Ignored")), 0);
    EXPECT_NE(security->FindUserByNameAndPassword(VString("Ada"), VString("a&b"), nullptr), 0);
    EXPECT_TRUE(security->IsUserInGroup(staff, ada));  // through Clerks
    EXPECT_TRUE(security->IsUserInGroup(staff, bob));
    EXPECT_FALSE(security->IsUserInGroup(clerks, bob));

    const sLONG sales = security->GetSchemaGranterIDByName(VString("Sales"));
    ASSERT_GT(sales, 1);
    sLONG readOnly = -1, readWrite = -1, all = -1;
    ASSERT_EQ(security->GetSchemaGranterGroups(sales, &readOnly, &readWrite, &all), 0);
    EXPECT_EQ(std::vector<sLONG>({readOnly, readWrite, all}), std::vector<sLONG>({staff, clerks, 1}));
    // The default schema keeps what is not given: reading for everybody.
    ASSERT_EQ(security->GetSchemaGranterGroups(1, &readOnly, &readWrite, &all), 0);
    EXPECT_EQ(std::vector<sLONG>({readOnly, readWrite, all}), std::vector<sLONG>({0, 1, staff}));
    // Bob reads the invoices and may not change them; Ada may.
    EXPECT_TRUE(security->CheckSchemaAccess(bob, {sales}, {}, {}));
    EXPECT_FALSE(security->CheckSchemaAccess(bob, {}, {sales}, {}));
    EXPECT_TRUE(security->CheckSchemaAccess(ada, {}, {sales}, {}));
  }
  sLONG invoiceSchema = 0, customerSchema = 0;
  VRefPtr<DBQzBag> invoice = base->RetainTable(base->FindTable(VString("Invoice")))->RetainExtraProperties();
  ASSERT_TRUE(invoice);
  EXPECT_TRUE(invoice->GetLong("schema_id", invoiceSchema));
  EXPECT_GT(invoiceSchema, 1);
  VRefPtr<DBQzBag> customer = base->RetainTable(base->FindTable(VString("Customer")))->RetainExtraProperties();
  EXPECT_FALSE(customer && customer->GetLong("schema_id", customerSchema));
  base->Close();
}

// The structure (the file a client is given) holds no form of a password that logs in: the users'
// verifiers, the SQL Administrator's and, while the web server takes Digest logins, the Digest
// hashes go to the passwords file beside it, readable by its owner only. A build without
// passwords leaves none of an earlier build.
TEST_F(StructureBuilder, PasswordsGoToTheirOwnFileAndNoneToTheStructure) {
  // The older form of the Administrator's setting (PBKDF2 of "adm1n", 100,000 rounds, salt "saltsaltsaltsalt").
  const std::string pbkdf2 = "pbkdf2-sha256$100000$c2FsdHNhbHRzYWx0c2FsdA==$NcaImFtVmrv2aaRs9PTVTDE2yNO127t69F0DderCSoo=";
  for (const int webPasswords : {1, 3}) {
    SCOPED_TRACE(webPasswords);
    QzStructureBuilderWriteText(fs::path(source) / "users.xml",
                                "<users><user name=\"Designer\" password=\"d-pw\"/><user name=\"Ada\" password=\"lovelace\"/>"
                                "<user name=\"Guest\" password=\"\"/></users>\n");
    QzStructureBuilderWriteText(fs::path(source) / "settings.xml",
                                "<preferences><web><standalone_server><options><web_passwords kind=\"" +
                                    std::to_string(webPasswords) + "\" with_qz_passwords=\"true\"/></options>"
                                    "</standalone_server></web><sql><access administrator_password_hash=\"" + pbkdf2 +
                                    "\" use_access_rights=\"true\"/></sql></preferences>\n");
    std::vector<std::string> problems;
    ASSERT_TRUE(Build(problems)) << (problems.empty() ? "" : problems[0]);
    std::ifstream in(target, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto utf16 = [](const VString& text) {
      std::u16string_view view = text.View();
      return std::string(reinterpret_cast<const char*>(view.data()), view.size() * 2);
    };
    const std::string ha1 = VSecurityManager::ComputeDigestHA1(VString("Ada"), VString("Shop"), VString("lovelace"));
    for (const VString& secret : {VSecurityManager::ComputePasswordDigest(VString("lovelace")),
                                  VSecurityManager::ComputePasswordDigest(VString("d-pw")), VString(ha1.c_str()),
                                  VString("lovelace"), VString("NcaImFtVmrv2aaRs9PTVTDE2yNO127t69F0DderCSoo=")}) {
      EXPECT_EQ(bytes.find(secret.ToUTF8()), std::string::npos) << secret.ToUTF8();
      EXPECT_EQ(bytes.find(utf16(secret)), std::string::npos) << secret.ToUTF8();
    }
    EXPECT_EQ(bytes.find("administrator_password_hash"), std::string::npos);
    EXPECT_NE(bytes.find("use_access_rights"), std::string::npos) << "the rest of the settings stays";
    const std::string passwords = VPasswordStore::PathBeside(target);
    EXPECT_EQ(fs::status(passwords).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    VPasswordStore store(passwords);
    ASSERT_TRUE(store.Load());
    // Designer, Ada; the Guest has none.
    EXPECT_TRUE(store.Has(1));
    EXPECT_FALSE(store.Has(4));
    EXPECT_EQ(store.GetSQLAdministrator(), pbkdf2);
    std::string kept;
    EXPECT_EQ(store.GetDigestHA1(3, "Shop", kept), webPasswords == 3);
    if (webPasswords == 3) {
      EXPECT_EQ(kept, ha1);
    }

    VRefPtr<CDBQzBase> base = storex_test::OpenBase(target, false);
    ASSERT_TRUE(base);
    auto container = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), true));
    {
      // A copy of the structure alone: the users with a password are known as such, and none logs in.
      auto copy = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(container.Get()));
      copy->LoadAll();
      EXPECT_FALSE(copy->IsPasswordSystemOff());
      EXPECT_EQ(copy->FindUserByNameAndPassword(VString("Ada"), VString("lovelace"), nullptr), 0);
      EXPECT_EQ(copy->FindUserByNameAndPassword(VString("Ada"), VString(), nullptr), 0);
      EXPECT_NE(copy->FindUserByNameAndPassword(VString("Guest"), VString(), nullptr), 0);
      // With the passwords file, the password logs in.
      auto served = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(container.Get()));
      ASSERT_TRUE(served->AttachPasswordStore(passwords));
      served->LoadAll();
      EXPECT_EQ(served->FindUserByNameAndPassword(VString("Ada"), VString("lovelace"), nullptr), 3);
      EXPECT_EQ(served->FindUserByNameAndPassword(VString("Ada"), VString("babbage"), nullptr), 0);
    }
    base->Close();
  }
  fs::remove(fs::path(source) / "users.xml");
  fs::remove(fs::path(source) / "settings.xml");
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << (problems.empty() ? "" : problems[0]);
  EXPECT_FALSE(fs::exists(VPasswordStore::PathBeside(target)));
}

TEST_F(StructureBuilder, UsersGroupsAndSchemasThatCannotBeAreRefusedByName) {
  const struct {
    const char* declarations;
    const char* problem;
  } cases[] = {
      {"<group name=\"Staff\"><member name=\"Zed\"/></group>", "the group \"Staff\" names \"Zed\", which is no user or group before it"},
      {"<group name=\"Staff\"><member name=\"Later\"/></group><group name=\"Later\"/>", "names \"Later\""},
      {"<user name=\"Ada\" password=\"x\"/><group name=\"Ada\"/>", "\"Ada\" is a user's name"},
      {"<group name=\"Staff\"><table name=\"Invoice\"/></group>", "a group holds no table (\"Staff\")"},
      {"<schema name=\"Sales\" read_write=\"Nobody here\"/>", "the schema \"Sales\" grants read_write to \"Nobody here\", which is no group"},
      {"<schema name=\"Sales\"><table name=\"Order\"/></schema>", "names the table \"Order\", which the structure has not"},
      {"<schema read_only=\"&lt;EVERYBODY&gt;\"/>", "a schema without a name"},
      {"<group name=\"Staff\"><member/></group>", "a member without a name in \"Staff\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.declarations);
    QzStructureBuilderWriteText(fs::path(source) / "users.xml", std::string("<users>") + c.declarations + "</users>");
    std::vector<std::string> problems;
    EXPECT_FALSE(Build(problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind((fs::path(source) / "users.xml").string() + ": ", 0), 0u) << problems[0];
    EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    EXPECT_FALSE(fs::exists(target));
  }
}

// The program's texts, read at start in the system's language, stay when the language is loaded
// from the same resources; from other resources they are read again.
// The numbers of the fields of one table of the built structure, by name ("" for a slot no field has).
std::vector<std::string> FieldNumbers(const std::string& structure, const char* table) {
  VRefPtr<CDBQzBase> base = storex_test::OpenBase(structure, false);
  std::vector<std::string> names;
  if (!base) return names;
  VRefPtr<CDBQzTable> t = base->RetainTable(base->FindTable(VString(table)));
  for (sLONG f = 1; t && f <= t->CountFields(); ++f) {
    VRefPtr<CDBQzField> field = t->RetainField(f);
    names.push_back(field ? field->GetName().ToUTF8() : "");
  }
  base->Close();
  return names;
}

TEST_F(StructureBuilder, FieldsKeepTheirNumbersByNameAcrossBuildsAndNumbersThatWentAreNeverGivenAgain) {
  struct Step {
    const char* fields;
    std::vector<std::string> numbered;  // names by number
  } steps[] = {
      {R"(<field name="title" type="10"/><field name="author" type="10"/><field name="available" type="1"/>)",
       {"title", "author", "available"}},
      // Lines swapped.
      {R"(<field name="author" type="10"/><field name="title" type="10"/><field name="available" type="1"/>)",
       {"title", "author", "available"}},
      // The middle field removed, one added.
      {R"(<field name="title" type="10"/><field name="available" type="1"/><field name="isbn" type="10"/>)",
       {"title", "", "available", "isbn"}},
      // The removed one back: a new number, its earlier values are not its.
      {R"(<field name="author" type="10"/><field name="title" type="10"/><field name="available" type="1"/>
          <field name="isbn" type="10"/>)",
       {"title", "", "available", "isbn", "author"}},
      // Numbers given out of order, and a renaming by number.
      {R"(<field name="isbn" id="4" type="10"/><field name="name" id="1" type="10"/><field name="author" type="10"/>
          <field name="available" type="1"/>)",
       {"name", "", "available", "isbn", "author"}},
  };
  for (const Step& step : steps) {
    QzStructureBuilderWriteText(fs::path(source) / "structure.xml",
                                std::string("<base><table name=\"Loan\"><field name=\"due\" type=\"8\"/></table>"
                                            "<table name=\"Book\">") + step.fields + "</table></base>");
    std::vector<std::string> problems;
    ASSERT_TRUE(Build(problems)) << step.fields << ": " << (problems.empty() ? "" : problems[0]);
    EXPECT_EQ(FieldNumbers(target, "Book"), step.numbered) << step.fields;
  }
  // A table removed keeps its number from the next one.
  QzStructureBuilderWriteText(fs::path(source) / "structure.xml",
                              "<base><table name=\"Book\"><field name=\"title\" type=\"10\"/></table>"
                              "<table name=\"Member\"><field name=\"name\" type=\"10\"/></table></base>");
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << (problems.empty() ? "" : problems[0]);
  VRefPtr<CDBQzBase> base = storex_test::OpenBase(target, false);
  EXPECT_EQ(base->FindTable(VString("Book")), 2);
  EXPECT_EQ(base->FindTable(VString("Member")), 3);
  EXPECT_FALSE(base->RetainTable(1));
  base->Close();
  // An id of a number that went is refused, and the structure stays as it was.
  QzStructureBuilderWriteText(fs::path(source) / "structure.xml",
                              "<base><table name=\"Book\"><field name=\"title\" type=\"10\"/>"
                              "<field name=\"writer\" id=\"2\" type=\"10\"/></table></base>");
  problems.clear();
  EXPECT_FALSE(Build(problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], (fs::path(source) / "structure.xml").string() +
                             ":1: the field \"writer\" of the table \"Book\" has the id 2 of a field removed before: a number "
                             "is never given again");
  EXPECT_EQ(FieldNumbers(target, "Member"), (std::vector<std::string>{"name"}));
}

std::map<std::string, std::string> IndexUUIDs(const std::string& structure) {
  VRefPtr<CDBQzBase> base = storex_test::OpenBase(structure, false);
  std::map<std::string, std::string> uuids;
  if (!base) return uuids;
  for (const auto& index : base->GetIndexes()) uuids[index->GetName().ToUTF8()] = index->GetUUID().ToText();
  base->Close();
  return uuids;
}

// A data file keeps an index under its UUID: a rebuild that gave it a new one had the data file's
// index dropped and built again at the next open, and missing for a verification before it.
TEST_F(StructureBuilder, AnIndexKeepsItsIdentityAcrossBuildsWhileItStaysTheSame) {
  const std::string tables = R"(<table name="Item"><field name="code" type="10"/><field name="num" type="8"/>
      <field name="qty" type="8"/></table>)";
  auto write = [&](const std::string& indexes) {
    QzStructureBuilderWriteText(fs::path(source) / "structure.xml", "<base>" + tables + indexes + "</base>");
  };
  auto index = [](const char* name, const char* field, const char* extra = "") {
    return std::string("<index name=\"") + name + "\"" + extra + "><field_ref name=\"" + field +
           "\"><table_ref name=\"Item\"/></field_ref></index>";
  };
  const std::string both = index("item_code", "code", " unique_keys=\"true\"") + index("item_num", "num");
  write(both);
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << (problems.empty() ? "" : problems[0]);
  const std::map<std::string, std::string> first = IndexUUIDs(target);
  ASSERT_EQ(first.size(), 2u);
  struct Step {
    std::string indexes;
    std::map<std::string, bool> kept;  // index name -> keeps the first build's UUID
  } steps[] = {
      {both, {{"item_code", true}, {"item_num", true}}},
      // Lines swapped, and a name spelt in other capitals.
      {index("item_NUM", "num") + index("item_code", "code", " unique_keys=\"true\""),
       {{"item_code", true}, {"item_NUM", true}}},
      // Another field, or no longer unique: another index.
      {index("item_code", "code") + index("item_num", "qty"), {{"item_code", false}, {"item_num", false}}},
  };
  for (const Step& step : steps) {
    write(step.indexes);
    // Each step from the first build's structure.
    ASSERT_TRUE(Build(problems)) << (problems.empty() ? "" : problems[0]);
    const std::map<std::string, std::string> now = IndexUUIDs(target);
    for (const auto& [name, kept] : step.kept) {
      ASSERT_TRUE(now.count(name)) << name;
      std::string lower = name;
      for (char& c : lower) c = char(std::tolower(c));
      EXPECT_EQ(now.at(name) == first.at(lower), kept) << step.indexes << ": " << name;
    }
    write(both);
    ASSERT_TRUE(Build(problems));
    if (&step != &steps[2]) {
      ASSERT_EQ(IndexUUIDs(target), first);
    }
  }
}

// A rebuild's warnings name the line of the table or field, and the table and field built before
// whose number it takes: a table given another's id took that one's fields' kinds for its own.
TEST_F(StructureBuilder, RebuildWarningsNameTheLineAndWhatTheNumberWasBefore) {
  const std::string xml = (fs::path(source) / "structure.xml").string();
  auto buildWarnings = [&](const std::string& text) {
    QzStructureBuilderWriteText(xml, text);
    std::vector<std::string> problems;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(Build(problems)) << (problems.empty() ? "" : problems[0]);
    return ::testing::internal::GetCapturedStderr();
  };
  buildWarnings("<base>\n<table name=\"Loan\">\n  <field name=\"due\" type=\"8\"/>\n</table>\n"
                "<table name=\"Book\">\n  <field name=\"title\" type=\"10\"/>\n</table>\n</base>\n");
  std::string said = buildWarnings("<base>\n<table name=\"Loan\">\n  <field name=\"due\" type=\"8\"/>\n</table>\n"
                                   "<table name=\"Book\">\n  <field name=\"title\" type=\"14\"/>\n</table>\n</base>\n");
  EXPECT_NE(said.find(xml + ":6: warning: the field \"title\" of the table \"Book\" was of type 10, now 14: "), std::string::npos)
      << said;
  said = buildWarnings("<base>\n<table name=\"Book\" id=\"1\">\n  <field name=\"heading\" id=\"1\" type=\"10\"/>\n"
                       "</table>\n</base>\n");
  EXPECT_NE(said.find(xml + ":2: warning: the table \"Book\" has the number 1 of the table \"Loan\" built before: the "
                            "records a data file holds for \"Loan\" are now those of \"Book\""),
            std::string::npos)
      << said;
  EXPECT_NE(said.find(xml + ":3: warning: the field \"heading\" of the table \"Book\" has the number 1 of the field \"due\" "
                            "of the table \"Loan\" built before, which was of type 8, now 10: "),
            std::string::npos)
      << said;
}

// A structure built before that cannot be read would leave the build numbering by position,
// silently: it says so, and keeps the damaged file beside for its numbers.
TEST_F(StructureBuilder, ADamagedStructureBuiltBeforeIsSaidAndKept) {
  QzStructureBuilderWriteText(fs::path(source) / "structure.xml",
                              "<base><table name=\"Book\"><field name=\"title\" type=\"10\"/></table></base>");
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << (problems.empty() ? "" : problems[0]);
  fs::resize_file(target, fs::file_size(target) / 2);
  const std::string damaged = FileBytes(target);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(Build(problems)) << (problems.empty() ? "" : problems[0]);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(target + ": warning: the structure built before cannot be read, so its tables and fields are "
                               "numbered as they stand in structure.xml"),
            std::string::npos)
      << said;
  EXPECT_EQ(FileBytes(target + ".unreadable"), damaged);
  EXPECT_EQ(FieldNumbers(target, "Book"), (std::vector<std::string>{"title"}));
}

// The mistakes a newcomer makes in the sources, each with the message the build gives: the thing
// named, in its file at its line, with the nearest known name where one is near.
TEST_F(StructureBuilder, EachSourceMistakeIsNamedWithItsFileLineAndTheNearestKnownName) {
  const std::string library =
      "<base>\n"
      "  <table name=\"Book\">\n"
      "    <field name=\"title\" type=\"10\"/>\n"
      "    <field name=\"author\" type=\"10\"/>\n"
      "    <field name=\"id\" type=\"4\"/>\n"
      "  </table>\n"
      "  <table name=\"Loan\">\n"
      "    <field name=\"book_id\" type=\"4\"/>\n"
      "  </table>\n"
      "%RELATION%"
      "</base>\n";
  const std::string relation =
      "  <relation name_Nto1=\"loan_book\" name_1toN=\"book_loans\">\n"
      "    <related_field kind=\"source\"><field_ref name=\"%SOURCE%\"><table_ref name=\"Loan\"/></field_ref></related_field>\n"
      "    <related_field kind=\"destination\"><field_ref name=\"%DESTINATION%\"><table_ref name=\"%TABLE%\"/></field_ref>"
      "</related_field>\n"
      "  </relation>\n";
  auto with = [](std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  auto structure = [&](const std::string& from, const std::string& to, const std::string& source = "book_id",
                       const std::string& destination = "id", const std::string& table = "Book") {
    return with(with(with(with(with(library, "%RELATION%", relation), "%SOURCE%", source), "%DESTINATION%", destination),
                     "%TABLE%", table),
                from, to);
  };
  const std::string xml = "structure.xml", method = "methods/Lend.txt";
  struct Case {
    std::string file;     // the source file with the mistake
    std::string text;     // its text
    std::string problem;  // the problem the build must give first, after the folder's path
  };
  std::vector<Case> cases = {
      {xml, structure("\"title\" type=\"10\"", "\"title\" type=\"10\" uniqe=\"true\""),
       "structure.xml:3: the field \"title\" of the table \"Book\": \"uniqe\" is not an attribute of <field> (the nearest "
       "is \"unique\"; its attributes: name, id, uuid, type, limiting_length, never_null, unique, autosequence, styled_text, "
       "store_as_UUID, subtable_id)"},
      {xml, structure("\"author\" type=\"10\"", "\"author\" type=\"10\" limiting_lenght=\"80\""),
       "structure.xml:4: the field \"author\" of the table \"Book\": \"limiting_lenght\" is not an attribute of <field> (the "
       "nearest is \"limiting_length\";"},
      {xml, structure("<field name=\"book_id\"", "<feild name=\"book_id\""),
       "structure.xml:8: <table> holds no <feild> (the nearest is <field>); it holds <field>, <table_extra>"},
      {xml, with(structure("<relation ", "<relaton "), "</relation>", "</relaton>"),
       "structure.xml:10: <base> holds no <relaton> (the nearest is <relation>)"},
      {xml, structure("\"id\" type=\"4\"", "\"id\" type=\"99\""),
       "structure.xml:5: the field \"id\" of the table \"Book\": type=\"99\" is not a field type (1 Boolean, 2 Byte, 3 "
       "Integer, 4 Long Integer,"},
      {xml, structure("\"id\" type=\"4\"", "\"id\" type=\"4\" unique=\"yes\""),
       "structure.xml:5: the field \"id\" of the table \"Book\": unique=\"yes\" is neither \"true\" nor \"false\""},
      {xml, structure("", "", "bok_id"),
       "structure.xml:11: the relation \"loan_book\" names the field \"bok_id\" of the table \"Loan\", which that table "
       "has not (the nearest is \"book_id\")"},
      {xml, structure("", "", "book_id", "id", "Bok"),
       "structure.xml:12: the relation \"loan_book\" names the table \"Bok\", which the structure has not (the nearest is "
       "\"Book\")"},
      {xml, structure("", "", "book_id", "title"),
       "structure.xml:10: the relation \"loan_book\" joins [Loan]book_id (type 4) to [Book]title (type 10): the two fields of "
       "a relation hold values of one kind"},
      {xml, structure("\"author\" type", "\"Title\" type"),
       "structure.xml:4: the field \"Title\" of the table \"Book\" is named as the field at line 3"},
      {xml, structure("<table name=\"Loan\">", "<table name=\"book\"><field name=\"x\" type=\"4\"/></table><table name=\"Loan\">"),
       "structure.xml:7: the table \"book\" is named as the table at line 2"},
      {xml, with(structure("\"title\" type", "\"title\" id=\"2\" type"), "\"author\" type", "\"author\" id=\"2\" type"),
       "structure.xml:4: the field \"author\" of the table \"Book\" has the id 2 of the field \"title\" at line 3"},
      {method, "ALL RECORDS([Book])\n$t:=[Book]auther\n",
       "methods/Lend.txt:2: \"[Book]auther\": the table \"Book\" has no field \"auther\" (the nearest is \"author\").\n"
       "  $t:=[Book]auther"},
      {method, "$t:=[Bok]title\n", "methods/Lend.txt:1: \"[Bok]title\": the structure has no table \"Bok\" (the nearest is \"Book\")."},
      {method, "vDays:=0\nvDays=14\n",
       "methods/Lend.txt:2: A statement cannot compare: \"=\" compares, \":=\" assigns (vDays:=14)."},
      {method, "ALRT(\"Lent\")\n", "methods/Lend.txt:1: \"ALRT\" is neither a command nor a project method (the nearest is \"Alert\")."},
      {method, "$n:=0\nWhile ($n<3)\nIf ($n=1)\n$n:=$n+1\nEnd while\n",
       "methods/Lend.txt:3: The If is not closed by End if.\n  If ($n=1)"},
      {xml, structure("<table name=\"Book\">", "<table name=\"Book\" id=\"40000\">"),
       "structure.xml:2: the table \"Book\": id=\"40000\" is not a table number from 1 to 32767"},
      {xml, structure("\"author\" type=\"10\"", "\"author\" type=\"10\" limiting_length=\"-5\""),
       "structure.xml:4: the field \"author\" of the table \"Book\": limiting_length=\"-5\" is not a length in characters "
       "from 0 to 32767 (0: no limit)"},
      {xml, structure("\"id\" type=\"4\"", "\"id\" type=\"alpha\""),
       "structure.xml:5: the field \"id\" of the table \"Book\": type=\"alpha\" is not a field type (1 Boolean, 2 Byte,"},
      {method, "C_LONGINT($n)\n",
       "methods/Lend.txt:1: \"C_LONGINT\" is neither a command nor a project method (the commands with \"longint\" in their "
       "name: Longint array, Declare longint,"},
      {method, "DIALOG(\"Input\")\n",
       "methods/Lend.txt:1: \"DIALOG\" is neither a command nor a project method (the commands with \"dialog\" in their name: "
       "Form dialog)."},
      {method, "While (True)\nEnd whle\n",
       "methods/Lend.txt:2: \"End whle\" is neither a command nor a project method (the nearest is \"End while\")."},
      {method, "# lend a book\n$n:=1\n", "methods/Lend.txt:1: \"#\" does not start a comment: a comment starts with \"//\"."},
  };
  // Ids past the engine's numbers, or none at all, were refused as "invalid argument" or ignored.
  for (const std::string id : {"32768", "99999999999", "0", "-3"})
    cases.push_back({xml, structure("\"title\" type", "\"title\" id=\"" + id + "\" type"),
                     "structure.xml:3: the field \"title\" of the table \"Book\": id=\"" + id +
                         "\" is not a field number from 1 to 32767"});
  for (const Case& c : cases) {
    fs::remove_all(source);
    QzStructureBuilderWriteText(fs::path(source) / "structure.xml", structure("", ""));
    QzStructureBuilderWriteText(fs::path(source) / c.file, c.text);
    std::vector<std::string> problems;
    EXPECT_FALSE(Build(problems)) << c.problem;
    ASSERT_FALSE(problems.empty()) << c.problem;
    EXPECT_EQ(problems[0].rfind(source + "/" + c.problem, 0), 0u) << problems[0] << "\nwanted: " << c.problem;
    // One mistake, one problem: nothing reported for what follows from it.
    EXPECT_EQ(problems.size(), 1u) << c.problem << (problems.size() > 1 ? "\nthen: " + problems[1] : "");
  }
}

TEST(ProgramLanguage, KeepsTheTextsTheProgramReadFromTheSameResources) {
  const std::string resources = QZ_SOURCE_DIR "/app/Resources";
  VQzLocalizationManager* before = VQzLocalizationManager::GetApplicationManager();
  if (before) before->Retain();
  auto read = VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager);
  ASSERT_EQ(read->LoadLocalizationFolder(resources), nexa::VE_OK);
  VQzLocalizationManager::SetApplicationManager(read.Get());
  ASSERT_TRUE(LoadProgramLanguage(resources));
  EXPECT_EQ(VQzLocalizationManager::GetApplicationManager(), read.Get());
  // Named but not read (a database gives its folder to an empty manager): read here.
  auto named = VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager);
  named->SetResourcesFolder(resources);
  VQzLocalizationManager::SetApplicationManager(named.Get());
  ASSERT_TRUE(LoadProgramLanguage(resources));
  EXPECT_NE(VQzLocalizationManager::GetApplicationManager(), named.Get());
  EXPECT_TRUE(VQzLocalizationManager::GetApplicationManager()->HasReadTextsOf(resources));
  VQzLocalizationManager::SetApplicationManager(before);
  if (before) before->Release();
}

}  // namespace
