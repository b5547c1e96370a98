#pragma once
// A walk through Mac or ANSI bytes one character (of one or two bytes) at a time, by the
// lead bytes of a manager's script.
#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VIntlConverterData;
class VIntlMgr;

class VMultiByteCursor : public VObject {
 public:
  VMultiByteCursor() = default;
  ~VMultiByteCursor() override;
  VMultiByteCursor(const VMultiByteCursor&) = delete;
  VMultiByteCursor& operator=(const VMultiByteCursor&) = delete;

  // The manager's script decides (the default settings when null); the ANSI flag chooses
  // which lead bytes count.
  void Start(const uBYTE* text, sLONG byteLength, bool ansi, VIntlMgr* manager);
  // To the next character; false once past the last.
  bool Step();
  void Restart();
  bool IsAtLastChar() const;
  // The index of the character that starts at the byte offset (the offset just behind the last
  // character counts as one more); false for an offset inside a character or outside the text.
  // A one-byte script answers the offset itself, unchecked, as its callers expect.
  bool CharIndexAt(sLONG byteOffset, sLONG* outCharIndex);

  const uBYTE* GetCurrent() const { return fCurrent; }
  // -1 a two-byte character, 0 a one-byte one.
  sWORD GetCharType() const { return fCharType; }
  sLONG GetByteOffset() const { return fByteOffset; }
  sLONG GetCharIndex() const { return fCharIndex; }

 protected:
  // Run after each start: sets the type of the first character.
  virtual void PositionAtStart();

 private:
  bool StepSingleByte();
  bool StepTwoByte();
  void SetEndState();
  sWORD TypeAt(const uBYTE* byte) const;

  bool fTwoByte = false;
  VIntlMgr* fManager = nullptr;
  VIntlConverterData* fConverterData = nullptr;  // retained for a two-byte script only
  const uBYTE* fCurrent = nullptr;
  sWORD fCharType = 0;
  sLONG fByteOffset = 0;
  sLONG fCharIndex = 0;
  sLONG fByteLength = 0;
  const uBYTE* fStart = nullptr;
  bool fAnsi = false;
};

}  // namespace oldbox
