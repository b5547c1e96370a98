#pragma once
// PDF output through a PDF printer's automation server. The server is reached through a small
// automation layer of our own that keeps the calling contract of the Windows one: objects made
// from a ProgID, members resolved by name and called by identifier, HRESULT-like results,
// collections with a count and 1-based items, connection points for the server's events. Here
// the server behind "PDFCreator.clsPDFCreator" is the print back end's virtual PDF printer
// (VPDFPrinterServer); its printer list holds the one printer "PDF".
//
// The print manager calls three hooks around each document: when a printer switch was asked
// for, the job start saves the current printer's name and selects the first PDF printer, and
// the job end selects the saved printer again and clears the request.
#include <array>
#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

using QzHRESULT = nexa::sLONG;
using QzInterfaceID = std::array<nexa::uBYTE, 16>;

constexpr QzHRESULT kQzS_OK = 0;
constexpr QzHRESULT kQzS_FALSE = 1;
constexpr QzHRESULT kQzE_NOTIMPL = QzHRESULT(0x80004001);
constexpr QzHRESULT kQzE_NOINTERFACE = QzHRESULT(0x80004002);
constexpr QzHRESULT kQzE_FAIL = QzHRESULT(0x80004005);
constexpr QzHRESULT kQzDISP_E_MEMBERNOTFOUND = QzHRESULT(0x80020003);
constexpr QzHRESULT kQzDISP_E_UNKNOWNNAME = QzHRESULT(0x80020006);
constexpr QzHRESULT kQzDISP_E_BADINDEX = QzHRESULT(0x8002000B);
constexpr QzHRESULT kQzREGDB_E_CLASSNOTREG = QzHRESULT(0x80040154);
constexpr QzHRESULT kQzRPC_E_DISCONNECTED = QzHRESULT(0x80010108);
constexpr QzHRESULT kQzRPC_S_SERVER_UNAVAILABLE = QzHRESULT(0x800706BA);  // as an HRESULT
inline bool QzSucceeded(QzHRESULT hr) { return hr >= 0; }

QzInterfaceID QzInterfaceIDFromString(const char* text);  // "{8-4-4-4-12}"
extern const QzInterfaceID kQzIID_IUnknown;
extern const QzInterfaceID kQzIID_IDispatch;
extern const QzInterfaceID kQzIID_IExternalConnection;
extern const QzInterfaceID kQzIID_ICollection;  // {A4C46780-499F-101B-BB78-00AA00383CBB}

// The system string of the automation layer: UTF-16 with its length before it, null when empty.
class QzBSTR {
 public:
  QzBSTR() = default;
  explicit QzBSTR(const nexa::VString& text);
  ~QzBSTR();
  QzBSTR(const QzBSTR&) = delete;
  QzBSTR& operator=(const QzBSTR&) = delete;
  const char16_t* Get() const { return fString; }
  nexa::uLONG GetLength() const;
  nexa::VString ToString() const;

 private:
  char16_t* fString = nullptr;
};

class IQzAutomationObject;

struct QzVariant {
  enum Kind { kEmpty, kBool, kLong, kULong, kText, kObject } kind = kEmpty;
  bool boolean = false;
  nexa::sLONG number = 0;
  nexa::VString text;
  nexa::VRefPtr<IQzAutomationObject> object;
  static QzVariant Bool(bool b);
  static QzVariant Long(nexa::sLONG n);
  static QzVariant ULong(nexa::uLONG n);
  static QzVariant Text(const nexa::VString& t);
  static QzVariant Object(IQzAutomationObject* o);
};

class PDFCreatorEventSink;

class IQzConnectionPoint {
 public:
  virtual ~IQzConnectionPoint() = default;
  virtual QzHRESULT Advise(PDFCreatorEventSink* sink, nexa::uLONG* outCookie) = 0;
  virtual QzHRESULT Unadvise(nexa::uLONG cookie) = 0;
};

