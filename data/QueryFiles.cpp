#include "data/QueryFiles.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "language/values/ValueCell.h"
#include "platform/fundus/VExtended80.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VTextConverters.h"
#include "runtime/DateRecord.h"
#include "runtime/DateTimeText.h"
#include "runtime/NumberText.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

uint16_t ReadBE16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t ReadBE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void WriteBE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
void WriteBE32(uint8_t* p, uint32_t v) {
  WriteBE16(p, uint16_t(v >> 16));
  WriteBE16(p + 2, uint16_t(v));
}
uint16_t Host16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void SetHost16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
uint32_t Host32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void SetHost32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// A 16-bit number between host and file order, in place.
void Swap16(uint8_t* p, bool reading) {
  if (reading) {
    SetHost16(p, ReadBE16(p));
  } else {
    WriteBE16(p, Host16(p));
  }
}
void Swap32(uint8_t* p, bool reading) {
  if (reading) {
    SetHost32(p, ReadBE32(p));
  } else {
    WriteBE32(p, Host32(p));
  }
}
void SwapWord(sWORD& word, bool reading) { Swap16(reinterpret_cast<uint8_t*>(&word), reading); }

// Kinds whose value lies in the cell itself; every other kind holds a handle or a pointer.
bool IsPlainQueryKind(uint8_t type) {
  switch (type) {
    case VT_STRING: case VT_REAL: case VT_DATE: case VT_UNDEFINED: case VT_BOOLEAN: case VT_INTEGER:
    case VT_LONGINT: case VT_TIME: case VT_FIXED_STRING: case VT_LONG8: return true;
    default: return false;
  }
}

void MakeUndefined(QueryLine& line) {
  std::memset(line.cell, 0, sizeof line.cell);
  line.cell[0] = VT_UNDEFINED;
}

void SwapPaths(std::vector<QueryLinePath>& paths) {
  for (QueryLinePath& path : paths) {
    SwapWord(path.depth, true);
    for (sWORD& field : path.fields) SwapWord(field, true);
  }
}

// An older 96-byte record as a line (numbers still in file order). The strings are bounded by
// the record: a length byte cannot reach past it.
QueryLine OldQueryLine(const uint8_t* record) {
  QueryLine line;
  std::memset(&line, 0, sizeof line);
  std::memcpy(&line.field, record, 2);
  std::memcpy(&line.table, record + 2, 2);
  line.comparison = record[4];
  line.spare = record[5];
  const uint8_t type = record[6];
  line.cell[0] = type;
  line.conjunction = record[92];
  std::memcpy(line.zero, record + 93, 3);
  uint8_t* payload = line.cell + kQueryCellPayload;
  const uint8_t* from = record + 8;
  auto copyString = [&](const uint8_t* source, uint8_t* target, size_t capacity) {
    const size_t room = size_t(record + 92 - source) - 1;
    size_t length = std::min<size_t>({source[0], capacity - 1, room});
    target[0] = uint8_t(length);
    std::memcpy(target + 1, source + 1, length);
  };
  switch (type) {
    case VT_STRING: copyString(from, payload, 256); break;
    case VT_REAL: std::memcpy(payload, from, 8); break;
    case VT_DATE:
      std::memcpy(payload, from, 4);
      std::memcpy(payload + 4, record + 12, 2);
      break;
    case VT_BOOLEAN:
    case VT_INTEGER: std::memcpy(payload, from, 2); break;
    case VT_LONGINT:
    case VT_TIME: std::memcpy(payload, from, 4); break;
    case VT_FIXED_STRING:
      std::memcpy(payload, from, 2);
      copyString(record + 10, payload + 2, 2);
      break;
    default: break;
  }
  return line;
}

VString MacText(const uint8_t* pstring) {
  VString out;
  nexa::VTextConverters::Get()->ConvertToVString(pstring + 1, pstring[0], nexa::VTC_MAC_ROMAN, out);
  return out;
}

}  // namespace

