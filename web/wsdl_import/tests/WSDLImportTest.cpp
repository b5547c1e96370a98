// The WSDL import: the model and types read from documents, the expansion of document-style
// elements, and the text of the proxy methods.
#include <gtest/gtest.h>

#include <string>

#include "commands/tests/CommandTestSupport.h"
#include "web/wsdl_import/ASOAPWizardDelegate.h"
#include "web/wsdl_import/VXMLSchemaAnalyzer.h"
#include "web/wsdl_import/WSDLAnalyzer.h"
#include "web/tests/SpynePeer.h"

namespace {

std::string QuoteWSDL(const std::string& arrayType, const std::string& style = "rpc") {
  return R"(<?xml version="1.0"?>
<definitions name="Quotes" targetNamespace="urn:q" xmlns="http://schemas.xmlsoap.org/wsdl/"
    xmlns:soap="http://schemas.xmlsoap.org/wsdl/soap/" xmlns:xsd="http://www.w3.org/2001/XMLSchema"
    xmlns:SOAP-ENC="http://schemas.xmlsoap.org/soap/encoding/" xmlns:wsdl="http://schemas.xmlsoap.org/wsdl/"
    xmlns:tns="urn:q">
  <types>
    <xsd:schema targetNamespace="urn:q">
      <xsd:complexType name="ArrayOfString">
        <xsd:complexContent>
          <xsd:restriction base="SOAP-ENC:Array">
            <xsd:attribute ref="SOAP-ENC:arrayType" wsdl:arrayType=")" + arrayType + R"("/>
          </xsd:restriction>
        </xsd:complexContent>
      </xsd:complexType>
      <xsd:element name="GetQuote">
        <xsd:complexType><xsd:sequence>
          <xsd:element name="symbol" type="xsd:string"/>
          <xsd:element name="count" type="xsd:int"/>
        </xsd:sequence></xsd:complexType>
      </xsd:element>
      <xsd:complexType name="Node"><xsd:sequence>
        <xsd:element name="label" type="xsd:string"/>
        <xsd:element name="next" type="tns:Node"/>
      </xsd:sequence></xsd:complexType>
    </xsd:schema>
  </types>
  <message name="QuoteIn"><part name="symbols" type="tns:ArrayOfString"/><part name="count" type="xsd:int"/></message>
  <message name="QuoteOut"><part name="price" type="xsd:float"/><part name="at" type="inner:time"/></message>
  <portType name="QuotePort">
    <operation name="GetQuote"><documentation>Prices of symbols</documentation>
      <input message="tns:QuoteIn"/><output message="tns:QuoteOut"/></operation>
  </portType>
  <binding name="QuoteBinding" type="tns:QuotePort">
    <soap:binding style=")" + style + R"(" transport="http://schemas.xmlsoap.org/soap/http"/>
    <operation name="GetQuote">
      <soap:operation soapAction="urn:q#GetQuote"/>
      <input><soap:body use="Literal" namespace="urn:q"/></input>
      <output><soap:body namespace="urn:q"/></output>
    </operation>
  </binding>
  <binding name="HTTPOnly" type="tns:QuotePort"><operation name="GetQuote"/></binding>
  <service name="QuoteService">
    <port name="QuoteSoap" binding="tns:QuoteBinding"><soap:address location="http://127.0.0.1:1/q"/></port>
    <port name="Lost" binding="tns:Missing"/>
  </service>
</definitions>)";
}

