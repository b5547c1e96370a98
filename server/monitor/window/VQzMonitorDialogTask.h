#pragma once
// The administration window's own language process (kind -30): it waits for the monitor to be
// ready, shows the dialog, refreshes it at every idle turn and ends when the window closes or the
// monitor stops. Other processes reach it only by posting it 'OpMo', 'CLOS' or 'ClMo'.
#include "platform/fundus/VObject.h"

class taskuser;
class VQzMonitorDialog;

class VQzMonitorDialogTask : public nexa::VRefCountable {
 public:
  void Run(taskuser* record);
  void Show();
  bool HandleCommand(nexa::uLONG code, nexa::sLONG a, nexa::sLONG b);
  nexa::sLONG GetProcessNumber() const { return fProcess; }
  bool IsClosing() const { return fClosing; }
  // Starts the closing once: the monitor is shut down and the loop ends.
  void BeginClosing();

 protected:
  ~VQzMonitorDialogTask() override;

 private:
  bool IsOwnProcess() const;

  nexa::sLONG fProcess = 0;
  VQzMonitorDialog* fDialog = nullptr;  // one reference
  bool fClosing = false;
  [[maybe_unused]] bool fEnded = false;
};

constexpr nexa::sLONG kMonitorWindowProcessKind = -30;

// Opens or shows the window: true when its process exists afterwards. A client of a server
// watches that server; the server itself (serving) watches what it serves.
bool OpenMonitorWindow();
void CloseMonitorWindowAndWait(bool wait);
void CloseMonitorWindowIfUnavailable();
nexa::sLONG GetMonitorWindowProcess();
void KillMonitorWindowProcess();
// The server's preference "open_admin_window_at_startup" (true when absent); false elsewhere.
bool ShouldOpenMonitorWindowAtStartup();
// Stores it with the served structure's settings (only a change is written).
void SetOpenMonitorWindowAtStartup(bool open);
// The program's commands and idle step reach the window through these (installed at start-up).
void InstallMonitorWindowService();
