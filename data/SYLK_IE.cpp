#include "data/SYLK_IE.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "data/DIF_IE.h"
#include "data/IE_Settings.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;
using nexa::VString;

namespace {

// Rows a cell may skip ahead: more would make millions of empty records from one line.
constexpr sLONG kSylkMaxRowGap = 65536;

bool IsSylkControlLine(const std::string& line) {
  for (char c : line) {
    if (uint8_t(c) >= 32) return false;
  }
  return true;
}

// The value of a "K" part: the quoted text, or the number as written.
bool SylkPartValue(const std::string& part, std::string& out) {
  if (part.size() >= 2 && part[1] == '"') {
    size_t last = part.rfind('"');
    out = last > 1 ? part.substr(2, last - 2) : std::string();
    return true;
  }
  out = part.substr(1);
  return false;
}

}  // namespace

std::vector<std::string> SplitSylkLine(const std::string& line) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ';') {
      if (i + 1 < line.size() && line[i + 1] == ';') {
        parts.back() += ';';
        ++i;
        continue;
      }
      parts.emplace_back();
      continue;
    }
    parts.back() += line[i];
  }
  return parts;
}

uint8_t SYLK_IE::GetLineEndCode() const { return fSettings->fPlatform != 0 ? fSettings->fPlatform : fLineEnding; }

VString SYLK_IE::UnescapeText(const VString& text) {
  std::u16string units(text.View());
  std::u16string out;
  for (size_t i = 0; i < units.size(); ++i) {
    if (units[i] == 0x1B && i + 2 < units.size() && units[i + 1] == u' ' && (units[i + 2] == u':' || units[i + 2] == u'=')) {
      out += u'\r';
      i += 2;
    } else {
      out += units[i];
    }
  }
  VString result;
  result.AppendUniChars(out.data(), sLONG(out.size()));
  return result;
}

bool SYLK_IE::WriteQuoted(const VString& text) {
  std::u16string units(text.View());
  std::u16string out = u"\"";
  char16_t mark = GetLineEndCode() == 2 ? u':' : u'=';
  for (size_t i = 0; i < units.size(); ++i) {
    char16_t c = units[i];
    if (c == u'\r') {
      // A LF stays as it is, as gnumeric writes it: the reader takes the text over it.
      out += char16_t(0x1B);
      out += u' ';
      out += mark;
    } else if (c == u';') {
      out += u";;";
    } else {
      out += c;
    }
  }
  out += u'"';
  VString quoted;
  quoted.AppendUniChars(out.data(), sLONG(out.size()));
  return WriteText(quoted);
}

bool SYLK_IE::WriteCellValue(IE_Field& column, sLONG row) {
  WriteBytes(";K", 2);
  char number[64];
  switch (GetSheetValueForm(column)) {
    case IESheetValue::kText: {
      VString text;
      column.GetExportText(text, row, false, false);
      return WriteQuoted(text);
    }
    case IESheetValue::kReal:
      std::snprintf(number, sizeof number, "%.18G", GetSheetReal(column, row));
      return WriteBytes(number, std::strlen(number));
    case IESheetValue::kInteger:
      std::snprintf(number, sizeof number, "%d", int(GetSheetReal(column, row)));
      return WriteBytes(number, std::strlen(number));
    case IESheetValue::kBoolean:
      return GetSheetReal(column, row) != 0 ? WriteBytes("TRUE", 4) : WriteBytes("FALSE", 5);
    case IESheetValue::kNone: return WriteBytes("\"\"", 2);
  }
  return true;
}

