#include "web/VConstantAnswer.h"

#include <utility>

#include "platform/components/VHTTPMessage.h"

void AnswerNoCacheText(nexa::VHTTPResponse* response, const std::string& body, const char* mediaType) {
  response->SetExpiresHeader(0);
  response->GetHeaders().SetHeaderValue(nexa::kHTTPHeader_CacheControl, "no-cache");
  response->SetContentTypeHeader(mediaType, "UTF-8");
  response->SetBody(body);
  response->SetContentLengthHeader(int64_t(body.size()));
  response->SetResponseStatusCode(200);
}

VConstantAnswer::VConstantAnswer(std::string body, const char* mediaType) : fBody(std::move(body)) {
  // Made by the answer of any text, so that both always carry the same fields.
  nexa::VHTTPRequest request;
  nexa::VHTTPResponse model(&request, nullptr);
  AnswerNoCacheText(&model, fBody, mediaType);
  fHeaders = model.GetHeaders();
}

void VConstantAnswer::Answer(nexa::VHTTPResponse* response, int64_t now) {
  if (now != fSecond) {
    fHeaders.SetHeaderValue(nexa::kHTTPHeader_Expires, nexa::FormatHTTPDate(now));
    fSecond = now;
  }
  nexa::VHTTPHeader& headers = response->GetHeaders();
  if (headers.GetFields().empty()) {
    headers = fHeaders;
  } else {
    // Fields set before keep their place, as when each is set in turn.
    for (const nexa::VHTTPHeader::Field& field : fHeaders.GetFields()) headers.SetHeaderValue(field.first, field.second);
  }
  response->SetBody(fBody);
  response->SetResponseStatusCode(200);
}
