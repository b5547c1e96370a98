#pragma once
// The debugger as the language reaches it: one object per database (with its break manager), and
// the per-process state a process keeps for it (tracing, ignored trace requests, the reason of the
// stop, the debugger window record shown and the one kept aside for reuse). The interpreter makes
// the process state and calls the debugger's virtual operations only: the debugger's library,
// above the interpreter, makes the debuggers (SetDebuggerFactory).
#include <vector>

#include "language/interpreter/DebugHooks.h"
#include "language/interpreter/IQzLanguageDatabase.h"
#include "platform/fundus/VString.h"

class ABreakManager;
class VDBLanguageContext_interpreted;
class VQzTokens;
struct InterpreterState;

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

// What the interpreter and the database reach of a database's debugger. Abstract and defined
// here alone (no function of it lives in a library): the interpreter, below the debugger's
// library, calls it. The debugger's library makes them (VDatabaseDebugger, InstallDebugger).
class VDebugger : public nexa::VRefCountable {
 public:
  explicit VDebugger(IQzLanguageDatabase* database) : fDatabase(database) {}
  IQzLanguageDatabase* GetDatabase() const { return fDatabase; }
  virtual ABreakManager* GetBreakManager() const = 0;
  // The break points and catch conditions of the current user, from the database.
  virtual void LoadLists() = 0;
  // Before a line with a marker, or every line while attention is asked: the break hook, then
  // the trace hook (which may stop in the debugger). False when an error is pending after it.
  virtual bool BeforeLine(VDBLanguageContext_interpreted& context, InterpreterState& level, nexa::sWORD marker) = 0;
  // A run whose step over had not stopped yet ended: its caller stops at its next line.
  virtual void EndOfSteppedRun(VDBLanguageContext_interpreted& context, InterpreterState& level) = 0;
  // Loaded code of a method of a database (kept for the markers written into it) and released.
  virtual void RegisterCode(IQzLanguageDatabase* database, nexa::sLONG identifier, VQzTokens* code) = 0;
  virtual void UnregisterCode(VQzTokens* code) = 0;
  // The current user's settings resources of the debugger ('dbpr', 'dbws'): false when none is
  // stored; written when asked.
  virtual bool ReadUserSettings(nexa::OsType type, std::vector<uint8_t>& out) = 0;
  virtual void WriteUserSettings(nexa::OsType type, const std::vector<uint8_t>& data) = 0;

 protected:
  ~VDebugger() override = default;

 private:
  IQzLanguageDatabase* fDatabase;  // not retained
};

// Makes the interpreted language roots made from now on get a debugger with a break manager.
void InstallDebugger();

// Tracing reasons (the reason texts are items reason + 1 of string list 870).
enum : nexa::sLONG {
  kTraceReasonNone = 0,
  kTraceReasonCommand = 1,
  kTraceReasonErrorWindow = 2,
  kTraceReasonBreakPoint = 3,
  kTraceReasonCatch = 4,
};

class VDebugContext : public nexa::VRefCountable {
 public:
  explicit VDebugContext(VDebugger* debugger) : fDebugger(debugger) {}

  VDebugger* GetDebugger() const { return fDebugger.Get(); }
  // While tracing, the process stops before every line: the interpreter's hooks run for every
  // line of every process while any traces.
  bool IsTraceRequested() const { return fTraceRequested; }
  void SetTraceRequested(bool requested) {
    if (requested == fTraceRequested) return;
    fTraceRequested = requested;
    if (requested) TakeDebugAttention(); else GiveBackDebugAttention();
  }
  // Trace requests of reason 1 (the TRACE command) are ignored while set.
  bool IsTracingSuppressed() const { return fTracingSuppressed; }
  void SetTracingSuppressed(bool suppressed) { fTracingSuppressed = suppressed; }
  // The depth of the call chain a step out goes back to (0: none pending): its mark on a line of
  // a recursion's code stops only the level stepped out to, or one below it.
  nexa::sLONG GetStepOutDepth() const { return fStepOutDepth; }
  void SetStepOutDepth(nexa::sLONG depth) { fStepOutDepth = depth; }
  const nexa::VString& GetReasonText() const { return fReasonText; }
  void SetReasonText(const nexa::VString& text) { fReasonText = text; }
  void ClearReason() { fReasonText.Clear(); }
  // Set while the debugger's hooks run for the process: what they evaluate runs unhooked.
  bool& InHooksFlag() { return fInHooks; }
  // The reason's own text: `text` when given, else that of the reason.
  void StartTrace(nexa::sLONG reason, const nexa::VString* text);

