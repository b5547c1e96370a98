#include "data/QZ_IE.h"

#include <cstring>

#include "data/IE_Settings.h"
#include "language/values/HandleBufferIO.h"
#include "language/values/ValueCellCodec.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;
using nexa::uLONG;
using nexa::VString;

namespace {

// The program version word written after the magic.
constexpr uLONG kQZIEWriterVersion = 0x1405;
// Bytes a record block may hold beyond the data actually in the file: none.
constexpr size_t kQZIEMaxColumns = 32767;

void AppendBig(std::string& out, uLONG value, int width) {
  for (int i = width - 1; i >= 0; --i) out += char((value >> (8 * i)) & 0xFF);
}

uLONG ReadBig(const std::string& in, size_t at, int width) {
  uLONG value = 0;
  for (int i = 0; i < width; ++i) value = (value << 8) | uint8_t(in[at + size_t(i)]);
  return value;
}

// The value cells of one record block, read with the block's bounds.
class QZIEBlockSource final : public CellSource {
 public:
  QZIEBlockSource(const char* bytes, size_t length, bool swap) : fBytes(bytes), fLeft(length), fSwap(swap) {}
  bool Read(void* destination, sLONG8 count) override {
    if (count < 0 || size_t(count) > fLeft) {
      Fail(Failure::kPastEnd);
      return false;
    }
    std::memcpy(destination, fBytes, size_t(count));
    fBytes += count;
    fLeft -= size_t(count);
    return true;
  }
  sLONG8 Remaining() override { return sLONG8(fLeft); }
  bool Swap() const override { return fSwap; }
  uint8_t PeekType() const { return fLeft ? uint8_t(*fBytes) : uint8_t(VT_UNDEFINED); }

 private:
  const char* fBytes;
  size_t fLeft;
  bool fSwap;
};

}  // namespace

bool _QZ_IE::IsTransferableKind(uint8_t type) {
  switch (type) {
    case VT_STRING:
    case VT_REAL:
    case VT_TEXT:
    case VT_DATE:
    case VT_UNDEFINED:
    case VT_BOOLEAN:
    case VT_INTEGER:
    case VT_LONGINT:
    case VT_PICTURE:
    case VT_TIME:
    case VT_FIXED_STRING:
    case VT_LONG8:
    case VT_BLOB:
    case VT_UNITEXT: return true;
    default: return false;
  }
}

bool _QZ_IE::WriteHeader() {
  auto& columns = fSettings->GetExportColumns();
  std::vector<VString> names;
  fVersion = kVersionMacNames;
  auto* converters = nexa::VTextConverters::Get();
  for (auto& column : columns) {
    VString name;
    column->GetName(name);
    std::vector<char> mac;
    sLONG substitutions = 0;
    converters->ConvertFromVString(name, nexa::VTC_MAC_ROMAN, mac, &substitutions);
    VString back;
    converters->ConvertToVString(mac.data(), mac.size(), nexa::VTC_MAC_ROMAN, back);
    if (name.GetLength() >= 128 || substitutions != 0 || mac.size() > 255 || back != name ||
        std::memchr(mac.data(), 0, mac.size()) != nullptr) {
      fVersion = kVersionUnicodeNames;
    }
    names.push_back(name);
  }
  std::string header = "QZIE";
  AppendBig(header, kQZIEWriterVersion, 4);
  AppendBig(header, fVersion, 4);
  header += '\x01';
  header += '\x00';
  AppendBig(header, uLONG(GetRecordCountMagnitude()), 4);
  AppendBig(header, uLONG(names.size()), 2);
  for (size_t i = 0; i < names.size(); ++i) {
    if (fVersion == kVersionMacNames) {
      std::vector<char> mac;
      converters->ConvertFromVString(names[i], nexa::VTC_MAC_ROMAN, mac);
      header += char(mac.size());
      header.append(mac.data(), mac.size());
    } else {
      // The Unicode form: the count of UTF-16 units, then the units, big-endian.
      AppendBig(header, uLONG(names[i].GetLength()), 4);
      for (char16_t unit : names[i].View()) AppendBig(header, unit, 2);
    }
    AppendBig(header, columns[i]->GetKind(), 2);
  }
  fRecordsWritten = 0;
  WriteBytes(header.data(), header.size());
  return !HasWriteFailed();
}

bool _QZ_IE::WriteRecord(sLONG row) {
  HandleBuffer buffer;
  InitHandleBuffer(&buffer, 0, 0);
  sWORD error = 0;
  for (auto& column : fSettings->GetExportColumns()) {
    const ValueCell* cell = column->GetValueAt(row);
    ValueCell undefined;
    undefined.type = VT_UNDEFINED;
    undefined.marker = 0;
    error = EncodeValueCell(&buffer, IsTransferableKind(cell->type) ? cell : &undefined, fContext, kBufferCellForm);
    if (error != 0) break;
  }
  bool ok = error == 0;
  if (ok) {
    std::string length;
    AppendBig(length, uLONG(buffer.length), 4);
    WriteBytes(length.data(), length.size());
    if (buffer.length > 0) WriteBytes(*buffer.handle, size_t(buffer.length));
    ++fRecordsWritten;
  } else {
    VString path = fSettings->GetFilePath();
    ReportImportExportError(kIEError_Create, error, &path);
  }
  DisposeHandleBuffer(&buffer);
  return ok && !HasWriteFailed();
}

