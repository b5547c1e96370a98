// The Web Services wizard's window on a real database: an address read over HTTP from a spyne
// service on loopback (skipped when python3-spyne is missing), its operations chosen, the proxy
// method created; redirections and unknown hosts told to the user.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/base/VQzDialogResponder.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase.h"
#include "design/VCodeDescriptor.h"
#include "design/explorer/DesignEditorWindows.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "lists/VTree.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "ui/dialogs/VQzDialog.h"
#include "web/VSOAPClient.h"
#include "web/tests/SpynePeer.h"
#include "web/wsdl_import/ASOAPWizardDelegate.h"
#include "web/wsdl_import/VXMLSchemaAnalyzer.h"
#include "web/wsdl_import/WSDLAnalyzer.h"

using nexa::VString;

namespace {

std::string WizardFormSource() {
  std::ifstream in(std::string(QZ_SOURCE_DIR) + "/app/Resources/Dialogs/forms/SoapWizard.json");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Text(VQzDialog* dialog, const char* name) {
  VString text;
  dialog->GetTextVariable(VString(name), text);
  return text.ToUTF8();
}

// The texts of the alerts shown since the last look.
std::string Alerts(VQzScriptedDialogResponder& responder, size_t& seen) {
  std::string out;
  for (; seen < responder.GetRequests().size(); ++seen)
    for (const auto& [name, text] : responder.GetRequests()[seen].texts) out += text.ToUTF8() + "|";
  return out;
}

class SOAPWizard : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(R"(<base name="Wizard"><table name="T"><field name="f" type="10"/></table></base>)",
                {{"forms/SoapWizard.json", WizardFormSource()}});
    // Nobody at the screen: alerts go to the responder, which keeps them.
    present = false;
  }
  void TearDown() override { CloseSession(); }
};

TEST_F(SOAPWizard, ReadsAnAddressAndCreatesTheProxyOfTheOperationChosen) {
  SpynePeer peer;
  if (!peer.Running()) GTEST_SKIP() << "python3-spyne is not installed";
  ASOAPWizardDelegate delegate(db->Database(), "proxy_");
  VQzDialog* dialog = NewDialogFromForm(db->Database(), VString("SoapWizard"), &delegate, false);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->OpenWindow(3, 0));
  EXPECT_FALSE(dialog->IsObjectEnabled(VString("bCreateUse"), false));
  size_t seen = 0;

  const std::string address = peer.URL("/soap11?wsdl");
  delegate.AnalyzeAddress(dialog, address);
  EXPECT_FALSE(delegate.IsBusy());
  EXPECT_EQ(delegate.GetHistory().back(), address);
  VTree* services = delegate.GetServicesList();
  ASSERT_NE(services, nullptr);
  EXPECT_EQ(dialog->GetLongVariable(VString("hlSoapWebServiceDetails")), services->GetListRef());
  ASSERT_EQ(services->GetItemCount(), 1);
  VTree* operations = services->GetItemAt(1)->GetSubList();
  ASSERT_NE(operations, nullptr);
  ASSERT_EQ(operations->GetItemCount(), 4);
  EXPECT_EQ(operations->GetItemAt(3)->GetTextRef().ToUTF8(), "say_hello");

  // Create Method (choosing the operation is played in examples/webservices): a new project
  // method of the name given; a second one of that name is refused.
  dialog->SetTextVariable(VString("vSoapMethodName"), VString("proxy_when"));
  dialog->SetTextVariable(VString("vSoapMethodURL"), VString(peer.URL("/soap11").c_str()));
  const nexa::sLONG id = delegate.CreateMethod(dialog);
  EXPECT_GT(id, 0);
  EXPECT_EQ(db->Database()->GetMethodNumber(VString("proxy_when")), id);
  EXPECT_EQ(Alerts(db->Responder(), seen), "");
  EXPECT_EQ(delegate.CreateMethod(dialog), 0);
  EXPECT_NE(Alerts(db->Responder(), seen).find("could not be created"), std::string::npos);
  // A name too long is cut to 31 bytes between two characters, never in one.
  std::string accented = "proxy_", cut = "proxy_";
  for (int i = 0; i < 15; ++i) accented += "\xC3\xA9";
  for (int i = 0; i < 12; ++i) cut += "\xC3\xA9";
  dialog->SetTextVariable(VString("vSoapMethodName"), VString(accented.c_str()));
  const nexa::sLONG accentedID = delegate.CreateMethod(dialog);
  EXPECT_GT(accentedID, 0) << Alerts(db->Responder(), seen);
  EXPECT_EQ(db->Database()->GetMethodNumber(VString(cut.c_str())), accentedID);

  // A redirection is told with its address; the list stays as it was.
  delegate.AnalyzeAddress(dialog, peer.URL("/redirect"));
  EXPECT_NE(Alerts(db->Responder(), seen).find("http://127.0.0.1/elsewhere"), std::string::npos);
  EXPECT_EQ(delegate.GetServicesList()->GetItemCount(), 1);
  // A page that is no WSDL.
  delegate.AnalyzeAddress(dialog, peer.URL("/seen"));
  EXPECT_NE(Alerts(db->Responder(), seen).find("no WSDL description"), std::string::npos);
  // The empty address the first opening offers, then the three read.
  EXPECT_EQ(delegate.GetHistory().size(), 4u);
  dialog->Close();
  dialog->Release();
}

