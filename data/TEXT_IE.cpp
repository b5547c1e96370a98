#include "data/TEXT_IE.h"

#include <limits>

#include "data/IE_Settings.h"
#include "runtime/QzStringLists.h"

using nexa::CharSet;
using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;
using nexa::UniChar;
using nexa::VString;

namespace {

constexpr sLONG kTextMaxColumns = 32767;
constexpr sLONG kTextFieldLimit = 255;

// The padding of a fixed-length column by its kind; -1 for kinds written without a value.
int FixedPaddingOf(uint8_t kind, const IE_Settings& settings) {
  switch (kind) {
    case VT_STRING:
    case VT_TEXT:
    case VT_FIXED_STRING:
    case VT_UNITEXT: return settings.fAlphaPadding[0];
    case VT_REAL:
    case VT_INTEGER:
    case VT_LONGINT:
    case VT_LONG8: return settings.fNumericPadding[0];
    case VT_DATE:
    case VT_BOOLEAN:
    case VT_TIME: return settings.fDatePadding[0];
    default: return -1;
  }
}

VString TextLineNumberTitle() {
  VString text;
  if (!LookupIndexedString(text, 440, 9) || text.IsEmpty()) text = VString("Record");
  return text;
}

// Every complete occurrence of the delimiter in the text becomes spaces; a unit that breaks a
// partial match restarts it without being tried as the delimiter's first unit.
void MaskTextOccurrences(std::u16string& text, const std::string& delimiter) {
  if (delimiter.empty()) return;
  size_t matched = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == UniChar(uint8_t(delimiter[matched]))) {
      if (++matched == delimiter.size()) {
        for (size_t k = i + 1 - matched; k <= i; ++k) text[k] = u' ';
        matched = 0;
      }
    } else {
      matched = 0;
    }
  }
}

// A delimiter's bytes in decimal, as the settings document writes them (a CR LF is "13 10").
VString DelimiterCodes(const std::string& delimiter) {
  IE_Settings::Bytes4 bytes{0, 0, 0, 0};
  for (size_t i = 0; i < delimiter.size() && i < 3; ++i) bytes[i] = uint8_t(delimiter[i]);
  return DelimiterCodesText(bytes);
}

}  // namespace

// --- delimited text --------------------------------------------------------------------------

void TEXT_IE::ReleaseConverters() {
  IE::ReleaseConverters();
  fMarkCharSet = nexa::VTC_UNKNOWN;
  fMarkSeen = false;
  fMarkChecked = false;
}

void TEXT_IE::DetectMark() {
  fMarkChecked = true;
  const std::string& in = GetInputBytes();
  auto starts = [&](const char* mark, size_t length) {
    return in.size() >= length && in.compare(0, length, mark, length) == 0;
  };
  fMarkSeen = true;
  fDataStart = 0;
  if (starts("\xFE\xFF", 2)) {
    fMarkCharSet = nexa::VTC_UTF_16_BIGENDIAN;
    fDataStart = 2;
  } else if (starts("\xFF\xFE", 2)) {
    fMarkCharSet = nexa::VTC_UTF_16_SMALLENDIAN;
    fDataStart = 2;
  } else if (starts("\xEF\xBB\xBF", 3)) {
    fMarkCharSet = nexa::VTC_UTF_8;
    fDataStart = 3;
  } else if (starts("\x2B\x2F\x76", 3) && in.size() >= 4 &&
             (in[3] == 0x2B || in[3] == 0x2F || in[3] == 0x38 || in[3] == 0x39)) {
    fMarkCharSet = nexa::VTC_UTF_7;
    fDataStart = in[3] == 0x38 && in.size() >= 5 && in[4] == 0x2D ? 5 : 4;
  } else {
    fMarkSeen = false;
    fMarkCharSet = nexa::VTC_UNKNOWN;
  }
  fMarkStart = fDataStart;
}

CharSet TEXT_IE::GetCharSet() {
  if (fSettings->IsImport() && fInputOpen) {
    // The mark is looked at again once the converters were let go.
    if (!fMarkChecked) {
      sLONG8 dataStart = fDataStart;
      DetectMark();
      fDataStart = dataStart;
    }
    if (fMarkSeen) return fMarkCharSet;
  }
  return IE::GetCharSet();
}

