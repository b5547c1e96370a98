// The web services' own pieces: the published arguments and their stored form, reading SOAP
// requests, faults, and values as SOAP carries them.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/VQzTokens.h"
#include "design/VMethodList.h"
#include "resources/QzResourceTypes.h"
#include "resources/CPseudoResManager.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueCell.h"
#include "platform/components/IHTTPHandlers.h"
#include "platform/components/VHTTPMessage.h"
#include "web/SOAPServer.h"
#include "security/VSecurityManager.h"
#include "web/VProcInfoManager.h"
#include "web/VWebServer.h"
#include "web/VWebSettings.h"
#include "xml/XMLMgr.h"

using nexa::VString;

namespace {

std::vector<uint8_t> Bytes(const char* text, size_t size) { return std::vector<uint8_t>(text, text + size); }

}  // namespace

TEST(ProcInfoTest, ArgumentsKeepTheirDefaultNamesAndTheirStoredForm) {
  VProcInfoCell cell(5, nullptr);
  VProcInfoArgument* result = cell.FindOrAddArgumentByIndex(0);
  result->fIndex = 0;
  result->fDirection = 1;
  result->fValueType = VT_LONGINT;
  for (nexa::sWORD n : {1, 2}) {
    VProcInfoArgument* a = cell.FindOrAddArgumentByIndex(n);
    a->fIndex = n;
    a->fValueType = VT_UNITEXT;
  }
  VProcInfoArgument* variable = cell.AddArgument();
  variable->fName = VString("total");
  variable->fVariableName = VString("vTotal");
  variable->fDirection = 1;
  variable->fValueType = VT_REAL;
  EXPECT_EQ(cell.FindOrAddArgumentByIndex(2), cell.fArguments[2].get()) << "found, not added again";
  EXPECT_EQ(cell.MaxInputIndex(), 2);
  EXPECT_EQ(cell.FindInputArgumentByName(VString("QUAZ_ARG1")), cell.fArguments[1].get());
  EXPECT_EQ(cell.FindInputArgumentByName(VString("total")), nullptr) << "an output is no input";
  EXPECT_TRUE(cell.fArguments[1]->IsParameter());
  EXPECT_FALSE(cell.fArguments[0]->IsParameter()) << "the result is an output whatever its index";

  // The UTF-8 marker first (a text a reader that does not know it skips), the records, then an
  // empty text.
  const char stored[] = "\xEF\xBB\xBF\0OUT\0Quaz_arg0\0$0\0" "9\0IN\0Quaz_arg1\0$1\0" "33\0IN\0Quaz_arg2\0$2\0"
                        "33\0OUT\0total\0vTotal\0" "1\0";
  EXPECT_EQ(cell.SaveArguments(), Bytes(stored, sizeof stored)) << "marker, records, then an empty text";

  VProcInfoCell read(5, nullptr);
  read.LoadArguments(Bytes(stored, sizeof stored));
  ASSERT_EQ(read.fArguments.size(), 4u);
  EXPECT_EQ(read.fArguments[0]->fIndex, 0);
  EXPECT_TRUE(read.fArguments[0]->IsOutput());
  EXPECT_EQ(read.fArguments[2]->fIndex, 2);
  EXPECT_EQ(read.fArguments[2]->fValueType, VT_UNITEXT);
  EXPECT_EQ(read.fArguments[3]->fIndex, -1);
  EXPECT_EQ(read.fArguments[3]->GetVariableName().ToUTF8(), "vTotal");

  // Directions in any case; an unknown direction text is skipped on its own.
  const char odd[] = "in\0a\0$3\0" "1\0junk\0out\0b\0vB\0" "2\0";
  VProcInfoCell lenient(6, nullptr);
  lenient.LoadArguments(Bytes(odd, sizeof odd));
  ASSERT_EQ(lenient.fArguments.size(), 2u);
  EXPECT_EQ(lenient.fArguments[0]->fIndex, 3);
  EXPECT_FALSE(lenient.fArguments[0]->IsOutput());
  EXPECT_TRUE(lenient.fArguments[1]->IsOutput());
}

