// The SOAP client: the envelope it writes, the answers it reads, and calls to a spyne service on
// loopback (skipped when python3-spyne is missing).
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <cstring>
#include <string>

#include "language/values/ValueCell.h"
#include "platform/vuzorere/MacMemory.h"
#include "web/VQzHTTPClient.h"
#include "web/VSOAPClient.h"
#include "web/tests/SpynePeer.h"
#include "xml/XMLMgr.h"

namespace {

struct SOAPClientRef {
  SOAPClientRef() : client(new VSOAPClient()) {}
  ~SOAPClientRef() { client->Release(); }
  VSOAPClient* operator->() { return client; }
  VSOAPClient* client;
};

VSOAPArgument SOAPTestArgument(const char* name, uint8_t type, const std::string& text,
                               std::vector<std::string> items = {}) {
  VSOAPArgument argument;
  argument.fName = name;
  argument.fValueType = type;
  argument.fText = text;
  argument.fIsArray = !items.empty();
  argument.fItems = std::move(items);
  return argument;
}

TEST(SOAPClientTest, WritesTheEnvelopeOfEachVersion) {
  SOAPClientRef client;
  client->DeclareArgument(SOAPTestArgument("name", VT_UNITEXT, "<Ada & Bo>"));
  client->DeclareArgument(SOAPTestArgument("counts", VT_ARRAY_LONGINT, "", {"1", "2", "3"}));
  EXPECT_EQ(client->WriteEnvelope("greet", "urn:a\"b"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<SOAP-ENV:Envelope "
            "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
            "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n<SOAP-ENV:Body>\n"
            "<mns:greet xmlns:mns=\"urn:a&quot;b\">\n<name xsi:type=\"xsd:string\">&lt;Ada &amp; Bo&gt;</name>\n"
            "<counts SOAP-ENC:arrayType=\"xsd:int[3]\">\n\t<item1>1</item1>\n\t<item2>2</item2>\n\t<item3>3</item3>\n"
            "</counts>\n</mns:greet>\n</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>");
  client->SetOption(3, 1);
  std::string v12 = client->WriteEnvelope("greet", "urn:x");
  EXPECT_NE(v12.find("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
                     "xmlns:SOAP-ENC=\"http://www.w3.org/2003/05/soap-encoding\""),
            std::string::npos);
  EXPECT_NE(v12.find("<mns:greet SOAP-ENV:encodingStyle=\"http://www.w3.org/2003/05/soap-encoding\" xmlns:mns=\"urn:x\">"),
            std::string::npos);
  EXPECT_NE(v12.find("<counts SOAP-ENC:itemType=\"xsd:int\" SOAP-ENC:arraySize=\"3\">\n\t<item>1</item>\n"),
            std::string::npos);
}

TEST(SOAPClientTest, NamesThatAreNoXMLNamesAreRefused) {
  SOAPClientRef client;
  ValueCell value {};
  value.type = VT_LONGINT;
  value.u.longint = 4;
  EXPECT_FALSE(client->DeclareArgument("a><b", value, ""));
  EXPECT_EQ(client->GetErrorCode(), kSOAPErr_Value);
  EXPECT_TRUE(client->DeclareArgument("count", value, ""));
  EXPECT_EQ(client->CallWebService("http://127.0.0.1:1/x", "a", "m\"><x", "urn:x", 0, false), 1);
  EXPECT_EQ(client->GetErrorCode(), kSOAPErr_Value);
}

// Every XML parser reads a raw CR as a line feed: CR goes as a reference. A character XML cannot
// carry at all is refused before anything is sent (the peer would answer a fault).
TEST(SOAPClientTest, CarriageReturnsTravelAndCharactersXMLCannotCarryAreRefused) {
  SOAPClientRef client;
  auto text = [](const char16_t* units) {
    ValueCell value {};
    StringToTextCell(nexa::VString(units), &value);
    return value;
  };
  ValueCell lines = text(u"a\r\nb\rc");
  ASSERT_TRUE(client->DeclareArgument("lines", lines, ""));
  ClearValueCell(&lines);
  EXPECT_NE(client->WriteEnvelope("echo", "urn:x").find(">a&#13;\nb&#13;c</lines>"), std::string::npos);
  struct Case {
    const char16_t* text;
    const char* code;
  } cases[] = {{u"bell\u0001", "U+0001"}, {u"\u001F", "U+001F"}, {u"x\uFFFE", "U+FFFE"}};
  for (const Case& c : cases) {
    ValueCell value = text(c.text);
    EXPECT_FALSE(client->DeclareArgument("name", value, "")) << c.code;
    ClearValueCell(&value);
    EXPECT_EQ(client->GetErrorCode(), kSOAPErr_Value) << c.code;
    EXPECT_NE(client->GetErrorText().find(std::string("\"name\" holds ") + c.code), std::string::npos) << client->GetErrorText();
    EXPECT_TRUE(client->TakeErrorToRaise());
    EXPECT_FALSE(client->TakeErrorToRaise());
  }
  // A pair of surrogates, tab and line feed travel.
  ValueCell fine = text(u"\xD83D\xDE00\t\n");
  EXPECT_TRUE(client->DeclareArgument("fine", fine, ""));
  ClearValueCell(&fine);
  EXPECT_EQ(client->WriteEnvelope("echo", "urn:x").find("bell"), std::string::npos);
}

TEST(SOAPClientTest, ValueTypesAndTexts) {
  EXPECT_EQ(VSOAPClient::ValueTypeFromXMLType("xsd:dateTime", false), VT_TIME);
  EXPECT_EQ(VSOAPClient::ValueTypeFromXMLType("xsd:unsignedInt", false), VT_LONGINT);
  EXPECT_EQ(VSOAPClient::ValueTypeFromXMLType("xsd:double", true), VT_ARRAY_REAL);
  EXPECT_EQ(VSOAPClient::ValueTypeFromXMLType("tns:Thing", false), VT_TEXT);
  EXPECT_STREQ(VSOAPClient::XMLTypeName(VT_BLOB, 0), "base64Binary");
  EXPECT_STREQ(VSOAPClient::XMLTypeName(VT_BLOB, 2), "string");
  EXPECT_EQ(VSOAPClient::XMLTypeName(VT_PICTURE, 1), nullptr);
  ValueCell value {};
  value.type = VT_BOOLEAN;
  value.u.boolean = 1;
  EXPECT_EQ(VSOAPClient::ValueToText(value), "1");
  value.type = VT_TIME;
  value.u.time = 3661;
  std::string time = VSOAPClient::ValueToText(value);
  EXPECT_EQ(time.substr(0, 8), "01:01:01");
  EXPECT_TRUE(time[8] == '+' || time[8] == '-') << time;
  EXPECT_EQ(time.size(), 14u);
}

TEST(SOAPClientTest, ReadsResultsFaultsAndReferences) {
  const std::string open11 =
      "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:enc=\"http://schemas.xmlsoap.org/soap/encoding/\">"
      "<e:Body>";
  const std::string close = "</e:Body></e:Envelope>";
  SOAPClientRef client;
  std::string notice;
  EXPECT_EQ(client->ParseAnswer(open11 +
                                    "<m:r xmlns:m=\"urn:x\"><count xsi:type=\"xsd:int\">7</count>"
                                    "<at xsi:type=\"xsd:dateTime\">2024-05-06T07:08:09</at><list href=\"#ref-1\"/></m:r>"
                                    "<enc:Array id=\"ref-1\" enc:arrayType=\"xsd:string[3]\"><i>a</i><i>b</i><i>c</i>"
                                    "</enc:Array>" + close,
                                notice),
            0);
  ASSERT_EQ(client->GetResults().size(), 3u);
  EXPECT_EQ(client->GetResults()[0].fValueType, VT_LONGINT);
  EXPECT_EQ(client->GetResults()[0].fText, "7");
  EXPECT_EQ(client->GetResults()[1].fValueType, VT_TIME);
  EXPECT_TRUE(client->GetResults()[2].fIsArray);
  EXPECT_EQ(client->GetResults()[2].fItems, (std::vector<std::string> {"a", "b", "c"}));

  EXPECT_EQ(client->ParseAnswer(open11 + "<m:r xmlns:m=\"urn:x\"><s><a>1</a></s></m:r>" + close, notice), 2);
  EXPECT_EQ(notice, "Complex types are not parsed in this version.\r\n");

  EXPECT_EQ(client->ParseAnswer("<!DOCTYPE e [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + open11 +
                                    "<m:r xmlns:m=\"urn:x\"><a>&x;</a></m:r>" + close,
                                notice),
            1);
  EXPECT_TRUE(client->GetResults().empty());

  std::string many = open11 + "<m:r xmlns:m=\"urn:x\">";
  for (int i = 0; i < 120; ++i) many += "<v" + std::to_string(i) + ">" + std::to_string(i) + "</v" + std::to_string(i) + ">";
  EXPECT_EQ(client->ParseAnswer(many + "</m:r>" + close, notice), 0);
  EXPECT_EQ(client->GetResults().size(), kSOAPMaxResults);

  EXPECT_EQ(client->ParseAnswer("<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body><e:Fault>"
                                "<e:Code><e:Value>e:Receiver</e:Value></e:Code><e:Reason><e:Text>Gone</e:Text></e:Reason>"
                                "</e:Fault></e:Body></e:Envelope>",
                                notice),
            0);
  EXPECT_TRUE(client->HasFault());
  EXPECT_EQ(client->GetFaultKind(), 4);
  EXPECT_EQ(client->GetFaultText(), "Gone");
}

// A text result into a BLOB is its bytes; one the memory cannot hold is an error, not an empty BLOB.
TEST(SOAPClientTest, AResultIntoABlobThatCannotBeMadeIsAnError) {
  VSOAPArgument result;
  result.fValueType = VT_UNITEXT;
  ValueCell blob{};
  ASSERT_TRUE(VSOAPClient::ResultToCell(result, "<a>1</a>", VT_BLOB, &blob));
  ASSERT_EQ(blob.type, VT_BLOB);
  ASSERT_EQ(blob.u.blob.size, 8u);
  EXPECT_EQ(std::memcmp(*blob.u.blob.block, "<a>1</a>", 8), 0);
  ClearValueCell(&blob);
  const std::string large(1 << 20, 'x');
  {
    vuzorere::StZoneLimit limit(1024);
    ValueCell refused{};
    EXPECT_FALSE(VSOAPClient::ResultToCell(result, large, VT_BLOB, &refused));
    EXPECT_EQ(refused.u.blob.size, 0u);
    ClearValueCell(&refused);
  }
  ValueCell text{};
  EXPECT_TRUE(VSOAPClient::ResultToCell(result, "plain", VT_UNDEFINED, &text));
  EXPECT_EQ(text.type, VT_UNITEXT);
  ClearValueCell(&text);
}

TEST(SOAPClientTest, CallsASpyneServiceInBothVersions) {
  SpynePeer peer;
  if (!peer.Running()) GTEST_SKIP() << "python3-spyne is not installed";
  SOAPClientRef client;
  client->DeclareArgument(SOAPTestArgument("name", VT_UNITEXT, "World & Co"));
  ASSERT_EQ(client->CallWebService(peer.URL("/soap11"), "a", "say_hello", "urn:qz.test", 0, false), 0)
      << client->GetErrorText();
  const VSOAPArgument* result = client->FindResult("");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->fText, "Hello, World & Co");
  std::string seen = peer.Seen();
  EXPECT_NE(seen.find("\"content-type\": \"text/xml; charset=UTF-8\""), std::string::npos) << seen;
  EXPECT_NE(seen.find("\"soapaction\": \"\\\"a\\\"\""), std::string::npos) << seen;

  client->DeclareArgument(SOAPTestArgument("counts", VT_ARRAY_LONGINT, "", {"4", "5", "6"}));
  client->CallWebService(peer.URL("/soap11"), "a", "add", "urn:qz.test", 0, false);
  seen = peer.Seen();
  EXPECT_NE(seen.find("SOAP-ENC:arrayType=\\\"xsd:int[3]\\\""), std::string::npos) << seen;
  EXPECT_NE(seen.find("<item3>6</item3>"), std::string::npos) << seen;

  ASSERT_EQ(client->CallWebService(peer.URL("/soap11"), "when", "when", "urn:qz.test", 0, false), 0);
  result = client->FindResult("whenResult");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->fText, "2024-05-06T07:08:09");

