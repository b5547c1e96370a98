#include "data/DBF_IE.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "data/DIF_IE.h"
#include "data/IE_Settings.h"
#include "platform/fundus/VTextConverters.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;
using nexa::uWORD;
using nexa::VString;

namespace {

void PutDBFWord(std::string& out, size_t at, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) out[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

uint32_t GetDBFWord(const std::string& in, size_t at, int width) {
  uint32_t value = 0;
  for (int i = 0; i < width; ++i) value |= uint32_t(uint8_t(in[at + size_t(i)])) << (8 * i);
  return value;
}

// The digits of a date part, each minus sign toggling the sign.
sLONG DBFDigits(const std::string& text) {
  sLONG value = 0;
  bool negative = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
    if (c == '-') negative = !negative;
  }
  return negative ? -value : value;
}

// The header's language driver byte of each character set others read dBASE files in; a set
// without one (UTF-8) leaves the byte 0.
struct DriverByte {
  nexa::CharSet set;
  uint8_t driver;
};
constexpr DriverByte kDriverBytes[] = {
    {nexa::VTC_IBM_437, 0x01},      {nexa::VTC_IBM_850, 0x02},      {nexa::VTC_WINDOWS_1252, 0x03},
    {nexa::VTC_MAC_ROMAN, 0x04},    {nexa::VTC_SHIFT_JIS, 0x13},    {nexa::VTC_IBM_866, 0x65},
    {nexa::VTC_BIG5, 0x78},         {nexa::VTC_WINDOWS_949, 0x79},  {nexa::VTC_GBK, 0x7A},
    {nexa::VTC_WINDOWS_874, 0x7C},  {nexa::VTC_WINDOWS_1255, 0x7D}, {nexa::VTC_WINDOWS_1256, 0x7E},
    {nexa::VTC_MAC_CYRILLIC, 0x96}, {nexa::VTC_MAC_CENTRAL_EUROPE, 0x97}, {nexa::VTC_MAC_GREEK, 0x98},
    {nexa::VTC_WINDOWS_1250, 0xC8}, {nexa::VTC_WINDOWS_1251, 0xC9}, {nexa::VTC_WINDOWS_1254, 0xCA},
    {nexa::VTC_WINDOWS_1253, 0xCB}, {nexa::VTC_WINDOWS_1257, 0xCC}};

uint8_t DriverByteOf(nexa::CharSet set) {
  for (const DriverByte& d : kDriverBytes)
    if (d.set == set) return d.driver;
  return 0;
}

nexa::CharSet CharSetOfDriverByte(uint8_t driver) {
  for (const DriverByte& d : kDriverBytes)
    if (d.driver == driver) return d.set;
  // Other programs' further bytes for the ANSI code page.
  return driver == 0x57 || driver == 0x58 || driver == 0x59 ? nexa::VTC_WINDOWS_1252 : nexa::VTC_UNKNOWN;
}

// Whether the bytes are whole UTF-8 sequences (no overlong forms, no surrogates).
bool IsWholeUTF8(const char* bytes, size_t size) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < size;) {
    const unsigned char c = p[i];
    size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > size) return false;
    for (size_t k = 1; k < length; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    if ((c == 0xE0 && p[i + 1] < 0xA0) || (c == 0xED && p[i + 1] >= 0xA0) || (c == 0xF0 && p[i + 1] < 0x90) ||
        (c == 0xF4 && p[i + 1] >= 0x90))
      return false;
    i += length;
  }
  return true;
}

}  // namespace

bool DBF_IE::CheckCharSet() {
  if (!IE::CheckCharSet()) return false;
  if (fSettings->IsImport()) return true;
  const nexa::CharSet set = GetCharSet();
  if (set == nexa::VTC_UTF_8 || DriverByteOf(set) != 0) return true;
  // The header would say UTF-8 (its 0), and the file would be read back in it.
  VString text("The character set \"");
  text.AppendString(fSettings->fEncoding).AppendCString(
      "\" has no language driver byte for a dBASE file's header to name it, so the file would be read in "
      "another: nothing was exported. Name one a dBASE header names, or UTF-8.");
  ReportImportExportError(kIEError_Described, 255, &text);
  return false;
}

