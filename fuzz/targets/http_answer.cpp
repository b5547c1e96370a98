// What a web server answers the language's HTTP client (HTTP Get, HTTP Request): the status
// line, header fields and body read from a peer on loopback that sends the input on every
// connection, then what the client makes of them: challenges answered with credentials,
// redirections followed, the fields and the body kept. The client goes through the peer as its
// proxy, so that no address in the answer takes it elsewhere. The first byte chooses the method,
// the credentials' scheme and whether redirections and compression are on.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzAnsweringPeer.h"
#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VTask.h"
#include "web/VQzHTTPClient.h"

QZ_FUZZ_TARGET(http_answer) {
  if (size < 1 || size > 1 << 18) return 0;
  const uint8_t how = data[0];
  {
    QzFuzzAnsweringPeer peer(data + 1, size - 1);
    nexa::VRefPtr<VQzHTTPClient> client = nexa::VRefPtr<VQzHTTPClient>::Adopt(new VQzHTTPClient());
    client->SetOption(kHTTPOption_Timeout, 5);
    client->SetOption(kHTTPOption_FollowRedirects, (how & 8) ? 1 : 0);
    client->SetOption(kHTTPOption_MaxRedirects, 3);
    client->SetOption(kHTTPOption_Compression, (how & 16) ? 1 : 0);
    if (!client->Configure("http://answer.invalid/page?q=1", false, std::string(), true, false, true, (how & 32) != 0))
      std::abort();
    client->SetProxy("127.0.0.1", peer.GetPort());
    client->SetCredentials("user", "secret", 1 + (how >> 6), false);
    const nexa::sLONG method = 1 + (how & 7) % 7;
    if (method == 2 || method == 7) client->SetRequestBody("a=1", 3);
    if (client->Send(method) == 0) {
      std::string value;
      client->GetResponseHeaderValue("Content-Type", value);
      client->GetStatusLine();
      if (client->GetResponseBody().size() > VQzHTTPClient::GetMaxAnswerSize()) std::abort();
    }
    client->Close();
  }
  nexa::VTask::GetCurrent()->FlushErrors();
  return 0;
}
