// What a client sends the web server on one connection: requests (line, headers, bodies plain,
// chunked, URL-encoded or multipart, cookies, credentials), read by the server's HTTP parser
// with the server's default limits, each made into the request the handlers see, and then read
// as the handlers read it: its path, form parts, cookies and credentials.
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <string>

#include "fuzz/FuzzTarget.h"
#include "platform/components/VHTTPMessage.h"
#include "platform/components/VHTTPServerProject.h"

namespace {

namespace http = boost::beast::http;

void HTTPRequestHandle(http::request<http::string_body>& parsed) {
  nexa::VHTTPHeader headers;
  for (const auto& field : parsed) headers.SetHeaderValue(std::string(field.name_string()), std::string(field.value()), false);
  nexa::VHTTPRequest request;
  request.Init(std::string(parsed.method_string()), std::string(parsed.target()),
               parsed.version() == 10 ? "HTTP/1.0" : "HTTP/1.1", std::move(headers), std::move(parsed.body()),
               "127.0.0.1", "127.0.0.1", 80, false);
  request.GetRequestLine();
  for (const nexa::VMIMEPart& part : request.GetFormData()) (void)part.IsText();
  std::string value, user, password;
  request.GetCookie("QZSID", value);
  nexa::sLONG kind = 0;
  request.GetAuthenticationInfo(user, password, kind);
  request.GetAuthenticationField("nonce");
  request.GetContentMediaType();
  request.GetContentCharset();
}

}  // namespace

QZ_FUZZ_TARGET(http_request) {
  const nexa::VHTTPServerProjectSettings settings;
  boost::beast::error_code ec;
  size_t at = 0;
  // Requests follow one another on a kept-alive connection until one fails.
  for (int requests = 0; requests < 8 && at < size; ++requests) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(uint64_t(std::max<int64_t>(settings.maxRequestSize, 0)));
    parser.header_limit(uint32_t(std::max<int32_t>(settings.maxHeaderSize, 1024)));
    parser.eager(true);
    while (at < size && !parser.is_done()) {
      const size_t used = parser.put(boost::asio::buffer(data + at, size - at), ec);
      if (ec == http::error::need_more) break;
      if (ec) return 0;
      at += used;
      if (used == 0) break;
    }
    if (!parser.is_done()) {
      parser.put_eof(ec);
      if (ec || !parser.is_done()) return 0;
    }
    http::request<http::string_body> request = parser.release();
    const bool keepAlive = request.keep_alive();
    HTTPRequestHandle(request);
    if (!keepAlive) break;
  }
  return 0;
}