DBF_IE::Column DBF_IE::ColumnOf(const IE_Field& column) {
  switch (column.GetKind()) {
    case VT_REAL:
    case VT_REAL_OTHER: return {'F', 16, 2};
    case VT_LONG8: return {'F', 20, 0};
    case VT_DATE: return {'D', 8, 0};
    case VT_BOOLEAN: return {'L', 1, 0};
    case VT_INTEGER: return {'N', 10, 0};
    // A longint's sign and ten digits: -2147483648 would not fit ten characters.
    case VT_LONGINT: return {'N', 11, 0};
    case VT_STRING:
    case VT_FIXED_STRING:
    case VT_TEXT:
    case VT_UNITEXT:
    case VT_TIME: {
      // Alpha columns keep their field's length, up to the format's 254.
      sLONG width = column.GetItem() ? column.GetItem()->GetAlphaLength() : 0;
      if (width <= 0) width = column.GetKind() == VT_TIME ? 8 : column.GetWidth() > 0 ? column.GetWidth() : 80;
      if (column.GetKind() == VT_TEXT || column.GetKind() == VT_UNITEXT) width = 254;
      return {'C', uint8_t(std::min<sLONG>(width, 254)), 0};
    }
    default: return {'C', 0, 0};
  }
}

bool DBF_IE::WriteHeader() {
  auto& columns = fSettings->GetExportColumns();
  sLONG recordLength = 1;
  for (auto& column : columns) {
    Column form = ColumnOf(*column);
    recordLength += form.width;
    // Numbers are written plainly, dates by their digits.
    if (form.type == 'F' || form.type == 'N') column->SetDisplayFormat(VString(), 0);
    if (form.type == 'D') column->SetDisplayFormat(VString(), 7);
  }
  std::string header(32, '\0');
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  header[0] = 3;
  header[1] = char(local.tm_year % 256);
  header[2] = char(local.tm_mon + 1);
  header[3] = char(local.tm_mday);
  PutDBFWord(header, 4, uint32_t(GetRecordCountMagnitude()), 4);
  PutDBFWord(header, 8, uint32_t(32 * columns.size() + 33), 2);
  PutDBFWord(header, 10, uint32_t(recordLength), 2);
  header[29] = char(DriverByteOf(GetCharSet()));
  for (auto& column : columns) {
    std::string descriptor(32, '\0');
    VString name;
    column->GetName(name);
    std::string bytes;
    EncodeText(name, bytes);
    // Ten bytes of name and the NUL that ends it.
    descriptor.replace(0, std::min<size_t>(bytes.size(), 10), bytes.substr(0, 10));
    Column form = ColumnOf(*column);
    descriptor[11] = form.type;
    descriptor[16] = char(form.width);
    descriptor[17] = char(form.decimals);
    header += descriptor;
  }
  header += '\x0D';
  fRecordsWritten = 0;
  WriteBytes(header.data(), header.size());
  return !HasWriteFailed();
}

void DBF_IE::ReportValueTooWide(const IE_Field& column, sLONG row, const char* value, sLONG width) {
  VString name, detail("The value ");
  column.GetName(name);
  detail.AppendCString(value).AppendCString(" of field ").AppendString(name).AppendCString(" in record ");
  detail.AppendLong8(sLONG8(GetBufferStart()) + row + 1);
  detail.AppendCString(" does not fit its ").AppendLong(width).AppendCString(" characters");
  ReportImportExportError(kIEError_Value, 255, &detail);
}

bool DBF_IE::WriteRecord(sLONG row) {
  std::string record(1, ' ');
  for (auto& column : fSettings->GetExportColumns()) {
    Column form = ColumnOf(*column);
    std::string value;
    const ValueCell* cell = column->GetValueAt(row);
    char buffer[400];
    switch (form.type) {
      case 'F': {
        double number = GetSheetReal(*column, row);
        // Every digit that fits the column, past the header's decimals: readers take the text as
        // written, and cutting to the declared two decimals would lose the value's precision.
        int length = std::snprintf(buffer, sizeof buffer, "%*.18f", int(form.width), number);
        std::string text = length > 0 && length < 256 ? std::string(buffer, size_t(length)) : std::string();
        size_t point = text.find('.');
        size_t whole = point == std::string::npos ? text.size() : point;
        if (text.empty() || whole > form.width) {
          // Cutting digits before the point would change the number.
          value.assign(form.width, '*');
          std::snprintf(buffer, sizeof buffer, "%g", number);
          ReportValueTooWide(*column, row, buffer, form.width);
        } else {
          value = text.substr(0, form.width);
        }
        break;
      }
      case 'N': {
        sLONG number = sLONG(GetSheetReal(*column, row));
        int length = std::snprintf(buffer, sizeof buffer, "%*d", int(form.width), int(number));
        if (length > form.width) {
          value.assign(form.width, '*');
          ReportValueTooWide(*column, row, std::to_string(number).c_str(), form.width);
        } else {
          value.assign(buffer, size_t(length));
        }
        break;
      }
      case 'D':
        if (cell->type == VT_DATE && !IsEmptyDate(cell->u.date)) {
          std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", int(cell->u.date.year) % 10000, int(cell->u.date.month) % 100,
                        int(cell->u.date.day) % 100);
          value = buffer;
        } else {
          value.assign(8, ' ');
        }
        break;
      case 'L': value = GetSheetReal(*column, row) != 0 ? "T" : "F"; break;
      default: {
        if (form.width == 0) break;
        VString text;
        column->GetExportText(text, row, false, false);
        EncodeText(text, value);
        // Never a character cut in two: whole characters only.
        while (value.size() > form.width && !text.IsEmpty()) {
          text.Truncate(text.GetLength() - 1);
          EncodeText(text, value, false);
        }
        value.resize(form.width, ' ');
        break;
      }
    }
    value.resize(form.width, ' ');
    record += value;
  }
  ++fRecordsWritten;
  WriteBytes(record.data(), record.size());
  return !HasWriteFailed();
}

