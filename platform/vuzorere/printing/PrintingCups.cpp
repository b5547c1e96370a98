#include "platform/vuzorere/printing/PrintingCups.h"

#include "platform/vuzorere/printing/PrintingManager.h"

#ifdef QZ_HAVE_CUPS
#include <cups/cups.h>
#endif

using namespace nexa;

namespace vuzorere {

namespace {
sLONG sPrcLastJob = 0;
}  // namespace

#ifdef QZ_HAVE_CUPS

bool PrIsCupsAvailable() {
  // A connect to the configured server only: listing destinations may browse the network.
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 500, nullptr);
  if (!http) return false;
  httpClose(http);
  return true;
}

std::vector<VString> PrCupsDestinations() {
  std::vector<VString> names;
  if (!PrIsCupsAvailable()) return names;
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  for (int i = 0; i < count; ++i)
    if (dests[i].name && !dests[i].instance) names.emplace_back(dests[i].name);
  cupsFreeDests(count, dests);
  return names;
}

bool PrCupsSendDocument(const VString& destination, const VString& title, const std::vector<uint8_t>& pdf) {
  const std::string name = destination.ToUTF8();
  const std::string job = title.IsEmpty() ? std::string("Document") : title.ToUTF8();
  const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, name.c_str(), job.c_str(), 0, nullptr);
  if (id <= 0) return false;
  bool sent = cupsStartDocument(CUPS_HTTP_DEFAULT, name.c_str(), id, job.c_str(), CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE;
  if (sent)
    sent = cupsWriteRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(pdf.data()), pdf.size()) ==
           HTTP_STATUS_CONTINUE;
  const bool finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, name.c_str()) == IPP_STATUS_OK;
  if (!(sent && finished)) {
    cupsCancelJob2(CUPS_HTTP_DEFAULT, name.c_str(), id, 0);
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
