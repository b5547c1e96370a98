#include "platform/vuzorere/printing/PrintingCups.h"

#include "platform/vuzorere/printing/PrintingManager.h"

#ifdef QZ_HAVE_CUPS
#include <cups/cups.h>

#include "platform/fundus/VLibraryOnDemand.h"
#endif

using namespace nexa;

namespace vuzorere {

namespace {
sLONG sPrcLastJob = 0;
}  // namespace

#ifdef QZ_HAVE_CUPS

namespace {

// libcups, and the libraries it brings (Avahi, D-Bus, systemd, Kerberos...), load at the first
// use of a CUPS printer: a run that never prints to one never loads them.
nexa::VLibraryOnDemand& CupsLibrary() {
  static nexa::VLibraryOnDemand library("libcups.so.2");
  return library;
}

// The library's entries, each typed as its header declares it.
#define QZ_CUPS_ENTRY(name) CupsLibrary().Find<decltype(name)>(#name)

struct CupsEntries {
  decltype(&httpConnect2) connect = QZ_CUPS_ENTRY(httpConnect2);
  decltype(&httpClose) close = QZ_CUPS_ENTRY(httpClose);
  decltype(&cupsServer) server = QZ_CUPS_ENTRY(cupsServer);
  decltype(&ippPort) port = QZ_CUPS_ENTRY(ippPort);
  decltype(&cupsEncryption) encryption = QZ_CUPS_ENTRY(cupsEncryption);
  decltype(&cupsGetDests2) getDests = QZ_CUPS_ENTRY(cupsGetDests2);
  decltype(&cupsFreeDests) freeDests = QZ_CUPS_ENTRY(cupsFreeDests);
  decltype(&cupsCreateJob) createJob = QZ_CUPS_ENTRY(cupsCreateJob);
  decltype(&cupsStartDocument) startDocument = QZ_CUPS_ENTRY(cupsStartDocument);
  decltype(&cupsWriteRequestData) writeRequestData = QZ_CUPS_ENTRY(cupsWriteRequestData);
  decltype(&cupsFinishDocument) finishDocument = QZ_CUPS_ENTRY(cupsFinishDocument);
  decltype(&cupsCancelJob2) cancelJob = QZ_CUPS_ENTRY(cupsCancelJob2);

  bool Complete() const {
    return connect && close && server && port && encryption && getDests && freeDests && createJob &&
           startDocument && writeRequestData && finishDocument && cancelJob;
  }
};

#undef QZ_CUPS_ENTRY

// Null without the library (or with one that lacks an entry): then no server answers.
const CupsEntries* Cups() {
  static const CupsEntries entries;
  return entries.Complete() ? &entries : nullptr;
}

}  // namespace

bool PrIsCupsAvailable() {
  const CupsEntries* cups = Cups();
  if (!cups) return false;
  // A connect to the configured server only: listing destinations may browse the network.
  http_t* http = cups->connect(cups->server(), cups->port(), nullptr, AF_UNSPEC, cups->encryption(), 1, 500, nullptr);
  if (!http) return false;
  cups->close(http);
  return true;
}

std::vector<VString> PrCupsDestinations() {
  std::vector<VString> names;
  if (!PrIsCupsAvailable()) return names;
  const CupsEntries* cups = Cups();
  cups_dest_t* dests = nullptr;
  const int count = cups->getDests(CUPS_HTTP_DEFAULT, &dests);
  for (int i = 0; i < count; ++i)
    if (dests[i].name && !dests[i].instance) names.emplace_back(dests[i].name);
  cups->freeDests(count, dests);
  return names;
}

bool PrCupsSendDocument(const VString& destination, const VString& title, const std::vector<uint8_t>& pdf) {
  const CupsEntries* cups = Cups();
  if (!cups) return false;
  const std::string name = destination.ToUTF8();
  const std::string job = title.IsEmpty() ? std::string("Document") : title.ToUTF8();
  const int id = cups->createJob(CUPS_HTTP_DEFAULT, name.c_str(), job.c_str(), 0, nullptr);
  if (id <= 0) return false;
  bool sent =
      cups->startDocument(CUPS_HTTP_DEFAULT, name.c_str(), id, job.c_str(), CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE;
  if (sent)
    sent = cups->writeRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(pdf.data()), pdf.size()) ==
           HTTP_STATUS_CONTINUE;
  const bool finished = cups->finishDocument(CUPS_HTTP_DEFAULT, name.c_str()) == IPP_STATUS_OK;
  if (!(sent && finished)) {
    cups->cancelJob(CUPS_HTTP_DEFAULT, name.c_str(), id, 0);
    return false;
  }
  sPrcLastJob = id;
  return true;
}

#else

bool PrIsCupsAvailable() { return false; }
std::vector<VString> PrCupsDestinations() { return {}; }
bool PrCupsSendDocument(const VString&, const VString&, const std::vector<uint8_t>&) { return false; }

#endif

sLONG PrGetLastCupsJob() { return sPrcLastJob; }

}  // namespace vuzorere
