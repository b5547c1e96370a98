#pragma once
// The built-in web server as plug-ins reach it: started and stopped (172, 173), its TCP port (174,
// 175) and its timeout (177). The web server lies above the host and installs what these ask of
// it; without it they answer -1.
#include <cstdint>

#include "plugins/sdk/QzPluginInterface.h"

struct HostWebServerServices {
  bool (*start)() = nullptr;  // listening after the call
  void (*stop)() = nullptr;
  // The port of the settings in force (the local one, the server's for a remote database); a new
  // one outside 0..65535 is ignored and 0 means 80.
  int32_t (*port)() = nullptr;
  void (*setPort)(int32_t port) = nullptr;
  // Seconds; kHostWebUnlimited for none.
  int32_t (*timeout)() = nullptr;
  void (*setTimeout)(int32_t seconds) = nullptr;
};
constexpr int32_t kHostWebUnlimited = 0x7FFFFFFE;
// Null forgets them.
void SetHostWebServerServices(const HostWebServerServices* services);

// True when the selector is one of these (the block then holds the answer).
bool DispatchWebServerSelector(int16_t selector, QzHostCallBlock& block);
