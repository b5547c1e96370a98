#include "reports/PDFCreatorMgr.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "reports/VPDFPrinterServer.h"
#include "reports/VQzPrintManager.h"
#include "app/base/QzApplicationFlags.h"
#include "runtime/QzProcessAPI.h"

using namespace nexa;

namespace {

PDFCreatorMgr* gManager = nullptr;

std::map<std::string, QzAutomationFactory>& Classes() {
  static std::map<std::string, QzAutomationFactory> classes;
  return classes;
}

// The server's names that the manager calls.
constexpr const char* kServerNames[] = {
    "cStart", "cClose", "cIsClosed", "cProgramRelease", "cError", "cErrorClear", "cClearCache",
    "cDefaultPrinter", "cOutputFilename", "cOptionsNames", "cGetPDFCreatorPrinters", "cPrinterStop",
    "cCountOfPrintjobs", "cStandardOptions", "cOptions", "cOption", "cVisible", "cWindowState"};

}  // namespace

QzInterfaceID QzInterfaceIDFromString(const char* text) {
  QzInterfaceID id{};
  unsigned a = 0, b = 0, c = 0, d[8] = {};
  std::sscanf(text, "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &a, &b, &c, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5],
              &d[6], &d[7]);
  // The layout in memory of the Windows structure: three little-endian words, then eight bytes.
  for (int i = 0; i < 4; ++i) id[i] = uBYTE(a >> (8 * i));
  id[4] = uBYTE(b), id[5] = uBYTE(b >> 8), id[6] = uBYTE(c), id[7] = uBYTE(c >> 8);
  for (int i = 0; i < 8; ++i) id[8 + i] = uBYTE(d[i]);
  return id;
}

const QzInterfaceID kQzIID_IUnknown = QzInterfaceIDFromString("{00000000-0000-0000-C000-000000000046}");
const QzInterfaceID kQzIID_IDispatch = QzInterfaceIDFromString("{00020400-0000-0000-C000-000000000046}");
const QzInterfaceID kQzIID_IExternalConnection = QzInterfaceIDFromString("{00000019-0000-0000-C000-000000000046}");
const QzInterfaceID kQzIID_ICollection = QzInterfaceIDFromString("{A4C46780-499F-101B-BB78-00AA00383CBB}");

// --- strings and variants -----------------------------------------------------------------------

QzBSTR::QzBSTR(const VString& text) {
  if (text.IsEmpty()) return;
  const uLONG length = uLONG(text.GetLength());
  auto* block = static_cast<char16_t*>(std::malloc(sizeof(uLONG) + (length + 1) * sizeof(char16_t)));
  if (!block) return;
  std::memcpy(block, &length, sizeof length);
  fString = block + sizeof(uLONG) / sizeof(char16_t);
  for (uLONG i = 0; i < length; ++i) fString[i] = char16_t(text.GetUniChar(i + 1));
  fString[length] = 0;
}

QzBSTR::~QzBSTR() {
  if (fString) std::free(fString - sizeof(uLONG) / sizeof(char16_t));
}

uLONG QzBSTR::GetLength() const {
  uLONG length = 0;
  if (fString) std::memcpy(&length, fString - sizeof(uLONG) / sizeof(char16_t), sizeof length);
  return length;
}

VString QzBSTR::ToString() const {
  VString out;
  for (uLONG i = 0; i < GetLength(); ++i) out.AppendUniChar(UniChar(fString[i]));
  return out;
}

QzVariant QzVariant::Bool(bool b) {
  QzVariant v;
  v.kind = kBool, v.boolean = b;
  return v;
}
QzVariant QzVariant::Long(sLONG n) {
  QzVariant v;
  v.kind = kLong, v.number = n;
  return v;
}
QzVariant QzVariant::ULong(uLONG n) {
  QzVariant v;
  v.kind = kULong, v.number = sLONG(n);
  return v;
}
QzVariant QzVariant::Text(const VString& t) {
  QzVariant v;
  v.kind = kText, v.text = t;
  return v;
}
QzVariant QzVariant::Object(IQzAutomationObject* o) {
  QzVariant v;
  v.kind = kObject, v.object = VRefPtr<IQzAutomationObject>(o);
  return v;
}

