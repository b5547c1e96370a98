#include "legacy/toolbox/engine/VEngineObject.h"

#include <cstring>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/streams/VStream.h"

namespace oldbox {

namespace {

uLONG Swapped(uLONG v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }

// A format entry of a string list of the current resource file.
void IndexedFormat(sWORD list, sLONG index, VString& out) {
  out.Clear();
  VResourceFile* file = GetHostResourceFile();
  if (index > 0 && file) file->GetIndString(out, list, sWORD(index));
}

}  // namespace

VEngineObject::VEngineObject(sWORD table, sWORD field) : fTable(table), fField(field) {}

VEngineObject::VEngineObject(VHandle formula) : fFormula(formula) {}

VEngineObject::VEngineObject(const VString& formulaText) : fFormula(NewFormulaFromText(formulaText)) {
  if (fFormula) fName.AssignValue(formulaText);
}

VEngineObject::~VEngineObject() { Dispose(); }

void VEngineObject::SetFormula(VHandle formula) {
  if (formula != fFormula) Dispose();
  fFormula = formula;
}

VHandle VEngineObject::DetachFormula() {
  VHandle formula = fFormula;
  fFormula = nullptr;
  return formula;
}

void VEngineObject::Dispose() {
  if (!fFormula) return;
  // The formula is a handle of ours: the host's service 83 runs a formula, it frees none.
  if (VMemoryMgr* memory = VMemoryMgr::Get()) memory->DisposeHandle(fFormula);
  fFormula = nullptr;
}

sLONG VEngineObject::ReadFromStream(VStream* stream, uLONG) {
  const uLONG tag = uLONG(stream->GetLong());
  uLONG form = tag;
  if (tag != kTagForm4 && tag != kTagForm5 && (Swapped(tag) == kTagForm4 || Swapped(tag) == kTagForm5)) {
    form = Swapped(tag);
    sWORD from = 0, to = 0;
    stream->GetPlatforms(&from, &to);
    stream->SetPlatforms(from == kPlatformIntel ? kPlatformMacPPC : kPlatformIntel, to);
  }
  if (form != kTagForm4 && form != kTagForm5) return stream->GetError();
  fTable = stream->GetWord();
  fField = stream->GetWord();
  fDateFormat = fTimeFormat = 0;
  if (form == kTagForm4) {
    const sWORD code = stream->GetWord();
    if (code >= 100 && code <= 198) fDateFormat = code - 100;
    if (code >= 200 && code <= 298) fTimeFormat = code - 200;
  } else {
    fDateFormat = stream->GetByte();
    fTimeFormat = stream->GetByte();
  }
  fFormat.ReadFromStream(stream, 0);
  const sLONG size = stream->GetLong();
  Dispose();
  if (stream->GetError() == 0 && size > 0) {
    // A length the stream cannot hold is refused before anything is allocated for it.
    if (stream->CheckReadLength(size) != kStreamOK) return stream->GetError();
    VMemoryMgr* memory = VMemoryMgr::Get();
    VHandle formula = memory ? memory->NewHandle(size, 0) : nullptr;
    if (!formula) return kStreamNoMemory;
    sLONG count = size;
    stream->GetData(memory->LockHandle(formula), &count);
    memory->UnlockHandle(formula);
    if (stream->GetError() != 0 || count != size) {
      memory->DisposeHandle(formula);
      return stream->GetError() ? sLONG(stream->GetError()) : sLONG(kStreamEndOfData);
    }
    // The formula is its text: bytes, the same in either byte order.
    fFormula = formula;
  }
  return stream->GetError();
}

sLONG VEngineObject::WriteToStream(VStream* stream, uLONG) {
  stream->PutLong(sLONG(kTagForm5));
  stream->PutWord(fTable);
  stream->PutWord(fField);
  stream->PutByte(uBYTE(fDateFormat));
  stream->PutByte(uBYTE(fTimeFormat));
  fFormat.WriteToStream(stream, 0);
  VMemoryMgr* memory = VMemoryMgr::Get();
  const sLONG size = fFormula && memory ? memory->GetHandleSize(fFormula) : 0;
  stream->PutLong(size);
  if (size > 0) {
    stream->PutData(memory->LockHandle(fFormula), size);
    memory->UnlockHandle(fFormula);
  }
  return stream->GetError();
}

void VEngineObject::GetDateFormat(VString& out) const { IndexedFormat(kDateFormatsList, fDateFormat, out); }

void VEngineObject::GetTimeFormat(VString& out) const { IndexedFormat(kTimeFormatsList, fTimeFormat, out); }

void VEngineObject::RefreshName() {
  if (fFormula) {
    // The formula keeps its text (Mac set): that text is its name.
    VMemoryMgr* memory = VMemoryMgr::Get();
    const sLONG size = memory->GetHandleSize(fFormula);
    fName.FromBlockInCharSet(memory->LockHandle(fFormula), 0, size > 255 ? 255 : size, kCharSetMac, nullptr);
    memory->UnlockHandle(fFormula);
    return;
  }
  VEngine::GetHostFieldName(fName, fTable, fField);
}

VHandle VEngineObject::NewFormulaFromText(const VString& text) {
  uBYTE bytes[256];
  if (!VEngine::FormulaTextToHostBytes(text, bytes)) return nullptr;
  VMemoryMgr* memory = VMemoryMgr::Get();
  return memory ? memory->NewHandleFromData(bytes + 1, bytes[0]) : nullptr;
}

}  // namespace oldbox