TEST(ProcInfoTest, StoredNamesReadBackInTheCharacterSetTheyWereWrittenIn) {
  VProcInfoCell cell(7, nullptr);
  VProcInfoArgument* price = cell.AddArgument();
  price->fName = VString("prix_\u00E9t\u00E9");
  price->fVariableName = VString("vPrix\u00C9");
  price->fDirection = 1;
  price->fValueType = VT_REAL;
  const std::vector<uint8_t> written = cell.SaveArguments();
  const char utf8[] = "\xEF\xBB\xBF\0OUT\0prix_\xC3\xA9t\xC3\xA9\0vPrix\xC3\x89\0" "1\0";
  EXPECT_EQ(written, Bytes(utf8, sizeof utf8));
  VProcInfoCell again(7, nullptr);
  again.LoadArguments(written);
  ASSERT_EQ(again.fArguments.size(), 1u);
  EXPECT_EQ(again.fArguments[0]->GetName().ToUTF8(), "prix_\u00E9t\u00E9");
  EXPECT_EQ(again.fArguments[0]->GetVariableName().ToUTF8(), "vPrix\u00C9");
  // Without the marker the texts are the Mac character set's: 0x8E is e acute, 0x83 E acute.
  const char mac[] = "OUT\0prix_\x8Et\x8E\0vPrix\x83\0" "1\0";
  VProcInfoCell legacy(7, nullptr);
  legacy.LoadArguments(Bytes(mac, sizeof mac));
  ASSERT_EQ(legacy.fArguments.size(), 1u);
  EXPECT_EQ(legacy.fArguments[0]->GetName().ToUTF8(), "prix_\u00E9t\u00E9");
  EXPECT_EQ(legacy.fArguments[0]->GetVariableName().ToUTF8(), "vPrix\u00C9");
  // A name of 300 characters of two bytes each is cut at 255 bytes between two characters.
  std::string longName;
  for (int i = 0; i < 300; ++i) longName += "\xC3\xA9";
  price->fName = VString(longName.c_str());
  const std::vector<uint8_t> cut = cell.SaveArguments();
  const size_t name = 4 + 4;  // after the marker's text and "OUT"
  size_t end = name;
  while (cut[end] != 0) ++end;
  EXPECT_EQ(end - name, 254u);
}

TEST(ProcInfoTest, ACellDroppedDuringACallLivesUntilNoCallRuns) {
  VProcInfoManager registry(nullptr);
  auto make = [](const char* name) {
    auto cell = std::make_unique<VProcInfoCell>(5, nullptr);
    cell->fName = VString(name);
    return cell;
  };
  registry.InsertCell(make("first"));
  VProcInfoCell* held = registry.FindCell(nullptr, 5);
  registry.CallStarted();
  registry.CallStarted();
  // Replaced, then removed (no longer offered): the calls still read what they hold.
  registry.InsertCell(make("second"));
  EXPECT_EQ(held->fName.ToUTF8(), "first");
  VProcInfoCell* second = registry.FindCell(nullptr, 5);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->fName.ToUTF8(), "second");
  registry.RemoveCell(nullptr, 5);
  EXPECT_EQ(registry.FindCell(nullptr, 5), nullptr);
  EXPECT_EQ(second->fName.ToUTF8(), "second");
  EXPECT_EQ(held->fName.ToUTF8(), "first");
  EXPECT_EQ(registry.GetRetiredCount(), 2u);
  registry.CallEnded();
  EXPECT_EQ(registry.GetRetiredCount(), 2u);
  registry.CallEnded();
  EXPECT_EQ(registry.GetRetiredCount(), 0u);
  // With no call under way nothing is kept.
  registry.InsertCell(make("third"));
  registry.InsertCell(make("fourth"));
  registry.RemoveCell(nullptr, 5);
  EXPECT_EQ(registry.GetRetiredCount(), 0u);
}

