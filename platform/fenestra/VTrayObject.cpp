#include "platform/fenestra/VTrayObject.h"

#include <cstdio>

namespace nexa {

VTrayObject& VTrayObject::Get() {
  static VTrayObject tray;
  return tray;
}

void VTrayObject::Show() {
  fVisible = true;
  if (fPending) {
    std::printf("Notification: %s: %s\n", fTitle.c_str(), fMessage.c_str());
    std::fflush(stdout);
    fPending = false;
  }
}

void VTrayObject::Hide() { fVisible = false; }

void VTrayObject::SetBalloonMessage(const std::string& title, const std::string& message, sLONG, sLONG8 displayMilliseconds,
                                    sLONG) {
  fTitle = title;
  fMessage = message;
  fMilliseconds = displayMilliseconds;
  fPending = true;
}

}  // namespace nexa
