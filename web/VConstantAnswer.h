#pragma once
// Answers the program makes itself, never kept by caches: a text with its expiry set to now,
// "no-cache" and its length. A page whose bytes never change (the blank page) has its header
// fields made once and only its date written again, once a second, instead of every field being
// named, looked up and copied for each request.
#include <cstdint>
#include <string>

#include "platform/components/VHTTPHeader.h"

namespace nexa {
class VHTTPResponse;
}

// Status 200, the body, and Expires (now), Cache-Control "no-cache", Content-Type (the media type
// in UTF-8) and Content-Length, in that order.
void AnswerNoCacheText(nexa::VHTTPResponse* response, const std::string& body, const char* mediaType);

// The same answer for a body that never changes. It keeps the date it last wrote: one instance a
// thread, so that the threads share no state and take no lock.
class VConstantAnswer {
 public:
  VConstantAnswer(std::string body, const char* mediaType);

  // The answer as of `now` (Unix seconds).
  void Answer(nexa::VHTTPResponse* response, int64_t now);

 private:
  std::string fBody;
  nexa::VHTTPHeader fHeaders;
  int64_t fSecond = -1;  // the time its Expires field says
};
