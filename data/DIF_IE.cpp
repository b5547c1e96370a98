#include "data/DIF_IE.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/IE_Settings.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;
using nexa::VString;

namespace {

std::string DIFTrimmed(const VString& text) {
  std::string s = text.ToUTF8();
  size_t start = s.find_first_not_of(" \t");
  size_t end = s.find_last_not_of(" \t");
  return start == std::string::npos ? std::string() : s.substr(start, end - start + 1);
}

std::string DIFUpper(std::string s) {
  for (char& c : s) c = char(std::toupper(uint8_t(c)));
  return s;
}

}  // namespace

IESheetValue GetSheetValueForm(const IE_Field& column) {
  uint8_t kind = column.GetKind();
  if (kind == VT_STRING || kind == VT_TEXT || kind == VT_FIXED_STRING || kind == VT_UNITEXT || kind == VT_DATE ||
      kind == VT_TIME || column.HasDisplayFormat()) {
    return IESheetValue::kText;
  }
  switch (kind) {
    case VT_REAL:
    case VT_REAL_OTHER:
    case VT_LONG8: return IESheetValue::kReal;
    case VT_BOOLEAN: return IESheetValue::kBoolean;
    case VT_INTEGER:
    case VT_LONGINT: return IESheetValue::kInteger;
    default: return IESheetValue::kNone;
  }
}

double GetSheetReal(const IE_Field& column, sLONG row) {
  const ValueCell* cell = column.GetValueAt(row);
  switch (cell->type) {
    case VT_REAL: return cell->u.real;
    case VT_INTEGER: return cell->u.integer;
    case VT_LONGINT: return cell->u.longint;
    case VT_LONG8: return double(cell->u.long8);
    case VT_BOOLEAN: return cell->u.boolean ? 1 : 0;
    default: return 0;
  }
}

bool DIF_IE::WriteLine(const char* text) {
  WriteBytes(text, std::strlen(text));
  return WriteEndOfLine();
}

bool DIF_IE::WriteQuoted(const VString& text) {
  std::u16string units(text.View());
  std::u16string quoted;
  for (char16_t c : units) {
    if (c == u'\r' || c == u'\n') {
      quoted += u' ';
    } else {
      quoted += c;
      if (c == u'"') quoted += u'"';
    }
  }
  VString body;
  body.AppendUniChars(quoted.data(), sLONG(quoted.size()));
  WriteBytes("\"", 1);
  WriteText(body);
  WriteBytes("\"", 1);
  return WriteEndOfLine();
}

bool DIF_IE::WriteHeader() {
  VString title;
  GetVersionText(title);
  char line[64];
  WriteLine("TABLE");
  WriteLine("0,1");
  WriteQuoted(title);
  WriteLine("VECTORS");
  std::snprintf(line, sizeof line, "0,%d", int(fSettings->GetExportColumns().size()));
  WriteLine(line);
  WriteLine("\"\"");
  WriteLine("TUPLES");
  std::snprintf(line, sizeof line, "0,%d", int(GetRecordCountMagnitude()));
  WriteLine(line);
  WriteLine("\"\"");
  WriteLine("DATA");
  WriteLine("0,0");
  WriteLine("\"\"");
  return !HasWriteFailed();
}

bool DIF_IE::WriteRecord(sLONG row) {
  WriteLine("-1,0");
  WriteLine("BOT");
  char line[64];
  for (auto& column : fSettings->GetExportColumns()) {
    switch (GetSheetValueForm(*column)) {
      case IESheetValue::kText: {
        VString text;
        column->GetExportText(text, row, false, false);
        WriteLine("1,0");
        WriteQuoted(text);
        break;
      }
      case IESheetValue::kReal:
        std::snprintf(line, sizeof line, "0,%.18G", GetSheetReal(*column, row));
        WriteLine(line);
        WriteLine("V");
        break;
      case IESheetValue::kInteger:
        std::snprintf(line, sizeof line, "0,%d", int(GetSheetReal(*column, row)));
        WriteLine(line);
        WriteLine("V");
        break;
      case IESheetValue::kBoolean: {
        bool value = GetSheetReal(*column, row) != 0;
        WriteLine(value ? "0,1" : "0,0");
        WriteLine(value ? "TRUE" : "FALSE");
        break;
      }
      case IESheetValue::kNone:
        // An empty value keeps the columns after it in place.
        WriteLine("1,0");
        WriteLine("\"\"");
        break;
    }
  }
  return !HasWriteFailed();
}

