#pragma once
// The automation server of the virtual PDF printer, made for the ProgID
// "PDFCreator.clsPDFCreator": its printer list holds "PDF", its current printer is the print
// back end's, its options are a bag of named values ("cOption"), "cPrinterStop" holds the
// printer's stop flag, and its event interface has one connection point whose sinks hear that a
// job is ready (event 1) when a document of the PDF printer was written.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "reports/PDFCreatorMgr.h"

class VPDFPrinterServer : public IQzAutomationObject, private IQzConnectionPoint {
 public:
  static const QzInterfaceID kEventInterface;
  VPDFPrinterServer();
  // The server made last and not yet released; null when none.
  static VPDFPrinterServer* GetCurrent();

  nexa::sLONG GetIDOfName(const nexa::VString& name) override;
  QzHRESULT Invoke(nexa::sLONG id, InvokeKind kind, const std::vector<QzVariant>& arguments,
                   QzVariant* outResult) override;
  std::vector<QzInterfaceID> GetImplementedInterfaces() override { return {kQzIID_IDispatch, kEventInterface}; }
  QzHRESULT FindConnectionPoint(const QzInterfaceID& id, IQzConnectionPoint** outPoint) override;

  // Fires the job-ready event (1) or the error event (2) to the connected sinks.
  void FireJobReady() { FireEvent(1); }
  void FireError() { FireEvent(2); }
  void FireEvent(nexa::sLONG id);
  // Every call fails with that result (RPC_E_DISCONNECTED: the server went away); 0 again: none.
  void SetCallFailure(QzHRESULT failure) { fFailure = failure; }
  bool IsClosed() const { return fClosed; }
  // The file of the job the server handled last ("cOutputFilename").
  void SetOutputFilename(const std::string& path) { fOutputFilename = path; }
  // The last error ("cError"), until "cErrorClear".
  void SetError(nexa::sLONG number, const nexa::VString& text) {
    fErrorNumber = number;
    fErrorText = text;
  }
  nexa::sWORD GetPrinterStop() const { return fPrinterStop; }
  // The puts of "cPrinterStop", in order.
  const std::vector<bool>& GetPrinterStopPuts() const { return fStopPuts; }
  size_t CountSinks() const { return fSinks.size(); }

 private:
  ~VPDFPrinterServer() override;
  QzHRESULT Advise(PDFCreatorEventSink* sink, nexa::uLONG* outCookie) override;
  QzHRESULT Unadvise(nexa::uLONG cookie) override;

  bool fClosed = true;
  QzHRESULT fFailure = kQzS_OK;
  bool fVisible = false;
  nexa::sWORD fPrinterStop = 1;
  std::vector<bool> fStopPuts;
  std::map<std::string, QzVariant> fOptions;
  std::map<nexa::uLONG, PDFCreatorEventSink*> fSinks;
  std::string fOutputFilename;
  nexa::sLONG fErrorNumber = 0;
  nexa::VString fErrorText;
  nexa::uLONG fNextCookie = 1;
};

// Registers the server's ProgID (once).
void RegisterPdfPrinterServer();
// A document of the PDF printer was written: the current server tells its sinks.
void NotifyPdfPrinterJobEnded();
// The PDF printer cannot save the job of that file in the format asked: the current server
// reports an error.
constexpr nexa::sLONG kPdfPrinterErrFormat = 1;
void NotifyPdfPrinterJobFailed(const std::string& path);
