#pragma once
// The on-event method of a database: a process of its own that runs the method once for every
// mouse press and key press the program receives, until it is uninstalled.
#include <functional>

#include "platform/fundus/VString.h"

class taskuser;
struct QzEventRecord;

constexpr nexa::sLONG kOnEventProcessKind = -8;

class VOnEventCallBackController {
 public:
  // Runs the method in the controller's process (which it may first equip with a language).
  using MethodRunner = std::function<void(taskuser* record, const nexa::VString& method)>;

  // The controller of a database, made on first use; it lives as long as the program.
  static VOnEventCallBackController& ForDatabase(const void* database);

  // Replaces the method; a process still running goes on with it, else a new process of that
  // name is started. False when no process could be started.
  bool InstallMethod(const nexa::VString& processName, const nexa::VString& method, MethodRunner runner);
  // Ends the controller's process, when there is one.
  void Uninstall();
  bool IsRunning() const;
  const nexa::VString& GetMethodName() const { return fMethod; }
  nexa::sLONG GetProcessNumber() const { return IsRunning() ? fProcess : 0; }

  // Hands an input event to the controllers whose process runs (main task).
  static void ObserveInputEvent(const QzEventRecord& record);

 private:
  static void Loop(taskuser* record);

  nexa::VString fMethod;
  MethodRunner fRunner;
  nexa::sLONG fProcess = 0;
  nexa::sLONG fSerial = 0;  // numbers are reused: the serial tells it is still ours
  bool fStop = false;
};