std::string TEXT_IE::EncodedDelimiter(const std::string& delimiter) {
  std::string out;
  for (char c : delimiter) AppendCharUnit(out, uint8_t(c));
  return out;
}

bool TEXT_IE::WriteDelimiter(const std::string& delimiter) {
  std::string bytes = EncodedDelimiter(delimiter);
  return WriteBytes(bytes.data(), bytes.size());
}

void TEXT_IE::MaskDelimiters(std::string&) {}

bool TEXT_IE::WriteText(const VString& text) {
  const std::string field = GetFieldDelimiter();
  std::string record = GetRecordDelimiter();
  // Most values hold no character a delimiter or a line end starts with: they go out as they are.
  const UniChar* chars = text.GetCPointer();
  bool plain = true;
  for (sLONG i = 0; i < text.GetLength() && plain; ++i) {
    const UniChar c = chars[i];
    plain = c != '\r' && c != '\n' && (field.empty() || c != uint8_t(field[0])) &&
            (record.empty() || c != uint8_t(record[0]));
  }
  if (plain) return IE::WriteText(text);
  std::u16string units(reinterpret_cast<const char16_t*>(chars), size_t(text.GetLength()));
  MaskTextOccurrences(units, field);
  MaskTextOccurrences(units, record);
  if (record.find_first_of("\r\n") != std::string::npos) {
    for (char16_t& c : units) {
      if (c == u'\r' || c == u'\n') c = u' ';
    }
  }
  VString masked;
  masked.AppendUniChars(reinterpret_cast<const UniChar*>(units.data()), sLONG(units.size()));
  std::string bytes;
  if (!EncodeText(masked, bytes)) return false;
  return WriteBytes(bytes.data(), bytes.size());
}

bool TEXT_IE::WriteHeader() {
  if (fSettings->fWithBOM) {
    switch (GetCharSet()) {
      case nexa::VTC_UTF_8: WriteBytes("\xEF\xBB\xBF", 3); break;
      case nexa::VTC_UTF_16_BIGENDIAN: WriteBytes("\xFE\xFF", 2); break;
      case nexa::VTC_UTF_16_SMALLENDIAN: WriteBytes("\xFF\xFE", 2); break;
      case nexa::VTC_UTF_7: WriteBytes("\x2B\x2F\x76\x38\x2D", 5); break;
      default: break;
    }
  }
  return WriteTitleLines();
}

bool TEXT_IE::WriteColumnTitle(const VString& text, sLONG width) {
  (void)width;
  return WriteText(text);
}

bool TEXT_IE::WriteTitleLines() {
  std::string record = GetRecordDelimiter();
  if (fSettings->fHasTitle) {
    WriteText(fSettings->fTitle);
    WriteDelimiter(record);
  }
  if (fSettings->fWithColumnTitles) {
    std::string field = GetFieldDelimiter();
    if (fSettings->fWithLineNumbers) {
      WriteColumnTitle(TextLineNumberTitle(), 8);
      WriteDelimiter(field);
    }
    bool first = true;
    for (auto& column : fSettings->GetExportColumns()) {
      if (!first) WriteDelimiter(field);
      first = false;
      VString name;
      column->GetName(name);
      WriteColumnTitle(name, column->GetWidth());
    }
    WriteDelimiter(record);
  }
  return !HasWriteFailed();
}

bool TEXT_IE::WriteRecord(sLONG row) {
  std::string field = GetFieldDelimiter();
  if (fSettings->fWithLineNumbers) {
    WriteText(VString(std::to_string(sLONG8(fBufferStart) + row + 1)));
    WriteDelimiter(field);
  }
  bool first = true;
  for (auto& column : fSettings->GetExportColumns()) {
    if (!first) WriteDelimiter(field);
    first = false;
    VString text;
    column->GetExportText(text, row, false, false);
    WriteText(text);
  }
  WriteDelimiter(GetRecordDelimiter());
  return !HasWriteFailed();
}

bool TEXT_IE::WriteTrailer() { return WriteDelimiter(GetEndDelimiter()); }

