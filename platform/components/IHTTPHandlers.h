#pragma once
// The handler interfaces a program implements for the HTTP engine. The engine calls them on its
// own threads, several at a time.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fundus/VObject.h"

namespace nexa {

class VHTTPRequest;
class VHTTPResponse;

constexpr OsType kCOMPONENT_HTTP = MakeOsType('H', 'T', 'T', 'P');
inline VError MakeHTTPError(sLONG status) { return MakeVError(kCOMPONENT_HTTP, status); }

// An answer being made away from the engine's threads (IHTTPRequestHandler::BeginRequest).
class IHTTPPendingAnswer {
 public:
  virtual ~IHTTPPendingAnswer() = default;
  // Called on the connection's thread every quarter of a second until resumed: a look at
  // whether the answer is still coming (its maker gone, its time run out). It may resume.
  virtual void Check() {}
  // Called on the connection's thread once resumed: the result, as HandleRequest's.
  virtual VError End() = 0;
};

class IHTTPRequestHandler : public IRefCountable {
 public:
  // Regular expressions matched against the request path; "(?i)" at the start ignores case.
  virtual VError GetPatterns(std::vector<std::string>* patterns) const = 0;
  // 0 when the answer is made; an 'HTTP' error asks the engine to answer with that status.
  virtual VError HandleRequest(VHTTPResponse* response) = 0;
  // Whether answering this request may block (wait for the language); only such requests leave
  // the connection's thread for a handler thread.
  virtual bool MayBlock(VHTTPResponse*) { return true; }
  // Starts a request that may block without blocking the calling thread, when the handler can:
  // the pending answer, and `resume` is called once, from any thread, when it can be ended (the
  // handler drops it then). Null: nothing was done, and HandleRequest answers it on a handler
  // thread. The request counts among those in the handlers until it is ended.
  virtual std::shared_ptr<IHTTPPendingAnswer> BeginRequest(VHTTPResponse*, std::function<void()> /*resume*/) {
    return nullptr;
  }
  virtual bool GetEnable() const { return true; }
  virtual void SetEnable(bool) {}
};

class IAuthenticationManager : public IRefCountable {
 public:
  // 0 lets the request through; 'HTTP' 401 refuses it with a challenge.
  virtual VError ValidateAuthentication(VHTTPResponse* response) = 0;
  virtual VError AddAuthenticationChallenge(VHTTPResponse* response) = 0;
  // Whether validating this request may block (run the language); such requests are validated
  // on a handler thread.
  virtual bool MayBlock(VHTTPResponse*) { return true; }
};

class IErrorProcessingHandler : public IRefCountable {
 public:
  // May answer in place of the engine's error page; returns the error left to report (0: none).
  virtual VError ProcessHTTPError(VError error, VHTTPResponse* response) = 0;
};

}  // namespace nexa