TEST(WSDLImportTest, ReadsServicesBindingsAndResolvesTypes) {
  WSDLAnalyzer analyzer;
  analyzer.SetDocumentData(QuoteWSDL("xsd:string[]"));
  analyzer.Parse();
  ASSERT_EQ(analyzer.GetErrorCode(), 0) << analyzer.GetErrorText();
  WSDL_Definition* definition = analyzer.GetDefinition();
  ASSERT_NE(definition, nullptr);
  ASSERT_EQ(definition->fServices.size(), 1u);
  const WSDL_Service& service = *definition->fServices[0];
  ASSERT_EQ(service.fPorts.size(), 2u);
  EXPECT_EQ(service.fPorts[0]->fBindingName, "QuoteBinding");
  EXPECT_EQ(service.fPorts[0]->fLocation, "http://127.0.0.1:1/q");
  ASSERT_EQ(definition->fBindings.size(), 2u);
  EXPECT_TRUE(definition->fBindings[1]->fOperations.empty());  // no SOAP binding: no operations
  ASSERT_EQ(service.fOperationInfos.size(), 1u);
  const WSDL_OperationInfo& entry = *service.fOperationInfos[0];
  EXPECT_EQ(entry.GetSoapAction(), "urn:q#GetQuote");
  EXPECT_EQ(entry.GetDocumentation(), "Prices of symbols");
  EXPECT_EQ(entry.fOperation->fInputUse, 0);
  EXPECT_EQ(entry.fOperation->fOutputUse, 2);
  ASSERT_EQ(entry.fInputs.size(), 2u);
  EXPECT_EQ(entry.fInputs[0].fType, "ArrayOfString");
  EXPECT_EQ(entry.fInputs[1].fType, "int");
  // "inner" is declared nowhere on the root: the output's second part is unsupported.
  ASSERT_EQ(entry.fOutputs.size(), 2u);
  EXPECT_EQ(entry.fOutputs[0].fType, "float");
  EXPECT_EQ(entry.fOutputs[1].fType, "");
  EXPECT_EQ(entry.GetStyle(), 2);
  EXPECT_EQ(definition->FindOperationInfo("getquote"), &entry);

  WSDLAnalyzer binary;
  binary.SetDocumentData(QuoteWSDL("xsd:base64Binary[]"));
  binary.Parse();
  const WSDL_OperationInfo& other = *binary.GetDefinition()->fServices[0]->fOperationInfos[0];
  EXPECT_EQ(other.fInputs[0].fType, "");
  EXPECT_EQ(other.fInputs[1].fType, "int");
  EXPECT_EQ(other.GetStyle(), 3);

  WSDLAnalyzer document;
  document.SetDocumentData(QuoteWSDL("xsd:string[]", "document"));
  document.Parse();
  EXPECT_EQ(document.GetDefinition()->fServices[0]->fOperationInfos[0]->GetStyle(), 4);
}

TEST(WSDLImportTest, RefusesWhatIsNoWSDL) {
  struct Case {
    const char* text;
    int error;
  } cases[] = {
      {"not xml at all", 1},
      {"<?xml version=\"1.0\"?><html/>", 2},
      {"<!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><definitions>&x;</definitions>", 1},
  };
  for (const Case& c : cases) {
    WSDLAnalyzer analyzer;
    analyzer.SetDocumentData(c.text);
    analyzer.Parse();
    EXPECT_EQ(analyzer.GetErrorCode(), c.error) << c.text;
    EXPECT_EQ(analyzer.GetDefinition(), nullptr) << c.text;
  }
  WSDLAnalyzer empty;
  empty.SetDocumentData("<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\"/>");
  empty.Parse();
  EXPECT_EQ(empty.GetErrorCode(), 0);
  EXPECT_TRUE(empty.HasNoService());
  EXPECT_TRUE(empty.GetDefinition()->fServices.empty());
}

TEST(WSDLImportTest, ExpandsDocumentElementsAndStopsOnRecursion) {
  WSDLAnalyzer analyzer;
  analyzer.SetDocumentData(QuoteWSDL("xsd:string[]", "document"));
  analyzer.Parse();
  VXMLSchemaAnalyzer* schema = analyzer.GetDefinition()->fSchemaAnalyzer.get();
  ASSERT_NE(schema, nullptr);
  EXPECT_EQ(schema->GetTargetNamespace(), "urn:q");
  std::vector<WSDL_ArgumentInfo> leaves;
  EXPECT_EQ(schema->ExpandElement("GetQuote", leaves), 0);
  ASSERT_EQ(leaves.size(), 2u);
  EXPECT_EQ(leaves[0].fName, "/GetQuote/symbol");
  EXPECT_EQ(leaves[0].fType, "string");
  EXPECT_EQ(leaves[1].fName, "/GetQuote/count");
  EXPECT_EQ(leaves[1].fType, "int");
  schema->ExpandElement("tns:Node", leaves);
  ASSERT_EQ(leaves.size(), 1u);
  EXPECT_EQ(leaves[0].fName, "/label");
}

