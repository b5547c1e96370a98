#include "legacy/toolbox/intl/VCodePageConverter.h"

#include <unicode/ucnv.h>

#include "legacy/toolbox/intl/VConverterTableBuilder.h"
#include "platform/fundus/VMacCodePages.h"

namespace oldbox {

namespace {

struct ExtraByte {
  sLONG codePage;
  uBYTE byte;
  UniChar unit;
};

// Windows' Japanese code page reads these bytes, which ICU's converter does not.
constexpr ExtraByte kExtraBytes[] = {
    {932, 0x80, 0x0080}, {932, 0xA0, 0xF8F0}, {932, 0xFD, 0xF8F1}, {932, 0xFE, 0xF8F2}, {932, 0xFF, 0xF8F3},
};

// The swapped controls read back as themselves.
UniChar UnswappedControl(UniChar unit) {
  switch (unit) {
    case 0x1C: return 0x1A;
    case 0x7F: return 0x1C;
    case 0x1A: return 0x7F;
    default: return unit;
  }
}

}  // namespace

UniChar VCodePageConverter::ExtraUnitOfByte(uBYTE byte) const {
  for (const ExtraByte& extra : kExtraBytes)
    if (extra.codePage == fCodePage && extra.byte == byte) return extra.unit;
  return 0;
}

uBYTE VCodePageConverter::ExtraByteOfUnit(UniChar unit) const {
  for (const ExtraByte& extra : kExtraBytes)
    if (extra.codePage == fCodePage && extra.unit == unit) return extra.byte;
  return 0;
}

VCodePageConverter::VCodePageConverter(sLONG codePage)
    : fCodePage(codePage), fTable(nexa::VMacCodePageTable::Get(codePage)) {
  if (fTable) return;
  const char* name = GetCodePageConverterName(codePage);
  if (!name) return;
  UErrorCode status = U_ZERO_ERROR;
  fConverter = ucnv_open(name, &status);
  if (U_FAILURE(status)) {
    fConverter = nullptr;
    return;
  }
  ucnv_setFromUCallBack(fConverter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setToUCallBack(fConverter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  UniChar unit = 0;
  const char sub = 0x1A;
  fSwappedControls = ToUnits(&sub, 1, &unit, 1) == 1 && unit == 0x1C;
}

VCodePageConverter::~VCodePageConverter() {
  if (fConverter) ucnv_close(fConverter);
}

sLONG VCodePageConverter::GetMaxCharSize() const {
  if (fTable) return fTable->GetBytesPerChar();
  return fConverter && ucnv_getMaxCharSize(fConverter) >= 2 ? 2 : 1;
}

sLONG VCodePageConverter::FromUnit(UniChar unit, char* outBytes) {
  if (fTable) {
    uWORD code = 0;
    if (!fTable->Encode(unit, code)) return 0;
    if (code > 0xFF) {
      outBytes[0] = char(code >> 8);
      outBytes[1] = char(code);
      return 2;
    }
    outBytes[0] = char(code);
    return 1;
  }
  if (!fConverter) return 0;
  if (fSwappedControls && (unit == 0x1A || unit == 0x1C || unit == 0x7F)) {
    outBytes[0] = char(unit);
    return 1;
  }
  if (uBYTE extra = ExtraByteOfUnit(unit)) {
    outBytes[0] = char(extra);
    return 1;
  }
  UErrorCode status = U_ZERO_ERROR;
  ucnv_reset(fConverter);
  int32_t count = ucnv_fromUChars(fConverter, outBytes, 8, reinterpret_cast<const UChar*>(&unit), 1, &status);
  return U_SUCCESS(status) ? count : 0;
}

sLONG VCodePageConverter::ToUnits(const char* bytes, sLONG count, UniChar* outUnits, sLONG capacity) {
  if (fTable) {
    sLONG produced = 0;
    for (sLONG at = 0; at < count; ++at) {
      uWORD code = uBYTE(bytes[at]);
      if (fTable->GetBytesPerChar() == 2 && fTable->IsLeadByte(uBYTE(bytes[at]))) {
        if (at + 1 >= count) return -1;
        code = uWORD(code << 8 | uBYTE(bytes[++at]));
      }
      UniChar unit = 0;
      if (!fTable->Decode(code, unit) || produced >= capacity) return -1;
      outUnits[produced++] = unit;
    }
    return produced;
  }
  if (!fConverter) return -1;
  if (count == 1 && capacity >= 1) {
    if (UniChar extra = ExtraUnitOfByte(uBYTE(bytes[0]))) {
      outUnits[0] = extra;
      return 1;
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  ucnv_reset(fConverter);
  int32_t produced =
      ucnv_toUChars(fConverter, reinterpret_cast<UChar*>(outUnits), capacity, bytes, count, &status);
  if (status == U_STRING_NOT_TERMINATED_WARNING) status = U_ZERO_ERROR;
  if (U_FAILURE(status)) return -1;
  if (fSwappedControls)
    for (int32_t i = 0; i < produced; ++i) outUnits[i] = UnswappedControl(outUnits[i]);
  return produced;
}

bool VCodePageConverter::ReadsCodeAs(uWORD code, UniChar& outUnit) const {
  return fTable && fTable->Decode(code, outUnit);
}

}  // namespace oldbox