sWORD TEXT_IE::OpenImportFile() {
  fDataStart = 0;
  if (!OpenInputStream()) return kIE_NotThisFormat;
  if (fSettings->fPlatform == 0) DetectLineEnding();
  DetectMark();
  // A UTF-16 file's line ends are found in its own units, however long its first line.
  if (fMarkSeen && fSettings->fPlatform == 0 && GetCharUnitWidth() > 1) {
    SetPos(fDataStart);
    fLineEnding = 2;
    for (;;) {
      nexa::uLONG code = 0;
      int width = 0;
      if (!ReadCharUnit(&code, &width)) break;
      if (code == '\r') {
        nexa::uLONG next = 0;
        fLineEnding = !ReadCharUnit(&next, &width) || next == '\n' ? 2 : 1;
        break;
      }
      if (code == '\n') {
        fLineEnding = 3;
        break;
      }
    }
  }
  SetPos(fDataStart);
  return 0;
}

bool TEXT_IE::SkipThroughDelimiter(const std::string& delimiter) {
  sLONG8 start = 0;
  sLONG length = 0;
  sLONG units = 0;
  int end = 0;
  std::string record = delimiter.empty() ? std::string("\r") : delimiter;
  return ScanToDelimiter(&start, &length, &units, &end, 0, std::string(), record);
}

sWORD TEXT_IE::AnalyseImportFile() {
  IE::AnalyseImportFile();
  fRecordCount = 0;
  fSettings->DeleteImportColumns();
  std::string field = GetFieldDelimiter();
  std::string record = GetRecordDelimiter();
  SetPos(fMarkStart);
  {
    sLONG8 start = 0;
    sLONG length = 0;
    sLONG units = 0;
    int end = 0;
    // Only a first record as long as a text can be is taken for one without a record delimiter:
    // a shorter bound refused the export of a long text value back.
    bool ok = ScanToDelimiter(&start, &length, &units, &end, std::numeric_limits<sLONG>::max(), std::string(), record);
    // No record delimiter up to the file's end where lines end otherwise: the settings name a
    // delimiter the file does not use, and its lines would be taken for one record.
    std::string lineEnd;
    if (!ok) {
      SetPos(fMarkStart);
      nexa::uLONG code = 0;
      int width = 0;
      while (lineEnd.empty() && ReadCharUnit(&code, &width)) {
        if (code == '\n') lineEnd = "\n";
        if (code == '\r') lineEnd = ReadCharUnit(&code, &width) && code == '\n' ? "\r\n" : "\r";
      }
    }
    if ((ok && end == 2) || !lineEnd.empty()) {
      // The reason goes with the file's name: which delimiter was looked for, and what the file's
      // lines end with instead.
      VString detail = fSettings->GetFilePath();
      if (!lineEnd.empty()) {
        detail.AppendCString(": the record delimiter ").AppendString(DelimiterCodes(record));
        detail.AppendCString(" is not in the file, whose lines end with ");
        detail.AppendString(DelimiterCodes(lineEnd));
      }
      ReportImportExportError(kIEError_NoRecordEnd, 255, &detail);
      return 0;
    }
  }
  SetPos(fMarkStart);
  sLONG first = fSettings->fFirstImportedLine;
  int endCode = 0;
  if (fSettings->fWithColumnTitles) {
    for (sLONG i = 0; i + 2 < first; ++i) SkipThroughDelimiter(record);
    for (sLONG n = 0; n < kTextMaxColumns; ++n) {
      VString title;
      bool ok = ReadDelimitedField(title, &endCode, kTextFieldLimit, field, record);
      if (!ok && title.IsEmpty() && n == 0) break;
      AddImportColumn(0, title, 0);
      if (!ok || endCode != 0) break;
    }
  } else {
    for (sLONG i = 0; i + 1 < first; ++i) SkipThroughDelimiter(record);
  }
  fDataStart = GetPos();
  sWORD answer = 0;
  IE_FieldList& columns = fSettings->GetImportColumns();
  if (fSettings->fWithColumnTitles) {
    for (size_t n = 0;; ++n) {
      VString text;
      bool ok = ReadDelimitedField(text, &endCode, kTextFieldLimit, field, record);
      if (endCode == 2) {
        sLONG8 start = 0;
        sLONG length = 0;
        sLONG units = 0;
        ScanToDelimiter(&start, &length, &units, &endCode, 0, field, record);
      }
      if (n < columns.size()) columns[n]->SetKind(GuessValueType(text));
      if (!ok) {
        answer = kIE_EndOfData;
        break;
      }
      if (endCode == 1) break;
    }
  } else {
    for (sLONG n = 0; n < kTextMaxColumns; ++n) {
      VString text;
      bool ok = ReadDelimitedField(text, &endCode, kTextFieldLimit, field, record);
      if (!ok && text.IsEmpty() && n == 0) {
        answer = kIE_EndOfData;
        break;
      }
      if (!text.IsEmpty()) {
        AddImportColumn(GuessValueType(text), VString("Field_" + std::to_string(n + 1)), 0);
      } else if (endCode != 2) {
        AddImportColumn(0, VString(), 0);
      }
      if (endCode == 2) {
        sLONG8 start = 0;
        sLONG length = 0;
        sLONG units = 0;
        ScanToDelimiter(&start, &length, &units, &endCode, 0, field, record);
      }
      if (!ok) {
        answer = kIE_EndOfData;
        break;
      }
      if (endCode == 1) break;
    }
  }
  sLONG8 reached = GetPos() - fDataStart;
  sLONG8 dataSize = GetInputSize() - fDataStart;
  if (fRecordCount <= 0) fRecordCount = reached > 0 ? -sLONG(std::min<sLONG8>(dataSize / reached + 1, INT32_MAX)) : 0;
  SetPos(fDataStart);
  EmptyBuffer();
  return answer;
}

