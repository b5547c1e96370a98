// SOAP messages from the network: a request envelope as the web server reads the call (method,
// arguments, their items and XML content), each argument then made a value of every type a
// published method declares; and an answer envelope as the SOAP client reads it (results,
// references, faults). The first byte chooses the side.
#include <string>

#include "fuzz/FuzzTarget.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VTask.h"
#include "web/SOAPServer.h"
#include "web/VSOAPClient.h"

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
    if (call.Parse(body))
      for (const SOAPReceivedArgument& argument : call.fArguments)
        for (uint8_t type : {VT_REAL, VT_INTEGER, VT_LONGINT, VT_LONG8, VT_BOOLEAN, VT_DATE, VT_TIME, VT_BLOB, VT_TEXT,
                             VT_UNITEXT, VT_PICTURE, VT_OBJECT}) {
          ValueCell cell{};
          SOAPTextToCell(argument.text, type, &cell);
          ClearValueCell(&cell);
        }
  }
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
