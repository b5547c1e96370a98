// The ".qqr" quick report file as the report editor and Print quick report read it. A document
// read whole is written again, and what that writes must read back to the same bytes.
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VPtrStream.h"
#include "reports/CQR_Document.h"

namespace {

std::vector<unsigned char> QrfWritten(const CQR_Document& document) {
  nexa::VPtrStream stream;
  if (document.WriteToStream(&stream) != 0) std::abort();
  const auto* p = static_cast<const unsigned char*>(stream.GetDataPtr());
  return p ? std::vector<unsigned char>(p, p + stream.GetDataSize()) : std::vector<unsigned char>();
}

}  // namespace

QZ_FUZZ_TARGET(quick_report_file) {
  if (size > 1 << 20) return 0;
  CQR_Document document(nullptr, nullptr);
  nexa::VConstPtrStream stream(data, nexa::VSize(size));
  if (document.ReadFromStream(&stream) != 0) return 0;
  const std::vector<unsigned char> once = QrfWritten(document);
  CQR_Document again(nullptr, nullptr);
  nexa::VConstPtrStream written(once.data(), nexa::VSize(once.size()));
  if (again.ReadFromStream(&written) != 0 || QrfWritten(again) != once) std::abort();
  return 0;
}