// The automation object: members by name, called by identifier.
class IQzAutomationObject : public nexa::VRefCountable {
 public:
  enum InvokeKind : nexa::uWORD { kMethod = 1, kPropertyGet = 2, kPropertyPut = 4 };
  // -1 for an unknown name.
  virtual nexa::sLONG GetIDOfName(const nexa::VString& name) = 0;
  virtual QzHRESULT Invoke(nexa::sLONG id, InvokeKind kind, const std::vector<QzVariant>& arguments,
                           QzVariant* outResult) = 0;
  // The event interfaces its class implements (what its class information lists).
  virtual std::vector<QzInterfaceID> GetImplementedInterfaces() { return {}; }
  // The connection point container: E_NOINTERFACE when it has none.
  virtual QzHRESULT FindConnectionPoint(const QzInterfaceID&, IQzConnectionPoint** outPoint) {
    (void)outPoint;
    return kQzE_NOINTERFACE;
  }
  // A collection answers its count and items (1-based, as an unsigned 32-bit variant).
  virtual QzHRESULT GetCount(nexa::sLONG* outCount) {
    (void)outCount;
    return kQzE_NOINTERFACE;
  }
  virtual QzHRESULT GetItem(const QzVariant& index, QzVariant* outItem) {
    (void)index, (void)outItem;
    return kQzE_NOINTERFACE;
  }
};

// A collection of texts.
class QzTextCollection : public IQzAutomationObject {
 public:
  explicit QzTextCollection(std::vector<nexa::VString> items) : fItems(std::move(items)) {}
  nexa::sLONG GetIDOfName(const nexa::VString&) override { return -1; }
  QzHRESULT Invoke(nexa::sLONG, InvokeKind, const std::vector<QzVariant>&, QzVariant*) override {
    return kQzDISP_E_MEMBERNOTFOUND;
  }
  QzHRESULT GetCount(nexa::sLONG* outCount) override;
  QzHRESULT GetItem(const QzVariant& index, QzVariant* outItem) override;

 private:
  std::vector<nexa::VString> fItems;
};

// A failing collection call: its result, the collection and the collection interface.
struct QzComError {
  QzHRESULT result;
  IQzAutomationObject* collection;
  QzInterfaceID interface;
};
// Both throw QzComError on failure.
QzVariant CollectionItem(IQzAutomationObject* collection, const QzVariant& index);
nexa::sLONG CollectionCount(IQzAutomationObject* collection);
// The texts of a collection, items that are not texts skipped.
std::vector<nexa::VString> CollectionTexts(IQzAutomationObject* collection);

// The server object's connection point for the interface: the container's failure as it is, the
// out value untouched unless found.
QzHRESULT FindEventConnectionPoint(IQzAutomationObject* server, const QzInterfaceID& id,
                                   IQzConnectionPoint** outPoint);

// Objects made from a ProgID; REGDB_E_CLASSNOTREG for an unknown one.
using QzAutomationFactory = IQzAutomationObject* (*)();
void RegisterAutomationClass(const char* progID, QzAutomationFactory factory);
QzHRESULT CreateAutomationObject(const char* progID, IQzAutomationObject** outObject);

class _IDispatchInvoker : public nexa::VRefCountable {
 public:
  explicit _IDispatchInvoker(IQzAutomationObject* object);
  explicit _IDispatchInvoker(const char* progID);
  IQzAutomationObject* GetDispatch() const { return fDispatch.Get(); }
  bool IsReady() const { return fReady; }
  const QzInterfaceID& GetEventInterface() const { return fEventInterface; }
  // -1 without an object or for a name not resolved.
  nexa::sLONG GetDispId(const nexa::VString& name) const;
  QzHRESULT Call(const char* name, IQzAutomationObject::InvokeKind kind, const std::vector<QzVariant>& arguments,
                 QzVariant* outResult);

 protected:
  ~_IDispatchInvoker() override = default;
  virtual void ResolveNames() {}
  void Resolve(const char* name);

  nexa::VRefPtr<IQzAutomationObject> fDispatch;
  bool fReady = false;
  QzInterfaceID fEventInterface{};
  std::map<std::string, nexa::sLONG> fIds;
};

