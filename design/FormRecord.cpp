#include "design/FormRecord.h"

#include <cstring>

#include "design/LayoutChunkIO.h"
#include "forms/records/VFormList.h"
#include "lists/PropertyBagUtilities.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

namespace {

sLONG GetBE32(const uBYTE* p) { return sLONG(uLONG(p[0]) << 24 | uLONG(p[1]) << 16 | uLONG(p[2]) << 8 | p[3]); }
uWORD GetBE16(const uBYTE* p) { return uWORD(p[0] << 8 | p[1]); }
void PutBE32(uBYTE* p, sLONG v) {
  for (int i = 0; i < 4; ++i) p[i] = uBYTE(uLONG(v) >> (24 - 8 * i));
}
void PutBE16(uBYTE* p, uWORD v) {
  p[0] = uBYTE(v >> 8);
  p[1] = uBYTE(v);
}

// The bag's 32-bit keys and the fields they hold.
struct LongKey {
  const char* key;
  sLONG FormRecord::*field;
};
constexpr LongKey kLongKeys[] = {
    {"menubarID", &FormRecord::menuBarId}, {"leftMargin", &FormRecord::leftMargin},
    {"rightMargin", &FormRecord::rightMargin}, {"modifpass", &FormRecord::modificationPass},
    {"codepass", &FormRecord::codePass}, {"helpID", &FormRecord::helpId},
    {"labelMargin", &FormRecord::labelMargin}, {"breakCount", &FormRecord::breakCount},
    {"headerCount", &FormRecord::headerCount},
};
// The view flags by key, in their stored order.
constexpr const char* kViewKeys[kViewFlagCount] = {"showRulers", "showMaster",    "showGrid",
                                                   "showTaquets", "showLabels",   "showLimits",
                                                   "showPaper",   "showInheritedForm", "hautenbas"};

// A value equal to its default (0 or false) is not stored.
void PutLong(VValueBag& bag, const char* key, sLONG value) {
  if (value != 0) bag.SetLong(VString(key), value);
}
void PutBool(VValueBag& bag, const char* key, bool value) {
  if (value) bag.SetBool(VString(key), true);
}
sLONG TakeLong(const VValueBag& bag, const char* key) {
  sLONG value = 0;
  GetLongFromBag(bag, VString(key), value);
  return value;
}
bool TakeBool(const VValueBag& bag, const char* key) {
  bool value = false;
  if (bag.GetBool(VString(key), value)) return value;
  return TakeLong(bag, key) != 0;
}

void ReadPrintData(LayoutChunkReader& chunk, FormRecord& record) {
  chunk.Bytes(record.printRecord, sizeof record.printRecord);
  sLONG length = 0;
  chunk.Long(length);
  if (chunk.Error() != 0) return;
  // The length is checked against the chunk before the block is made.
  if (length < 0 || length > chunk.BytesLeft()) {
    chunk.Fail(kIFFShortChunk);
    return;
  }
  if (length == 0) {
    record.printData.reset();
    return;
  }
  auto data = std::make_shared<std::vector<uBYTE>>(size_t(length));
  chunk.Bytes(data->data(), length);
  if (chunk.Error() == 0) record.printData = std::move(data);
}

}  // namespace

void FormRecord::Reset() {
  leftToRight = 1;
  version = 0;
  menuBarId = leftMargin = rightMargin = modificationPass = codePass = labelMargin = helpId = 0;
  formKind = 0;
  hiliteMode = scaleType = exported = 0;
  std::memset(printRecord, 0, sizeof printRecord);
  std::memset(viewFlags, 0, sizeof viewFlags);
  breakCount = headerCount = 0;
  std::memset(markers, 0, sizeof markers);
  currentLayer = 0;
  for (int i = 0; i < 10; ++i) layerVisible[i] = layerPickable[i] = 1;
}