TEST_F(SOAPWizard, AFileThatCannotBeReadIsTold) {
  ASOAPWizardDelegate delegate(db->Database(), "proxy_");
  VQzDialog* dialog = NewDialogFromForm(db->Database(), VString("SoapWizard"), &delegate, false);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->OpenWindow(3, 0));
  size_t seen = 0;
  delegate.AnalyzeAddress(dialog, "file:///no/such/service.wsdl");
  EXPECT_NE(Alerts(db->Responder(), seen).find("The file could not be opened."), std::string::npos);
  EXPECT_EQ(Text(dialog, "saSoapMethoddetails"), "The file could not be opened.");
  // An empty name creates nothing.
  EXPECT_EQ(delegate.CreateMethod(dialog), 0);
  EXPECT_NE(Alerts(db->Responder(), seen).find("Give the method to create a name."), std::string::npos);
  dialog->Close();
  dialog->Release();
}

// A foreign WSDL whose names hold language text: the operation `x");ALERT("y`, the part
// `p");ALERT("z`, the action and namespace with quotes and line breaks.
std::string HostileWSDL(const std::string& address) {
  return R"(<?xml version="1.0"?>
<definitions targetNamespace="urn:h" xmlns="http://schemas.xmlsoap.org/wsdl/"
    xmlns:soap="http://schemas.xmlsoap.org/wsdl/soap/" xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:tns="urn:h">
  <message name="In"><part name="p&quot;);ALERT(&quot;z" type="xsd:string"/></message>
  <message name="Out"><part name="r" type="xsd:string"/></message>
  <portType name="P">
    <operation name="x&quot;);ALERT(&quot;y"><input message="tns:In"/><output message="tns:Out"/></operation>
  </portType>
  <binding name="B" type="tns:P">
    <soap:binding style="rpc" transport="http://schemas.xmlsoap.org/soap/http"/>
    <operation name="x&quot;);ALERT(&quot;y"><soap:operation soapAction="a&quot;);ALERT(&quot;w&#13;ALERT(&quot;v"/>
      <input><soap:body use="encoded" namespace="urn:&quot;);ALERT(&quot;u"/></input>
      <output><soap:body use="encoded"/></output></operation>
  </binding>
  <service name="S"><port name="Q" binding="tns:B"><soap:address location=")" + address + R"("/></port></service>
</definitions>)";
}

