#pragma once
// The spyne service of web/tests/soap-peer.py on loopback, for the tests of the SOAP client and of
// the WSDL import; not running when no python3 has spyne. Ended by its pid.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "web/VQzHTTPClient.h"

class SpynePeer {
 public:
  SpynePeer() {
    const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    std::string check = std::string(python) + " -c 'import spyne' 2>/dev/null";
    if (system(check.c_str()) != 0) return;
    int out[2];
    if (pipe(out) != 0) return;
    fPid = fork();
    if (fPid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      std::string script = std::string(QZ_SOURCE_DIR) + "/web/tests/soap-peer.py";
      execlp(python, python, script.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    FILE* in = fdopen(out[0], "r");
    if (in && fscanf(in, "%d", &fPort) != 1) fPort = 0;
    if (in) fclose(in);
  }
  ~SpynePeer() {
    if (fPid > 0) {
      kill(fPid, SIGTERM);
      waitpid(fPid, nullptr, 0);
    }
  }
  bool Running() const { return fPort > 0; }
  std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(fPort) + path; }
  // The body of a GET of the path.
  std::string Get(const std::string& path) const {
    VQzHTTPClient* http = new VQzHTTPClient();
    http->PrepareRequest(URL(path), false, false);
    http->Send(1);
    std::string body = http->GetResponseBody();
    http->Release();
    return body;
  }
  // The last request the service saw, as JSON text.
  std::string Seen() const { return Get("/seen"); }

 private:
  pid_t fPid = -1;
  int fPort = 0;
};