  // The debugger's settings and its watch panes' settings, opaque blocks read from the database on
  // first use (empty when none is stored); setting one replaces it, and stores it when asked.
  static constexpr nexa::OsType kSettingsType = nexa::MakeOsType('d', 'b', 'p', 'r');
  static constexpr nexa::OsType kWatchSettingsType = nexa::MakeOsType('d', 'b', 'w', 's');
  const std::vector<uint8_t>& GetSettingsData() { return CachedSettings(kSettingsType, fSettings, fSettingsRead); }
  void SetSettingsData(std::vector<uint8_t> data, bool store) {
    StoreSettings(kSettingsType, fSettings, fSettingsRead, std::move(data), store);
  }
  const std::vector<uint8_t>& GetWatchSettingsData() {
    return CachedSettings(kWatchSettingsType, fWatchSettings, fWatchSettingsRead);
  }
  void SetWatchSettingsData(std::vector<uint8_t> data, bool store) {
    StoreSettings(kWatchSettingsType, fWatchSettings, fWatchSettingsRead, std::move(data), store);
  }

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
  // The window kept aside is shown again (a stop reuses it).
  void TakeWindowAside() {
    if (!fWindowAside) return;
    fShownWindow = fWindowAside;
    fWindowAside = nullptr;
  }
  // The shown window closes for good.
  void CloseShownWindow() {
    if (!fShownWindow) return;
    fShownWindow->DetachAndClose();
    fShownWindow = nullptr;
  }

 protected:
  ~VDebugContext() override {
    if (fTraceRequested) GiveBackDebugAttention();
  }

 private:
  const std::vector<uint8_t>& CachedSettings(nexa::OsType type, std::vector<uint8_t>& cache, bool& read) {
    if (!read) {
      read = true;
      if (!fDebugger || !fDebugger->ReadUserSettings(type, cache)) cache.clear();
    }
    return cache;
  }
  void StoreSettings(nexa::OsType type, std::vector<uint8_t>& cache, bool& read, std::vector<uint8_t> data, bool store) {
    cache = std::move(data);
    read = true;
    if (store && fDebugger) fDebugger->WriteUserSettings(type, cache);
  }

  nexa::VRefPtr<VDebugger> fDebugger;
  std::vector<uint8_t> fSettings;
  std::vector<uint8_t> fWatchSettings;
  bool fSettingsRead = false;
  bool fWatchSettingsRead = false;
  bool fTraceRequested = false;
  bool fTracingSuppressed = false;
  bool fInHooks = false;
  nexa::sLONG fStepOutDepth = 0;
  nexa::VString fReasonText;
  nexa::VRefPtr<VDebugWindowRecord> fShownWindow;
  nexa::VRefPtr<VDebugWindowRecord> fWindowAside;
};

// The text of a tracing reason (string list 870).
void GetTraceReasonText(nexa::sLONG reason, nexa::VString& out);

inline void VDebugContext::StartTrace(nexa::sLONG reason, const nexa::VString* text) {
  if (reason == kTraceReasonCommand && fTracingSuppressed) return;
  fTracingSuppressed = false;
  SetTraceRequested(true);
  if (text) {
    fReasonText = *text;
  } else {
    GetTraceReasonText(reason, fReasonText);
  }
}