class PDFCreatorInvoker : public _IDispatchInvoker {
 public:
  // Resolves the server's names and finds its event interface: usable once both are done.
  static PDFCreatorInvoker* Create(IQzAutomationObject* server);
  static PDFCreatorInvoker* Create(const char* progID);
  bool IsEventInterface(const QzInterfaceID& id) const { return fReady && id == fEventInterface; }
  // "cPrinterStop" put; E_NOINTERFACE without a dispatch interface or when the name is unresolved.
  QzHRESULT PutPrinterStop(bool stop);

 private:
  using _IDispatchInvoker::_IDispatchInvoker;
  void ResolveNames() override;
};

// An error object of the server: its "Number" and "Description".
class PDFCreatorErrorInvoker : public _IDispatchInvoker {
 public:
  static PDFCreatorErrorInvoker* Create(IQzAutomationObject* error);

 private:
  using _IDispatchInvoker::_IDispatchInvoker;
  void ResolveNames() override;
};

class PDFCreatorMgr;

// Receives the server's events: 1 a job is ready, 2 an error.
class PDFCreatorEventSink {
 public:
  explicit PDFCreatorEventSink(PDFCreatorMgr* manager) : fManager(manager) {}
  nexa::uLONG AddRef();
  nexa::uLONG Release();
  // IUnknown, IDispatch, the server's event interface and IExternalConnection.
  QzHRESULT QueryInterface(const QzInterfaceID& id);
  QzHRESULT GetTypeInfoCount() { return kQzE_NOTIMPL; }
  QzHRESULT GetIDsOfNames(const nexa::VString&, nexa::sLONG* outId) {
    *outId = -1;
    return kQzDISP_E_UNKNOWNNAME;
  }
  QzHRESULT Invoke(nexa::sLONG id);

 private:
  ~PDFCreatorEventSink() = default;
  PDFCreatorMgr* fManager;  // not owned
  std::atomic<nexa::uLONG> fRefCount{1};
};

class PDFCreatorMgr {
 public:
  static constexpr const char* kProgID = "PDFCreator.clsPDFCreator";
  // The application's manager, made (and its server started) on first use.
  static PDFCreatorMgr* Get();
  // Null until made.
  static PDFCreatorMgr* GetIfExists();
  static void ShutdownPdfOutput();

  PDFCreatorMgr() { Reset(); }
  ~PDFCreatorMgr();
  // All flags false, no invokers, no saved printer name.
  void Reset();

  // Starts the server from its ProgID and connects its events; 0 when running.
  QzHRESULT EnsureStarted();
  // False when the manager never started the server; otherwise asks "cIsClosed": not closed is
  // true; closed or the server gone: the server is started again and the answer is whether that
  // worked; any other failure is false.
  bool IsRunning();
  QzHRESULT Shutdown();
  bool IsEventInterface(const QzInterfaceID& id) const { return fInvoker && fInvoker->IsEventInterface(id); }
  PDFCreatorInvoker* GetInvoker() const { return fInvoker; }

  // The next PDF job selects the PDF printer and gives the previous printer back afterwards.
  void RequestPrinterSwitch() { fPrinterSwitch = true; }
  bool IsPrinterSwitchRequested() const { return fPrinterSwitch; }
  // "cPrinterStop" set to (stop == 1), its result; 1 and nothing sent when not running.
  QzHRESULT SetPrinterStop(nexa::uBYTE stop);
  // The first printer of the server's list; empty when none.
  nexa::VString GetPdfPrinterName();
  bool IsPdfPrinter(const nexa::VString& name);
  // Options set by the language before a job.
  void SetOptionsSetByLanguage(bool set) { fOptionsSetByLanguage = set; }

