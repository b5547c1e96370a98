#pragma once
// The application's icon in the notification area and the balloon messages it shows. There is no
// tray on this platform's displays: a shown balloon is written to standard output, where a
// headless run's messages go, and kept for whoever asks for the last one.
#include <string>

#include "platform/fundus/Kernel.h"

namespace nexa {

class VTrayObject {
 public:
  static VTrayObject& Get();

  void Show();
  void Hide();
  bool IsVisible() const { return fVisible; }
  // Kind and options shape the balloon's look on systems that draw one.
  void SetBalloonMessage(const std::string& title, const std::string& message, sLONG kind, sLONG8 displayMilliseconds,
                         sLONG options);
  void SetIconFromMainWindow() {}

  const std::string& GetBalloonTitle() const { return fTitle; }
  const std::string& GetBalloonMessage() const { return fMessage; }
  sLONG8 GetBalloonMilliseconds() const { return fMilliseconds; }

 private:
  bool fVisible = false;
  bool fPending = false;
  std::string fTitle;
  std::string fMessage;
  sLONG8 fMilliseconds = 0;
};

}  // namespace nexa