bool DIF_IE::WriteTrailer() {
  WriteLine("-1,0");
  return WriteLine("EOD");
}

sWORD DIF_IE::OpenImportFile() {
  fDataStart = 0;
  if (!OpenInputStream()) return kIE_NotThisFormat;
  if (fSettings->fPlatform == 0) DetectLineEnding();
  SetPos(0);
  bool table = false;
  sLONG vectors = -1;
  sLONG tuples = -1;
  for (;;) {
    VString topic, numberLine, stringLine;
    if (!ReadLine(topic) || !ReadLine(numberLine) || !ReadLine(stringLine)) {
      SetPos(0);
      return table ? kIE_EndOfData : kIE_NotThisFormat;
    }
    std::string name = DIFUpper(DIFTrimmed(topic));
    if (!table && name != "TABLE") {
      SetPos(0);
      return kIE_NotThisFormat;
    }
    std::string number = DIFTrimmed(numberLine);
    size_t comma = number.find(',');
    sLONG value = comma == std::string::npos ? -1 : sLONG(std::strtol(number.c_str() + comma + 1, nullptr, 10));
    if (name == "TABLE") {
      table = true;
    } else if (name == "VECTORS") {
      vectors = value;
    } else if (name == "TUPLES") {
      tuples = value;
    } else if (name == "DATA") {
      if (vectors < 0 || tuples < 0) {
        SetPos(0);
        return kIE_NotThisFormat;
      }
      fDataStart = GetPos();
      // Writers put the record count under either topic; the tuples themselves are counted.
      fRecordCount = -std::max<sLONG>(std::max(vectors, tuples), 1);
      // VECTORS counts the columns, unless the tuples are as many as VECTORS says and not as
      // many as TUPLES says: the older order, records under VECTORS.
      sLONG columns = vectors;
      if (vectors != tuples && CountTuples() == vectors) columns = tuples;
      fTupleValues = sWORD(std::clamp<sLONG>(columns, 0, 32767));
      return 0;
    }
  }
}

void DIF_IE::NoteCut() {
  if (fPreview || fCutReported) return;
  fCutReported = true;
  VString text = fSettings->GetFilePath();
  text.AppendCString(": the file is damaged: it ends before EOD in record ").AppendLong(fNextRecord + 1);
  ReportImportExportError(kIEError_Described, 255, &text);
}

bool DIF_IE::ReadItem(sLONG* outIndicator, VString& outNumber, VString& outString, bool quoted) {
  VString line;
  if (!ReadLine(line)) return false;
  std::string text = DIFTrimmed(line);
  size_t comma = text.find(',');
  *outIndicator = sLONG(std::strtol(text.c_str(), nullptr, 10));
  outNumber = VString(comma == std::string::npos ? std::string() : text.substr(comma + 1));
  if (*outIndicator == -1) return ReadLine(outString);
  if (!quoted || *outIndicator != 1) return ReadLine(outString);
  const sLONG8 at = GetPos();
  if (!ReadQuotedLine(outString)) return false;
  // A string's line ends with its closing quote: without one, the file was cut inside it.
  sLONG8 end = GetPos();
  const std::string& in = GetInputBytes();
  while (end > at && (in[size_t(end - 1)] == '\n' || in[size_t(end - 1)] == '\r')) --end;
  const bool closed = end - at >= 2 && in[size_t(at)] == '"' && in[size_t(end - 1)] == '"';
  if (!closed && end > at && in[size_t(at)] == '"') NoteCut();
  return true;
}

bool DIF_IE::StartTuple() {
  sLONG indicator = 0;
  VString number, special;
  for (;;) {
    if (!ReadItem(&indicator, number, special, false)) {
      // A file ends with EOD: one that ends before it was cut.
      NoteCut();
      return false;
    }
    if (indicator != -1) continue;
    std::string word = DIFUpper(DIFTrimmed(special));
    if (word == "BOT") return true;
    if (word == "EOD") return false;
  }
}