  client->SetOption(3, 1);
  client->DeclareArgument(SOAPTestArgument("why", VT_UNITEXT, "no"));
  EXPECT_EQ(client->CallWebService(peer.URL("/soap12"), "a", "fail", "urn:qz.test", 0, false), 1);
  seen = peer.Seen();
  EXPECT_NE(seen.find("\"content-type\": \"application/soap+xml; action=\\\"a\\\"; charset=UTF-8\""), std::string::npos)
      << seen;
  EXPECT_EQ(seen.find("soapaction"), std::string::npos) << seen;
  EXPECT_EQ(client->GetInfo(0), "9910");
  EXPECT_EQ(client->GetInfo(1), "Refused: no");
  EXPECT_EQ(client->GetInfo(2), "500");
  EXPECT_EQ(client->GetInfo(3), "Receiver Fault");

  client->SetOption(3, 0);
  client->DeclareArgument(SOAPTestArgument("name", VT_UNITEXT, "a\r\nb\rc"));
  ASSERT_EQ(client->CallWebService(peer.URL("/soap11"), "a", "say_hello", "urn:qz.test", 0, false), 0);
  result = client->FindResult("");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->fText, "Hello, a\r\nb\rc");

  EXPECT_EQ(client->CallWebService(peer.URL("/redirect"), "a", "x", "urn:qz.test", 0, false), 1);
  EXPECT_EQ(client->GetInfo(0), "9912");
  EXPECT_NE(client->GetInfo(1).find("http://127.0.0.1/elsewhere"), std::string::npos);
  EXPECT_EQ(client->GetInfo(3), "");
}

}  // namespace

