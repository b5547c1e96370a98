#pragma once
// The legacy byte stream: one sticky status instead of exceptions, and typed transfers in the
// byte order of the platforms on either side.
#include "legacy/toolbox/core/VObject.h"
#include "legacy/toolbox/files/VFileError.h"

namespace oldbox {

class VProgressCallBack;
class VValue;

// Status codes of the streams.
enum EStreamStatus : sWORD {
  kStreamOK = 0,
  kStreamNoMemory = 100,
  kStreamCannotLock = 103,
  kStreamEndOfData = 200,
  kStreamNotOpen = 201,
  kStreamAlreadyOpen = 202,
  kStreamCannotGrow = 203,
  kStreamHandleLocked = 204,
  kStreamNotSupported = 205,
  kStreamNotReading = 206,
  kStreamNotWriting = 207,
  kStreamNoMedium = 208,
  kStreamCannotOpenFile = 211,
  kStreamOpenReadOnlyElsewhere = 213,
  kStreamZeroBuffer = 214,
  kStreamStopped = 218,
  kStreamBadFormat = 220,
};

// Platform codes: 0 Macintosh 68K, 1 Macintosh PowerPC (both big-endian), 2 Intel.
constexpr sWORD kPlatformMac68K = 0;
constexpr sWORD kPlatformMacPPC = 1;
constexpr sWORD kPlatformIntel = 2;

// The opening, closing and raw transfer a stream of its own making gives, declared at once in
// its class.
#define QZ_TOOLBOX_STREAM_TRANSFER_OVERRIDES                 \
  sWORD OpenReading() override;                              \
  sWORD OpenWriting() override;                              \
  sWORD CloseReading() override;                             \
  sWORD CloseWriting(bool setSize) override;                 \
  sWORD DoPutData(const void* source, sLONG count) override; \
  sWORD DoGetData(void* target, sLONG* inOutCount) override

// What a stream with no size, position or search of its own answers, declared at once.
#define QZ_TOOLBOX_STREAM_UNPLACED_OVERRIDES          \
  sWORD SetSize(sLONG) override { return -2; }        \
  sWORD SetPos(sLONG) override { return -2; }         \
  sWORD SetPosByOffset(sLONG) override { return -2; } \
  sLONG FindByte(uBYTE) override { return 0; }        \
  sLONG FindWord(sWORD) override { return 0; }        \
  sLONG FindLong(sLONG) override { return 0; }

class VStream : public VObject {
 public:
  virtual sWORD OpenReading() = 0;
  virtual sWORD OpenWriting() = 0;
  virtual sWORD CloseReading() = 0;
  virtual sWORD CloseWriting(bool setSize) = 0;
  virtual sWORD DoPutData(const void* source, sLONG count) = 0;
  virtual sWORD DoGetData(void* target, sLONG* inOutCount) = 0;
  virtual sLONG GetSize() = 0;
  virtual sLONG GetPos() = 0;
  virtual sWORD SetSize(sLONG size) = 0;
  virtual sWORD SetPos(sLONG position) = 0;
  virtual sWORD SetPosByOffset(sLONG delta) = 0;
  // The 0-based position of the first byte of a match after the position, plus 1; 0 when none
  // (the value's bytes in memory order). The position does not move.
  virtual sLONG FindByte(uBYTE value) = 0;
  virtual sLONG FindWord(sWORD value) = 0;
  virtual sLONG FindLong(sLONG value) = 0;

  sWORD GetError() const { return fStatus; }
  // -1 this platform, -2 the Macintosh (PowerPC), -3 leaves that side as it is.
  void SetPlatforms(sWORD from, sWORD to);
  void GetPlatforms(sWORD* from, sWORD* to) const;
  // Bytes per character (1 or 2) on each side; -2 leaves that side.
  void SetCharSizes(sWORD from, sWORD to);
  void GetCharSizes(sWORD* from, sWORD* to) const;
  // Asked before each typed transfer with the bytes about to move; not owned.
  void SetProgressCallBack(VProgressCallBack* callback) { fProgress = callback; }
  VProgressCallBack* GetProgressCallBack() const { return fProgress; }
  VFileErrorStack& GetErrorStack() { return fErrors; }
  bool NeedsSwap() const { return (fFromPlatform == kPlatformIntel) != (fToPlatform == kPlatformIntel); }

