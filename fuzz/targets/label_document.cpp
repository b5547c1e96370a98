// The ".qlb" label document as Print labels and the label editor read it, and the older label
// records of 978 or 986 bytes they convert. A document read is written again, and what that
// writes must read back and write to the same bytes; a converted record must write and read.
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "reports/labels/LabelDocumentFile.h"
#include "reports/labels/LabelEditing.h"

QZ_FUZZ_TARGET(label_document) {
  if (size > 1 << 20) return 0;
  const std::vector<nexa::uBYTE> bytes(data, data + size);
  LegacyLabelRecord record;
  if (ParseLegacyLabelRecord(bytes, record)) {
    LabelDocument document;
    LabelEditorServices services;
    ImportLegacyLabelRecord(document, record, std::vector<nexa::uBYTE>(record.printRecord), services);
    if (document.GetElementCount() > kLabelMaxElements || document.rows < 1 || document.rows > kLabelMaxCells ||
        document.columns < 1 || document.columns > kLabelMaxCells)
      std::abort();
    std::vector<nexa::uBYTE> written;
    LabelDocument back;
    if (WriteLabelDocumentBytes(document, written) != 0 || ReadLabelDocumentBytes(back, written) != 0) std::abort();
    return 0;
  }
  LabelDocument document;
  if (ReadLabelDocumentBytes(document, bytes) != 0) return 0;
  if (document.GetElementCount() > kLabelMaxElements) std::abort();
  std::vector<nexa::uBYTE> once, twice;
  if (WriteLabelDocumentBytes(document, once) != 0) std::abort();
  LabelDocument again;
  if (ReadLabelDocumentBytes(again, once) != 0 || WriteLabelDocumentBytes(again, twice) != 0) std::abort();
  std::vector<nexa::uBYTE> thrice;
  LabelDocument third;
  if (ReadLabelDocumentBytes(third, twice) != 0 || WriteLabelDocumentBytes(third, thrice) != 0 || thrice != twice)
    std::abort();
  return 0;
}