namespace {

using nexa::VString;

// An element of a document the XML commands hold, by its reference.
VString SOAPTestElementReference(const char* xml) {
  EnsureXMLManager();
  xmlDoc* document = xmlReadMemory(xml, int(std::strlen(xml)), nullptr, nullptr, XML_PARSE_NONET);
  XMLQzDoc* doc = GetXMLManager()->AddDocument(document);
  return MakeElementReference(doc, xmlDocGetRootElement(document));
}

TEST(SOAPClientTest, ArgumentsAndAnswerAsXMLAgainstSpyne) {
  SpynePeer peer;
  if (!peer.Running()) GTEST_SKIP() << "python3-spyne is not installed";
  SOAPClientRef client;
  // The argument is an element reference: the element goes into the Body, its namespace declared.
  const VString reference = SOAPTestElementReference("<say_hello xmlns=\"urn:qz.test\"><name>Ada</name></say_hello>");
  client->DeclareArgument(SOAPTestArgument("XMLIn", VT_TEXT, reference.ToUTF8()));
  ASSERT_EQ(client->CallWebService(peer.URL("/soap11"), "say_hello", "say_hello", "urn:qz.test", 3, false), 0)
      << client->GetErrorText();
  const std::string seen = peer.Seen();
  EXPECT_NE(seen.find("<SOAP-ENV:Body>\\n<say_hello xmlns=\\\"urn:qz.test\\\"><name>Ada</name></say_hello>"),
            std::string::npos)
      << seen;
  EXPECT_EQ(seen.find(reference.ToUTF8()), std::string::npos) << seen;
  // The Body kept as XML declares the prefix the envelope declared for it: it reads alone.
  const VSOAPArgument* answer = client->FindResult("XMLOut");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->fText,
            "<tns:say_helloResponse xmlns:soap11env=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:tns=\"urn:qz.test\">"
            "<tns:say_helloResult>Hello, Ada</tns:say_helloResult></tns:say_helloResponse>");
  xmlDoc* reread = xmlReadMemory(answer->fText.data(), int(answer->fText.size()), nullptr, nullptr, XML_PARSE_NONET);
  EXPECT_NE(reread, nullptr);
  xmlFreeDoc(reread);
  DestroyXMLManager();
}

}  // namespace
