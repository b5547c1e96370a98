#pragma once
// The request handler of the web services: "/qzwsdl" asks for the WSDL of the published methods,
// "/qzsoap" calls one of them. It runs no language itself: each request borrows a pooled web
// process and waits for the message it posts there.
#include "platform/components/IHTTPHandlers.h"
#include "platform/fundus/VRefCountedImpl.h"
#include "web/VWebMessage.h"

class VSOAPRequestHandler : public nexa::VRefCountedImpl<nexa::IHTTPRequestHandler> {
 public:
  nexa::VError GetPatterns(std::vector<std::string>* patterns) const override;
  nexa::VError HandleRequest(nexa::VHTTPResponse* response) override;
};

class VSOAPMessage_GenerateWSDL : public VWebMessage {
 public:
  using VWebMessage::VWebMessage;

 protected:
  void DoExecute() override;
};

class VSOAPMessage_CallSOAPMethod : public VWebMessage {
 public:
  using VWebMessage::VWebMessage;

 protected:
  void DoExecute() override;
};
