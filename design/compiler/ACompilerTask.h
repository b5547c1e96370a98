#pragma once
// The compiler's own language process, "Qz Compiler": it sleeps until a run is requested, runs it
// beside the user interface and sleeps again. The compiler window follows it on a timer.
#include "design/compiler/QzCompilerInterface.h"
#include "platform/fundus/VObject.h"

class ACompiler;
class VQzUserLock;

class ACompilerTask : public nexa::VRefCountable {
 public:
  explicit ACompilerTask(ACompiler* owner) : fOwner(owner) {}

  // Takes a reference on the options (and the lock); wakes the process.
  void SetRequest(qzcompiler::IQzCompilerOptions* options, nexa::sLONG kind, bool interactive, VQzUserLock* lock);
  bool HasRequest() const { return fRequest != nullptr; }
  nexa::sLONG GetRunKind() const { return fRunKind; }
  bool IsInteractive() const { return fInteractive; }
  // False when the process is dying or an abort was asked; waits while paused.
  bool CanContinue();
  void Pause() { fPause = true; }
  // The window's pause: asked before a run, it also holds that run at its first step.
  void AskPause() { fPause = fPauseAsked = true; }
  void Resume() { fPause = fPauseAsked = false; }
  void RequestAbort() { fAbort = true; }
  bool IsPaused() const { return fPause || fPauseAsked; }
  bool IsAbortRequested() const { return fAbort; }
  // How long the current (or last) run waited in its pause.
  double GetPausedSeconds() const { return fPausedSeconds; }
  void ResetProgress();
  nexa::sLONG GetProcessNumber() const { return fProcess; }
  void SetProcessNumber(nexa::sLONG process) { fProcess = process; }
  bool IsProcessAlive() const;
  void Wake() { fSleeping = 0; }

  // The process's entry and its loop.
  void WaitLoop(nexa::sLONG process);
  void RunRequest();
  void ForgetOwner() { fOwner = nullptr; }

 private:
  ~ACompilerTask() override;

  ACompiler* fOwner;  // not owned
  nexa::sLONG fProcess = 0;
  qzcompiler::IQzCompilerOptions* fRequest = nullptr;  // retained
  nexa::sLONG fRunKind = 0;
  VQzUserLock* fLock = nullptr;  // retained
  nexa::sLONG fSleeping = 0;
  bool fPause = false;
  bool fPauseAsked = false;
  bool fAbort = false;
  bool fInteractive = false;
  nexa::uLONG fLastRefresh = 0;
  double fPausedSeconds = 0;
};