// --- collections ----------------------------------------------------------------------------------

QzHRESULT QzTextCollection::GetCount(sLONG* outCount) {
  *outCount = sLONG(fItems.size());
  return kQzS_OK;
}

QzHRESULT QzTextCollection::GetItem(const QzVariant& index, QzVariant* outItem) {
  if (index.kind != QzVariant::kULong && index.kind != QzVariant::kLong) return kQzDISP_E_BADINDEX;
  if (index.number < 1 || size_t(index.number) > fItems.size()) return kQzDISP_E_BADINDEX;
  *outItem = QzVariant::Text(fItems[size_t(index.number) - 1]);
  return kQzS_OK;
}

QzVariant CollectionItem(IQzAutomationObject* collection, const QzVariant& index) {
  QzVariant item;
  const QzHRESULT hr = collection ? collection->GetItem(index, &item) : kQzE_NOINTERFACE;
  if (!QzSucceeded(hr)) throw QzComError{hr, collection, kQzIID_ICollection};
  return item;
}

sLONG CollectionCount(IQzAutomationObject* collection) {
  sLONG count = 0;
  const QzHRESULT hr = collection ? collection->GetCount(&count) : kQzE_NOINTERFACE;
  if (!QzSucceeded(hr)) throw QzComError{hr, collection, kQzIID_ICollection};
  return count;
}

std::vector<VString> CollectionTexts(IQzAutomationObject* collection) {
  std::vector<VString> texts;
  const sLONG count = CollectionCount(collection);
  for (sLONG i = 1; i <= count; ++i) {
    const QzVariant item = CollectionItem(collection, QzVariant::ULong(uLONG(i)));
    if (item.kind == QzVariant::kText) texts.push_back(item.text);
  }
  return texts;
}

QzHRESULT FindEventConnectionPoint(IQzAutomationObject* server, const QzInterfaceID& id,
                                   IQzConnectionPoint** outPoint) {
  if (!server) return kQzE_NOINTERFACE;
  IQzConnectionPoint* found = nullptr;
  const QzHRESULT hr = server->FindConnectionPoint(id, &found);
  if (QzSucceeded(hr) && found) *outPoint = found;
  return hr;
}

void RegisterAutomationClass(const char* progID, QzAutomationFactory factory) { Classes()[progID] = factory; }

QzHRESULT CreateAutomationObject(const char* progID, IQzAutomationObject** outObject) {
  RegisterPdfPrinterServer();
  const auto found = Classes().find(progID);
  if (found == Classes().end()) return kQzREGDB_E_CLASSNOTREG;
  *outObject = found->second();
  return *outObject ? kQzS_OK : kQzE_FAIL;
}

// --- invokers -------------------------------------------------------------------------------------

_IDispatchInvoker::_IDispatchInvoker(IQzAutomationObject* object) : fDispatch(object) {}

_IDispatchInvoker::_IDispatchInvoker(const char* progID) {
  IQzAutomationObject* made = nullptr;
  if (QzSucceeded(CreateAutomationObject(progID, &made))) fDispatch = VRefPtr<IQzAutomationObject>::Adopt(made);
}

void _IDispatchInvoker::Resolve(const char* name) {
  const sLONG id = fDispatch ? fDispatch->GetIDOfName(VString(name)) : -1;
  if (id >= 0) fIds[name] = id;
}

sLONG _IDispatchInvoker::GetDispId(const VString& name) const {
  const auto found = fIds.find(name.ToUTF8());
  return fDispatch && found != fIds.end() ? found->second : -1;
}