// The proxy of such an operation, made from the analysis as the wizard makes it and imported
// through the method text import, runs none of those texts: it calls the service with the
// operation's name as it was given (which the SOAP client refuses as no XML name).
TEST_F(SOAPWizard, AForeignNameNeverRunsAsCodeInTheProxy) {
  WSDLAnalyzer analyzer;
  analyzer.SetDocumentData(HostileWSDL("http://127.0.0.1:1/s"));
  analyzer.Parse();
  ASSERT_EQ(analyzer.GetErrorCode(), 0) << analyzer.GetErrorText();
  const WSDL_Definition& definition = *analyzer.GetDefinition();
  const WSDL_OperationInfo* operation = definition.FindOperationInfo("x\");ALERT(\"y");
  ASSERT_NE(operation, nullptr);
  SOAPProxyRequest request;
  request.fMethodName = "proxy_hostile";  // its own name is no identifier: the designer names it
  for (const WSDL_ArgumentInfo& argument : operation->fInputs)
    ASOAPWizardDelegate::AddParameterRows(definition, *operation, argument, "in", request.fRows);
  for (const WSDL_ArgumentInfo& argument : operation->fOutputs)
    ASOAPWizardDelegate::AddParameterRows(definition, *operation, argument, "out", request.fRows);
  request.fWSDLAddress = "file:///tmp/hostile.wsdl";
  request.fSoapAction = operation->GetSoapAction();
  request.fNamespace = operation->GetNamespace();
  request.fMethodURL = operation->GetLocation();
  request.fOperationName = "x\");ALERT(\"y";
  request.fStyle = operation->GetStyle();
  std::string text, error;
  ASSERT_TRUE(ASOAPWizardDelegate::GenerateProxyMethod(request, text, error)) << error;
  ASSERT_GT(CreateProjectMethod(*db->Database(), VString("proxy_hostile"), VString(text.c_str())), 0) << text;

  // Run as an application would: nothing of the WSDL's texts runs, the call gets the names as
  // texts, and its refusal reaches the error method.
  size_t seen = 0;
  EXPECT_EQ(db->Run("vAnswer:=proxy_hostile(\"hello\")\rvOK:=OK\rvWhy:=Web service call info(1)"), kSOAPErr_Value);
  EXPECT_EQ(Alerts(db->Responder(), seen), "");
  EXPECT_EQ(db->Number("vOK"), 0);
  EXPECT_EQ(db->Text("vWhy"), "The value has no XML Schema type : \"x\");ALERT(\"y\" is not an XML element name");
}

// The proxy the wizard makes of an operation of the WSDL read, as it fills its fields.
SOAPProxyRequest ProxyRequestOf(const WSDL_Definition& definition, const std::string& name, const std::string& address) {
  SOAPProxyRequest request;
  const WSDL_OperationInfo* operation = definition.FindOperationInfo(name);
  if (!operation) return request;
  request.fMethodName = "proxy_" + name;
  for (const WSDL_ArgumentInfo& argument : operation->fInputs)
    ASOAPWizardDelegate::AddParameterRows(definition, *operation, argument, "in", request.fRows);
  for (const WSDL_ArgumentInfo& argument : operation->fOutputs)
    ASOAPWizardDelegate::AddParameterRows(definition, *operation, argument, "out", request.fRows);
  request.fWSDLAddress = address;
  request.fSoapAction = operation->GetSoapAction();
  request.fNamespace = operation->GetNamespace();
  if (request.fNamespace.empty() && definition.fSchemaAnalyzer)
    request.fNamespace = definition.fSchemaAnalyzer->GetTargetNamespace();
  request.fMethodURL = operation->GetLocation();
  request.fOperationName = name;
  request.fStyle = operation->GetStyle();
  if (!operation->fInputs.empty()) request.fFirstInputElement = operation->fInputs.front().fElement;
  return request;
}