bool DBF_IE::WriteTrailer() {
  // A cancelled run wrote fewer records than the header announced.
  if (fRecordsWritten != GetRecordCountMagnitude()) {
    std::string count(4, '\0');
    PutDBFWord(count, 0, uint32_t(fRecordsWritten), 4);
    PatchOutput(4, count.data(), 4);
  }
  return WriteBytes("\x1A", 1);
}

sWORD DBF_IE::OpenImportFile() {
  fDataStart = 0;
  if (!OpenInputStream()) return kIE_NotThisFormat;
  const std::string& in = GetInputBytes();
  if (in.empty() || uint8_t(in[0]) <= 2) return kIE_NotThisFormat;
  if (in.size() < 32) return kIE_EndOfData;
  if (uint8_t(in[2]) >= 13 || uint8_t(in[3]) >= 32) return kIE_EndOfData;
  fHeaderCount = sLONG(std::min<uint32_t>(GetDBFWord(in, 4, 4), INT32_MAX));
  uWORD headerLength = uWORD(GetDBFWord(in, 8, 2));
  fRecordLength = uWORD(GetDBFWord(in, 10, 2));
  size_t at = 32;
  for (;;) {
    if (at >= in.size()) return kIE_EndOfData;
    if (in[at] == '\x0D') break;
    if (at + 32 > in.size()) return kIE_EndOfData;
    at += 32;
  }
  fDescriptorCount = uWORD((at + 1 - 33) / 32);
  // The lengths of the header must agree with its descriptors and the data.
  if (headerLength < at + 1 || headerLength > in.size() || fRecordLength < 1) return kIE_EndOfData;
  fDataStart = headerLength;
  SetPos(fDataStart);
  return 0;
}

sWORD DBF_IE::AnalyseImportFile() {
  IE::AnalyseImportFile();
  fSettings->DeleteImportColumns();
  const std::string& in = GetInputBytes();
  // Settings naming no character set read the one the file's header names.
  if (!fSettings->fEncodingNamed && in.size() > 29) {
    VString name;
    if (nexa::CharSet set = CharSetOfDriverByte(uint8_t(in[29]));
        set != nexa::VTC_UNKNOWN && nexa::VTextConverters::Get()->GetNameFromCharSet(set, name)) {
      fSettings->fEncoding = name;
      PrepareCharSet();
    } else if (in[29] == 0 && IsWholeUTF8(in.data() + fDataStart, in.size() - size_t(fDataStart)) &&
               [&] {
                 for (uWORD n = 0; n < fDescriptorCount; ++n) {
                   const std::string name = in.substr(32 + size_t(n) * 32, 11);
                   if (!IsWholeUTF8(name.data(), std::min(name.size(), name.find('\0')))) return false;
                 }
                 return true;
               }()) {
      // 0 is what a UTF-8 export writes, but also what older programs leave in files of their
      // code page: only bytes that are all UTF-8 are read so, others in the format's IBM437.
      fSettings->fEncoding = VString("UTF-8");
      PrepareCharSet();
    }
  }
  fMemoColumns.assign(fDescriptorCount, false);
  fMemo.Open(fSettings->GetFilePathUTF8());
  sLONG length = 1;
  for (uWORD n = 0; n < fDescriptorCount; ++n) {
    size_t at = 32 + size_t(n) * 32;
    std::string name = in.substr(at, 11);
    while (!name.empty() && (name.back() == '\0' || name.back() == ' ')) name.pop_back();
    if (size_t end = name.find('\0'); end != std::string::npos) name.resize(end);
    VString title;
    DecodeText(name.data(), name.size(), title);
    char type = in[at + 11];
    uint8_t width = uint8_t(in[at + 16]);
    uint8_t decimals = uint8_t(in[at + 17]);
    uint8_t kind = VT_STRING;
    switch (type) {
      case 'D': kind = VT_DATE; break;
      case 'F': kind = VT_REAL; break;
      case 'L': kind = VT_BOOLEAN; break;
      case 'N': kind = decimals ? uint8_t(VT_REAL) : uint8_t(VT_LONGINT); break;
      case 'M':
        // Without its memo file a memo column gives the block numbers it holds.
        if (fMemo.IsOpen()) {
          fMemoColumns[n] = true;
          kind = VT_TEXT;
        }
        break;
      default: break;
    }
    AddImportColumn(kind, title, sWORD(type == 'D' ? 8 : type == 'L' ? 1 : width));
    length += type == 'D' ? 8 : type == 'L' ? 1 : width;
  }
  // Records are read by the descriptors' widths; a record length that disagrees is the file's fault.
  if (length != fRecordLength) {
    VString path = fSettings->GetFilePath();
    ReportImportExportError(kIEError_NoRecordEnd, 255, &path);
    fRecordLength = uWORD(std::min<sLONG>(length, 65535));
  }
  fRecordCount = fHeaderCount;
  SetPos(fDataStart);
  EmptyBuffer();
  return 0;
}