QzHRESULT _IDispatchInvoker::Call(const char* name, IQzAutomationObject::InvokeKind kind,
                                  const std::vector<QzVariant>& arguments, QzVariant* outResult) {
  const sLONG id = GetDispId(VString(name));
  if (id < 0) return kQzDISP_E_UNKNOWNNAME;
  QzVariant ignored;
  return fDispatch->Invoke(id, kind, arguments, outResult ? outResult : &ignored);
}

PDFCreatorInvoker* PDFCreatorInvoker::Create(IQzAutomationObject* server) {
  auto* invoker = new PDFCreatorInvoker(server);
  invoker->ResolveNames();
  return invoker;
}

PDFCreatorInvoker* PDFCreatorInvoker::Create(const char* progID) {
  auto* invoker = new PDFCreatorInvoker(progID);
  invoker->ResolveNames();
  return invoker;
}

PDFCreatorErrorInvoker* PDFCreatorErrorInvoker::Create(IQzAutomationObject* error) {
  auto* invoker = new PDFCreatorErrorInvoker(error);
  invoker->ResolveNames();
  return invoker;
}

void PDFCreatorErrorInvoker::ResolveNames() {
  Resolve("Description");
  Resolve("Number");
  fReady = fIds.size() == 2;
}

void PDFCreatorInvoker::ResolveNames() {
  if (!fDispatch) return;
  for (const char* name : kServerNames) Resolve(name);
  // The first interface of the server's class that has a connection point is its event interface.
  for (const QzInterfaceID& id : fDispatch->GetImplementedInterfaces()) {
    IQzConnectionPoint* point = nullptr;
    if (QzSucceeded(FindEventConnectionPoint(fDispatch.Get(), id, &point)) && point) {
      fEventInterface = id;
      fReady = fIds.size() == std::size(kServerNames);
      return;
    }
  }
}

QzHRESULT PDFCreatorInvoker::PutPrinterStop(bool stop) {
  if (!fDispatch || GetDispId(VString("cPrinterStop")) < 0) return kQzE_NOINTERFACE;
  return Call("cPrinterStop", IQzAutomationObject::kPropertyPut, {QzVariant::Bool(stop)}, nullptr);
}

// --- the event sink -------------------------------------------------------------------------------

uLONG PDFCreatorEventSink::AddRef() { return ++fRefCount; }

uLONG PDFCreatorEventSink::Release() {
  const uLONG count = --fRefCount;
  if (count == 0) delete this;
  return count;
}

QzHRESULT PDFCreatorEventSink::QueryInterface(const QzInterfaceID& id) {
  if (id == kQzIID_IUnknown || id == kQzIID_IDispatch || id == kQzIID_IExternalConnection ||
      (fManager && fManager->IsEventInterface(id))) {
    AddRef();
    return kQzS_OK;
  }
  return kQzE_NOINTERFACE;
}

QzHRESULT PDFCreatorEventSink::Invoke(sLONG id) {
  if (fManager && id == 1) fManager->OnJobReady();
  if (fManager && id == 2) fManager->OnError();
  return kQzS_OK;
}

// --- the manager ----------------------------------------------------------------------------------

PDFCreatorMgr* PDFCreatorMgr::Get() {
  if (!gManager) {
    gManager = new PDFCreatorMgr;
    gManager->EnsureStarted();
  }
  return gManager;
}

PDFCreatorMgr* PDFCreatorMgr::GetIfExists() { return gManager; }

void PDFCreatorMgr::ShutdownPdfOutput() {
  if (!gManager) return;
  gManager->Shutdown();
  delete gManager;
  gManager = nullptr;
}

PDFCreatorMgr::~PDFCreatorMgr() { DropConnection(); }

void PDFCreatorMgr::Reset() {
  DropConnection();
  fRunning = fStarted = false;
  fJobPending = fSynchronous = fRestoreStandardOptions = false;
  fSavedPrinterStop = fUseStandardBase = false;
  fExpectedOutput.clear();
  fOptionsInvoker = nullptr;
  fInvoker = nullptr;
  fSavedPrinter.Clear();
  fPrinterSwitch = false;
  fOptionsSetByLanguage = false;
  fSink = nullptr;
  fConnection = nullptr;
  fCookie = 0;
}

