#include "plugins/host/PluginHostWebServer.h"

namespace {

const HostWebServerServices* gServices = nullptr;

}  // namespace

void SetHostWebServerServices(const HostWebServerServices* services) { gServices = services; }

bool DispatchWebServerSelector(int16_t selector, QzHostCallBlock& b) {
  if (selector != 172 && selector != 173 && selector != 174 && selector != 175 && selector != 177) return false;
  const HostWebServerServices* w = gServices;
  if (!w || !w->start || !w->stop || !w->port || !w->setPort || !w->timeout || !w->setTimeout) {
    b.error = -1;
    return true;
  }
  switch (selector) {
    case 172:
      // A server that does not listen is no success.
      if (!w->start()) b.error = -1;
      return true;
    case 173: w->stop(); return true;
    case 174:
      b.long1 = w->port();
      b.long2 = 0;
      return true;
    case 175:
      if (b.long1 >= 0 && b.long1 <= 65535) w->setPort(b.long1);
      return true;
    default: {
      const int32_t current = w->timeout();
      b.long2 = current == kHostWebUnlimited ? 0 : current;
      if (b.long1 != -1) w->setTimeout(b.long1 > 0 ? b.long1 : kHostWebUnlimited);
      return true;
    }
  }
}
