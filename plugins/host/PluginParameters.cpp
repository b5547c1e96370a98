#include "plugins/host/PluginParameters.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "language/values/ArrayCells.h"
#include "language/values/ValueCell.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VPicture.h"
#include "platform/vuzorere/MacMemory.h"
#include "plugins/host/VQzPluginHost.h"
#include "runtime/DateRecord.h"

using nexa::sLONG;
using nexa::VString;

namespace {

// Lengths a plug-in writes are taken at its word, within a sane bound.
constexpr int64_t kMaxExchangedBytes = int64_t(1) << 30;

void TextToUni(const VString& text, QzUniText& out) {
  out = QzUniText{};
  const sLONG length = text.GetLength();
  if (length == 0) return;
  auto* units = static_cast<uint16_t*>(std::malloc(size_t(length + 1) * 2));
  if (!units) return;
  for (sLONG i = 0; i < length; ++i) units[i] = text[i];
  units[length] = 0;
  out.units = units;
  out.length = length;
  out.capacity = length + 1;
}

void FreeUni(QzUniText& text) {
  std::free(text.units);
  text = QzUniText{};
}

}  // namespace

void UniToText(const QzUniText& text, VString& out, int32_t limit) {
  out.Clear();
  if (!text.units || text.length <= 0 || text.length > kMaxExchangedBytes / 2) return;
  const int32_t count = std::min(text.length, limit);
  for (int32_t i = 0; i < count; ++i) out.AppendUniChar(text.units[i]);
}

void UnitsToText(const uint16_t* units, size_t capacity, VString& out) {
  out.Clear();
  for (size_t i = 0; units && i < capacity && units[i]; ++i) out.AppendUniChar(units[i]);
}

bool AnswerUniText(QzUniText& text, const VString& answer) {
  auto* payload = reinterpret_cast<TextPayload*>(&text);
  InitTextPayload(payload, answer);
  return MakeTextPayloadPrivate(payload);
}

bool AnswerBytesHandle(QzHandle& handle, const void* bytes, size_t size) {
  vuzorere::Handle made = vuzorere::NewHandle(vuzorere::Size(size));
  handle = made;
  if (!made) return false;
  if (size > 0) std::memcpy(*made, bytes, size);
  return true;
}

void PictureToBlock(const ValueCell& cell, QzBlock& out) {
  out = QzBlock{};
  if (cell.type != VT_PICTURE || !cell.u.picture) return;
  nexa::VPtrStream stream;
  if (stream.OpenWriting() != nexa::VE_OK) return;
  nexa::VError err = cell.u.picture->WriteToStream(&stream);
  stream.CloseWriting();
  if (err != nexa::VE_OK || stream.GetDataSize() == 0) return;
  out.data = std::malloc(stream.GetDataSize());
  if (!out.data) return;
  std::memcpy(out.data, stream.GetDataPtr(), stream.GetDataSize());
  out.size = int64_t(stream.GetDataSize());
}

void BlockToPicture(const QzBlock& block, ValueCell& out) {
  auto* picture = new nexa::VPicture;
  if (block.data && block.size > 0 && block.size <= kMaxExchangedBytes) {
    nexa::VConstPtrStream stream(block.data, nexa::VSize(block.size));
    const bool stored = stream.OpenReading() == nexa::VE_OK && picture->ReadFromStream(&stream) == nexa::VE_OK;
    stream.CloseReading();
    if (!stored) {
      // Not the stored form: an encoded image (PNG, JPEG...) as a plug-in makes one.
      picture->Clear();
      picture->FromData(block.data, nexa::VSize(block.size));
    }
  }
  out.type = VT_PICTURE;
  out.u.picture = picture;
}

namespace {

int32_t InterfaceArrayType(uint8_t type) {
  switch (type) {
    case VT_ARRAY_REAL: return QZ_ARRAY_REAL;
    case VT_ARRAY_INTEGER: return QZ_ARRAY_INTEGER;
    case VT_ARRAY_LONGINT: return QZ_ARRAY_LONGINT;
    case VT_ARRAY_DATE: return QZ_ARRAY_DATE;
    case VT_ARRAY_TEXT:
    case VT_ARRAY_STRING:
    case VT_ARRAY_UNITEXT: return QZ_ARRAY_TEXT;
    case VT_ARRAY_BOOLEAN: return QZ_ARRAY_BOOLEAN;
    default: return 0;
  }
}

size_t ElementWidth(int32_t type) {
  switch (type) {
    case QZ_ARRAY_REAL: return sizeof(double);
    case QZ_ARRAY_INTEGER: return sizeof(int16_t);
    case QZ_ARRAY_LONGINT: return sizeof(int32_t);
    case QZ_ARRAY_DATE: return sizeof(QzDate);
    case QZ_ARRAY_TEXT: return sizeof(QzUniText);
    case QZ_ARRAY_BOOLEAN: return 1;
    default: return 0;
  }
}

}  // namespace

