#include "web/VSOAPRequestHandler.h"

#include <strings.h>

#include "platform/components/VHTTPMessage.h"
#include "web/SOAPServer.h"
#include "web/VQzWebProcess.h"
#include "web/VQzWebSessionManager.h"

using nexa::VError;

namespace {

constexpr nexa::sLONG kSOAPProcessIdleTimeout = 5;

}  // namespace

VError VSOAPRequestHandler::GetPatterns(std::vector<std::string>* patterns) const {
  if (!patterns) return nexa::MakeHTTPError(1004);
  patterns->clear();
  patterns->push_back("(?i)^/qz(soap|wsdl)(/?$|/doc/?$|/rpc/?$)");
  return 0;
}

VError VSOAPRequestHandler::HandleRequest(nexa::VHTTPResponse* response) {
  if (!response) return nexa::MakeVError(nexa::kCOMPONENT_NEXA, 3);
  const std::string& path = response->GetRequest()->GetURLPath();
  const bool wsdl = ::strncasecmp(path.c_str(), "/qzwsdl", 7) == 0;
  if (!wsdl && ::strncasecmp(path.c_str(), "/qzsoap", 7) != 0) return nexa::MakeHTTPError(404);
  VQzWebSessionManager& manager = VQzWebSessionManager::Get();
  VQzWebProcess* process = manager.RetainIdleOrNewProcess(kSOAPProcessIdleTimeout, "SOAP Process");
  if (!process) return nexa::MakeHTTPError(503);
  nexa::VRefPtr<VWebMessage> message;
  if (wsdl)
    message = nexa::VRefPtr<VWebMessage>::Adopt(new VSOAPMessage_GenerateWSDL(response));
  else
    message = nexa::VRefPtr<VWebMessage>::Adopt(new VSOAPMessage_CallSOAPMethod(response));
  VError err = process->ExecuteMessage(message.Get());
  manager.ReleasePooledProcess(process);
  if (!wsdl) CountWebServiceHit();
  // A fault is an answer of its own: the engine would replace its envelope by an error page.
  if (err && response->GetResponseStatusCode() >= 400 && !response->GetBody().empty()) return 0;
  return err;
}

void VSOAPMessage_GenerateWSDL::DoExecute() {
  StCurrentWebRequest current(fResponse);
  fResult = GenerateWSDL(fResponse);
}

void VSOAPMessage_CallSOAPMethod::DoExecute() {
  StCurrentWebRequest current(fResponse);
  fResult = CallSOAPMethod(fResponse);
}
