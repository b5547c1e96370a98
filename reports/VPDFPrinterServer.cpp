#include "reports/VPDFPrinterServer.h"

#include "reports/VQzPrintManager.h"

using namespace nexa;

namespace {

VPDFPrinterServer* gCurrent = nullptr;

enum Member : sLONG {
  kStart = 1, kClose, kIsClosed, kProgramRelease, kError, kErrorClear, kClearCache, kDefaultPrinter,
  kOutputFilename, kOptionsNames, kPrinters, kPrinterStop, kJobCount, kStandardOptions, kOptions, kOption,
  kVisible, kWindowState
};

const std::map<std::string, sLONG>& Members() {
  static const std::map<std::string, sLONG> members = {
      {"cStart", kStart}, {"cClose", kClose}, {"cIsClosed", kIsClosed}, {"cProgramRelease", kProgramRelease},
      {"cError", kError}, {"cErrorClear", kErrorClear}, {"cClearCache", kClearCache},
      {"cDefaultPrinter", kDefaultPrinter}, {"cOutputFilename", kOutputFilename}, {"cOptionsNames", kOptionsNames},
      {"cGetPDFCreatorPrinters", kPrinters}, {"cPrinterStop", kPrinterStop}, {"cCountOfPrintjobs", kJobCount},
      {"cStandardOptions", kStandardOptions}, {"cOptions", kOptions}, {"cOption", kOption}, {"cVisible", kVisible},
      {"cWindowState", kWindowState}};
  return members;
}

// The options the server knows, with their standard values.
std::map<std::string, QzVariant> StandardOptions() {
  return {{"UseAutosave", QzVariant::ULong(0)},         {"UseAutosaveDirectory", QzVariant::ULong(0)},
          {"AutosaveDirectory", QzVariant::Text(VString())}, {"AutosaveFilename", QzVariant::Text(VString())},
          {"AutosaveFormat", QzVariant::ULong(0)},      {"RemoveAllKnownFileExtensions", QzVariant::ULong(1)},
          {"RemoveSpaces", QzVariant::ULong(1)}};
}

// A copy of the server's options, as "cOptions" and "cStandardOptions" give it and "cOptions"
// takes it back.
class PdsOptionsObject : public IQzAutomationObject {
 public:
  explicit PdsOptionsObject(std::map<std::string, QzVariant> options) : fOptions(std::move(options)) {}
  sLONG GetIDOfName(const VString&) override { return -1; }
  QzHRESULT Invoke(sLONG, InvokeKind, const std::vector<QzVariant>&, QzVariant*) override {
    return kQzDISP_E_MEMBERNOTFOUND;
  }
  const std::map<std::string, QzVariant>& GetOptions() const { return fOptions; }

 private:
  std::map<std::string, QzVariant> fOptions;
};

// The server's last error, as "cError" gives it.
class PdsErrorObject : public IQzAutomationObject {
 public:
  PdsErrorObject(sLONG number, const VString& text) : fNumber(number), fText(text) {}
  sLONG GetIDOfName(const VString& name) override {
    return name.EqualToString(VString("Number")) ? 1 : name.EqualToString(VString("Description")) ? 2 : -1;
  }
  QzHRESULT Invoke(sLONG id, InvokeKind kind, const std::vector<QzVariant>&, QzVariant* out) override {
    if (kind != kPropertyGet || (id != 1 && id != 2)) return kQzDISP_E_MEMBERNOTFOUND;
    *out = id == 1 ? QzVariant::Long(fNumber) : QzVariant::Text(fText);
    return kQzS_OK;
  }

 private:
  sLONG fNumber;
  VString fText;
};

}  // namespace

const QzInterfaceID VPDFPrinterServer::kEventInterface =
    QzInterfaceIDFromString("{5A1E0C0D-E000-4D0F-8E11-0000000000E1}");

VPDFPrinterServer::VPDFPrinterServer() : fOptions(StandardOptions()) { gCurrent = this; }

VPDFPrinterServer::~VPDFPrinterServer() {
  if (gCurrent == this) gCurrent = nullptr;
}

VPDFPrinterServer* VPDFPrinterServer::GetCurrent() { return gCurrent; }

sLONG VPDFPrinterServer::GetIDOfName(const VString& name) {
  const auto found = Members().find(name.ToUTF8());
  return found == Members().end() ? -1 : found->second;
}