std::string ProxyText(const SOAPProxyRequest& request) {
  // The commands are named as the catalog the program ships names them, whichever test ran first.
  InstallShippedCatalog();
  std::string text, error;
  EXPECT_TRUE(ASOAPWizardDelegate::GenerateProxyMethod(request, text, error)) << error;
  return text;
}

TEST(WSDLImportTest, ProxyMethodOfAnRPCOperation) {
  SOAPProxyRequest request;
  request.fMethodName = "proxy_GetQuote";
  request.fRows = {{"symbol", "string", "in"}, {"count", "int", "in"}, {"price", "float", "out"}};
  request.fWSDLAddress = "http://127.0.0.1:1/q?wsdl";
  request.fSoapAction = "urn:q#GetQuote";
  request.fNamespace = "urn:q";
  request.fMethodURL = "http://127.0.0.1:1/q";
  request.fOperationName = "GetQuote";
  EXPECT_EQ(ProxyText(request),
            "// \n// proxy_GetQuote\n// http://127.0.0.1:1/q?wsdl\n// \n"
            "// Proxy method of a web service, made by the Web Services wizard\n// " + std::string(64, '-') + "\n\n"
            "Declare text($1) \nDeclare integer($2) \nDeclare real($0)\r\n"
            "Set web service parameter(\"symbol\";$1)\rSet web service parameter(\"count\";$2)\r\n"
            "Call web service(\"http://127.0.0.1:1/q\";\"urn:q#GetQuote\";\"GetQuote\";\"urn:q\";"
            "SOAP arguments by client)\r\r"
            "If(OK=1)\rGet web service result($0;\"price\";*) // the last result frees the answer\rEnd if\r");

  // Rows in, out, in: the parameters are $1 and $3, the result goes to proxy_ret1.
  request.fRows = {{"a", "string", "in"}, {"b", "ArrayOfInt", "out"}, {"c", "anyType", "in"}};
  std::string text = ProxyText(request);
  EXPECT_NE(text.find("Set web service parameter(\"a\";$1)\r"), std::string::npos) << text;
  EXPECT_NE(text.find("Set web service parameter(\"c\";$3;\"anyType\")\r"), std::string::npos) << text;
  EXPECT_NE(text.find("Longint array(proxy_ret1;0)\r"), std::string::npos) << text;
  EXPECT_NE(text.find("Get web service result(proxy_ret1;\"b\")\r"), std::string::npos) << text;
  EXPECT_EQ(text.find("$0"), std::string::npos) << text;

  // An array as the last row is the method's result, by pointer.
  request.fRows = {{"a", "string", "in"}, {"b", "ArrayOfString", "out"}};
  text = ProxyText(request);
  EXPECT_NE(text.find("Declare pointer($0)\rText array(proxy_ret1;0)\r"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 17), "$0:=->proxy_ret1\n");

  request.fSoapAction = std::string(80, 'a');
  EXPECT_NE(ProxyText(request).find(";\"" + std::string(80, 'a') + "\";"), std::string::npos);
  request.fSoapAction = std::string(81, 'a');
  text = ProxyText(request);
  EXPECT_NE(text.find("$soapAction:=\"" + std::string(81, 'a') + "\"\r"), std::string::npos);
  EXPECT_NE(text.find("\";$soapAction;\""), std::string::npos);

  request.fRows = {{"x", "AsXML", "in"}, {"y", "AsXML", "out"}};
  EXPECT_NE(ProxyText(request).find(";SOAP arguments and answer as XML)\r\r"), std::string::npos);
}