void FreeArray(QzArray& array) {
  if (array.type == QZ_ARRAY_TEXT && array.elements && array.count > 0)
    for (int32_t i = 0; i < array.count; ++i) FreeUni(static_cast<QzUniText*>(array.elements)[i]);
  std::free(array.elements);
  array = QzArray{};
}

void CellToArray(const ValueCell& cell, QzArray& out) {
  out = QzArray{};
  out.type = InterfaceArrayType(cell.type);
  const size_t width = ElementWidth(out.type);
  if (!width) return;
  const sLONG count = GetArrayValueCount(&cell);
  if (count <= 0) return;
  out.elements = std::calloc(size_t(count), width);
  if (!out.elements) return;
  out.count = count;
  for (sLONG i = 1; i <= count; ++i) {
    void* element = static_cast<uint8_t*>(out.elements) + size_t(i - 1) * width;
    switch (out.type) {
      case QZ_ARRAY_REAL: *static_cast<double*>(element) = GetRealElement(&cell, i); break;
      case QZ_ARRAY_INTEGER: *static_cast<int16_t*>(element) = int16_t(GetLongElement(&cell, i)); break;
      case QZ_ARRAY_LONGINT: *static_cast<int32_t*>(element) = GetLongElement(&cell, i); break;
      case QZ_ARRAY_BOOLEAN: *static_cast<uint8_t*>(element) = GetBooleanElement(&cell, i) ? 1 : 0; break;
      case QZ_ARRAY_DATE: {
        DateRecord date{};
        GetDateElement(&cell, i, &date);
        *static_cast<QzDate*>(element) = QzDate{date.day, date.month, date.year};
        break;
      }
      case QZ_ARRAY_TEXT: {
        VString text;
        GetTextElement(&cell, i, text);
        TextToUni(text, *static_cast<QzUniText*>(element));
        break;
      }
    }
  }
}

void ArrayToCell(const QzArray& array, ValueCell& out) {
  out.type = VT_UNDEFINED;
  const size_t width = ElementWidth(array.type);
  const sLONG count = array.elements && array.count > 0 && int64_t(array.count) * int64_t(width) <= kMaxExchangedBytes
                          ? array.count
                          : 0;
  if (!width) return;
  nexa::sWORD err = 0;
  switch (array.type) {
    case QZ_ARRAY_REAL: err = NewRealArrayCell(&out, count); break;
    case QZ_ARRAY_INTEGER: err = NewIntegerArrayCell(&out, count); break;
    case QZ_ARRAY_LONGINT: err = NewLongArrayCell(&out, count); break;
    case QZ_ARRAY_DATE: err = NewDateArrayCell(&out, count); break;
    case QZ_ARRAY_TEXT: err = NewUnicodeTextArrayCell(&out, count); break;
    case QZ_ARRAY_BOOLEAN: err = NewBooleanArrayCell(&out, count); break;
  }
  if (err != 0) {
    out.type = VT_UNDEFINED;
    return;
  }
  for (sLONG i = 1; i <= count; ++i) {
    const void* element = static_cast<const uint8_t*>(array.elements) + size_t(i - 1) * width;
    if (array.type == QZ_ARRAY_TEXT) {
      VString text;
      UniToText(*static_cast<const QzUniText*>(element), text);
      SetTextElementFromString(&out, i, text);
      continue;
    }
    ValueCell value{};
    switch (array.type) {
      case QZ_ARRAY_REAL: value.type = VT_REAL, value.u.real = *static_cast<const double*>(element); break;
      case QZ_ARRAY_INTEGER: value.type = VT_INTEGER, value.u.integer = *static_cast<const int16_t*>(element); break;
      case QZ_ARRAY_LONGINT: value.type = VT_LONGINT, value.u.longint = *static_cast<const int32_t*>(element); break;
      case QZ_ARRAY_BOOLEAN: value.type = VT_BOOLEAN, value.u.boolean = *static_cast<const uint8_t*>(element) ? 1 : 0; break;
      case QZ_ARRAY_DATE: {
        const QzDate& d = *static_cast<const QzDate*>(element);
        value.type = VT_DATE;
        value.u.date = DateRecord{d.day, d.month, d.year};
        break;
      }
    }
    SetArrayElementFromCell(&out, i, 0, &value, 0);
  }
}

namespace {

bool IsTextCode(uint8_t code) { return code == 4 || code == 5 || code == 21; }
bool IsArrayCode(uint8_t code) { return code == 15 || code == 19; }

}  // namespace