void DBF_IE::CountRecord(bool endReached) {
  if (endReached && fRecordCount < 0) {
    fRecordCount = fNextRecord;
    return;
  }
  ++fNextRecord;
}

sWORD DBF_IE::SkipRecord() {
  if (BytesLeft() < fRecordLength) return kIE_EndOfData;
  SetPos(GetPos() + fRecordLength);
  CountRecord(false);
  return 0;
}

void DBF_IE::ReportCutFile() {
  VString text = fSettings->GetFilePath();
  text.AppendCString(": the file is damaged: its header says ").AppendLong(fHeaderCount);
  text.AppendCString(" records of ").AppendLong(fRecordLength).AppendCString(" bytes from byte ");
  text.AppendLong(sLONG(fDataStart)).AppendCString(", and the file ends at byte ");
  text.AppendLong(sLONG(GetInputSize()));
  ReportImportExportError(kIEError_Described, 255, &text);
}

sWORD DBF_IE::ReadRecord() {
  if (fNextRecord >= fHeaderCount) return kIE_EndOfData;
  IE_FieldList& columns = fSettings->GetImportColumns();
  sLONG row = fNextRecord - fBufferStart;
  for (;;) {
    // The header counts the deleted records too: once every record it announced was passed, the
    // data end, whatever follows.
    if (fRecordLength == 0 || (GetPos() - fDataStart) / fRecordLength >= fHeaderCount) return EndOfData();
    if (AtEnd() || (BytesLeft() == 1 && GetInputBytes().back() == '\x1A')) {
      // Fewer records than the header announced.
      ReportCutFile();
      fRecordCount = fNextRecord;
      return kIE_EndOfData;
    }
    if (BytesLeft() < fRecordLength) {
      ReportCutFile();
      fRecordCount = fNextRecord;
      SetPos(GetInputSize());
      return kIE_EndOfData;
    }
    char flag = GetInputBytes()[size_t(GetPos())];
    if (flag == ' ') break;
    // A deleted record is passed over and not counted.
    SetPos(GetPos() + fRecordLength);
  }
  SetPos(GetPos() + 1);
  size_t index = 0;
  for (auto& column : columns) {
    if (index < fMemoColumns.size() && fMemoColumns[index++]) {
      std::string field(size_t(column->GetWidth()), ' ');
      ReadBytes(field.data(), field.size());
      const std::string memo = fMemo.Read(DBFMemoFile::BlockOf(field.data(), field.size()));
      VString text;
      DecodeText(memo.data(), memo.size(), text);
      column->SetFromText(text, row, fPreview);
    } else if (column->GetKind() == VT_DATE && column->GetWidth() == 8) {
      std::string digits(8, ' ');
      ReadBytes(digits.data(), 8);
      if (digits.find_first_not_of(' ') == std::string::npos) {
        column->SetFromText(VString(), row, fPreview);
      } else {
        char text[32];
        std::snprintf(text, sizeof text, "%04d%02d%02d", int(DBFDigits(digits.substr(0, 4)) % 10000),
                      int(DBFDigits(digits.substr(4, 2)) % 100), int(DBFDigits(digits.substr(6, 2)) % 100));
        column->SetFromText(VString(text), row, fPreview);
      }
    } else if (column->GetKind() == VT_BOOLEAN && column->GetWidth() == 1) {
      char c = ' ';
      ReadBytes(&c, 1);
      column->SetFromText(VString(c == 'T' || c == 't' || c == 'Y' || c == 'y' ? "1" : "0"), row, fPreview);
    } else {
      VString text;
      ReadFixedString(text, size_t(column->GetWidth()));
      // Numbers come right-aligned.
      uint8_t kind = column->GetKind();
      if (kind == VT_REAL || kind == VT_LONGINT || kind == VT_INTEGER || kind == VT_LONG8) text.RemoveWhiteSpaces(true, false);
      column->SetFromText(text, row, fPreview);
    }
  }
  CountRecord(false);
  return 0;
}
