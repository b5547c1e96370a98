#pragma once
// The debugger as the language reaches it: one object per database, and the per-process state a
// process keeps for it (trace request, suppression, reason, the debugger window record shown and
// the one kept aside for reuse).
#include "language/interpreter/IQzLanguageDatabase.h"
#include "platform/fundus/VString.h"

// A debugger window of a process.
class VDebugWindowRecord : public nexa::VRefCountable {
 public:
  bool IsMarkedForClosing() const { return fMarkedForClosing; }
  void MarkForClosing() { fMarkedForClosing = true; }
  // Ticks when the window was last used.
  nexa::uLONG GetTimeStamp() const { return fTimeStamp; }
  void SetTimeStamp(nexa::uLONG ticks) { fTimeStamp = ticks; }
  // Leaves its watch lists and closes its dialog.
  virtual void DetachAndClose() {}
  virtual void Hide() {}

 protected:
  ~VDebugWindowRecord() override = default;

 private:
  bool fMarkedForClosing = false;
  nexa::uLONG fTimeStamp = 0;
};

class VDebugger : public nexa::VRefCountable {
 public:
  explicit VDebugger(IQzLanguageDatabase* database) : fDatabase(database) {}
  IQzLanguageDatabase* GetDatabase() const { return fDatabase; }

 protected:
  ~VDebugger() override = default;

 private:
  IQzLanguageDatabase* fDatabase;  // not retained
};

class VDebugContext : public nexa::VRefCountable {
 public:
  explicit VDebugContext(VDebugger* debugger) : fDebugger(debugger) {}

  VDebugger* GetDebugger() const { return fDebugger.Get(); }
  bool IsTraceRequested() const { return fTraceRequested; }
  void SetTraceRequested(bool requested) { fTraceRequested = requested; }
  bool IsTracingSuppressed() const { return fTracingSuppressed; }
  void SetTracingSuppressed(bool suppressed) { fTracingSuppressed = suppressed; }
  const nexa::VString& GetReasonText() const { return fReasonText; }
  void SetReasonText(const nexa::VString& text) { fReasonText = text; }

  VDebugWindowRecord* GetShownWindow() const { return fShownWindow.Get(); }
  void SetShownWindow(VDebugWindowRecord* record) { fShownWindow.Set(record); }
  VDebugWindowRecord* GetWindowAside() const { return fWindowAside.Get(); }
  // The shown window goes aside (kept for reuse) and hides.
  void MoveShownWindowAside() {
    if (!fShownWindow) return;
    fWindowAside = fShownWindow;
    fShownWindow = nullptr;
    fWindowAside->Hide();
  }
  // The shown window closes for good.
  void CloseShownWindow() {
    if (!fShownWindow) return;
    fShownWindow->DetachAndClose();
    fShownWindow = nullptr;
  }

 protected:
  ~VDebugContext() override = default;

 private:
  nexa::VRefPtr<VDebugger> fDebugger;
  bool fTraceRequested = false;
  bool fTracingSuppressed = false;
  nexa::VString fReasonText;
  nexa::VRefPtr<VDebugWindowRecord> fShownWindow;
  nexa::VRefPtr<VDebugWindowRecord> fWindowAside;
};
