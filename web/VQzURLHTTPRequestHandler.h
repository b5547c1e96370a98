#pragma once
// The program's request handler for the HTTP engine: dispatches by URL prefix in a fixed order,
// answers the platform's own pages itself, and hands what needs the language to a web process.
// Other request handlers (SQL over HTTP, SOAP) register with the engine beside it, each with its
// own patterns.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/components/IHTTPHandlers.h"
#include "platform/fundus/VRefCountedImpl.h"

class VQzWebProcess;
class VWebMessage;

class VQzURLHTTPRequestHandler : public nexa::VRefCountedImpl<nexa::IHTTPRequestHandler> {
 public:
  nexa::VError GetPatterns(std::vector<std::string>* patterns) const override;
  nexa::VError HandleRequest(nexa::VHTTPResponse* response) override;
  bool MayBlock(nexa::VHTTPResponse* response) override;
  // "/qzaction/" pages, whose session is free now, without a handler thread.
  std::shared_ptr<nexa::IHTTPPendingAnswer> BeginRequest(nexa::VHTTPResponse* response,
                                                         std::function<void()> resume) override;
  bool GetEnable() const override { return fEnabled; }
  void SetEnable(bool enabled) override { fEnabled = enabled; }

  // Runs onWebAuthentication for the request in a web process.
  static nexa::VError CallDBMethodForRequest(nexa::VHTTPResponse* response);
  static nexa::VError PostWebMessage(VWebMessage* message, VQzWebProcess* process);
  // The 404/405 fallback of the error handler: onWebConnection may answer instead.
  static nexa::VError ProcessHTTPError(nexa::VError error, nexa::VHTTPResponse* response);
  // The statistics XML through the stylesheet as the page; a failure answers 500 with the reason,
  // which also goes to stderr.
  static void AnswerStatisticsPage(nexa::VHTTPResponse* response, const std::string& statistics,
                                   const std::filesystem::path& stylesheet);

 private:
  nexa::VError HandleActionURL(nexa::VHTTPResponse* response);
  nexa::VError HandleCGI(nexa::VHTTPResponse* response);
  // "/qzsync/" and "/qzsqlauth/" in a pooled process.
  nexa::VError HandleCooperativeAction(nexa::VHTTPResponse* response, nexa::sLONG kind);
  nexa::VError HandleSemiDynamicPage(nexa::VHTTPResponse* response);
  nexa::VError HandleStatistics(nexa::VHTTPResponse* response, bool html, bool clear);

  bool fEnabled = true;
};

class VQzErrorProcessingHandler : public nexa::VRefCountedImpl<nexa::IErrorProcessingHandler> {
 public:
  nexa::VError ProcessHTTPError(nexa::VError error, nexa::VHTTPResponse* response) override;
};

// The text appended to URLs that end in "/"; set by the settings and by the language.
std::string GetDefaultHomePage();

// The body of "/qzblank".
extern const char* const kBlankPageBody;