namespace {

const char* kTotalStructure = R"(<base name="Totals"><table name="T"><field name="f" type="10"/></table></base>)";

// The value type of the method's result as its cell has it; -1 without a cell or a result.
int ResultType(VProcInfoManager& registry, VQzDatabase* database, nexa::sLONG id) {
  VProcInfoCell* cell = registry.FindCell(database, id);
  VProcInfoArgument* result = cell ? cell->FindArgumentByIndex(0) : nullptr;
  return result ? int(result->fValueType) : -1;
}

std::string SavedArguments(VQzDatabase* database, nexa::sLONG id) {
  std::vector<nexa::uBYTE> bytes;
  if (!database->GetPseudoResourceManager()->GetResource(kResType_ProcInfo, id, bytes)) return "none";
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// What a method publishes follows its code and its offer as they are stored, 'PrTo' included, with
// no request in between; a 'PrTo' older than the code (stored without it) is not served again.
TEST(ProcInfoTest, PublishedArgumentsFollowTheStoredMethodAndAnOlderSavedFormIsReadAgain) {
  DatabaseCommandRunner db(kTotalStructure,
                           {{"methods/soap_total.txt",
                             "//%attributes = {\"publishedSoap\":true,\"publishedWsdl\":true}\rDeclare longint($0)\r$0:=1"}});
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  VQzDatabase* database = db.Database();
  VProcInfoManager* registry = VProcInfoManager::Get();
  ASSERT_NE(registry, nullptr);
  const nexa::sLONG id = database->GetMethodList()->FindIdByName(VString("soap_total"));
  ASSERT_NE(id, 0);
  EXPECT_EQ(ResultType(*registry, database, id), VT_LONGINT);

  // The method editor, a design tool or Set method text stores new code.
  ASSERT_TRUE(db.Define("soap_total", "Declare real($0)\r$0:=1.5"));
  EXPECT_EQ(ResultType(*registry, database, id), VT_REAL);
  const char real[] = "OUT\0Quaz_arg0\0$0\0" "1\0";
  EXPECT_NE(SavedArguments(database, id).find(std::string(real, sizeof real)), std::string::npos);

  // No longer offered, then offered again.
  ASSERT_TRUE(database->GetMethodList()->SetPublishedAsWebService(id, false, false));
  EXPECT_EQ(registry->FindCell(database, id), nullptr);
  ASSERT_TRUE(database->GetMethodList()->SetPublishedAsWebService(id, true, true));
  EXPECT_EQ(ResultType(*registry, database, id), VT_REAL);

  // Code stored behind the registry's back, after its 'PrTo': the next start reads the code.
  nexa::VRefPtr<VQzTokens> text = db.Parse("Declare text($0)\r$0:=\"t\"");
  ASSERT_TRUE(text);
  std::vector<uint8_t> code;
  ASSERT_TRUE(text->Serialize(code));
  CPseudoResManager* resources = database->GetPseudoResourceManager();
  ASSERT_EQ(resources->WriteResource(kResType_MethodCode, id, code.data(), code.size()), 0);
  VProcInfoManager restarted(database);
  restarted.LoadAllFromResources();
  EXPECT_EQ(ResultType(restarted, database, id), VT_UNITEXT);
  const char text33[] = "OUT\0Quaz_arg0\0$0\0" "33\0";
  EXPECT_NE(SavedArguments(database, id).find(std::string(text33, sizeof text33)), std::string::npos)
      << "saved again with the code";

  // A 'PrTo' newer than the code is what the method publishes.
  const char named[] = "\xEF\xBB\xBF\0OUT\0total\0$0\0" "33\0";
  ASSERT_EQ(resources->WriteResource(kResType_ProcInfo, id, named, sizeof named), 0);
  VProcInfoManager again(database);
  again.LoadAllFromResources();
  VProcInfoCell* cell = again.FindCell(database, id);
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(cell->fArguments.size(), 1u);
  EXPECT_EQ(cell->fArguments[0]->GetName().ToUTF8(), "total");
}

// A request walks the methods only once something in the structure moved, and answering it writes
// nothing: what changed behind the registry's back is followed in memory.
TEST(ProcInfoTest, RequestsWalkTheMethodsOnlyAfterAChangeAndWriteNothing) {
  DatabaseCommandRunner db(kTotalStructure,
                           {{"methods/soap_total.txt",
                             "//%attributes = {\"publishedSoap\":true,\"publishedWsdl\":true}\rDeclare longint($0)\r$0:=1"},
                            {"methods/helper.txt", "ALERT(\"h\")"}});
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  VQzDatabase* database = db.Database();
  const nexa::sLONG id = database->GetMethodList()->FindIdByName(VString("soap_total"));
  ASSERT_NE(id, 0);
  VProcInfoManager* registry = VProcInfoManager::Get();
  ASSERT_NE(registry, nullptr);
  ASSERT_NE(registry->FindCellByName(VString("SOAP_TOTAL")), nullptr);
  const nexa::sLONG8 reads = db.Engine()->CountResourceReads();
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(VProcInfoManager::Get(), registry);
    EXPECT_NE(registry->FindCellByName(VString("soap_total")), nullptr);
  }
  EXPECT_EQ(db.Engine()->CountResourceReads(), reads) << "requests without a change read the structure";
  EXPECT_EQ(registry->FindCellByName(VString("helper")), nullptr) << "not offered";

  // Code stored behind the registry's back: the next request serves it, its 'PrTo' is left as it was.
  const std::string saved = SavedArguments(database, id);
  nexa::VRefPtr<VQzTokens> text = db.Parse("Declare real($0)\r$0:=1.5");
  ASSERT_TRUE(text);
  std::vector<uint8_t> code;
  ASSERT_TRUE(text->Serialize(code));
  ASSERT_EQ(database->GetPseudoResourceManager()->WriteResource(kResType_MethodCode, id, code.data(), code.size()), 0);
  ASSERT_EQ(VProcInfoManager::Get(), registry);
  EXPECT_EQ(ResultType(*registry, database, id), VT_REAL);
  EXPECT_EQ(SavedArguments(database, id), saved);

  // Renamed: found under its new name only.
  ASSERT_TRUE(database->GetMethodList()->RenameMethod(id, VString("soap_sum")));
  ASSERT_EQ(VProcInfoManager::Get(), registry);
  EXPECT_NE(registry->FindCellByName(VString("soap_sum")), nullptr);
  EXPECT_EQ(registry->FindCellByName(VString("soap_total")), nullptr);
}

TEST(ProcInfoTest, OnlyNamesThatCanBeXMLTagsArePublished) {
  struct {
    const char* name;
    bool ok;
  } cases[] = {{"Add", true}, {"add_2", true}, {"2add", false}, {"add two", false}, {"", false}};
  for (auto c : cases) EXPECT_EQ(IsPublishableName(VString(c.name)), c.ok) << c.name;
}

TEST(SOAPRequestTest, ReadsTheCallOrSaysWhyNot) {
  SOAP_Handlers call;
  ASSERT_TRUE(call.Parse(
      "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Header/><s:Body>"
      "<m:Add xmlns:m=\"urn:calc\"><a>2.5</a><b>4</b><list><item>x</item><item>y</item></list></m:Add>"
      "</s:Body></s:Envelope>"));
  EXPECT_EQ(call.fMethodName.ToUTF8(), "Add");
  EXPECT_EQ(call.fMethodNamespace.ToUTF8(), "urn:calc");
  ASSERT_EQ(call.fArguments.size(), 3u);
  EXPECT_EQ(call.fArguments[1].text.ToUTF8(), "4");
  ASSERT_EQ(call.fArguments[2].items.size(), 2u);
  EXPECT_EQ(call.fArguments[2].items[1].ToUTF8(), "y");

  struct {
    const char* what;
    const char* body;
    const char* reason;  // part of the description
  } refused[] = {
      {"not XML", "<Envelope><Body>", "line"},
      {"not an envelope", "<html/>", "not a SOAP envelope"},
      {"an outside entity",
       "<!DOCTYPE e [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><Envelope><Body><m>&x;</m></Body></Envelope>", ""},
      {"entities that grow",
       "<!DOCTYPE e [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><Envelope><Body><m>&c;&c;&c;</m></Body></Envelope>",
       ""},
  };
  for (auto r : refused) {
    SOAP_Handlers bad;
    EXPECT_FALSE(bad.Parse(r.body)) << r.what;
    EXPECT_TRUE(bad.fError) << r.what;
    EXPECT_NE(bad.fErrorDescription.ToUTF8().find(r.reason), std::string::npos) << r.what << ": " << bad.fErrorDescription.ToUTF8();
    EXPECT_TRUE(bad.fMethodName.IsEmpty()) << r.what;
  }
}

// What a published method's parameter or variable gets of a received argument, by its declared
// type: a scalar from its text, XML as text or a new document, an array of the items.
TEST(SOAPRequestTest, ArgumentsBindAsTheirDeclaredTypes) {
  SOAP_Handlers call;
  ASSERT_TRUE(call.Parse(
      "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
      "<m:Add xmlns:m=\"urn:calc\"><a>2.5</a><list><item>7</item><item>y</item><item>-3</item></list></m:Add>"
      "</s:Body></s:Envelope>"));
  ASSERT_EQ(call.fArguments.size(), 2u);
  const SOAPReceivedArgument* a = &call.fArguments[0];
  const SOAPReceivedArgument* list = &call.fArguments[1];
  struct {
    const SOAPReceivedArgument* received;
    uint8_t type;
    const char* text;  // SOAPValueText of the bound value (an array's: its count)
  } cases[] = {
      {a, VT_REAL, "2.5"},         {a, VT_LONGINT, "2"},           {a, VT_TEXT, "2.5"},
      {list, VT_ARRAY_LONGINT, "3"}, {list, VT_ARRAY_TEXT, "3"},   {nullptr, VT_ARRAY_REAL, "0"},
      {nullptr, VT_LONGINT, "0"},  {list, kSOAPType_XMLText, "<item>7</item>"},
  };
  for (const auto& c : cases) {
    ValueCell cell{};
    ASSERT_TRUE(SOAPArgumentToCell(c.received, c.type, &cell)) << int(c.type);
    EXPECT_EQ(SOAPValueText(cell).ToUTF8(), c.text) << int(c.type);
    ClearValueCell(&cell);
  }
  ValueCell cell{};
  ASSERT_TRUE(SOAPArgumentToCell(list, VT_ARRAY_LONGINT, &cell));
  ValueCell element{};
  bool owned = false;
  ASSERT_EQ(GetArrayElementCell(&cell, 3, 0, &element, &owned), 0);
  EXPECT_EQ(element.u.longint, -3);
  if (owned) ClearValueCell(&element);
  ClearValueCell(&cell);
  // A DOM reference names the root of a new document, which the method closes.
  ASSERT_TRUE(SOAPArgumentToCell(list, kSOAPType_DOMReference, &cell));
  const nexa::VString reference = SOAPValueText(cell);
  ClearValueCell(&cell);
  std::string xml;
  ASSERT_TRUE(ElementReferenceXML(reference, xml)) << reference.ToUTF8();
  EXPECT_EQ(xml, "<item>7</item>");
  const XMLReference found = DecodeElementReference(reference, false);
  ASSERT_NE(found.doc, nullptr);
  GetXMLManager()->CloseDocument(found.doc);
}

// Ten thousand levels in 70 KB: refused from the parse, before anything walks the tree.
TEST(SOAPRequestTest, NestingPastTheLimitIsRefused) {
  std::string body = "<Envelope><Body><m><a>";
  for (int i = 0; i < 10000; ++i) body += "<x>";
  for (int i = 0; i < 10000; ++i) body += "</x>";
  body += "</a></m></Body></Envelope>";
  SOAP_Handlers deep;
  EXPECT_FALSE(deep.Parse(body));
  EXPECT_TRUE(deep.fError);
  EXPECT_NE(deep.fErrorDescription.ToUTF8().find("nested deeper than 1000 levels"), std::string::npos)
      << deep.fErrorDescription.ToUTF8();
  SOAP_Handlers next;
  EXPECT_TRUE(next.Parse("<Envelope><Body><m><a>1</a></m></Body></Envelope>"));
  EXPECT_EQ(next.fMethodName.ToUTF8(), "m");
}

TEST(SOAPFaultTest, EnvelopesOfBothVersions) {
  nexa::VHTTPRequest request;
  nexa::VHTTPResponse response(&request, nullptr);
  SOAP_Handlers v12;
  v12.fVersion = 1;
  EXPECT_EQ(SendSOAPFaultOfKind(&v12, kSOAPFault_Client, VString("Bad Request."), &response, 0), nexa::MakeHTTPError(500));
  EXPECT_EQ(response.GetResponseStatusCode(), 500);
  EXPECT_EQ(response.GetHeaders().GetHeaderValue("Content-Type"), "application/soap+xml; charset=UTF-8");
  const std::string body12 = response.GetBody();
  EXPECT_NE(body12.find("<SOAP-ENV:Code>\n\t\t\t<SOAP-ENV:Value>SOAP-ENV:Sender</SOAP-ENV:Value>\n\t\t</SOAP-ENV:Code>\n"
                        "\t\t<SOAP-ENV:Reason>Bad Request.</SOAP-ENV:Reason>\n"),
            std::string::npos)
      << body12;

  EXPECT_EQ(SendSOAPFault(nullptr, VString("SOAP-ENV:Server"), VString(), &response, 503), nexa::MakeHTTPError(503));
  EXPECT_EQ(response.GetHeaders().GetHeaderValue("Content-Type"), "text/xml; charset=UTF-8");
  EXPECT_NE(response.GetBody().find("\t\t<faultcode>SOAP-ENV:Server</faultcode>\n\t\t<faultstring>Undefined error.</faultstring>\n"),
            std::string::npos);
  const std::string end = "\t</SOAP-ENV:Fault>\n</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>";
  EXPECT_EQ(response.GetBody().substr(response.GetBody().size() - end.size()), end) << "no line feed at the end";

  struct {
    nexa::sLONG kind, version;
    const char* code;
  } codes[] = {{1, 0, "SOAP-ENV:VersionMismatch"}, {2, 1, "SOAP-ENV:MustUnderstand"}, {3, 0, "SOAP-ENV:Client"},
               {3, 1, "SOAP-ENV:Sender"},          {4, 0, "SOAP-ENV:Server"},         {9, 1, "SOAP-ENV:Receiver"}};
  for (auto c : codes) EXPECT_EQ(SOAPFaultCode(c.kind, c.version).ToUTF8(), c.code) << c.kind << " " << c.version;
}

TEST(SOAPFaultTest, CompressionWhenTheClientTakesIt) {
  struct {
    const char* header;
    const char* value;
    bool accepted;
  } cases[] = {{"X-QZWS-Compression", "DEFLATE", true}, {"User-Agent", "Qz_HTTP_Client/1", true},
               {"Accept-Encoding", "gzip", true},         {"Accept-Encoding", "br", false},
               {"X-Other", "deflate", false}};
  for (auto c : cases) {
    nexa::VHTTPRequest request;
    nexa::VHTTPHeader headers;
    headers.SetHeaderValue(c.header, c.value);
    request.Init("POST", "/qzsoap", "HTTP/1.1", headers, "", "127.0.0.1", "127.0.0.1", 80, false);
    EXPECT_EQ(ClientAcceptsCompression(&request), c.accepted) << c.header << ": " << c.value;
  }
}

TEST(SOAPValueTest, TextsOfTheValueTypesBothWays) {
  struct {
    uint8_t type;
    const char* text;
    const char* back;  // the value's text after the trip
  } cases[] = {
      {VT_REAL, "2.5", "2.5"},          {VT_REAL, "0.1", "0.1"},       {VT_LONGINT, "-42", "-42"},
      {VT_BOOLEAN, "false", "false"},   {VT_BOOLEAN, "0", "false"},    {VT_BOOLEAN, "yes", "true"},
      {VT_DATE, "2024-02-29", "2024-02-29"}, {VT_DATE, "29/02/2024", "0000-00-00"},
      {VT_TIME, "13:05:09", "13:05:09"}, {VT_UNITEXT, "a<b", "a<b"},   {VT_LONG8, "9007199254740993", "9007199254740993"},
      {VT_BLOB, "aGVsbG8=", "hello"},   {VT_BLOB, "not base64!", ""},
  };
  for (auto c : cases) {
    ValueCell cell{};
    SOAPTextToCell(VString(c.text), c.type, &cell);
    EXPECT_EQ(SOAPValueText(cell).ToUTF8(), c.back) << int(c.type) << " " << c.text;
    ClearValueCell(&cell);
  }
  // Hours past a time's range (a client's to choose) stop at its end instead of overflowing.
  ValueCell late{};
  SOAPTextToCell(VString("999999999999:00:00"), VT_TIME, &late);
  EXPECT_EQ(late.u.time, std::numeric_limits<nexa::sLONG>::max());
  ClearValueCell(&late);
  EXPECT_STREQ(XSDTypeName(VT_BLOB), "base64Binary");
  EXPECT_STREQ(XSDTypeName(VT_ARRAY_REAL), "float");
  EXPECT_EQ(XSDTypeName(VT_PICTURE), nullptr);
  EXPECT_STREQ(ArrayItemTypeName(VT_ARRAY_LONGINT), "int");
  EXPECT_STREQ(ArrayItemTypeName(VT_ARRAY_UNITEXT), "string");
}

namespace {

// A published method that notes it ran, in a database whose group Callers holds bob only.
const char* kAccessStructure = R"(<base name="Access"><table name="T"><field name="f" type="10"/></table></base>)";
const std::map<std::string, std::string> kAccessFiles = {
    {"methods/soap_mark.txt",
     "//%attributes = {\"publishedSoap\":true,\"publishedWsdl\":true}\rDeclare longint($0)\rText to document(\"ran.txt\";\"ran\")\r$0:=7"},
    {"users.xml", "<users><user name=\"alice\" password=\"a\"/>"
                  "<user name=\"bob\" password=\"b\"/><group name=\"Callers\"><member name=\"bob\"/></group></users>"}};

std::string CallMark(nexa::sLONG status) {
  nexa::VHTTPHeader headers;
  headers.SetHeaderValue("Content-Type", "text/xml; charset=UTF-8");
  nexa::VHTTPRequest request;
  request.Init("POST", "/qzsoap", "HTTP/1.1", headers,
               "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><m:soap_mark xmlns:m=\"urn:t\"/>"
               "</s:Body></s:Envelope>",
               "127.0.0.1", "127.0.0.1", 80, false);
  nexa::VHTTPResponse response(&request, nullptr);
  CallSOAPMethod(&response);
  EXPECT_EQ(response.GetResponseStatusCode(), status) << response.GetBody();
  return response.GetBody();
}

}  // namespace

TEST(SOAPAccessTest, OnlyUsersOfTheSOAPGranterCallAMethod) {
  DatabaseCommandRunner db(kAccessStructure, kAccessFiles);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  VSecurityManager* security = db.Database()->GetSecurityManager();
  ASSERT_NE(security, nullptr);
  const nexa::sLONG callers = security->GetGroupIDByName(VString("Callers"));
  ASSERT_NE(callers, 0);
  security->SetAccessGranterGroup(3001, callers, nullptr);
  // Granters count once the Designer has a password.
  ASSERT_TRUE(security->SetUserPassword(1, VString("d"), VString("Access")));
  VWebSettings& settings = VWebServer::Get().GetSettings();
  const nexa::sLONG before = settings.GetGenericWebUser(), kind = settings.GetWebPasswordKind();
  // Without web passwords, requests run as the generic web user: alice is no caller.
  settings.SetWebPasswordKind(0);
  settings.SetGenericWebUser(security->FindUserID(1, VString("alice")));
  const std::string refused = CallMark(500);
  EXPECT_NE(refused.find("<faultstring>The user may not call the web services of this server.</faultstring>"),
            std::string::npos)
      << refused;
  const std::filesystem::path ran = std::filesystem::path(db.Folder()) / "ran.txt";
  EXPECT_FALSE(std::filesystem::exists(ran)) << "the method never ran";
  settings.SetGenericWebUser(security->FindUserID(1, VString("bob")));
  EXPECT_NE(CallMark(200).find(">7</Quaz_arg0>"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(ran));
  settings.SetGenericWebUser(before);
  settings.SetWebPasswordKind(kind);
}