void SwapQueryLines(std::vector<QueryLine>& lines, sWORD mainTable, bool reading, const QueryFieldCheck& exists) {
  for (QueryLine& line : lines) {
    if (reading) {
      SwapWord(line.field, true);
      SwapWord(line.table, true);
    }
    const uint8_t type = line.cell[0];
    // A file never hands over a handle or a pointer.
    if (!IsPlainQueryKind(type)) MakeUndefined(line);
    const sWORD table = line.table == 0 ? mainTable : line.table;
    const bool known = line.table >= 0 && table > 0 && (!exists || exists(table, line.field < 0 ? 0 : line.field)) &&
                       (line.field < 0 || line.field >= 1);
    uint8_t* payload = line.cell + kQueryCellPayload;
    if (known) {
      switch (line.cell[0]) {
        case VT_REAL:
          if (reading) {
            const double value = nexa::Extended80ToDouble(payload);
            std::memset(payload, 0, 10);
            std::memcpy(payload, &value, sizeof value);
          } else {
            double value;
            std::memcpy(&value, payload, sizeof value);
            nexa::DoubleToExtended80(value, payload);
          }
          break;
        case VT_DATE:
          for (int i = 0; i < 3; ++i) Swap16(payload + 2 * i, reading);
          break;
        case VT_BOOLEAN:
        case VT_INTEGER: Swap16(payload, reading); break;
        case VT_LONGINT:
        case VT_TIME: Swap32(payload, reading); break;
        default: break;
      }
    }
    if (!reading) {
      SwapWord(line.field, false);
      SwapWord(line.table, false);
    }
  }
}

bool ReadQueryFile(const std::string& bytes, sWORD mainTable, const QueryFieldCheck& exists,
                   std::vector<QueryLine>& outLines, std::vector<QueryLinePath>& outPaths, bool* outNotLegacy) {
  outLines.clear();
  outPaths.clear();
  if (outNotLegacy) *outNotLegacy = false;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (bytes.size() < 2) return false;
  const sWORD first = sWORD(ReadBE16(data));
  std::vector<QueryLine> lines;
  size_t at;
  sLONG count;
  if (first == kQueryFileMarker) {
    if (bytes.size() < 4) return false;
    count = sWORD(ReadBE16(data + 2));
    at = 4;
    if (count < 0 || bytes.size() - at < size_t(count) * (kQueryLineSize + kQueryPathSize)) return false;
    lines.resize(size_t(count));
    if (count > 0) std::memcpy(lines.data(), data + at, size_t(count) * kQueryLineSize);
    at += size_t(count) * kQueryLineSize;
  } else {
    count = first;
    if (count < 0 || count > kMaxOldQueryLines) {
      if (outNotLegacy) *outNotLegacy = true;
      return false;
    }
    at = 2;
    if (bytes.size() - at < size_t(count) * (kOldQueryLineSize + kQueryPathSize)) return false;
    for (sLONG i = 0; i < count; ++i) lines.push_back(OldQueryLine(data + at + size_t(i) * kOldQueryLineSize));
    at += size_t(count) * kOldQueryLineSize;
  }
  std::vector<QueryLinePath> paths(static_cast<size_t>(count));
  if (count > 0) std::memcpy(paths.data(), data + at, size_t(count) * kQueryPathSize);
  SwapQueryLines(lines, mainTable, true, exists);
  SwapPaths(paths);
  for (QueryLinePath& path : paths)
    if (path.depth < 0 || path.depth > 5) path.depth = 0;
  outLines = std::move(lines);
  outPaths = std::move(paths);
  return true;
}

std::string WriteQueryFile(const std::vector<QueryLine>& lines, const std::vector<QueryLinePath>& paths, sWORD mainTable,
                           const QueryFieldCheck& exists) {
  std::vector<QueryLine> stored = lines;
  SwapQueryLines(stored, mainTable, false, exists);
  std::string out(4, '\0');
  WriteBE16(reinterpret_cast<uint8_t*>(out.data()), uint16_t(kQueryFileMarker));
  WriteBE16(reinterpret_cast<uint8_t*>(out.data()) + 2, uint16_t(stored.size()));
  out.append(reinterpret_cast<const char*>(stored.data()), stored.size() * kQueryLineSize);
  for (size_t i = 0; i < stored.size(); ++i) {
    QueryLinePath path{};
    if (i < paths.size()) path = paths[i];
    uint8_t record[kQueryPathSize];
    WriteBE16(record, uint16_t(path.depth));
    for (int k = 0; k < 5; ++k) WriteBE16(record + 2 + 2 * k, uint16_t(path.fields[k]));
    out.append(reinterpret_cast<const char*>(record), sizeof record);
  }
  return out;
}

QueryLine EmptyQueryLine(uint8_t conjunction) {
  QueryLine line;
  std::memset(&line, 0, sizeof line);
  line.cell[0] = VT_UNDEFINED;
  line.conjunction = conjunction;
  return line;
}