  // The server's option, as a variant (empty when unknown or not running).
  QzVariant GetOption(const char* name);
  // An option of the server by name (one of "cOptionsNames", else 1): put at once when
  // immediate, else kept pending until the next job starts (and for the jobs after it); 0 when
  // done, 1 otherwise (also when the server does not run).
  nexa::sLONG SetOptionValue(const char* name, const QzVariant& value, bool immediate);
  nexa::sLONG SetOptionText(const char* name, const nexa::VString& text, bool immediate) {
    return SetOptionValue(name, QzVariant::Text(text), immediate);
  }
  nexa::sLONG SetOptionLong(const char* name, nexa::sLONG value, bool immediate) {
    return SetOptionValue(name, QzVariant::ULong(nexa::uLONG(value)), immediate);
  }
  // The pending value when there is one, else the server's; false when neither.
  bool GetOptionValue(const char* name, QzVariant& out);
  void ResetPendingOptions() { fPendingOptions.clear(); }
  // Drops the pending options and puts the server back to its standard options, after the
  // pending job when one is.
  void ResetStandardOptions();
  // A failed or aborted job: nothing is expected any more.
  void ResetPrint();
  nexa::VString GetVersion();
  nexa::sLONG GetJobCount();
  // Where the server saves the next job by itself: its autosave folder and file name (the
  // extension of "AutosaveFormat" added unless there), when both autosave options are 1; empty otherwise, and for a name
  // pattern ("<" in it) that cannot be predicted.
  std::string GetAutosavePath();
  // The server's "AutosaveFormat" (0 PDF when unknown).
  nexa::sLONG GetAutosaveFormat();
  // Before a document of the print manager: the driver is waited for, the printer switched when
  // asked, the server's options held and its printer stop kept, the pending options applied
  // (from the standard options when asked), and the file the job will write expected (the
  // document is sent there).
  void PrepareJob();
  // The end of the document: a printer switched for it and not given back yet is given back.
  void JobEnded();
  // Waits, yielding to the other processes, while the server has jobs or one is pending; false
  // when the server failed meanwhile (nothing is expected then). A cancel ends the wait.
  bool WaitForDriver();
  // In synchronous mode: waits while the job is pending (until a cancel or a print error), then
  // gives the server back the options held before the job.
  void WaitWhilePrinting();
  void SetSynchronous(bool synchronous) { fSynchronous = synchronous; }
  bool IsSynchronous() const { return fSynchronous; }
  // The next job starts from the server's standard options.
  void UseStandardOptionsForNextJob() { fUseStandardBase = true; }
  // The server's options as they are now, kept until given back.
  void HoldCurrentOptions();
  void RestoreHeldOptions();
  bool HasHeldOptions() const { return fHeldOptions.Get() != nullptr; }
  // The server's last error: its number and text; false when it cannot be read.
  bool GetLastError(nexa::sLONG* outNumber, nexa::VString* outText);
  // Read as true only for 1.
  bool IsPrinterStopped();
  bool IsVisible();
  QzHRESULT SetVisible(bool visible);
  // The file the pending job writes; empty when unknown.
  const std::string& GetExpectedOutput() const { return fExpectedOutput; }
  const nexa::VString& GetSavedPrinter() const { return fSavedPrinter; }
  // A job whose output file is known is expected to end (while the server runs).
  bool IsJobPending() { return fJobPending && IsRunning(); }
  // Events of the server.
  void OnJobReady();
  void OnError();
  nexa::sLONG GetJobReadyCount() const { return fJobsReady; }
  nexa::sLONG GetErrorEventCount() const { return fErrorEvents; }

 private:
  void DropConnection();

  bool fRunning = false;
  bool fStarted = false;
  bool fJobPending = false, fSynchronous = false, fRestoreStandardOptions = false;
  bool fSavedPrinterStop = false, fUseStandardBase = false;
  nexa::VRefPtr<IQzAutomationObject> fHeldOptions;
  std::string fExpectedOutput;
  _IDispatchInvoker* fOptionsInvoker = nullptr;  // owned reference
  PDFCreatorInvoker* fInvoker = nullptr;          // owned reference
  nexa::VString fSavedPrinter;
  bool fPrinterSwitch = false;
  bool fOptionsSetByLanguage = false;
  PDFCreatorEventSink* fSink = nullptr;
  IQzConnectionPoint* fConnection = nullptr;  // the server's
  nexa::uLONG fCookie = 0;
  nexa::sLONG fJobsReady = 0;
  nexa::sLONG fErrorEvents = 0;
  std::vector<std::pair<std::string, QzVariant>> fPendingOptions;  // in the order they were set
};

// The print manager's hooks; nothing unless the manager was made.
void PdfDocumentOpening();
void PdfDocumentEnded();
void PdfDocumentFailed();