// Proxies of a plain spyne service, which answers with prefixed elements (tns:bigResponse) as
// most toolkits do: each reads its answer by the elements' local names; an xs:integer is a
// whole number, an array of integers an array, a base64Binary result the bytes it stands for.
TEST_F(SOAPWizard, ProxiesOfAPlainSpyneServiceReadItsAnswers) {
  SpynePeer peer;
  if (!peer.Running()) GTEST_SKIP() << "python3-spyne is not installed";
  WSDLAnalyzer analyzer;
  analyzer.SetDocumentData(peer.Get("/proxies11?wsdl"));
  analyzer.Parse();
  ASSERT_EQ(analyzer.GetErrorCode(), 0) << analyzer.GetErrorText();
  const WSDL_Definition& definition = *analyzer.GetDefinition();
  for (const char* name : {"big", "doubled", "reversed_bytes"}) {
    SOAPProxyRequest request = ProxyRequestOf(definition, name, peer.URL("/proxies11?wsdl"));
    ASSERT_FALSE(request.fMethodName.empty()) << name;
    std::string text, error;
    ASSERT_TRUE(ASOAPWizardDelegate::GenerateProxyMethod(request, text, error)) << error;
    ASSERT_GT(CreateProjectMethod(*db->Database(), VString(request.fMethodName.c_str()), VString(text.c_str())), 0)
        << text;
    if (std::string(name) == "big") {
      EXPECT_NE(text.find("Declare integer($1)"), std::string::npos) << text;
    }
  }
  size_t seen = 0;
  EXPECT_EQ(db->Run("vBig:=proxy_big(7)\rvOK:=OK"), 0) << Alerts(db->Responder(), seen);
  EXPECT_EQ(db->Number("vBig"), 7000000);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Run("Longint array($in;3)\r$in{1}:=1\r$in{2}:=20\r$in{3}:=300\r$out:=proxy_doubled(->$in)\r"
                    "vCount:=Size of array($out->)\rvSum:=$out->{1}+$out->{2}+$out->{3}"),
            0)
      << Alerts(db->Responder(), seen);
  EXPECT_EQ(db->Number("vCount"), 3);
  EXPECT_EQ(db->Number("vSum"), 642);
  EXPECT_EQ(db->Run("Declare BLOB($bytes;$back)\rText to BLOB(\"abc\";$bytes;3)\r$back:=proxy_reversed_bytes($bytes)\r"
                    "vBack:=BLOB to text($back;3)"),
            0)
      << Alerts(db->Responder(), seen);
  EXPECT_EQ(db->Text("vBack"), "cba");
  EXPECT_EQ(Alerts(db->Responder(), seen), "");
}

// The method made shows in its editor, through the program's opener; a method refused opens
// nothing.
TEST_F(SOAPWizard, TheMethodCreatedOpensInItsEditor) {
  ASOAPWizardDelegate delegate(db->Database(), "proxy_");
  VQzDialog* dialog = NewDialogFromForm(db->Database(), VString("SoapWizard"), &delegate, false);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->OpenWindow(3, 0));
  std::vector<std::pair<nexa::sLONG, std::string>> opened;
  SetCodeDescriptorEditorOpener([&](const VCodeDescriptor& descriptor) {
    VString name;
    descriptor.GetName(name, 0);
    opened.emplace_back(descriptor.GetIdentifier(), name.ToUTF8());
    return true;
  });
  dialog->SetTextVariable(VString("vSoapMethodName"), VString("proxy_made"));
  dialog->SetTextVariable(VString("vSoapMethodURL"), VString("http://127.0.0.1:9/soap"));
  const nexa::sLONG id = delegate.CreateMethod(dialog);
  ASSERT_GT(id, 0);
  EXPECT_EQ(delegate.CreateMethod(dialog), 0) << "the name is taken";
  SetCodeDescriptorEditorOpener(nullptr);
  EXPECT_EQ(opened, (std::vector<std::pair<nexa::sLONG, std::string>>{{id, "proxy_made"}}));
  dialog->Close();
  dialog->Release();
}

}  // namespace
