// The quick report document as BLOB to report reads it, in its older form. A document read is
// written again, as a report file now, and what that writes must read back.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzTarget.h"
#include "reports/CQR_Document.h"
#include "reports/CQR_DocumentStore.h"

QZ_FUZZ_TARGET(quick_report) {
  if (size > 1 << 20) return 0;
  CQR_Document document(nullptr, nullptr);
  if (ReadReportDocument(document, std::string(reinterpret_cast<const char*>(data), size), nullptr)) {
    CQR_Document again(nullptr, nullptr);
    if (!ReadStoredReport(again, WriteReportDocument(document), nullptr)) std::abort();
  }
  return 0;
}