VString QueryLineValueText(const QueryLine& line) {
  const uint8_t* payload = line.cell + kQueryCellPayload;
  VString out;
  switch (line.cell[0]) {
    case VT_STRING: out = MacText(payload); break;
    case VT_FIXED_STRING: out = MacText(payload + 2); break;
    case VT_REAL: {
      double value;
      std::memcpy(&value, payload, sizeof value);
      RealToString(value, out, true);
      break;
    }
    case VT_DATE: {
      DateRecord date;
      std::memcpy(&date, payload, sizeof date);
      if (!IsEmptyDate(date)) FormatDate(date, 0, 0, out);
      break;
    }
    case VT_BOOLEAN: {
      uint8_t word[81];
      BooleanToPString(Host16(payload) != 0, word);
      out = VString(std::string(reinterpret_cast<const char*>(word + 1), word[0]));
      break;
    }
    case VT_INTEGER: out = VString(std::to_string(sWORD(Host16(payload)))); break;
    case VT_LONGINT: out = VString(std::to_string(sLONG(Host32(payload)))); break;
    case VT_TIME: FormatTimeSeconds(sLONG(Host32(payload)), 0, out); break;
    case VT_LONG8: {
      nexa::sLONG8 value;
      std::memcpy(&value, payload, sizeof value);
      out = VString(std::to_string(value));
      break;
    }
    default: break;
  }
  return out;
}

nexa::VRefPtr<nexa::VJSONObject> ConvertLegacyQueryFile(const std::string& bytes, sWORD mainTable,
                                                        const QueryFieldCheck& exists, bool* outNotLegacy) {
  std::vector<QueryLine> lines;
  std::vector<QueryLinePath> paths;
  if (!ReadQueryFile(bytes, mainTable, exists, lines, paths, outNotLegacy)) return nullptr;
  // Comparison codes to the saved query's criteria; 0 where a comparison has none.
  static const sLONG kCriteria[] = {0, 1, 2, 4, 3, 6, 5, 11, 12, 0, 13};
  auto* array = new nexa::VJSONArray;
  for (const QueryLine& line : lines) {
    auto* object = new nexa::VJSONObject;
    object->SetProperty(VString("tableNumber"), nexa::VJSONValue(sLONG(line.table)));
    object->SetProperty(VString("fieldNumber"), nexa::VJSONValue(sLONG(line.field)));
    if (line.conjunction >= 1 && line.conjunction <= 3)
      object->SetProperty(VString("lineOperator"), nexa::VJSONValue(sLONG(line.conjunction)));
    if (line.comparison < std::size(kCriteria) && kCriteria[line.comparison] != 0)
      object->SetProperty(VString("criterion"), nexa::VJSONValue(kCriteria[line.comparison]));
    object->SetProperty(VString("oneBox"), nexa::VJSONValue(QueryLineValueText(line)));
    array->Push(nexa::VJSONValue(object));
    object->Release();
  }
  auto root = nexa::VRefPtr<nexa::VJSONObject>::Adopt(new nexa::VJSONObject);
  root->SetProperty(VString("version"), nexa::VJSONValue(sLONG(1)));
  root->SetProperty(VString("mainTable"), nexa::VJSONValue(sLONG(mainTable)));
  root->SetProperty(VString("queryDestination"), nexa::VJSONValue(sLONG(1)));
  root->SetProperty(VString("lines"), nexa::VJSONValue(array));
  array->Release();
  return root;
}

constexpr size_t kMaxFormulaBytes = 32000;

bool FormulaFileBytes(const VString& text, std::string& outBytes) {
  std::vector<char> mac;
  sLONG substitutions = 0;
  if (!nexa::VTextConverters::Get()->ConvertFromVString(text, nexa::VTC_MAC_ROMAN, mac, &substitutions) ||
      substitutions != 0)
    return false;
  if (mac.size() > kMaxFormulaBytes) return false;
  outBytes.assign(2, '\0');
  WriteBE16(reinterpret_cast<uint8_t*>(outBytes.data()), uint16_t(mac.size()));
  outBytes.append(mac.data(), mac.size());
  return true;
}

bool FormulaFromFileBytes(const std::string& bytes, VString& outText) {
  if (bytes.size() <= 2) return false;
  const size_t count = ReadBE16(reinterpret_cast<const uint8_t*>(bytes.data()));
  if (count > kMaxFormulaBytes || bytes.size() != count + 2) return false;
  return nexa::VTextConverters::Get()->ConvertToVString(bytes.data() + 2, count, nexa::VTC_MAC_ROMAN, outText);
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes) {
  return nexa::ReplaceFileContent(nexa::VFilePath(nexa::VString(path.c_str())), bytes.data(), bytes.size()) == nexa::VE_OK;
}