bool _QZ_IE::WriteTrailer() {
  // A cancelled run announces the records it wrote.
  if (fRecordsWritten != GetRecordCountMagnitude()) {
    std::string count;
    AppendBig(count, uLONG(fRecordsWritten), 4);
    PatchOutput(14, count.data(), 4);
  }
  return true;
}

sWORD _QZ_IE::OpenImportFile() {
  fDataStart = 0;
  if (!OpenInputStream()) return kIE_NotThisFormat;
  const std::string& in = GetInputBytes();
  if (in.size() < 12 || in.compare(0, 4, "QZIE") != 0) return kIE_NotThisFormat;
  fVersion = ReadBig(in, 8, 4);
  if (fVersion <= 0x00010000 || fVersion >= 0x00010003) return kIE_NotThisFormat;
  return 0;
}

sWORD _QZ_IE::AnalyseImportFile() {
  IE::AnalyseImportFile();
  fSettings->DeleteImportColumns();
  const std::string& in = GetInputBytes();
  if (in.size() < 20) return kIE_EndOfData;
  fSwapValues = in[12] == 0;
  fHeaderCount = sLONG(std::min<uLONG>(ReadBig(in, 14, 4), INT32_MAX));
  size_t count = ReadBig(in, 18, 2);
  size_t at = 20;
  for (size_t n = 0; n < count && n < kQZIEMaxColumns; ++n) {
    VString name;
    if (fVersion == kVersionMacNames) {
      if (at + 1 > in.size()) return kIE_EndOfData;
      size_t length = uint8_t(in[at]);
      if (at + 1 + length > in.size()) return kIE_EndOfData;
      nexa::VTextConverters::Get()->ConvertToVString(in.data() + at + 1, length, nexa::VTC_MAC_ROMAN, name);
      at += 1 + length;
    } else {
      if (at + 4 > in.size()) return kIE_EndOfData;
      size_t units = ReadBig(in, at, 4);
      // A count beyond the bytes left is damage, not a name.
      if (units > (in.size() - at - 4) / 2) return kIE_EndOfData;
      at += 4;
      std::u16string text;
      for (size_t i = 0; i < units; ++i, at += 2) text += char16_t(ReadBig(in, at, 2));
      name.AppendUniChars(text.data(), sLONG(text.size()));
    }
    if (at + 2 > in.size()) return kIE_EndOfData;
    uint8_t kind = uint8_t(ReadBig(in, at, 2));
    at += 2;
    AddImportColumn(kind, name, 0);
  }
  fDataStart = sLONG8(at);
  fRecordCount = fHeaderCount;
  SetPos(fDataStart);
  EmptyBuffer();
  return 0;
}

sWORD _QZ_IE::SkipRecord() {
  if (BytesLeft() < 4) return kIE_EndOfData;
  const std::string& in = GetInputBytes();
  size_t length = ReadBig(in, size_t(GetPos()), 4);
  if (length > BytesLeft() - 4) return kIE_EndOfData;
  SetPos(GetPos() + 4 + sLONG8(length));
  ++fNextRecord;
  return 0;
}

sWORD _QZ_IE::ReadRecord() {
  if (fNextRecord >= fHeaderCount) return kIE_EndOfData;
  const std::string& in = GetInputBytes();
  VString path = fSettings->GetFilePath();
  if (BytesLeft() < 4) {
    if (!AtEnd()) ReportImportExportError(kIEError_NoRecordEnd, 255, &path);
    fRecordCount = fNextRecord;
    return kIE_EndOfData;
  }
  size_t length = ReadBig(in, size_t(GetPos()), 4);
  if (length > BytesLeft() - 4) {
    // A length past the data: damage, never an allocation of that size.
    ReportImportExportError(kIEError_NoRecordEnd, 255, &path);
    fRecordCount = fNextRecord;
    SetPos(GetInputSize());
    return kIE_EndOfData;
  }
  QZIEBlockSource source(in.data() + GetPos() + 4, length, fSwapValues);
  sLONG row = fNextRecord - fBufferStart;
  for (auto& column : fSettings->GetImportColumns()) {
    if (source.Remaining() == 0) break;
    if (!IsTransferableKind(source.PeekType())) {
      ReportImportExportError(kIEError_NoRecordEnd, 255, &path);
      fRecordCount = fNextRecord;
      SetPos(GetInputSize());
      return kIE_EndOfData;
    }
    ValueCell cell;
    cell.type = VT_UNDEFINED;
    cell.marker = 0;
    if (!DecodeValueCell(source, &cell, kBufferCellForm)) {
      ReportImportExportError(kIEError_NoRecordEnd, 255, &path);
      fRecordCount = fNextRecord;
      SetPos(GetInputSize());
      return kIE_EndOfData;
    }
    column->TakeValueAt(row, &cell);
  }
  SetPos(GetPos() + 4 + sLONG8(length));
  ++fNextRecord;
  return 0;
}
