#include "reports/CQR_FileOutput.h"

#include <vector>

#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "legacy/compat/CIFF_File.h"
#include "platform/fundus/VTextConverters.h"
#include "reports/CQR_Document.h"

using namespace nexa;

CQR_FileOutput::CQR_FileOutput(CQR_Document* document, std::string path)
    : CQR_Output(document), fPath(std::move(path)) {}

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
  if (fPath.empty()) {
    fDocument->Stop(VString("The report needs a file to write to."));
    return false;
  }
  VDBTableContext* table = fDocument->GetTableContext();
  VDBBaseContext* base = table ? table->GetBaseContext() : nullptr;
  fUnicode = !base || !base->GetDatabase() || base->GetDatabase()->GetEffectiveUnicodeMode();
  if (fUnicode) fText = "\xEF\xBB\xBF";
  fOpen = true;
  return true;
}

void CQR_FileOutput::EndOutput() {
  if (!fOpen) return;
  fOpen = false;
  if (!fDocument->GetContinue() && !fDocument->GetError().IsEmpty()) return;
  WriteReportFile(fDocument, fPath, fText);
}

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
  if (masked.ToBlock(VTC_WINDOWS_1252, bytes)) fText.append(bytes.begin(), bytes.end());
}

void CQR_FileOutput::EndRecord() {
  fText += char(fRecord);
  if (fRecord == '\r') fText += '\n';
}

void CQR_FileOutput::PutTitleCell(const VString* title, const CQR_Column&, sLONG, bool, bool) {
  PutField(title ? *title : VString());
}

// Only the very first line shows a repeated value.
void CQR_FileOutput::PutCell(std::vector<VString> values, const CQR_Column&, sLONG, bool repeated) {
  PutField(values.empty() || (repeated && fLinesWritten > 0) ? VString() : values.front());
}

void CQR_FileOutput::EndLine() {
  EndRecord();
  ++fLinesWritten;
}