void PDFCreatorMgr::DropConnection() {
  if (fConnection) fConnection->Unadvise(fCookie);
  if (fSink) fSink->Release();
  if (fInvoker) fInvoker->Release();
  if (fOptionsInvoker) fOptionsInvoker->Release();
  fHeldOptions = nullptr;
  fConnection = nullptr;
  fSink = nullptr;
  fInvoker = nullptr;
  fOptionsInvoker = nullptr;
  fRunning = fStarted = fJobPending = false;
}

QzHRESULT PDFCreatorMgr::EnsureStarted() {
  if (fRunning) {
    QzVariant closed;
    const QzHRESULT hr = fInvoker->Call("cIsClosed", IQzAutomationObject::kPropertyGet, {}, &closed);
    if (QzSucceeded(hr) && !closed.boolean) return kQzS_OK;
    if (QzSucceeded(hr) || hr == kQzRPC_E_DISCONNECTED || hr == kQzRPC_S_SERVER_UNAVAILABLE) {
      DropConnection();
    } else {
      Shutdown();
      return hr;
    }
  }
  PDFCreatorInvoker* invoker = PDFCreatorInvoker::Create(kProgID);
  if (!invoker->IsReady()) {
    invoker->Release();
    return kQzREGDB_E_CLASSNOTREG;
  }
  fInvoker = invoker;
  const VString parameters("/NoProcessingAtStartup");
  QzVariant started;
  QzHRESULT hr = fInvoker->Call("cStart", IQzAutomationObject::kMethod,
                                {QzVariant::Text(parameters), QzVariant::Bool(false)}, &started);
  const bool firstStart = QzSucceeded(hr) && started.boolean;
  if (QzSucceeded(hr) && !started.boolean)
    hr = fInvoker->Call("cStart", IQzAutomationObject::kMethod, {QzVariant::Text(parameters), QzVariant::Bool(true)},
                        &started);
  if (QzSucceeded(hr) && started.boolean) {
    fInvoker->Call("cClearCache", IQzAutomationObject::kMethod, {}, nullptr);
    IQzConnectionPoint* point = nullptr;
    fSink = new PDFCreatorEventSink(this);
    hr = FindEventConnectionPoint(fInvoker->GetDispatch(), fInvoker->GetEventInterface(), &point);
    if (QzSucceeded(hr) && point && QzSucceeded(hr = point->Advise(fSink, &fCookie))) {
      fConnection = point;
      fRunning = fStarted = true;
      if (firstStart) fInvoker->PutPrinterStop(false);
    }
  }
  if (!fRunning) {
    if (fInvoker) fInvoker->Call("cClose", IQzAutomationObject::kMethod, {}, nullptr);
    DropConnection();
    return QzSucceeded(hr) ? kQzE_FAIL : hr;
  }
  return kQzS_OK;
}

bool PDFCreatorMgr::IsRunning() {
  if (!fStarted || !fInvoker) return false;
  QzVariant closed;
  const QzHRESULT hr = fInvoker->Call("cIsClosed", IQzAutomationObject::kPropertyGet, {}, &closed);
  if (QzSucceeded(hr) && !closed.boolean) return true;
  if (QzSucceeded(hr) || hr == kQzRPC_E_DISCONNECTED || hr == kQzRPC_S_SERVER_UNAVAILABLE) {
    DropConnection();
    return QzSucceeded(EnsureStarted()) && fRunning;
  }
  return false;
}

QzHRESULT PDFCreatorMgr::Shutdown() {
  QzHRESULT hr = kQzS_FALSE;
  if (fInvoker) {
    QzVariant closed;
    hr = fInvoker->Call("cIsClosed", IQzAutomationObject::kPropertyGet, {}, &closed);
    if (QzSucceeded(hr) && !closed.boolean) fInvoker->Call("cClose", IQzAutomationObject::kMethod, {}, nullptr);
  }
  DropConnection();
  fSynchronous = fRestoreStandardOptions = fPrinterSwitch = fSavedPrinterStop = fUseStandardBase = false;
  fSavedPrinter.Clear();
  return hr;
}