uint8_t VPluginCallParameters::InterpreterKindOfParameter(uint8_t code) {
  switch (code) {
    case 1: case 20: return 1;
    case 2: return 2;
    case 4: case 5: case 21: return code;
    case 6: return 6;
    case 9: return 10;
    case 11: return 17;
    case 13: return 13;
    case 14: case 18: return 14;
    case 15: case 19: return 15;
    case 16: case 17: return 16;
    default: return 0;
  }
}

uint8_t VPluginCallParameters::InterpreterKindOfResult(uint8_t code) {
  switch (code) {
    case 9: return 10;
    case 17: return 16;
    case 1: case 2: case 4: case 5: case 6: case 13: case 14: case 16: case 21: return code;
    default: return 0;
  }
}

VPluginCallParameters::VPluginCallParameters(const PluginCommandEntry& entry, bool extended)
    : fEntry(entry), fExtended(extended) {
  fSlots.resize(size_t(entry.parameterCount));
  for (size_t i = 0; i < fSlots.size(); ++i) fSlots[i].code = entry.parameterTypes[i];
  fResult.code = entry.resultType;
  for (Slot& slot : fSlots) fPointers.push_back(&slot.area);
  if (fResult.code) fPointers.push_back(&fResult.area);
}

VPluginCallParameters::~VPluginCallParameters() {
  for (Slot& slot : fSlots) Free(slot);
  Free(fResult);
}

void* VPluginCallParameters::GetResultArea() { return fResult.code ? &fResult.area : nullptr; }

void VPluginCallParameters::Free(Slot& slot) {
  if (IsTextCode(slot.code) && fExtended) FreeUni(slot.area.text);
  else if (slot.code == 9) std::free(slot.area.block.data), slot.area.block = QzBlock{};
  else if (IsArrayCode(slot.code)) FreeArray(slot.area.array);
}

void VPluginCallParameters::Fill(Slot& slot, void* source) {
  Area& a = slot.area;
  if (!source) return;
  switch (slot.code) {
    case 1: case 20: a.word = *static_cast<nexa::sWORD*>(source); break;
    case 2: case 11: a.longint = *static_cast<sLONG*>(source); break;
    case 6: {
      const DateRecord& d = *static_cast<DateRecord*>(source);
      a.date = QzDate{d.day, d.month, d.year};
      break;
    }
    case 13: std::memcpy(a.extended, source, 10); break;
    case 14: case 18: a.real = *static_cast<double*>(source); break;
    case 4: case 5: case 21: {
      const VString& text = *static_cast<VString*>(source);
      if (fExtended) TextToUni(text, a.text);
      else VStringToMacString(text, a.pstring, 256);
      break;
    }
    case 9: PictureToBlock(*static_cast<ValueCell*>(source), a.block); break;
    case 15: case 19: CellToArray(*static_cast<ValueCell*>(source), a.array); break;
    default: break;
  }
}

void VPluginCallParameters::Drain(Slot& slot, void* target) {
  Area& a = slot.area;
  if (!target) return;
  switch (slot.code) {
    case 1: case 20: *static_cast<nexa::sWORD*>(target) = a.word; break;
    case 2: case 11: *static_cast<sLONG*>(target) = a.longint; break;
    case 6: *static_cast<DateRecord*>(target) = DateRecord{a.date.day, a.date.month, a.date.year}; break;
    case 13: std::memcpy(target, a.extended, 10); break;
    case 14: case 18: *static_cast<double*>(target) = a.real; break;
    case 4: case 5: case 21: {
      VString& text = *static_cast<VString*>(target);
      if (fExtended) {
        UniToText(a.text, text);
      } else {
        a.pstring[0] = uint8_t(std::min<int>(a.pstring[0], 255));
        MacStringToVString(a.pstring + 1, a.pstring[0], text);
      }
      break;
    }
    case 9: {
      auto* cell = static_cast<ValueCell*>(target);
      ClearValueCell(cell);
      BlockToPicture(a.block, *cell);
      break;
    }
    case 15: case 19: {
      auto* cell = static_cast<ValueCell*>(target);
      ValueCell array{};
      ArrayToCell(a.array, array);
      if (array.type == VT_UNDEFINED) break;  // a kind the interface does not carry: unchanged
      ClearValueCell(cell);
      *cell = array;
      break;
    }
    default: break;
  }
}

void VPluginCallParameters::FromInterpreter(void** areas, sLONG count) {
  for (size_t i = 0; i < fSlots.size() && sLONG(i) < count; ++i) Fill(fSlots[i], areas ? areas[i] : nullptr);
}

void VPluginCallParameters::ToInterpreter(void** areas, sLONG count, void* result) {
  for (size_t i = 0; i < fSlots.size() && sLONG(i) < count; ++i) Drain(fSlots[i], areas ? areas[i] : nullptr);
  if (fResult.code && result) Drain(fResult, result);
}
