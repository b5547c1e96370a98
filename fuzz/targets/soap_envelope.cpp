// SOAP messages from the network: a request envelope as the web server reads the call (method,
// arguments, their items and XML content), each argument then bound as a published method's
// parameter or variable of every type it may declare (SOAPArgumentToCell: scalars, XML text, a
// DOM reference to a new document, arrays of the items) and its value written as the answer
// writes it; and an answer envelope as the SOAP client reads it (results, references, faults).
// The first byte chooses the side.
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VTask.h"
#include "web/SOAPServer.h"
#include "web/VProcInfoManager.h"
#include "web/VSOAPClient.h"
#include "xml/XMLMgr.h"

namespace {

// The types a published method's argument may be declared of.
const std::vector<uint8_t>& DeclarableTypes() {
  static const std::vector<uint8_t> types = [] {
    std::vector<uint8_t> found;
    for (int type = 0; type < 256; ++type)
      if (type != VT_ARRAY_2D && XSDTypeName(uint8_t(type))) found.push_back(uint8_t(type));
    return found;
  }();
  return types;
}

void Bind(const SOAPReceivedArgument* received, uint8_t type) {
  ValueCell cell{};
  if (!SOAPArgumentToCell(received, type, &cell)) return;
  const nexa::VString text = SOAPValueText(cell);
  if (type == kSOAPType_DOMReference) {
    std::string xml;
    ElementReferenceXML(text, xml);
    // The method closes the document it is given.
    const XMLReference reference = DecodeElementReference(text, false);
    if (reference.doc) GetXMLManager()->CloseDocument(reference.doc);
  }
  ClearValueCell(&cell);
}

}  // namespace

QZ_FUZZ_TARGET(soap_envelope) {
  using namespace nexa;
  if (size < 1 || size > 256 * 1024) return 0;
  const bool answer = (data[0] & 1) != 0;
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  if (answer) {
    VRefPtr<VSOAPClient> client = VRefPtr<VSOAPClient>::Adopt(new VSOAPClient());
    std::string notice;
    client->ParseAnswer(body, notice);
    client->FindResult("");
    client->GetInfo(1);
    client->GetInfo(3);
  } else {
    SOAP_Handlers call;
    if (call.Parse(body)) {
      for (const SOAPReceivedArgument& argument : call.fArguments) {
        for (uint8_t type : DeclarableTypes()) Bind(&argument, type);
        for (uint8_t type : {VT_PICTURE, VT_OBJECT}) {
          ValueCell cell{};
          SOAPTextToCell(argument.text, type, &cell);
          ClearValueCell(&cell);
        }
      }
      // An argument the call did not send.
      if (call.fArguments.empty())
        for (uint8_t type : DeclarableTypes()) Bind(nullptr, type);
    }
  }
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