QzHRESULT PDFCreatorMgr::SetPrinterStop(uBYTE stop) {
  if (!IsRunning()) return kQzS_FALSE;
  return fInvoker->PutPrinterStop(stop == 1);
}

VString PDFCreatorMgr::GetPdfPrinterName() {
  if (!IsRunning()) return VString();
  QzVariant printers;
  if (!QzSucceeded(fInvoker->Call("cGetPDFCreatorPrinters", IQzAutomationObject::kMethod, {}, &printers)) ||
      printers.kind != QzVariant::kObject)
    return VString();
  try {
    const std::vector<VString> names = CollectionTexts(printers.object.Get());
    return names.empty() ? VString() : names.front();
  } catch (const QzComError&) {
    return VString();
  }
}

bool PDFCreatorMgr::IsPdfPrinter(const VString& name) {
  if (!IsRunning()) return false;
  VString asked = name;
  if (asked.IsEmpty()) {
    QzVariant current;
    if (QzSucceeded(fInvoker->Call("cDefaultPrinter", IQzAutomationObject::kPropertyGet, {}, &current)))
      asked = current.text;
  }
  QzVariant printers;
  if (!QzSucceeded(fInvoker->Call("cGetPDFCreatorPrinters", IQzAutomationObject::kMethod, {}, &printers)) ||
      printers.kind != QzVariant::kObject)
    return false;
  try {
    for (const VString& printer : CollectionTexts(printers.object.Get()))
      if (printer.EqualToString(asked)) return true;
  } catch (const QzComError&) {
  }
  return false;
}

QzVariant PDFCreatorMgr::GetOption(const char* name) {
  QzVariant value;
  if (fRunning && fInvoker)
    fInvoker->Call("cOption", IQzAutomationObject::kPropertyGet, {QzVariant::Text(VString(name))}, &value);
  return value;
}

namespace {

// The value in the kind of the option it goes to: a number's digits for a number, a number's text
// for a text; false for a text that is no whole number, which a numeric option would read as 0.
bool ToOptionKind(const QzVariant& current, QzVariant& value) {
  const bool numeric = current.kind == QzVariant::kLong || current.kind == QzVariant::kULong;
  if (numeric && value.kind == QzVariant::kText) {
    const std::string text = value.text.ToUTF8();
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || end == text.c_str() || *end != '\0' || errno != 0 || number < INT32_MIN ||
        number > (current.kind == QzVariant::kULong ? UINT32_MAX : INT32_MAX) ||
        (current.kind == QzVariant::kULong && number < 0))
      return false;
    value = current.kind == QzVariant::kULong ? QzVariant::ULong(nexa::uLONG(number)) : QzVariant::Long(sLONG(number));
  } else if (current.kind == QzVariant::kText && (value.kind == QzVariant::kLong || value.kind == QzVariant::kULong)) {
    const long long number = value.kind == QzVariant::kULong ? static_cast<long long>(nexa::uLONG(value.number))
                                                               : static_cast<long long>(value.number);
    value = QzVariant::Text(VString(std::to_string(number).c_str()));
  }
  return true;
}

}  // namespace

