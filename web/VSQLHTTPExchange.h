#pragma once
// SQL over HTTP on the web server: "/qzsqlauth/" and "/qzsync/" reach the SQL side in a web
// process as its exchange, read from and written into the engine's response of the request that
// process serves.
#include "platform/components/VHTTPMessage.h"
#include "sql/SQLOverHTTP.h"

class VSQLHTTPExchange : public ISQLHTTPExchange {
 public:
  explicit VSQLHTTPExchange(nexa::VHTTPResponse* response) : fResponse(response) {}

  bool GetRequestHeader(const std::string& name, std::string& out) const override;
  std::string GetRequestURL() const override;
  bool IsGetRequest() const override;
  std::string GetClientAddress() const override;
  void ReplyConflict(const std::string& message) override;
  void SetAnswer(std::string body, const std::string& mediaType, const std::string& charset) override;

 private:
  void MarkNotCached();

  nexa::VHTTPResponse* fResponse;
};

// The cooperative actions 0 and 1 of the web server, on the process's current web request; true
// when there is none (or a login names no user), which the caller answers with 500.
bool HandleSQLAuthentication();
bool HandleSyncRequest();
// Hands both to the web server's URL handler.
void RegisterSQLOverHTTP();
