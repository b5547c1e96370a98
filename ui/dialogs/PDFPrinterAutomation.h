#pragma once
// The small operations of the PDF output's automation of the virtual PDF printer: its collections,
// its event interface and connection point, the printer switch asked by the print settings, and
// the stop flag of the printer. The printer itself is reached through IPDFPrinterServer, which the
// printing layer implements (its virtual PDF printer); results are HRESULT-like: 0 success,
// negative failure.
#include <array>
#include <memory>

#include "platform/fundus/VString.h"

using QzInterfaceID = std::array<nexa::uBYTE, 16>;

constexpr nexa::sLONG kAutomationNoInterface = nexa::sLONG(0x80004002);  // the interface is not offered

class IPDFConnectionPoint {
 public:
  virtual ~IPDFConnectionPoint() = default;
};

// The automation server's object.
class IPDFPrinterServer {
 public:
  virtual ~IPDFPrinterServer() = default;
  // Whether the server still runs (a server that closed is started again by the manager).
  virtual bool IsAlive() = 0;
  virtual nexa::sLONG SetBooleanProperty(const nexa::VString& name, bool value) = 0;
  // The connection points of its events; false when it has none (no container).
  virtual bool HasConnectionPoints() = 0;
  virtual nexa::sLONG FindConnectionPoint(const QzInterfaceID& id, std::unique_ptr<IPDFConnectionPoint>& out) = 0;
};

// The server's dispatch interface with its event interface, ready once its names were resolved.
class PDFCreatorInvoker {
 public:
  explicit PDFCreatorInvoker(IPDFPrinterServer* server = nullptr) : fServer(server) {}
  IPDFPrinterServer* GetDispatch() const { return fServer; }
  bool IsReady() const { return fReady; }
  const QzInterfaceID& GetEventInterface() const { return fEventInterface; }
  void SetReady(const QzInterfaceID& eventInterface) {
    fEventInterface = eventInterface;
    fReady = fServer != nullptr;
  }
  bool IsEventInterface(const QzInterfaceID& id) const { return fReady && id == fEventInterface; }

 private:
  IPDFPrinterServer* fServer;  // not owned
  bool fReady = false;
  QzInterfaceID fEventInterface{};
};

class PDFCreatorMgr {
 public:
  PDFCreatorMgr() { Reset(); }
  void Reset();
  void SetInvoker(PDFCreatorInvoker* invoker) { fInvoker = invoker; }
  bool IsEventInterface(const QzInterfaceID& id) const { return fInvoker && fInvoker->IsEventInterface(id); }
  // The server runs (it is asked again; one that vanished is not running).
  bool IsRunning();
  // The next PDF job selects the PDF printer and gives the previous printer back afterwards.
  void RequestPrinterSwitch() { fPrinterSwitch = true; }
  bool IsPrinterSwitchRequested() const { return fPrinterSwitch; }
  // "cPrinterStop" set to (stop == 1); 1 and nothing sent when the server does not run.
  nexa::sLONG SetPrinterStop(nexa::uBYTE stop);

 private:
  bool fRunning = false;
  bool fStarted = false;
  bool fJobStates[3] = {false, false, false};
  PDFCreatorInvoker* fOptionsInvoker = nullptr;
  PDFCreatorInvoker* fInvoker = nullptr;
  nexa::VString fSavedPrinter;
  bool fPrinterSwitch = false;
  bool fOptionsSetByLanguage = false;
};

// The server's connection point for the events; its failure as it is, the out value untouched.
nexa::sLONG FindEventConnectionPoint(IPDFPrinterServer* server, const QzInterfaceID& id,
                                     std::unique_ptr<IPDFConnectionPoint>& out);