void TEXT_IE::ReviseEstimate() {
  if (fRecordCount >= 0) return;
  sLONG read = fNextRecord;
  if (read > -fRecordCount) {
    fRecordCount = -read;
  } else if (read > 0) {
    sLONG8 used = GetPos() - fDataStart;
    sLONG8 mean = used / read;
    if (mean > 0) fRecordCount = -sLONG(std::min<sLONG8>((GetInputSize() - fDataStart) / mean, INT32_MAX));
  }
}

sWORD TEXT_IE::SkipRecord() {
  sLONG8 start = 0;
  sLONG length = 0;
  sLONG units = 0;
  int end = 0;
  if (AtEnd() || !ScanToDelimiter(&start, &length, &units, &end, 0, std::string(), GetRecordDelimiter())) {
    if (fRecordCount <= 0) fRecordCount = fNextRecord;
    return kIE_EndOfData;
  }
  ++fNextRecord;
  return 0;
}

sWORD TEXT_IE::ReadRecord() {
  std::string field = GetFieldDelimiter();
  std::string record = GetRecordDelimiter();
  IE_FieldList& columns = fSettings->GetImportColumns();
  sLONG row = fNextRecord - fBufferStart;
  if (AtEnd()) return EndOfData();
  int endCode = 0;
  VString text;
  // Fields are read whole: a long one continues past the first limit.
  auto readField = [&](VString& out) {
    bool ok = ReadDelimitedField(out, &endCode, -1, field, record);
    return ok;
  };
  bool ok = readField(text);
  bool onlyControls = true;
  for (sLONG i = 0; i < text.GetLength(); ++i) {
    if (text.GetCPointer()[i] >= 32) onlyControls = false;
  }
  if (onlyControls) text.Clear();
  if (text.IsEmpty() && !ok) return EndOfData();
  if (text.IsEmpty() && endCode == 1) {
    if (AtEnd()) return EndOfData();
    for (auto& column : columns) column->SetFromText(VString(), row, fPreview);
    ++fNextRecord;
    ReviseEstimate();
    return 0;
  }
  size_t n = 0;
  if (n < columns.size()) columns[n]->SetFromText(text, row, fPreview);
  ++n;
  bool extra = false;
  while (ok && endCode == 0) {
    ok = readField(text);
    if (n < columns.size()) {
      columns[n]->SetFromText(text, row, fPreview);
    } else if (!text.IsEmpty()) {
      extra = true;
    }
    ++n;
  }
  if (extra && !fPreview && !fExtraReported) {
    // Dropped, the values past the columns would be lost with the import reported whole.
    fExtraReported = true;
    VString message = fSettings->GetFilePath();
    message.AppendCString(": record ").AppendLong(fNextRecord + 1).AppendCString(" has ");
    message.AppendLong(sLONG(n)).AppendCString(" values where the import has ");
    message.AppendLong(sLONG(columns.size()));
    message.AppendCString(" fields: the values past them are not imported");
    ReportImportExportError(kIEError_Described, 255, &message);
  }
  for (; n < columns.size(); ++n) columns[n]->SetFromText(VString(), row, fPreview);
  ++fNextRecord;
  if (!ok) {
    // The last record ended with the data.
    fRecordCount = fNextRecord;
    return 0;
  }
  ReviseEstimate();
  return 0;
}