sLONG DIF_IE::CountTuples() const {
  const std::string& in = GetInputBytes();
  sLONG count = 0;
  bool special = false;
  for (size_t at = size_t(fDataStart); at < in.size();) {
    size_t end = in.find_first_of("\r\n", at);
    if (end == std::string::npos) end = in.size();
    std::string line = DIFTrimmed(VString(in.substr(at, end - at)));
    if (special && DIFUpper(line) == "BOT") ++count;
    special = line == "-1,0";
    at = end + (in.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return count;
}

sWORD DIF_IE::AnalyseImportFile() {
  IE::AnalyseImportFile();
  fSettings->DeleteImportColumns();
  SetPos(fDataStart);
  // A column's kind is its first value's: a tuple shorter than the header says leaves the kinds
  // of the columns after it to the tuples that follow.
  std::vector<int> kinds(size_t(fTupleValues), -1);
  size_t known = 0;
  for (sLONG tuple = 0; known < kinds.size() && tuple < 1000 && StartTuple(); ++tuple) {
    sLONG indicator = 0;
    VString number, text;
    for (size_t n = 0; ReadTupleItem(&indicator, number, text); ++n) {
      if (n >= kinds.size() || kinds[n] >= 0) continue;
      std::string word = DIFUpper(DIFTrimmed(text));
      kinds[n] = indicator != 0 ? 0 : word == "TRUE" || word == "FALSE" ? VT_BOOLEAN : VT_REAL;
      ++known;
    }
  }
  for (int kind : kinds) AddImportColumn(uint8_t(std::max(kind, 0)), VString(), 0);
  SetPos(fDataStart);
  EmptyBuffer();
  return 0;
}

sWORD DIF_IE::ReadRecord() {
  if (!StartTuple()) return EndOfData();
  IE_FieldList& columns = fSettings->GetImportColumns();
  sLONG row = fNextRecord - fBufferStart;
  size_t n = 0;
  sLONG indicator = 0;
  VString number, text;
  for (; ReadTupleItem(&indicator, number, text); ++n) {
    if (n >= columns.size()) continue;
    if (indicator == 0) {
      std::string word = DIFUpper(DIFTrimmed(text));
      if (word == "TRUE" || word == "FALSE") {
        columns[n]->SetFromText(VString(word == "TRUE" ? "1" : "0"), row, fPreview);
      } else if (word == "NA" || word == "ERROR") {
        columns[n]->SetFromText(VString(), row, fPreview);
      } else {
        columns[n]->SetFromText(number, row, fPreview);
      }
    } else {
      columns[n]->SetFromText(text, row, fPreview);
    }
  }
  const size_t values = n;
  for (; n < columns.size(); ++n) columns[n]->SetFromText(VString(), row, fPreview);
  if (values != columns.size() && !fCutReported && !fPreview && !fCountReported) {
    fCountReported = true;
    VString message = fSettings->GetFilePath();
    message.AppendCString(": record ").AppendLong(fNextRecord + 1).AppendCString(" has ");
    message.AppendLong(sLONG(values)).AppendCString(" values where the header's VECTORS gives ");
    message.AppendLong(sLONG(columns.size()));
    message.AppendCString(values > columns.size() ? ": the values past them are not imported"
                                                  : ": the fields past its values are empty");
    ReportImportExportError(kIEError_Described, 255, &message);
  }
  if (fCutReported) {
    // The record the data ended in is not whole: it is not imported.
    fRecordCount = fNextRecord;
    return kIE_EndOfData;
  }
  ++fNextRecord;
  if (fRecordCount < 0 && fNextRecord > -fRecordCount) fRecordCount = -fNextRecord;
  return 0;
}

sWORD DIF_IE::SkipRecord() {
  if (!StartTuple()) return EndOfData();
  sLONG indicator = 0;
  VString number, text;
  while (ReadTupleItem(&indicator, number, text)) {
  }
  ++fNextRecord;
  return 0;
}

bool DIF_IE::ReadTupleItem(sLONG* outIndicator, VString& outNumber, VString& outString) {
  sLONG8 at = GetPos();
  if (!ReadItem(outIndicator, outNumber, outString, true)) {
    // A tuple ends at the next "-1,0": the data ended inside this one.
    NoteCut();
    return false;
  }
  if (*outIndicator == -1) {
    // The next tuple or the end of the data.
    SetPos(at);
    return false;
  }
  return true;
}
