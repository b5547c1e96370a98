#pragma once
#include <atomic>

#include "platform/fundus/VString.h"

class VDBBaseContext;
class VDBLanguageContext;

// The part of a process record every process kind shares.
class TaskUserBasic {
 public:
  // A background process never becomes the front process (its menu bar is never installed).
  explicit TaskUserBasic(bool background = false) : fBackground(background) {}
  virtual ~TaskUserBasic();

  bool IsEnded() const { return fEnded; }
  void SetEnded(bool ended) { fEnded = ended; }
  bool IsBackground() const { return fBackground; }
  // Plug-ins calling the host from this process get most data services muted (nothing done, no
  // error); the plug-in host only reads it.
  bool HasRestrictedCalls() const { return fRestrictedCalls; }
  void SetRestrictedCalls(bool restricted) { fRestrictedCalls = restricted; }

 private:
  bool fEnded = false;
  bool fBackground;
  bool fRestrictedCalls = false;
};

class taskuser;
// The entry of a language process, given its record.
using LanguageProcessEntry = void (*)(taskuser* record);

// The record of a language process.
class taskuser : public TaskUserBasic {
 public:
  taskuser(bool background, const nexa::VString& name, nexa::sLONG kind, nexa::sLONG options);
  ~taskuser() override;

  nexa::sLONG GetProcessNumber() const { return fProcessNumber; }
  void SetProcessNumber(nexa::sLONG number) { fProcessNumber = number; }
  // The identifier that stays unique for the program's whole run (numbers are reused).
  nexa::sLONG GetSerial() const { return fSerial; }
  const nexa::VString& GetName() const { return fName; }
  nexa::sLONG GetKind() const { return fKind; }
  // Web processes move between in use and idle in the pool.
  void SetKind(nexa::sLONG kind) { fKind = kind; }
  nexa::sLONG GetOptions() const { return fOptions; }
  LanguageProcessEntry GetEntry() const { return fEntry; }
  void SetEntry(LanguageProcessEntry entry) { fEntry = entry; }
  void* GetEntryData() const { return fEntryData; }
  void SetEntryData(void* data) { fEntryData = data; }

  bool IsAbortRequested() const { return fAbortRequested; }
  void SetAbortRequested(bool requested) { fAbortRequested = requested; }
  // Raised while a formula is evaluated without showing errors.
  nexa::sLONG GetSilentEvaluationDepth() const { return fSilentEvaluationDepth; }
  void AdjustSilentEvaluationDepth(bool raise) { fSilentEvaluationDepth += raise ? 1 : -1; }

  void* GetCurrentHTTPRequest() const { return fCurrentHTTPRequest; }
  void SetCurrentHTTPRequest(void* request) { fCurrentHTTPRequest = request; }
  // The user the process runs as, when it has one of its own (web processes); without one it
  // runs as the database's current user.
  bool HasProcessUser() const { return fHasProcessUser; }
  nexa::sLONG GetProcessUserID() const { return fProcessUserID; }
  void SetProcessUserID(nexa::sLONG id) {
    fProcessUserID = id;
    fHasProcessUser = true;
  }
  void* GetCurrentSOAPCall() const { return fCurrentSOAPCall; }
  void SetCurrentSOAPCall(void* call) { fCurrentSOAPCall = call; }

  // While set, the progress windows of the process's long operations are not shown.
  bool IsProgressHidden() const { return fProgressHidden; }
  void SetProgressHidden(bool hidden) { fProgressHidden = hidden; }
  // Set by the print paths while the process prints.
  bool IsPrinting() const { return fPrinting; }
  void SetPrinting(bool printing) { fPrinting = printing; }
  // The size and name of the form last chosen with its size kept (for the form runtime and the
  // printing code).
  void SetChosenFormSize(nexa::sWORD width, nexa::sWORD height, const nexa::VString& name);
  nexa::sWORD GetChosenFormWidth() const { return fChosenFormWidth; }
  nexa::sWORD GetChosenFormHeight() const { return fChosenFormHeight; }
  const nexa::VString& GetChosenFormName() const { return fChosenFormName; }

  VDBBaseContext* GetBaseContext() const { return fBaseContext; }
  void SetBaseContext(VDBBaseContext* context) { fBaseContext = context; }
  VDBLanguageContext* GetLanguageContext() const { return fLanguageContext; }
  void SetLanguageContext(VDBLanguageContext* context) { fLanguageContext = context; }

 private:
  nexa::sLONG fProcessNumber = -1;
  nexa::sLONG fSerial;
  nexa::VString fName;
  nexa::sLONG fKind;
  nexa::sLONG fOptions;
  LanguageProcessEntry fEntry = nullptr;
  void* fEntryData = nullptr;
  // Set from the HTTP engine's threads too (a request whose wait for its web process ran out).
  std::atomic<bool> fAbortRequested{false};
  nexa::sLONG fSilentEvaluationDepth = 0;
  void* fCurrentHTTPRequest = nullptr;
  void* fCurrentSOAPCall = nullptr;
  nexa::sLONG fProcessUserID = 0;
  bool fHasProcessUser = false;
  VDBBaseContext* fBaseContext = nullptr;
  VDBLanguageContext* fLanguageContext = nullptr;
  bool fPrinting = false;
  bool fProgressHidden = false;
  nexa::sWORD fChosenFormWidth = 0;
  nexa::sWORD fChosenFormHeight = 0;
  nexa::VString fChosenFormName;
};

// The record of the process that runs now (null on the main task). The scheduler swaps it on
// every switch.
taskuser* GetCurrentTaskUser();
void SetCurrentTaskUser(taskuser* record);