  uBYTE GetByte();
  sWORD GetWord();
  sLONG GetLong();
  sWORD GetWords(sWORD* target, sLONG* inOutCount);
  // Raw reads: the count becomes what was delivered.
  sWORD GetData(void* target, sLONG* inOutCount);
  sWORD PutByte(uBYTE value);
  sWORD PutWord(sWORD value);
  sWORD PutLong(sLONG value);
  sWORD PutWords(const sWORD* source, sLONG count);
  sLONG8 GetLong8();
  sWORD PutLong8(sLONG8 value);
  // A real takes 10 bytes (an extended) on a 68K side, 8 (a double) on the others; a PowerPC
  // side holds its doubles big-endian.
  double GetReal();
  sWORD PutReal(double value);
  // The bytes one real takes when read.
  sLONG GetReadRealSize() const { return fFromPlatform == kPlatformMac68K ? 10 : 8; }
  // Before allocating what a stream says it holds: a length beyond the bytes left, or beyond
  // 256 MB, sets the status to 100 (and answers it) so nothing is allocated for it.
  sWORD CheckReadLength(sLONG8 bytes);
  // Reads and drops the bytes.
  sWORD SkipBytes(sLONG count);
  sWORD PutData(const void* source, sLONG count);
  // The same raw read as GetData.
  sWORD GetBytes(void* target, sLONG* inOutCount);
  sWORD PutCString(const char* text);
  sWORD GetLongs(sLONG* target, sLONG* inOutCount);
  sWORD PutLongs(const sLONG* source, sLONG count);
  // Reals of 10 bytes on a 68K side, 8 elsewhere; whole elements are counted.
  sWORD GetReals(double* target, sLONG* inOutCount);
  sWORD PutReals(const double* source, sLONG count);
  // A 32-bit length then the bytes. A new handle the caller owns, null when the read failed.
  VHandle GetHandle();
  sWORD PutHandle(VHandle handle);
  // Reads handles until one fails; the count becomes the number attempted.
  sWORD GetHandles(VHandle* target, sLONG* inOutCount);
  // One character: nothing when the two sides' sizes differ.
  sWORD GetChar(UniChar* outCharacter);
  sWORD PutChar(UniChar character);
  // Each byte as two upper-case hexadecimal digits.
  sWORD PutHex(const void* bytes, sLONG count);
  // Hexadecimal text up to the terminator (line breaks skipped) into a new handle.
  sWORD GetHexHandle(uBYTE terminator, VHandle* outHandle);
  sWORD PutValue(VValue& value, bool withKind);
  // A value read by its kind (the caller owns it); null for kinds it does not make.
  VValue* GetValue();
  sWORD PutObject(VObject& object);
  sWORD ReadObject(VObject& object);

 protected:
  // False, with the status 218, when the callback asks to stop before the bytes move.
  bool MayTransfer(sLONG bytes);
  // Raw transfers, without asking the callback.
  sWORD ReadRaw(void* target, sLONG* inOutCount);
  sWORD WriteRaw(const void* source, sLONG count);
  template <class T>
  sWORD PutSwapped(const T* source, sLONG count);

  sWORD fFromPlatform = kPlatformIntel;
  sWORD fToPlatform = kPlatformIntel;
  sWORD fFromCharSize = 1;
  sWORD fToCharSize = 1;
  sWORD fStatus = kStreamNotOpen;
  VFileErrorStack fErrors;
  VProgressCallBack* fProgress = nullptr;
};

// A stream over a handle of the memory manager; it grows the handle when writing and never
// disposes of it.
class VHandleStream : public VStream {
 public:
  // With no handle the stream makes an empty one it keeps to itself; a null *ioHandle gets a
  // new empty handle stored back.
  VHandleStream();
  explicit VHandleStream(VHandle* ioHandle);
  explicit VHandleStream(VHandle handle);
  ~VHandleStream() override;

  QZ_TOOLBOX_STREAM_TRANSFER_OVERRIDES;
  sLONG GetSize() override { return sLONG(fLogicalSize); }
  sLONG GetPos() override;
  sWORD SetSize(sLONG size) override;
  sWORD SetPos(sLONG position) override;
  sWORD SetPosByOffset(sLONG delta) override { return SetPos(sLONG(fPosition) + delta); }
  sLONG FindByte(uBYTE value) override;
  sLONG FindWord(sWORD value) override;
  sLONG FindLong(sLONG value) override;

  VHandle GetStreamHandle() const { return fHandle; }

 private:
  void Reset();

  bool fOpen = false;
  bool fWriting = false;
  bool fOwnsHandle = false;
  VHandle fHandle = nullptr;
  char* fData = nullptr;
  bool fUnlockedEmpty = false;  // an empty handle opened for writing, not locked yet
  uLONG fPosition = 0;
  uLONG fLogicalSize = 0;
  uLONG fCapacity = 0;
};

// A read-only stream over a fixed memory block.
class VPtrStream : public VStream {
 public:
  VPtrStream(const void* data, sLONG size);

  sWORD OpenReading() override;
  sWORD OpenWriting() override { return kStreamNotSupported; }
  sWORD CloseReading() override;
  sWORD CloseWriting(bool) override { return kStreamNotSupported; }
  sWORD DoPutData(const void*, sLONG) override { return kStreamNotSupported; }
  sWORD DoGetData(void* target, sLONG* inOutCount) override;
  sLONG GetSize() override { return sLONG(fSize); }
  sLONG GetPos() override;
  sWORD SetSize(sLONG) override { return kStreamNotSupported; }
  sWORD SetPos(sLONG position) override;
  sWORD SetPosByOffset(sLONG delta) override { return SetPos(sLONG(fPosition) + delta); }
  sLONG FindByte(uBYTE value) override;
  sLONG FindWord(sWORD value) override;
  sLONG FindLong(sLONG value) override;

 private:
  bool fOpen = false;
  const uBYTE* fData;
  uLONG fPosition = 0;
  uLONG fSize;
};

}  // namespace oldbox
