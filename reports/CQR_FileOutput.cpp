#include "reports/CQR_FileOutput.h"

#include <vector>

#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "legacy/compat/CIFF_File.h"
#include "platform/fundus/VTextConverters.h"
#include "reports/CQR_Document.h"
#include "reports/ReportFields.h"

using namespace nexa;

namespace {

// A delimiter the process names in a variable (its code), else the default.
uBYTE FoDelimiter(VDBTableContext* table, const char* variable, uBYTE fallback) {
  const std::unique_ptr<IReportFormula> formula = MakeReportFormula(table, VString(variable));
  const ReportFieldValue value = formula ? formula->Evaluate() : ReportFieldValue();
  return value.present && value.numeric && value.number >= 1 && value.number <= 255 ? uBYTE(value.number) : fallback;
}

}  // namespace

CQR_FileOutput::CQR_FileOutput(CQR_Document* document, std::string path)
    : CQR_FileWritingOutput(document, std::move(path)) {
  VDBTableContext* table = document ? document->GetTableContext() : nullptr;
  fField = FoDelimiter(table, "FLDdelimit", kDefaultFieldDelimiter);
  fRecord = FoDelimiter(table, "RECdelimit", kDefaultRecordDelimiter);
}

sLONG CQR_FileOutput::SaveSettings(CIFF_File& file) const {
  const sLONG err = file.PutByte(fRecord);
  return err == 0 ? file.PutByte(fField) : err;
}

sLONG CQR_FileOutput::LoadSettings(CIFF_File& file) {
  uBYTE delimiters[2] = {0, 0};
  const sLONG err = file.ReadBytes(delimiters, 2);
  if (err != 0) return err;
  SetDelimiters(delimiters[0], delimiters[1]);
  return 0;
}

bool CQR_FileOutput::BeginOutput() {
  fText.clear();
  fLinesWritten = 0;
  fFieldWritten = false;
  if (!OpenFile()) return false;
  VDBTableContext* table = fDocument->GetTableContext();
  VDBBaseContext* base = table ? table->GetBaseContext() : nullptr;
  fUnicode = !base || !base->GetDatabase() || base->GetDatabase()->GetEffectiveUnicodeMode();
  if (fUnicode) fText = "\xEF\xBB\xBF";
  return true;
}

void CQR_FileOutput::EndOutput() { CloseFile(fText); }

// A delimiter or a line break inside a cell would split its line or its column: each becomes
// a blank.
void CQR_FileOutput::PutField(const VString& text) {
  if (fFieldWritten) fText += char(fField);
  fFieldWritten = true;
  std::u16string units = text.ToU16();
  for (char16_t& unit : units)
    if (unit == fField || unit == fRecord || unit == u'\r' || unit == u'\n') unit = u' ';
  const VString masked{std::u16string_view(units)};
  if (fUnicode) {
    fText += masked.ToUTF8();
    return;
  }
  std::vector<char> bytes;
  if (masked.ToBlock(VTC_WINDOWS_1252, bytes)) {
    fText.append(bytes.begin(), bytes.end());
    return;
  }
  // A character the set lacks stands as "?"; the others keep their bytes.
  for (const char16_t unit : masked.ToU16()) {
    bytes.clear();
    if (VString(std::u16string_view(&unit, 1)).ToBlock(VTC_WINDOWS_1252, bytes) && bytes.size() == 1)
      fText += bytes.front();
    else
      fText += '?';
  }
}

void CQR_FileOutput::EndRecord() {
  fText += char(fRecord);
  if (fRecord == '\r') fText += '\n';
}

void CQR_FileOutput::PutTitleCell(const VString* title, const CQR_Column&, sLONG, bool, bool) {
  PutField(title ? *title : VString());
}

// A repeated value stays blank below the first line: the file has no pages to show it again on.
void CQR_FileOutput::PutCell(std::vector<VString> values, const CQR_Column&, sLONG, bool repeated) {
  PutField(values.empty() || (repeated && fLinesWritten > 0) ? VString() : values.front());
}

void CQR_FileOutput::EndLine() {
  EndRecord();
  ++fLinesWritten;
}