sLONG PDFCreatorMgr::SetOptionValue(const char* name, const QzVariant& given, bool immediate) {
  if (!IsRunning()) return 1;
  QzVariant value = given;
  if (!ToOptionKind(GetOption(name), value)) return 1;
  QzVariant names;
  bool known = false;
  if (QzSucceeded(fInvoker->Call("cOptionsNames", IQzAutomationObject::kPropertyGet, {}, &names)) &&
      names.kind == QzVariant::kObject) {
    try {
      for (const VString& option : CollectionTexts(names.object.Get()))
        if (option.ToUTF8() == name) known = true;
    } catch (const QzComError&) {
    }
  }
  if (!known) return 1;
  if (immediate) {
    if (value.kind != QzVariant::kText && value.kind != QzVariant::kLong && value.kind != QzVariant::kULong) return 1;
    return QzSucceeded(fInvoker->Call("cOption", IQzAutomationObject::kPropertyPut,
                                      {QzVariant::Text(VString(name)), value}, nullptr))
               ? 0
               : 1;
  }
  for (auto& [option, pending] : fPendingOptions)
    if (option == name) {
      pending = value;
      return 0;
    }
  fPendingOptions.emplace_back(name, value);
  return 0;
}

bool PDFCreatorMgr::GetOptionValue(const char* name, QzVariant& out) {
  for (const auto& [option, pending] : fPendingOptions)
    if (option == name) {
      out = pending;
      return true;
    }
  out = GetOption(name);
  return out.kind != QzVariant::kEmpty;
}

void PDFCreatorMgr::ResetStandardOptions() {
  fPendingOptions.clear();
  if (fJobPending) {
    fRestoreStandardOptions = true;
    return;
  }
  if (!IsRunning()) return;
  QzVariant standard;
  if (QzSucceeded(fInvoker->Call("cStandardOptions", IQzAutomationObject::kPropertyGet, {}, &standard)))
    fInvoker->Call("cOptions", IQzAutomationObject::kPropertyPut, {standard}, nullptr);
}

void PDFCreatorMgr::ResetPrint() {
  if (IsRunning()) RestoreHeldOptions();
  fExpectedOutput.clear();
  fJobPending = false;
  fSavedPrinterStop = false;
  if (fRestoreStandardOptions) {
    fRestoreStandardOptions = false;
    ResetStandardOptions();
  }
  JobEnded();
}

void PDFCreatorMgr::HoldCurrentOptions() {
  QzVariant options;
  fHeldOptions = nullptr;
  if (fInvoker && QzSucceeded(fInvoker->Call("cOptions", IQzAutomationObject::kPropertyGet, {}, &options)) &&
      options.kind == QzVariant::kObject)
    fHeldOptions = options.object;
}

void PDFCreatorMgr::RestoreHeldOptions() {
  if (!fHeldOptions) return;
  if (fInvoker) fInvoker->Call("cOptions", IQzAutomationObject::kPropertyPut, {QzVariant::Object(fHeldOptions.Get())}, nullptr);
  fHeldOptions = nullptr;
}

bool PDFCreatorMgr::GetLastError(sLONG* outNumber, VString* outText) {
  *outNumber = 0;
  outText->Clear();
  QzVariant error;
  if (!IsRunning() || !QzSucceeded(fInvoker->Call("cError", IQzAutomationObject::kPropertyGet, {}, &error)) ||
      error.kind != QzVariant::kObject)
    return false;
  auto invoker = VRefPtr<PDFCreatorErrorInvoker>::Adopt(PDFCreatorErrorInvoker::Create(error.object.Get()));
  QzVariant number, text;
  if (!QzSucceeded(invoker->Call("Number", IQzAutomationObject::kPropertyGet, {}, &number)) ||
      !QzSucceeded(invoker->Call("Description", IQzAutomationObject::kPropertyGet, {}, &text)))
    return false;
  *outNumber = number.number;
  *outText = text.text;
  return true;
}

bool PDFCreatorMgr::IsPrinterStopped() {
  QzVariant stop;
  return IsRunning() && QzSucceeded(fInvoker->Call("cPrinterStop", IQzAutomationObject::kPropertyGet, {}, &stop)) &&
         stop.number == 1;
}

bool PDFCreatorMgr::IsVisible() {
  QzVariant visible;
  return IsRunning() && QzSucceeded(fInvoker->Call("cVisible", IQzAutomationObject::kPropertyGet, {}, &visible)) &&
         visible.number == 1;
}