void FormRecord::FromDescriptor(const uBYTE* d, sWORD lastMarker) {
  version = 2;
  sLONG* longs[] = {&menuBarId, &leftMargin, &rightMargin, &modificationPass, &codePass, &labelMargin};
  for (int i = 0; i < 6; ++i) *longs[i] = GetBE32(d + 40 + 4 * i);
  helpId = GetBE32(d + 64);
  const sWORD kind = sWORD(GetBE16(d + 88));
  formKind = kind >= 0 && kind <= 6 ? kind : 1;
  hiliteMode = d[90];
  scaleType = d[91];
  std::memcpy(printRecord, d + 92, sizeof printRecord);
  std::memcpy(viewFlags, d + 212, sizeof viewFlags);
  leftToRight = viewFlags[kViewTopToBottom] ? 0 : 1;
  exported = d[223] != 0;
  breakCount = GetBE32(d + 228);
  headerCount = GetBE32(d + 232);
  for (int i = 0; i < 22; ++i) markers[i] = GetBE16(d + 236 + 2 * i);
  markers[22] = uWORD(lastMarker);
}

void FormRecord::FromFormInfo(const VFormInfo& info) { FromDescriptor(info.GetDescriptor(), info.GetTrailingWord()); }

void FormRecord::ToDescriptor(uBYTE* d) const {
  const sLONG longs[] = {menuBarId, leftMargin, rightMargin, modificationPass, codePass, labelMargin};
  for (int i = 0; i < 6; ++i) PutBE32(d + 40 + 4 * i, longs[i]);
  PutBE32(d + 64, helpId);
  PutBE16(d + 88, uWORD(formKind));
  d[90] = hiliteMode;
  d[91] = scaleType;
  std::memcpy(d + 92, printRecord, sizeof printRecord);
  std::memcpy(d + 212, viewFlags, sizeof viewFlags);
  d[220] = leftToRight ? 0 : 1;
  d[221] = d[222] = 0;
  d[223] = exported ? 1 : 0;
  PutBE32(d + 228, breakCount);
  PutBE32(d + 232, headerCount);
  for (int i = 0; i < 22; ++i) PutBE16(d + 236 + 2 * i, markers[i]);
}

// --- 'Layr' ----------------------------------------------------------------------------------------

sLONG FormRecord::WriteLayers(LayoutChunkWriter& chunk) const {
  chunk.Word(10);
  chunk.Byte(currentLayer);
  for (int i = 0; i < 10 && chunk.Error() == 0; ++i) {
    chunk.Byte(layerVisible[i]);
    chunk.Byte(layerPickable[i]);
    chunk.PString(layerNames[i]);
  }
  return chunk.Error();
}

sLONG FormRecord::ReadLayers(LayoutChunkReader& chunk) {
  sWORD count = 0;
  chunk.Word(count);  // always ten layers follow
  chunk.Byte(currentLayer);
  if (currentLayer > 9) currentLayer = 0;
  // Older layouts end the chunk early: the layers they lack keep their state.
  for (int i = 0; i < 10 && chunk.More(); ++i) {
    chunk.Byte(layerVisible[i]);
    chunk.Byte(layerPickable[i]);
    chunk.PString(layerNames[i], 255);
  }
  return chunk.Error();
}

// --- 'Rfor' ----------------------------------------------------------------------------------------