// --- fixed-length text -----------------------------------------------------------------------

bool FxTEXT_IE::WritePaddedText(const VString& text, sLONG width, uint8_t padByte, bool mayCut) {
  if (width <= 0) return true;
  std::u16string units(reinterpret_cast<const char16_t*>(text.GetCPointer()), size_t(text.GetLength()));
  MaskTextOccurrences(units, GetFieldDelimiter());
  MaskTextOccurrences(units, GetRecordDelimiter());
  // A lone CR or LF would end the record early, or be dropped on reading back.
  for (char16_t& c : units)
    if (c == u'\r' || c == u'\n') c = u' ';
  VString masked;
  masked.AppendUniChars(reinterpret_cast<const UniChar*>(units.data()), sLONG(units.size()));
  std::string bytes;
  if (!EncodeText(masked, bytes)) return false;
  const size_t room = size_t(width) * size_t(GetCharUnitWidth());
  if (bytes.size() > room && !mayCut) {
    // Its other digits would read back as another value: the column is filled with stars.
    bytes.clear();
    std::string star;
    AppendCharUnit(star, '*');
    while (bytes.size() < room) bytes += star;
    return WriteBytes(bytes.data(), bytes.size()) && false;
  }
  // Characters are dropped from the end until the bytes fit, a character of several bytes whole.
  while (bytes.size() > room && !masked.IsEmpty()) {
    masked.Truncate(masked.GetLength() - 1);
    if (masked.GetLength() > 0 && masked[masked.GetLength() - 1] >= 0xD800 && masked[masked.GetLength() - 1] <= 0xDBFF)
      masked.Truncate(masked.GetLength() - 1);
    if (!EncodeText(masked, bytes, false)) return false;
  }
  std::string pad;
  AppendCharUnit(pad, padByte);
  while (sLONG(bytes.size()) < width * GetCharUnitWidth()) bytes += pad;
  return WriteBytes(bytes.data(), bytes.size());
}

bool FxTEXT_IE::WriteHeader() { return WriteTitleLines(); }

bool FxTEXT_IE::WriteColumnTitle(const VString& text, sLONG width) {
  return WritePaddedText(text, width, fSettings->fAlphaPadding[0]);
}

bool FxTEXT_IE::WriteRecord(sLONG row) {
  std::string field = GetFieldDelimiter();
  if (fSettings->fWithLineNumbers) {
    WritePaddedText(VString(std::to_string(sLONG8(fBufferStart) + row + 1)), 8, fSettings->fNumericPadding[0]);
    WriteDelimiter(field);
  }
  bool first = true;
  for (auto& column : fSettings->GetExportColumns()) {
    if (!first) WriteDelimiter(field);
    first = false;
    int pad = FixedPaddingOf(column->GetKind(), *fSettings);
    if (pad < 0) continue;
    VString text;
    column->GetExportText(text, row, false, false);
    // Texts may be cut to their column; any other value cut would read back as another.
    const uint8_t kind = column->GetKind();
    const bool textKind = kind == VT_STRING || kind == VT_TEXT || kind == VT_FIXED_STRING || kind == VT_UNITEXT;
    if (!WritePaddedText(text, column->GetWidth(), uint8_t(pad), textKind) && !HasWriteFailed()) {
      VString name, detail("The value \"");
      column->GetName(name);
      detail.AppendString(text).AppendCString("\" of field ").AppendString(name).AppendCString(" in record ");
      detail.AppendLong8(sLONG8(fBufferStart) + row + 1);
      detail.AppendCString(" does not fit its ").AppendLong(column->GetWidth()).AppendCString(" characters");
      ReportImportExportError(kIEError_Value, 255, &detail);
    }
  }
  WriteDelimiter(GetRecordDelimiter());
  return !HasWriteFailed();
}