QzHRESULT PDFCreatorMgr::SetVisible(bool visible) {
  if (!IsRunning()) return kQzS_FALSE;
  return fInvoker->Call("cVisible", IQzAutomationObject::kPropertyPut, {QzVariant::Bool(visible)}, nullptr);
}

bool PDFCreatorMgr::WaitForDriver() {
  bool failed = false, interrupted = false;
  sLONG jobs = 0;
  for (;;) {
    if (fRunning) {
      failed = !IsRunning();
      jobs = failed ? 0 : GetJobCount();
      if (failed || (jobs <= 0 && !fJobPending)) break;
    } else if (!fJobPending) {
      break;
    }
    // Only a process can wait for the server; the main task takes it as it is.
    if (CurrentProcessNumber() <= 0 || ApplicationQuitFlag || GetPrintInterruptFlag()) {
      interrupted = true;
      break;
    }
    YieldToScheduler();
  }
  if (failed || interrupted) {
    fJobPending = false;
    fExpectedOutput.clear();
    return !failed;
  }
  return jobs <= 0 && !fJobPending;
}

void PDFCreatorMgr::WaitWhilePrinting() {
  if (!fSynchronous) return;
  VQzPrintManager* printing = VQzPrintManager::Get();
  while (fJobPending && !GetPrintInterruptFlag() && printing->GetPrintError() == 0 && CurrentProcessNumber() > 0 &&
         !ApplicationQuitFlag)
    YieldToScheduler();
  if (IsRunning()) RestoreHeldOptions();
}

VString PDFCreatorMgr::GetVersion() {
  QzVariant version;
  if (IsRunning()) fInvoker->Call("cProgramRelease", IQzAutomationObject::kPropertyGet, {}, &version);
  return version.kind == QzVariant::kText ? version.text : VString();
}

sLONG PDFCreatorMgr::GetJobCount() {
  QzVariant count;
  if (!IsRunning() || !QzSucceeded(fInvoker->Call("cCountOfPrintjobs", IQzAutomationObject::kPropertyGet, {}, &count)))
    return 0;
  return count.number;
}

std::string PDFCreatorMgr::GetAutosavePath() {
  if (!IsRunning() || GetOption("UseAutosave").number != 1 || GetOption("UseAutosaveDirectory").number != 1)
    return {};
  std::string folder = GetOption("AutosaveDirectory").text.ToUTF8();
  const std::string file = GetOption("AutosaveFilename").text.ToUTF8();
  if (folder.empty() || file.empty()) return {};
  if (folder.back() != '/') folder += '/';
  std::string path = folder + file;
  if (path.find('<') != std::string::npos) return {};
  const std::string extension = vuzorere::PrOutputFormatExtension(GetAutosaveFormat());
  if (path.size() < extension.size() || path.compare(path.size() - extension.size(), extension.size(), extension) != 0)
    path += extension;
  return path;
}

sLONG PDFCreatorMgr::GetAutosaveFormat() {
  const QzVariant format = GetOption("AutosaveFormat");
  return format.kind == QzVariant::kLong || format.kind == QzVariant::kULong ? format.number : 0;
}