// A base64Binary result of an rpc operation is read as its text, whatever type the answer
// names, and decoded into the BLOB; an xs:integer is a whole number.
TEST(WSDLImportTest, ProxyMethodOfAnRPCOperationWithBytes) {
  SOAPProxyRequest request;
  request.fMethodName = "proxy_Pack";
  request.fRows = {{"count", "integer", "in"}, {"data", "base64Binary", "out"}};
  request.fOperationName = "Pack";
  const std::string text = ProxyText(request);
  EXPECT_NE(text.find("Declare integer($1) \n"), std::string::npos) << text;
  EXPECT_NE(text.find("Declare text($resText)\nGet web service result($resText;\"data\";*) // the last result frees the "
                      "answer\rBase64 decode($resText;$0)\n"),
            std::string::npos)
      << text;
}

TEST(WSDLImportTest, ProxyMethodOfADocumentOperation) {
  SOAPProxyRequest request;
  request.fMethodName = "proxy_GetQuote";
  request.fRows = {{"/GetQuote/symbol", "string", "in"}, {"/GetQuoteResponse/price", "float", "out"}};
  request.fStyle = 4;
  request.fFirstInputElement = "GetQuote";
  request.fNamespace = std::string(81, 'n');
  request.fOperationName = "GetQuote";
  std::string text = ProxyText(request);
  EXPECT_NE(text.find("$nameSpace:=\"" + std::string(80, 'n') + "\"+\"n\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("$root:=Create XML document(\"GetQuote\";$nameSpace)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("$subElem:=Create XML element($root;\"/GetQuote/symbol\")\nSet XML element value($subElem;$1)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Set web service parameter(\"XMLIn\";$root)\n"), std::string::npos) << text;
  EXPECT_NE(text.find(";SOAP arguments and answer as XML)\r\r"), std::string::npos) << text;
  EXPECT_NE(text.find("Get XML element value($resSubElem;$0)\n"), std::string::npos) << text;
}

// A namespace of two-byte characters is cut into pieces of whole characters: joined again they
// give it back.
TEST(WSDLImportTest, ANamespaceIsCutBetweenCharacters) {
  SOAPProxyRequest request;
  request.fMethodName = "proxy_GetQuote";
  request.fRows = {{"/GetQuote/symbol", "string", "in"}};
  request.fStyle = 4;
  request.fFirstInputElement = "GetQuote";
  request.fNamespace = "n";
  for (int i = 0; i < 50; ++i) request.fNamespace += "\xC3\xA9";
  request.fOperationName = "GetQuote";
  std::string first, rest;  // 79 bytes (the 80th would split a character), then the other 11
  for (int i = 0; i < 39; ++i) first += "\xC3\xA9";
  for (int i = 0; i < 11; ++i) rest += "\xC3\xA9";
  const std::string text = ProxyText(request);
  EXPECT_NE(text.find("$nameSpace:=\"n" + first + "\"+\"" + rest + "\"\n"), std::string::npos) << text;
}

TEST(WSDLImportTest, ForeignTextsStayInsideTheirQuotes) {
  SOAPProxyRequest request;
  request.fMethodName = "proxy_x";
  request.fOperationName = "x\");ALERT(\"y";
  request.fRows = {{"p\"\r);ALERT(\"z", "string\nALERT(1)", "in"}};
  request.fNamespace = "urn:\\\"";
  request.fWSDLAddress = "http://h/\nALERT(2)";
  std::string text = ProxyText(request);
  EXPECT_NE(text.find("\"x\\\");ALERT(\\\"y\""), std::string::npos) << text;
  EXPECT_NE(text.find("(\"p\\\" );ALERT(\\\"z\";$1)"), std::string::npos) << text;
  EXPECT_NE(text.find("\"urn:\\\\\\\"\""), std::string::npos) << text;
  EXPECT_NE(text.find("// http://h/ ALERT(2)\n"), std::string::npos) << text;
  // Outside quotes, no line of the text runs a command the WSDL named.
  bool inText = false;
  std::string outside;
  for (size_t i = 0; i < text.size(); ++i) {
    if (inText && text[i] == '\\') {
      ++i;
      continue;
    }
    if (!inText && text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
      continue;
    }
    if (text[i] == '"') inText = !inText;
    else if (!inText) outside += text[i];
  }
  EXPECT_EQ(outside.find("ALERT"), std::string::npos) << outside;

  std::string error;
  for (const char* bad : {"proxy x", "1proxy", "a\");ALERT(\"b", ""}) {
    request.fMethodName = bad;
    EXPECT_FALSE(ASOAPWizardDelegate::GenerateProxyMethod(request, text, error)) << bad;
    EXPECT_NE(error.find("cannot name a method or a variable"), std::string::npos);
  }
  request.fMethodName = "ok";
  request.fPrefix = "p\r";
  EXPECT_FALSE(ASOAPWizardDelegate::GenerateProxyMethod(request, text, error));
}

TEST(WSDLImportTest, ImportsTheWSDLOfASpyneService) {
  SpynePeer peer;
  if (!peer.Running()) GTEST_SKIP() << "python3-spyne is not installed";
  WSDLAnalyzer analyzer;
  analyzer.SetDocumentData(peer.Get("/soap11?wsdl"));
  analyzer.Parse();
  ASSERT_EQ(analyzer.GetErrorCode(), 0) << analyzer.GetErrorText();
  WSDL_OperationInfo* hello = analyzer.GetDefinition()->FindOperationInfo("say_hello");
  ASSERT_NE(hello, nullptr);
  EXPECT_EQ(hello->GetStyle(), 4);
  EXPECT_EQ(hello->GetSoapAction(), "say_hello");
  EXPECT_EQ(hello->GetLocation(), peer.URL("/soap11"));
  ASSERT_EQ(hello->fInputs.size(), 1u);
  std::vector<WSDL_ArgumentInfo> leaves;
  analyzer.GetDefinition()->fSchemaAnalyzer->ExpandElement(hello->fInputs[0].fElement, leaves);
  ASSERT_EQ(leaves.size(), 1u);
  // The element is named like its global type, which the expansion looks up first.
  EXPECT_EQ(leaves[0].fName, "/name");
  EXPECT_EQ(leaves[0].fType, "string");
}

// A shop offering its two operations through two ports of one binding; Order is document style
// and takes an element of three leaves.
const char* kShopWSDL = R"(<?xml version="1.0"?>
<definitions targetNamespace="urn:shop" xmlns="http://schemas.xmlsoap.org/wsdl/"
    xmlns:soap="http://schemas.xmlsoap.org/wsdl/soap/" xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:tns="urn:shop">
  <types><xsd:schema targetNamespace="urn:shop">
    <xsd:element name="Order"><xsd:complexType><xsd:sequence>
      <xsd:element name="item" type="xsd:string"/><xsd:element name="count" type="xsd:int"/>
      <xsd:element name="gift" type="xsd:boolean"/>
    </xsd:sequence></xsd:complexType></xsd:element>
  </xsd:schema></types>
  <message name="OrderIn"><part name="order" element="tns:Order"/></message>
  <message name="OrderOut"><part name="number" type="xsd:int"/></message>
  <message name="PriceIn"><part name="item" type="xsd:string"/></message>
  <message name="PriceOut"><part name="price" type="xsd:float"/></message>
  <portType name="ShopPort">
    <operation name="Price"><input message="tns:PriceIn"/><output message="tns:PriceOut"/></operation>
    <operation name="Order"><input message="tns:OrderIn"/><output message="tns:OrderOut"/></operation>
  </portType>
  <binding name="ShopBinding" type="tns:ShopPort">
    <soap:binding style="rpc" transport="http://schemas.xmlsoap.org/soap/http"/>
    <operation name="Price"><soap:operation soapAction="urn:shop#Price"/>
      <input><soap:body use="encoded" namespace="urn:shop"/></input><output><soap:body use="encoded"/></output></operation>
    <operation name="Order"><soap:operation soapAction="urn:shop#Order" style="document"/>
      <input><soap:body use="literal"/></input><output><soap:body use="literal"/></output></operation>
  </binding>
  <service name="Shop">
    <port name="Front" binding="tns:ShopBinding"><soap:address location="http://127.0.0.1:1/front"/></port>
    <port name="Back" binding="tns:ShopBinding"><soap:address location="http://127.0.0.1:1/back"/></port>
  </service>
</definitions>)";

TEST(WSDLImportTest, TheWizardListsEachOperationOnceInNameOrder) {
  WSDLAnalyzer analyzer;
  analyzer.SetDocumentData(kShopWSDL);
  analyzer.Parse();
  ASSERT_EQ(analyzer.GetErrorCode(), 0) << analyzer.GetErrorText();
  ASSERT_EQ(analyzer.GetDefinition()->fServices[0]->fOperationInfos.size(), 4u);
  auto list = nexa::VRefPtr<VTree>::Adopt(new VTree);
  list->AppendItem(nexa::VString("left from before"), 1);
  ASOAPWizardDelegate::FillServicesList(*analyzer.GetDefinition(), *list);
  ASSERT_EQ(list->GetItemCount(), 1);
  EXPECT_EQ(list->GetItemAt(1)->GetTextRef().ToUTF8(), "Shop");
  EXPECT_EQ(list->GetItemAt(1)->GetIconRef(), 1306);
  VTree* operations = list->GetItemAt(1)->GetSubList();
  ASSERT_NE(operations, nullptr);
  ASSERT_EQ(operations->GetItemCount(), 2);  // two ports, one row each
  EXPECT_EQ(operations->GetItemAt(1)->GetTextRef().ToUTF8(), "Order");
  EXPECT_EQ(operations->GetItemAt(1)->GetIconRef(), 698);  // document style
  EXPECT_EQ(operations->GetItemAt(2)->GetTextRef().ToUTF8(), "Price");
  EXPECT_EQ(operations->GetItemAt(2)->GetIconRef(), 502);  // rpc
}

TEST(WSDLImportTest, TheWizardsRowsExpandADocumentElementIntoItsLeaves) {
  WSDLAnalyzer analyzer;
  analyzer.SetDocumentData(kShopWSDL);
  analyzer.Parse();
  const WSDL_Definition& definition = *analyzer.GetDefinition();
  const WSDL_OperationInfo* order = definition.FindOperationInfo("Order");
  ASSERT_NE(order, nullptr);
  std::vector<SOAPProxyRow> rows;
  for (const WSDL_ArgumentInfo& argument : order->fInputs)
    ASOAPWizardDelegate::AddParameterRows(definition, *order, argument, "in", rows);
  ASSERT_EQ(rows.size(), 3u);
  const char* expected[][2] = {{"/Order/item", "string"}, {"/Order/count", "int"}, {"/Order/gift", "boolean"}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[i].fName, expected[i][0]);
    EXPECT_EQ(rows[i].fType, expected[i][1]);
    EXPECT_EQ(rows[i].fDirection, "in");
  }
  // An rpc operation's argument is one row as it stands.
  const WSDL_OperationInfo* price = definition.FindOperationInfo("Price");
  ASSERT_NE(price, nullptr);
  rows.clear();
  ASOAPWizardDelegate::AddParameterRows(definition, *price, price->fOutputs[0], "out", rows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].fName, "price");
  EXPECT_EQ(rows[0].fType, "float");
  EXPECT_EQ(rows[0].fDirection, "out");
}

TEST(WSDLImportTest, TheWizardRemembersFifteenAddresses) {
  std::vector<std::string> history;
  for (int i = 1; i <= 15; ++i) ASOAPWizardDelegate::RememberAddress(history, "http://h/" + std::to_string(i));
  ASSERT_EQ(history.size(), 15u);
  // Again an address it holds: nothing moves.
  ASOAPWizardDelegate::RememberAddress(history, "http://h/3");
  ASOAPWizardDelegate::RememberAddress(history, "");
  EXPECT_EQ(history.size(), 15u);
  EXPECT_EQ(history.front(), "http://h/1");
  EXPECT_EQ(history[2], "http://h/3");
  // The sixteenth drops the oldest.
  ASOAPWizardDelegate::RememberAddress(history, "file:///tmp/a.wsdl");
  ASSERT_EQ(history.size(), 15u);
  EXPECT_EQ(history.front(), "http://h/2");
  EXPECT_EQ(history.back(), "file:///tmp/a.wsdl");
}

}  // namespace
