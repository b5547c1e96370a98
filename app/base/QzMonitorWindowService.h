#pragma once
// What the commands and the application's loops ask of the server administration monitor, which
// lies above them: installed by the monitor at start-up, nothing happens without it.
struct QzMonitorWindowService {
  // Opens or shows the administration window; true when its process exists afterwards.
  bool (*openWindow)() = nullptr;
  // Closes it when it is open; a server's monitor goes on for its clients.
  void (*closeWindow)() = nullptr;
  // The application's idle step and its quit.
  void (*step)() = nullptr;
  void (*release)() = nullptr;
};
void SetMonitorWindowService(const QzMonitorWindowService& service);
const QzMonitorWindowService& GetMonitorWindowService();