sWORD FxTEXT_IE::OpenImportFile() {
  if (sWORD code = TEXT_IE::OpenImportFile()) return code;
  std::string record = GetRecordDelimiter();
  sLONG8 start = 0;
  sLONG firstLength = 0;
  sLONG units = 0;
  int end = 0;
  if (!ScanToDelimiter(&start, &firstLength, &units, &end, 1024, std::string(), record)) return kIE_EndOfData;
  if (end == 2) return kIE_NotThisFormat;
  const sLONG firstLineUnits = units;
  if (!ScanToDelimiter(&start, &fReferenceLineLength, &units, &end, 1024, std::string(), record)) {
    // A file of one record (and its line end) is its own reference.
    if (units != 0) return kIE_EndOfData;
    units = firstLineUnits;
  }
  if (end == 2) return kIE_NotThisFormat;
  fReferenceLineLength = units;
  sLONG firstUnits = firstLength / GetCharUnitWidth();
  sWORD answer = 0;
  // Widths count the file's units (bytes in UTF-8), as the export writes them.
  for (int i = 0; i < 100 && !AtEnd(); ++i) {
    sLONG8 lineStart = 0;
    sLONG bytes = 0, lineUnits = 0;
    int code = 0;
    bool ok = ScanToDelimiter(&lineStart, &bytes, &lineUnits, &code, 1024, std::string(), record);
    if (!ok && lineUnits == 0) break;
    if (code == 2 || lineUnits != fReferenceLineLength) {
      answer = kIE_NotThisFormat;
      break;
    }
    // Control characters are no part of fixed-length text, but for a field delimiter that is set,
    // or values' own in a file the settings say is fixed-length.
    const std::string field = GetFieldDelimiter();
    const sLONG8 next = GetPos();
    SetPos(lineStart);
    for (sLONG k = 0; k < lineUnits && !fFormatNamed; ++k) {
      nexa::uLONG unit = 0;
      int unitWidth = 0;
      if (!ReadCharUnit(&unit, &unitWidth)) break;
      if (unit < 32 && unit != '\n' && field.find(char(unit)) == std::string::npos) answer = kIE_NotThisFormat;
    }
    SetPos(next);
    if (!ok || answer != 0) break;
  }
  SetPos(fDataStart);
  if (answer == 0 && firstUnits != fReferenceLineLength) fSettings->fFirstImportedLine = 2;
  return answer;
}

sLONG FxTEXT_IE::UnitsOf(const VString& text) {
  std::string bytes;
  if (!EncodeText(text, bytes, false)) return text.GetLength();
  return sLONG(bytes.size()) / GetCharUnitWidth();
}