sLONG FormRecord::WriteFormRecord(LayoutChunkWriter& chunk) const {
  if (version < 1) return 0;
  VValueBag bag;
  bag.SetLong(VString("infoVersion"), 1);
  for (const LongKey& k : kLongKeys) PutLong(bag, k.key, this->*k.field);
  PutLong(bag, "typeEchel", scaleType);
  PutLong(bag, "hiliteMode", hiliteMode);
  PutLong(bag, "formKind", formKind);
  PutBool(bag, "exported", exported != 0);
  for (int i = 0; i < kViewFlagCount; ++i) {
    const bool value = i == kViewTopToBottom ? !leftToRight : viewFlags[i] != 0;
    PutBool(bag, kViewKeys[i], value);
  }
  for (int i = 0; i < 23; ++i) {
    VValueBag* element = bag.AddElement(VString("lineArray"));
    if (!element) continue;
    PutLong(*element, "index", i);
    PutLong(*element, "value", markers[i]);
  }
  VPtrStream stream;
  stream.OpenWriting();
  const VError err = bag.WriteToStream(&stream);
  stream.CloseWriting();
  if (err != VE_OK) return kIFFClientError;
  chunk.Long(2);
  chunk.Long(sLONG(stream.GetDataSize()));
  chunk.Bytes(stream.GetDataPtr(), sLONG(stream.GetDataSize()));
  chunk.Bytes(printRecord, sizeof printRecord);
  const sLONG length = printData ? sLONG(printData->size()) : 0;
  chunk.Long(length);
  if (length > 0) chunk.Bytes(printData->data(), length);
  return chunk.Error();
}

sLONG FormRecord::ReadFormRecord(LayoutChunkReader& chunk) {
  sLONG read = 0;
  chunk.Long(read);
  if (chunk.Error() != 0) return chunk.Error();
  if (read == 1) {
    for (sLONG* v : {&menuBarId, &leftMargin, &rightMargin, &modificationPass, &codePass, &labelMargin, &helpId})
      chunk.Long(*v);
    chunk.Word(formKind);
    chunk.Byte(hiliteMode);
    chunk.Byte(scaleType);
    ReadPrintData(chunk, *this);
    chunk.Bytes(viewFlags, kViewFlagCount);
    leftToRight = viewFlags[kViewTopToBottom] ? 0 : 1;
    chunk.Long(breakCount);
    chunk.Long(headerCount);
    for (uWORD& m : markers) {
      sWORD w = 0;
      chunk.Word(w);
      m = uWORD(w);
    }
  } else if (read == 2) {
    sLONG length = 0;
    chunk.Long(length);
    if (chunk.Error() == 0 && (length < 0 || length > chunk.BytesLeft())) chunk.Fail(kIFFShortChunk);
    if (chunk.Error() != 0) return chunk.Error();
    std::vector<uBYTE> bytes(static_cast<size_t>(length));
    chunk.Bytes(bytes.data(), length);
    if (chunk.Error() != 0) return chunk.Error();
    VValueBag bag;
    VConstPtrStream stream(bytes.data(), bytes.size());
    stream.OpenReading();
    if (length > 0 && bag.ReadFromStream(&stream) == VE_OK) {
      for (const LongKey& k : kLongKeys) this->*k.field = TakeLong(bag, k.key);
      const sLONG scale = TakeLong(bag, "typeEchel");
      scaleType = scale == 1 || scale == 2 ? uBYTE(scale) : 0;
      hiliteMode = uBYTE(TakeLong(bag, "hiliteMode"));
      formKind = sWORD(TakeLong(bag, "formKind"));
      exported = TakeBool(bag, "exported") ? 1 : 0;
      for (int i = 0; i < kViewFlagCount; ++i) viewFlags[i] = TakeBool(bag, kViewKeys[i]) ? 1 : 0;
      leftToRight = viewFlags[kViewTopToBottom] ? 0 : 1;
      std::memset(markers, 0, sizeof markers);
      if (const VBagArray* lines = bag.GetElements(VString("lineArray"))) {
        for (VIndex i = 1; i <= lines->GetCount(); ++i) {
          const VValueBag* element = lines->GetNth(i);
          // Attributes at their default are not stored: marker 0 comes without its index, a
          // marker at 0 without its value.
          if (!element) continue;
          const sLONG index = TakeLong(*element, "index");
          const sLONG value = TakeLong(*element, "value");
          if (index >= 0 && index <= 22) markers[index] = uWORD(value);
        }
      }
    }
    ReadPrintData(chunk, *this);
  } else {
    // Not a record this reader knows (an older layout of the chunk): the descriptor stands in.
    return kIFFBadForm;
  }
  if (chunk.Error() == 0) version = read;
  return chunk.Error();
}
