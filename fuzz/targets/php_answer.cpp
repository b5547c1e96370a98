// What a php-cgi interpreter answers a PHP call: FastCGI records (stdout, stderr, the end of the
// request) read by the FastCGI client from a peer on loopback that sends the input and closes,
// then the headers, errors and function result the call takes out of the interpreter's output.
// With the first byte odd the rest is the output alone, given to the call as the client would.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzAnsweringPeer.h"
#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VTask.h"
#include "xml/php/VCallScriptPHP.h"
#include "xml/php/VFastCGI.h"

namespace {

void Decode(const std::string& out, const std::string& err) {
  VCallScriptPHP* call = VCallScriptPHP::GetCallObject(1, "/nonexistent");
  call->SetAnswer(out, err);
  call->DecodeAnswer();
  // What the call answers is inside what the interpreter wrote.
  if (call->GetBody().size() > out.size()) std::abort();
  if (!err.empty() && !call->HasErrors()) std::abort();
  VCallScriptPHP::ForgetCallObjects();
}

}  // namespace

QZ_FUZZ_TARGET(php_answer) {
  if (size < 1 || size > 1 << 18) return 0;
  if (data[0] & 1) {
    Decode(std::string(reinterpret_cast<const char*>(data + 1), size - 1), std::string());
  } else {
    std::string out, err;
    {
      QzFuzzAnsweringPeer peer(data + 1, size - 1);
      nexa::VRefPtr<VFastCGI> client = nexa::VRefPtr<VFastCGI>::Adopt(new VFastCGI());
      client->SetAddress("127.0.0.1");
      client->SetPort(peer.GetPort());
      client->SetConnectTimeout(5000);
      client->SetReadTimeout(5000);
      client->BeginRequest(NextRequestId(), 1);
      client->AddParam("SCRIPT_FILENAME", "/nonexistent/execute.php");
      nexa::sLONG application = 0, protocol = 0;
      client->SendRequest(&out, &err, &application, &protocol);
      if (out.size() + err.size() > size) std::abort();  // the streams are the records' contents
      client->Close();
    }
    Decode(out, err);
  }
  nexa::VTask::GetCurrent()->FlushErrors();
  return 0;
}
