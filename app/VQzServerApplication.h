#pragma once
// The application object of qzserver. While its server serves, every way the program is asked to
// quit (a method's Quit, a restart, the service's stop) becomes the server's shutdown: the
// clients are told and let go in order before the program quits.
#include "app/VQzApplication.h"
#include "platform/fundus/VObject.h"

namespace nexa {
class VString;
class VValueBag;
}  // namespace nexa
class VQzServer;

class VQzServerApplication : public VQzApplication {
 public:
  explicit VQzServerApplication(QzCommandLine commandLine);
  ~VQzServerApplication() override;
  // The server edition's object; null in any other program.
  static VQzServerApplication* Get();

  // The server the run started (retained), null before and after; the run attaches it.
  VQzServer* GetServer() const { return fServer.Get(); }
  void SetServer(VQzServer* server);
  // 1 from the start; a backup asked by a client is refused while it is 5.
  nexa::sLONG GetState() const { return fState; }

  void RequestQuit(nexa::sLONG reason, nexa::sLONG a, void* pendingObject) override;
  void Quit(const nexa::VString* message);
  void QuitWithRestart(const nexa::VString* message, nexa::VValueBag* restartOperation);
  // With a time-out above 0 the clients get that long, and the message as their notice.
  void QuitAfter(nexa::sLONG seconds, const nexa::VString* message, nexa::VValueBag* restartOperation);
  // The restart kept by a quit asked while the server did not serve.
  nexa::VValueBag* GetRestartOperation() const { return fRestartOperation.Get(); }

 private:
  bool IsServing() const;

  nexa::VRefPtr<VQzServer> fServer;
  nexa::VRefPtr<nexa::VValueBag> fRestartOperation;
  nexa::sLONG fState = 1;
};