bool SYLK_IE::ReadCellLine(std::string& out) {
  out.clear();
  if (AtEnd()) return false;
  const std::string& in = GetInputBytes();
  const auto lineEnd = [&](size_t from) {
    while (from < in.size() && in[from] != '\r' && in[from] != '\n') ++from;
    return from;
  };
  const auto nextLine = [&](size_t end) {
    if (end < in.size() && in[end] == '\r' && end + 1 < in.size() && in[end + 1] == '\n') return end + 2;
    return std::min(in.size(), end + 1);
  };
  // A quoted text is closed on a line that ends with its quotation mark or holds one before a
  // ";" (the cell's next part). Its marks are not doubled: a line of the text that ends with one
  // is taken for its end.
  const auto closes = [&](size_t from, size_t to) {
    const std::string_view piece(in.data() + from, to - from);
    return (!piece.empty() && piece.back() == '"') || piece.find("\";") != std::string_view::npos;
  };
  const size_t start = size_t(GetPos());
  size_t end = lineEnd(start);
  // A cell's quoted text left open on its line goes on over the line ends it holds, as they are.
  const size_t quote = in[start] == 'C' ? in.find(";K\"", start) : std::string::npos;
  if (quote < end && (quote + 3 == end || !closes(quote + 3, end))) {
    while (end < in.size()) {
      const size_t from = nextLine(end);
      if (from >= in.size()) break;
      end = lineEnd(from);
      if (closes(from, end)) break;
    }
  }
  SetPos(sLONG8(nextLine(end)));
  VString text;
  DecodeText(in.data() + start, end - start, text);
  out = text.ToUTF8();
  return true;
}

bool SYLK_IE::WriteHeader() {
  VString title;
  GetVersionText(title);
  WriteBytes("ID;P", 4);
  WriteText(title);
  return WriteEndOfLine();
}

bool SYLK_IE::WriteRecord(sLONG row) {
  char cell[64];
  sLONG x = 1;
  for (auto& column : fSettings->GetExportColumns()) {
    if (x == 1) {
      std::snprintf(cell, sizeof cell, "C;Y%d;X1", int(sLONG8(fBufferStart) + row + 1));
    } else {
      std::snprintf(cell, sizeof cell, "C;X%d", int(x));
    }
    WriteBytes(cell, std::strlen(cell));
    WriteCellValue(*column, row);
    WriteEndOfLine();
    ++x;
  }
  return !HasWriteFailed();
}

bool SYLK_IE::WriteTrailer() {
  WriteBytes("E", 1);
  return WriteEndOfLine();
}

sWORD SYLK_IE::OpenImportFile() {
  fDataStart = 0;
  if (!OpenInputStream()) return kIE_NotThisFormat;
  const std::string& in = GetInputBytes();
  auto endsWith = [&](const char* tail) {
    size_t length = std::strlen(tail);
    return in.size() >= length && in.compare(in.size() - length, length, tail) == 0;
  };
  if (in.compare(0, 3, "ID;") != 0) return kIE_NotThisFormat;
  // A SYLK file that lost its end is still read, up to where it was cut.
  fCut = !endsWith("\rE\r") && !endsWith("\nE\n") && !endsWith("\r\nE\r\n") && !endsWith("\nE") && !endsWith("\rE");
  if (fSettings->fPlatform == 0) DetectLineEnding();
  SetPos(0);
  VString first;
  ReadLine(first);
  fDataStart = GetPos();
  return 0;
}

sWORD SYLK_IE::AnalyseImportFile() {
  IE::AnalyseImportFile();
  fSettings->DeleteImportColumns();
  SetPos(fDataStart);
  sWORD answer = 0;
  sLONG current = 1;
  bool done = false;
  while (!done) {
    std::string s;
    if (!ReadCellLine(s)) break;
    if (s.empty()) continue;
    if (s[0] == 'E') {
      answer = kIE_EndOfData;
      break;
    }
    // Formatting lines (F) move the writer's position but hold no value.
    if (s[0] != 'C') continue;
    std::vector<std::string> parts = SplitSylkLine(s);
    for (size_t i = 1; i < parts.size() && !done; ++i) {
      const std::string& part = parts[i];
      if (part.empty()) continue;
      switch (part[0]) {
        case 'Y':
          if (std::atol(part.c_str() + 1) != 1) done = true;
          break;
        case 'X': {
          sLONG x = sLONG(std::atol(part.c_str() + 1));
          if (x > current && x <= 32767) current = x;
          break;
        }
        case 'K': {
          std::string value;
          bool quoted = SylkPartValue(part, value);
          auto& columns = fSettings->GetImportColumns();
          while (sLONG(columns.size()) < current) AddImportColumn(0, VString(), 0);
          columns[size_t(current - 1)]->SetKind(quoted ? GuessValueType(UnescapeText(VString(value))) : uint8_t(VT_REAL));
          ++current;
          break;
        }
        default: break;
      }
    }
  }
  sLONG8 used = GetPos() - fDataStart;
  if (fRecordCount <= 0 && used > 0) fRecordCount = -sLONG(std::min<sLONG8>((GetInputSize() - fDataStart) / used + 1, INT32_MAX));
  SetPos(fDataStart);
  EmptyBuffer();
  return answer;
}

