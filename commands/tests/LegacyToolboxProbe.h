#pragma once
// The legacy toolbox started with the host's entries, and a handler standing in for the
// command "Milliseconds", so that a method reaches the toolbox at a line of its own while it
// runs; the handler is taken back, then the toolbox stopped, at the end of the scope.
#include "commands/VQzCommandDispatcher.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "legacy/toolbox/engine/VLegacyToolbox.h"
#include "plugins/host/PluginHostCallbacks.h"

class StLegacyToolboxProbe {
 public:
  // Without start, the toolbox as the caller started it (the program's start-up, say).
  explicit StLegacyToolboxProbe(CommandProc handler, bool start = true)
      : fProbe(VLegacyLanguage::Get().FindCommand(nexa::VString("Milliseconds"))), fOwnsToolbox(start) {
    oldbox::VToolboxInitRecord init;
    init.size = sizeof(QzInitBlock);
    init.callbackEntry = EngineCallbackEntry;
    init.entryPoint = EngineEntryPoint;
    fStarted = fProbe > 0 && (start ? oldbox::StartLegacyToolbox(init, -2, nullptr, 0) == 0
                                    : oldbox::IsLegacyToolboxStarted());
    if (fStarted) VQzCommandDispatcher::Get().Register(fProbe, handler);
  }
  ~StLegacyToolboxProbe() {
    EndProbe();
    if (fStarted && fOwnsToolbox) oldbox::StopLegacyToolbox();
  }
  StLegacyToolboxProbe(const StLegacyToolboxProbe&) = delete;
  StLegacyToolboxProbe& operator=(const StLegacyToolboxProbe&) = delete;

  bool IsReady() const { return fStarted; }
  // The command back to its own, the toolbox still running.
  void EndProbe() {
    if (fStarted && fProbe > 0) VQzCommandDispatcher::Get().Register(fProbe, nullptr);
    fProbe = 0;
  }

 private:
  nexa::sLONG fProbe;
  bool fOwnsToolbox;
  bool fStarted = false;
};