QzHRESULT VPDFPrinterServer::Invoke(sLONG id, InvokeKind kind, const std::vector<QzVariant>& arguments,
                                    QzVariant* out) {
  if (fFailure != kQzS_OK) return fFailure;
  const bool put = kind == kPropertyPut;
  if (put && arguments.empty()) return kQzE_FAIL;
  switch (id) {
    case kStart:
      fClosed = false;
      *out = QzVariant::Bool(true);
      return kQzS_OK;
    case kClose:
      fClosed = true;
      *out = QzVariant::Bool(true);
      return kQzS_OK;
    case kIsClosed:
      *out = QzVariant::Bool(fClosed);
      return kQzS_OK;
    case kProgramRelease:
      *out = QzVariant::Text(VString("1.0"));
      return kQzS_OK;
    case kError:
      *out = QzVariant::Object(VRefPtr<IQzAutomationObject>::Adopt(new PdsErrorObject(fErrorNumber, fErrorText)).Get());
      return kQzS_OK;
    case kErrorClear:
      fErrorNumber = 0;
      fErrorText.Clear();
      return kQzS_OK;
    case kClearCache:
      return kQzS_OK;
    case kDefaultPrinter: {
      if (put) return SetCurrentPrinterName(arguments[0].text) ? kQzS_OK : kQzE_FAIL;
      VString name;
      GetCurrentPrinterName(name);
      *out = QzVariant::Text(name);
      return kQzS_OK;
    }
    case kOutputFilename:
      *out = QzVariant::Text(VString(fOutputFilename.c_str()));
      return kQzS_OK;
    case kOptionsNames: {
      std::vector<VString> names;
      for (const auto& [name, value] : fOptions) names.emplace_back(name.c_str());
      *out = QzVariant::Object(VRefPtr<IQzAutomationObject>::Adopt(new QzTextCollection(names)).Get());
      return kQzS_OK;
    }
    case kPrinters:
      *out = QzVariant::Object(
          VRefPtr<IQzAutomationObject>::Adopt(new QzTextCollection({GetPdfPrinterDeviceName()})).Get());
      return kQzS_OK;
    case kPrinterStop:
      if (put) {
        fStopPuts.push_back(arguments[0].boolean);
        fPrinterStop = arguments[0].boolean ? 1 : 0;
        return kQzS_OK;
      }
      *out = QzVariant::Long(fPrinterStop);
      return kQzS_OK;
    case kJobCount:
      *out = QzVariant::Long(0);
      return kQzS_OK;
    case kStandardOptions:
      if (put) return kQzE_FAIL;
      *out = QzVariant::Object(VRefPtr<IQzAutomationObject>::Adopt(new PdsOptionsObject(StandardOptions())).Get());
      return kQzS_OK;
    case kOptions:
      if (put) {
        const auto* options = dynamic_cast<const PdsOptionsObject*>(arguments[0].object.Get());
        if (!options) return kQzE_FAIL;
        fOptions = options->GetOptions();
        return kQzS_OK;
      }
      *out = QzVariant::Object(VRefPtr<IQzAutomationObject>::Adopt(new PdsOptionsObject(fOptions)).Get());
      return kQzS_OK;
    case kOption: {
      if (arguments.empty() || arguments[0].kind != QzVariant::kText) return kQzE_FAIL;
      const auto found = fOptions.find(arguments[0].text.ToUTF8());
      if (found == fOptions.end()) return kQzDISP_E_BADINDEX;
      if (put) {
        if (arguments.size() < 2) return kQzE_FAIL;
        found->second = arguments[1];
      } else {
        *out = found->second;
      }
      return kQzS_OK;
    }
    case kVisible:
      if (put) fVisible = arguments[0].boolean;
      else *out = QzVariant::Long(fVisible ? 1 : 0);
      return kQzS_OK;
    default:
      return kQzDISP_E_MEMBERNOTFOUND;
  }
}

QzHRESULT VPDFPrinterServer::FindConnectionPoint(const QzInterfaceID& id, IQzConnectionPoint** outPoint) {
  if (id != kEventInterface) return kQzE_NOINTERFACE;
  *outPoint = this;
  return kQzS_OK;
}

QzHRESULT VPDFPrinterServer::Advise(PDFCreatorEventSink* sink, uLONG* outCookie) {
  if (!sink || sink->QueryInterface(kEventInterface) != kQzS_OK) return kQzE_NOINTERFACE;
  *outCookie = fNextCookie++;
  fSinks[*outCookie] = sink;  // the reference QueryInterface gave
  return kQzS_OK;
}

QzHRESULT VPDFPrinterServer::Unadvise(uLONG cookie) {
  const auto found = fSinks.find(cookie);
  if (found == fSinks.end()) return kQzE_FAIL;
  found->second->Release();
  fSinks.erase(found);
  return kQzS_OK;
}

void VPDFPrinterServer::FireEvent(sLONG id) {
  // A sink may unadvise while it hears the event.
  std::vector<PDFCreatorEventSink*> sinks;
  for (const auto& [cookie, sink] : fSinks) sinks.push_back(sink);
  for (PDFCreatorEventSink* sink : sinks) sink->Invoke(id);
}

void RegisterPdfPrinterServer() {
  static const bool registered = [] {
    RegisterAutomationClass(PDFCreatorMgr::kProgID, []() -> IQzAutomationObject* { return new VPDFPrinterServer; });
    return true;
  }();
  (void)registered;
}

void NotifyPdfPrinterJobEnded() {
  if (!gCurrent || gCurrent->IsClosed()) return;
  gCurrent->SetOutputFilename(VQzPrintManager::Get()->GetLastDocumentPath());
  gCurrent->FireJobReady();
}

void NotifyPdfPrinterJobFailed(const std::string& path) {
  if (!gCurrent || gCurrent->IsClosed()) return;
  gCurrent->SetOutputFilename(path);
  gCurrent->SetError(kPdfPrinterErrFormat, VString("The PDF printer cannot save a job in this format."));
  gCurrent->FireError();
}