sWORD SYLK_IE::ReadRecord() {
  IE_FieldList& columns = fSettings->GetImportColumns();
  sLONG row = fNextRecord - fBufferStart;
  sLONG current = 1;
  bool sawCell = false;
  for (;;) {
    sLONG8 at = GetPos();
    std::string s;
    if (!ReadCellLine(s)) {
      if (fCut) {
        // The record the file was cut in is not whole: it is not imported.
        if (!fPreview && !fCutReported) {
          fCutReported = true;
          VString text = fSettings->GetFilePath();
          text.AppendCString(": the file is damaged: it ends before its final E line in record ");
          text.AppendLong(fNextRecord + 1);
          ReportImportExportError(kIEError_Described, 255, &text);
        }
        fRecordCount = fNextRecord;
        return kIE_EndOfData;
      }
      if (!sawCell) return EndOfData();
      fRecordCount = fNextRecord + 1;
      break;
    }
    if (IsSylkControlLine(s)) break;
    if (s[0] == 'E') {
      if (sawCell) {
        SetPos(at);
        break;
      }
      fRecordCount = fNextRecord;
      return kIE_EndOfData;
    }
    // Formatting lines (F) move the writer's position but hold no value.
    if (s[0] != 'C') continue;
    std::vector<std::string> parts = SplitSylkLine(s);
    bool ended = false;
    for (size_t i = 1; i < parts.size() && !ended; ++i) {
      const std::string& part = parts[i];
      if (part.empty()) continue;
      switch (part[0]) {
        case 'Y': {
          sLONG y = sLONG(std::atol(part.c_str() + 1));
          if (y > fNextRecord + 1) {
            if (y - (fNextRecord + 1) > kSylkMaxRowGap) {
              VString path = fSettings->GetFilePath();
              ReportImportExportError(kIEError_NoRecordEnd, 255, &path);
              fRecordCount = fNextRecord;
              return kIE_EndOfData;
            }
            SetPos(at);
            ended = true;
          }
          break;
        }
        case 'X': {
          sLONG x = sLONG(std::atol(part.c_str() + 1));
          if (x > current) current = x;
          break;
        }
        case 'K': {
          std::string value;
          bool quoted = SylkPartValue(part, value);
          if (current >= 1 && size_t(current) <= columns.size()) {
            VString text = quoted ? UnescapeText(VString(value)) : VString(value);
            columns[size_t(current - 1)]->SetFromText(text, row, fPreview);
          }
          sawCell = true;
          ++current;
          break;
        }
        default: break;
      }
    }
    if (ended) break;
  }
  ++fNextRecord;
  if (fRecordCount < 0 && fNextRecord > -fRecordCount) fRecordCount = -fNextRecord;
  return 0;
}

sWORD SYLK_IE::SkipRecord() {
  bool sawCell = false;
  for (;;) {
    sLONG8 at = GetPos();
    std::string s;
    if (!ReadCellLine(s)) break;
    if (IsSylkControlLine(s)) break;
    if (s[0] == 'E') {
      SetPos(at);
      if (!sawCell) return kIE_EndOfData;
      break;
    }
    // Formatting lines (F) move the writer's position but hold no value.
    if (s[0] != 'C') continue;
    bool ended = false;
    for (const std::string& part : SplitSylkLine(s)) {
      if (!part.empty() && part[0] == 'Y' && std::atol(part.c_str() + 1) > fNextRecord + 1) {
        SetPos(at);
        ended = true;
        break;
      }
    }
    if (ended) break;
    sawCell = true;
  }
  ++fNextRecord;
  return 0;
}