sWORD FxTEXT_IE::AnalyseImportFile() {
  IE::AnalyseImportFile();
  fSettings->DeleteImportColumns();
  std::string field = GetFieldDelimiter();
  std::string record = GetRecordDelimiter();
  SetPos(fMarkStart);
  sLONG first = fSettings->fFirstImportedLine;
  int endCode = 0;
  sWORD answer = 0;
  if (fSettings->fWithColumnTitles) {
    for (sLONG i = 0; i + 2 < first; ++i) SkipThroughDelimiter(record);
    for (sLONG n = 0; n < kTextMaxColumns; ++n) {
      VString title;
      bool ok = ReadPaddedField(title, &endCode, kTextFieldLimit, field, record);
      if (!title.IsEmpty()) {
        VString name = title;
        while (!name.IsEmpty() && name.GetCPointer()[name.GetLength() - 1] == fSettings->fAlphaPadding[0])
          name.Truncate(name.GetLength() - 1);
        AddImportColumn(0, name, sWORD(UnitsOf(title)));
      }
      if (!ok || endCode != 0) break;
    }
    fDataStart = GetPos();
    GuessFieldTypes();
  } else {
    for (sLONG i = 0; i + 1 < first; ++i) SkipThroughDelimiter(record);
    fDataStart = GetPos();
    for (sLONG n = 0; n < kTextMaxColumns; ++n) {
      VString text;
      bool ok = ReadPaddedField(text, &endCode, kTextFieldLimit, field, record);
      if (!text.IsEmpty()) {
        VString trimmed = text;
        while (!trimmed.IsEmpty() && trimmed.GetCPointer()[trimmed.GetLength() - 1] == fSettings->fAlphaPadding[0])
          trimmed.Truncate(trimmed.GetLength() - 1);
        AddImportColumn(GuessValueType(trimmed), VString(), sWORD(UnitsOf(text)));
      }
      if (!ok) {
        answer = kIE_EndOfData;
        break;
      }
      if (endCode != 0) break;
    }
  }
  if (fRecordCount <= 0) {
    sLONG8 lineBytes = sLONG8(fReferenceLineLength) * GetCharUnitWidth();
    fRecordCount = lineBytes > 0 ? -sLONG(std::min<sLONG8>((GetInputSize() - fDataStart) / lineBytes + 1, INT32_MAX)) : 0;
  }
  SetPos(fDataStart);
  EmptyBuffer();
  return answer;
}

sWORD FxTEXT_IE::GuessFieldTypes() {
  sLONG8 at = GetPos();
  std::string field = GetFieldDelimiter();
  std::string record = GetRecordDelimiter();
  for (auto& column : fSettings->GetImportColumns()) {
    VString text;
    int endCode = 0;
    bool ok = ReadPaddedField(text, &endCode, column->GetWidth(), field, record);
    while (!text.IsEmpty() && text.GetCPointer()[text.GetLength() - 1] == fSettings->fAlphaPadding[0])
      text.Truncate(text.GetLength() - 1);
    column->SetKind(GuessValueType(text));
    if (!ok || endCode != 0) break;
  }
  SetPos(at);
  return 0;
}

sWORD FxTEXT_IE::ReadRecord() {
  std::string record = GetRecordDelimiter();
  IE_FieldList& columns = fSettings->GetImportColumns();
  sLONG row = fNextRecord - fBufferStart;
  if (AtEnd()) return EndOfData();
  bool ended = false;
  bool ok = true;
  std::string field = EncodedDelimiter(GetFieldDelimiter());
  for (size_t n = 0; n < columns.size(); ++n) {
    IE_Field* column = columns[n].get();
    VString text;
    int endCode = 0;
    if (!ended) {
      // A field delimiter written between the columns is passed over.
      if (n > 0 && !field.empty() && BytesLeft() >= field.size() &&
          GetInputBytes().compare(size_t(GetPos()), field.size(), field) == 0) {
        SetPos(GetPos() + sLONG8(field.size()));
      }
      ok = ReadDelimitedField(text, &endCode, column->GetWidth(), std::string(), record);
      if (endCode == 1 || !ok) ended = true;
    }
    int kindPad = FixedPaddingOf(column->GetKind(), *fSettings);
    UniChar pad = UniChar(kindPad < 0 ? fSettings->fAlphaPadding[0] : kindPad);
    while (!text.IsEmpty() && text.GetCPointer()[text.GetLength() - 1] == pad) text.Truncate(text.GetLength() - 1);
    // Numbers and dates are padded in front.
    while (!text.IsEmpty() && text.GetCPointer()[0] == pad && pad != fSettings->fAlphaPadding[0]) text.Remove(1, 1);
    column->SetFromText(text, row, fPreview);
  }
  if (!ended) {
    sLONG8 start = 0;
    sLONG length = 0;
    sLONG units = 0;
    int end = 0;
    ok = ScanToDelimiter(&start, &length, &units, &end, 0, std::string(), record);
  }
  ++fNextRecord;
  if (!ok) fRecordCount = fNextRecord;
  return 0;
}
