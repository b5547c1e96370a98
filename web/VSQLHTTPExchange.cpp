#include "web/VSQLHTTPExchange.h"

#include "sql/SQLServerControl.h"
#include "web/VWebMessage.h"

bool VSQLHTTPExchange::GetRequestHeader(const std::string& name, std::string& out) const {
  return fResponse->GetRequest()->GetHeaders().GetHeaderValue(name, out);
}

std::string VSQLHTTPExchange::GetRequestURL() const { return fResponse->GetRequest()->GetURL(); }

// HEAD reads as GET: neither carries records to integrate.
bool VSQLHTTPExchange::IsGetRequest() const {
  const std::string& method = fResponse->GetRequest()->GetMethodName();
  return method == "GET" || method == "HEAD";
}

std::string VSQLHTTPExchange::GetClientAddress() const { return fResponse->GetRequest()->GetPeerAddress(); }

void VSQLHTTPExchange::MarkNotCached() {
  fResponse->SetCacheBodyMessage(false);
  fResponse->GetHeaders().SetHeaderValue(nexa::kHTTPHeader_CacheControl, "no-cache");
}

void VSQLHTTPExchange::ReplyConflict(const std::string& message) {
  fResponse->ClearBody();
  if (!message.empty()) {
    fResponse->SetContentTypeHeader("text/plain", "UTF-8");
    fResponse->SetBody(message);
  }
  fResponse->ReplyWithStatusCode(409);
  fResponse->SetContentLengthHeader(fResponse->GetWrittenCount());
  MarkNotCached();
}

void VSQLHTTPExchange::SetAnswer(std::string body, const std::string& mediaType, const std::string& charset) {
  MarkNotCached();
  fResponse->SetContentTypeHeader(mediaType, charset);
  fResponse->SetContentLengthHeader(int64_t(body.size()));
  fResponse->SetBody(std::move(body));
  fResponse->SetResponseStatusCode(200);
}

namespace {

template <bool (*Answer)(ISQLHTTPExchange*)>
bool HandleWithCurrentRequest() {
  nexa::VHTTPResponse* response = GetCurrentWebResponse();
  if (!response) return true;
  VSQLHTTPExchange exchange(response);
  return Answer(&exchange);
}

}  // namespace

bool HandleSQLAuthentication() { return HandleWithCurrentRequest<AnswerApplicationSQLAuthentication>(); }

bool HandleSyncRequest() { return HandleWithCurrentRequest<AnswerApplicationSyncRequest>(); }

void RegisterSQLOverHTTP() {
  SetCooperativeActionHandler(kCooperativeAction_SQLAuthentication, HandleSQLAuthentication);
  SetCooperativeActionHandler(kCooperativeAction_Sync, HandleSyncRequest);
}
