#include "legacy/toolbox/intl/VMultiByteCursor.h"

#include "legacy/toolbox/intl/VIntlConverterData.h"
#include "legacy/toolbox/intl/VIntlManagerRoot.h"

namespace oldbox {

VMultiByteCursor::~VMultiByteCursor() {
  if (fConverterData) fConverterData->Release();
}

void VMultiByteCursor::Start(const uBYTE* text, sLONG byteLength, bool ansi, VIntlMgr* manager) {
  if (fConverterData) fConverterData->Release();
  fConverterData = nullptr;
  fManager = manager ? manager : GetDefaultIntlMgr();
  fStart = text;
  fByteLength = byteLength > 0 ? byteLength : 0;
  fAnsi = ansi;
  VIntlConverterData* data = fManager ? fManager->GetConverterData() : nullptr;
  fTwoByte = data && data->GetCharSize() == 2;
  if (fTwoByte) {
    fConverterData = data;
    fConverterData->Retain();
  }
  Restart();
}

void VMultiByteCursor::Restart() {
  fCurrent = fByteLength > 0 ? fStart : nullptr;
  fByteOffset = 0;
  fCharIndex = 0;
  fCharType = 0;
  PositionAtStart();
}

void VMultiByteCursor::PositionAtStart() { fCharType = fCurrent ? TypeAt(fCurrent) : 0; }

sWORD VMultiByteCursor::TypeAt(const uBYTE* byte) const {
  return fConverterData && fConverterData->IsLeadByte(byte, fAnsi) ? -1 : 0;
}

void VMultiByteCursor::SetEndState() {
  fCharIndex = -1;
  fByteOffset = -1;
  fCurrent = nullptr;
  fCharType = 0;
}

bool VMultiByteCursor::Step() { return fTwoByte ? StepTwoByte() : StepSingleByte(); }

bool VMultiByteCursor::StepSingleByte() {
  if (!fCurrent) return false;
  if (++fByteOffset >= fByteLength) {
    SetEndState();
    return false;
  }
  ++fCharIndex;
  ++fCurrent;
  return true;
}

bool VMultiByteCursor::StepTwoByte() {
  if (!fCurrent) return false;
  const sLONG size = fCharType == -1 ? 2 : 1;
  if (fByteOffset + size >= fByteLength) {
    SetEndState();
    return false;
  }
  fCurrent += size;
  fByteOffset += size;
  ++fCharIndex;
  fCharType = TypeAt(fCurrent);
  return true;
}

bool VMultiByteCursor::IsAtLastChar() const {
  return fCurrent && fByteOffset + (fCharType == -1 ? 2 : 1) >= fByteLength;
}

bool VMultiByteCursor::CharIndexAt(sLONG byteOffset, sLONG* outCharIndex) {
  *outCharIndex = 0;
  if (!fConverterData) {
    *outCharIndex = byteOffset;
    return true;
  }
  Restart();
  if (byteOffset < 0 || byteOffset > fByteLength) return false;
  for (;;) {
    if (fByteOffset == byteOffset) {
      *outCharIndex = fCharIndex;
      return true;
    }
    if (IsAtLastChar() && byteOffset == fByteOffset + (fCharType == -1 ? 2 : 1)) {
      *outCharIndex = fCharIndex + 1;
      return true;
    }
    if (!Step()) return false;
  }
}

}  // namespace oldbox
