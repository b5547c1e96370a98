#include "legacy/toolbox/intl/VConverterTableFile.h"

#include "legacy/toolbox/intl/VConverterTableBuilder.h"
#include "legacy/toolbox/intl/VLanguageTables.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "platform/vuzorere/MacMemory.h"

namespace oldbox {

namespace {

constexpr size_t kTableFileHeader = 40;

void TableFilePutLong(std::vector<uBYTE>& out, size_t at, uLONG value) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uBYTE(value >> (24 - 8 * i));
}

uLONG TableFileGetLong(const std::vector<uBYTE>& in, size_t at) {
  return (uLONG(in[at]) << 24) | (uLONG(in[at + 1]) << 16) | (uLONG(in[at + 2]) << 8) | uLONG(in[at + 3]);
}

// Sizes of a bytes-to-UTF-16 and a UTF-16-to-bytes table.
size_t ToUniTableSize(sWORD bytesPerChar) { return 12 + (bytesPerChar == 2 ? 512 + 131072 : 512); }
size_t FromUniTableSize(sWORD bytesPerChar) { return 12 + (bytesPerChar == 2 ? 131072 : 65536); }

std::vector<uBYTE> TableFromHandle(VHandle handle) {
  std::vector<uBYTE> table;
  if (handle) table.assign(*handle, *handle + vuzorere::GetHandleSize(handle));
  vuzorere::DisposeHandle(handle);
  return table;
}

// The script's first language: its tables are the script's.
sLONG FirstLanguageOfScript(sLONG script) {
  for (sLONG language = 1025; language < 21000; ++language)
    if (GetScriptIndex(language) == script) return language;
  return -1;
}

bool BuildTableSide(sLONG language, bool macSide, std::vector<uBYTE>& fromUni, std::vector<uBYTE>& toUni,
                    std::string* report) {
  VText text;
  VHandle uniToBytes = nullptr, bytesToUni = nullptr;
  BuildConverterTables(language, &uniToBytes, &bytesToUni, -1, -1, macSide ? 1 : 0, false, false,
                       report ? &text : nullptr);
  fromUni = TableFromHandle(uniToBytes);
  toUni = TableFromHandle(bytesToUni);
  if (report) {
    report->resize(size_t(text.GetLength()) * 3);
    report->resize(size_t(text.ToBlock(report->data(), 0, sLONG(report->size()), kCharSetUTF8)));
  }
  return !fromUni.empty() && !toUni.empty();
}

}  // namespace

VConverterDescriptor VConverterTables::GetDescriptor() const {
  VConverterDescriptor descriptor;
  descriptor.fTablesFlag = 1;
  descriptor.fMacToUni = fMacToUni.data();
  descriptor.fUniToMac = fUniToMac.data();
  descriptor.fUniToAnsi = fUniToAnsi.data();
  descriptor.fAnsiToUni = fAnsiToUni.data();
  return descriptor;
}

bool BuildScriptTables(sLONG script, VConverterTables& out, std::string* macReport, std::string* ansiReport) {
  sLONG language = FirstLanguageOfScript(script);
  if (language < 0) return false;
  return BuildTableSide(language, true, out.fUniToMac, out.fMacToUni, macReport) &&
         BuildTableSide(language, false, out.fUniToAnsi, out.fAnsiToUni, ansiReport);
}

std::vector<uBYTE> WriteConverterTableFile(sLONG script, const VConverterTables& tables) {
  const std::vector<uBYTE>* parts[4] = {&tables.fMacToUni, &tables.fUniToMac, &tables.fUniToAnsi,
                                        &tables.fAnsiToUni};
  std::vector<uBYTE> file(kTableFileHeader);
  TableFilePutLong(file, 0, kConverterFileMagic);
  TableFilePutLong(file, 4, uLONG(script));
  for (int i = 0; i < 4; ++i) {
    TableFilePutLong(file, 8 + 4 * size_t(i), uLONG(file.size()));
    TableFilePutLong(file, 24 + 4 * size_t(i), uLONG(parts[i]->size()));
    file.insert(file.end(), parts[i]->begin(), parts[i]->end());
  }
  return file;
}

bool ReadConverterTableFile(const std::vector<uBYTE>& bytes, sLONG script, VConverterTables& out) {
  if (bytes.size() < kTableFileHeader || TableFileGetLong(bytes, 0) != kConverterFileMagic ||
      TableFileGetLong(bytes, 4) != uLONG(script))
    return false;
  std::vector<uBYTE>* parts[4] = {&out.fMacToUni, &out.fUniToMac, &out.fUniToAnsi, &out.fAnsiToUni};
  size_t offsets[4], sizes[4];
  for (int i = 0; i < 4; ++i) {
    offsets[i] = TableFileGetLong(bytes, 8 + 4 * size_t(i));
    sizes[i] = TableFileGetLong(bytes, 24 + 4 * size_t(i));
    if (sizes[i] < 12 || offsets[i] > bytes.size() || sizes[i] > bytes.size() - offsets[i]) return false;
  }
  // The UTF-16 to Mac table says how wide the script's characters are; every table must match.
  sWORD bytesPerChar = sWORD((bytes[offsets[1] + 8] << 8) | bytes[offsets[1] + 9]);
  if (bytesPerChar != 1 && bytesPerChar != 2) return false;
  const size_t expected[4] = {ToUniTableSize(bytesPerChar), FromUniTableSize(bytesPerChar),
                              FromUniTableSize(bytesPerChar), ToUniTableSize(bytesPerChar)};
  for (int i = 0; i < 4; ++i) {
    if (sizes[i] != expected[i]) return false;
    if (i != 1 && bytes[offsets[i] + 9] != bytesPerChar) return false;
  }
  for (int i = 0; i < 4; ++i)
    parts[i]->assign(bytes.begin() + long(offsets[i]), bytes.begin() + long(offsets[i] + sizes[i]));
  return true;
}

}  // namespace oldbox