void PDFCreatorMgr::PrepareJob() {
  if (!IsRunning() || !WaitForDriver()) return;
  if (fPrinterSwitch) {
    GetCurrentPrinterName(fSavedPrinter);
    const VString pdf = GetPdfPrinterName();
    if (!pdf.IsEmpty()) SetCurrentPrinterName(pdf);
  }
  fSavedPrinterStop = IsPrinterStopped();
  fInvoker->Call("cErrorClear", IQzAutomationObject::kMethod, {}, nullptr);
  HoldCurrentOptions();
  if (fUseStandardBase) {
    fUseStandardBase = false;
    QzVariant standard;
    if (QzSucceeded(fInvoker->Call("cStandardOptions", IQzAutomationObject::kPropertyGet, {}, &standard)))
      fInvoker->Call("cOptions", IQzAutomationObject::kPropertyPut, {standard}, nullptr);
  }
  // The options set before the job apply to it, and stay for the next ones.
  for (const auto& [option, value] : std::vector<std::pair<std::string, QzVariant>>(fPendingOptions))
    SetOptionValue(option.c_str(), value, true);
  fInvoker->Call("cClearCache", IQzAutomationObject::kMethod, {}, nullptr);
  fInvoker->PutPrinterStop(false);
  const bool autosave = GetOption("UseAutosave").number == 1 && GetOption("UseAutosaveDirectory").number == 1;
  if (autosave) {
    SetOptionLong("RemoveAllKnownFileExtensions", 0, true);
    SetOptionLong("RemoveSpaces", 0, true);
  }
  fExpectedOutput = autosave ? GetAutosavePath() : std::string();
  fJobPending = !fExpectedOutput.empty();
  if (!fJobPending) return;
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(fExpectedOutput).parent_path(), ignored);
  const sLONG format = GetAutosaveFormat();
  if (vuzorere::IsPrOutputFormat(format)) {
    VQzPrintManager::Get()->SetNextDocumentPath(fExpectedOutput, vuzorere::PrOutputFormat(format));
  } else {
    // The printer cannot save in that format: the job makes nothing and the server says so.
    VQzPrintManager::Get()->SetNextDocumentPath(std::string(), vuzorere::PrOutputFormat::kNowhere);
    NotifyPdfPrinterJobFailed(fExpectedOutput);
  }
}

void PDFCreatorMgr::JobEnded() {
  if (!fPrinterSwitch) return;
  if (!fSavedPrinter.IsEmpty()) SetCurrentPrinterName(fSavedPrinter);
  fSavedPrinter.Clear();
  fPrinterSwitch = false;
}

void PDFCreatorMgr::OnJobReady() {
  ++fJobsReady;
  if (!fJobPending) return;
  // Another job's file leaves the pending one waiting.
  if (!fExpectedOutput.empty()) {
    QzVariant written;
    if (!fInvoker || !QzSucceeded(fInvoker->Call("cOutputFilename", IQzAutomationObject::kPropertyGet, {}, &written)) ||
        written.text.ToUTF8() != fExpectedOutput)
      return;
  }
  fJobPending = false;
  if (!fSynchronous) RestoreHeldOptions();
  fExpectedOutput.clear();
  if (fRestoreStandardOptions) {
    fRestoreStandardOptions = false;
    ResetStandardOptions();
  }
  if (fInvoker) fInvoker->PutPrinterStop(fSavedPrinterStop);
  fSavedPrinterStop = false;
  JobEnded();
}

void PDFCreatorMgr::OnError() {
  ++fErrorEvents;
  sLONG number = 0;
  VString text;
  if (!GetLastError(&number, &text)) return;
  QzVariant written;
  if (fJobPending && !fExpectedOutput.empty() && fInvoker &&
      QzSucceeded(fInvoker->Call("cOutputFilename", IQzAutomationObject::kPropertyGet, {}, &written)) &&
      written.text.ToUTF8() == fExpectedOutput)
    ResetPrint();
}

void PdfDocumentOpening() {
  if (PDFCreatorMgr* manager = PDFCreatorMgr::GetIfExists()) manager->PrepareJob();
}

void PdfDocumentEnded() {
  PDFCreatorMgr* manager = PDFCreatorMgr::GetIfExists();
  if (!manager) return;
  VString printer;
  if (!GetCurrentPrinterName(printer) || manager->IsPdfPrinter(printer)) {
    NotifyPdfPrinterJobEnded();
    manager->WaitWhilePrinting();
  }
  manager->JobEnded();
}

void PdfDocumentFailed() {
  PDFCreatorMgr* manager = PDFCreatorMgr::GetIfExists();
  if (!manager) return;
  VString printer;
  if (!GetCurrentPrinterName(printer) || manager->IsPdfPrinter(printer)) manager->ResetPrint();
  manager->JobEnded();
}
