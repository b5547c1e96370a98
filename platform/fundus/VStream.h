#pragma once
#include "platform/fundus/VMemory.h"
#include "platform/fundus/VValue.h"

namespace nexa {

class VString;

// The raw transfers a stream of its own making gives (opening and closing either way, and the
// data), declared at once in its class, which defines them.
#define QZ_STREAM_TRANSFER_OVERRIDES                                    \
  nexa::VError DoOpenReading() override;                                \
  nexa::VError DoOpenWriting() override;                                \
  nexa::VError DoCloseReading() override;                               \
  nexa::VError DoCloseWriting(bool setSize) override;                   \
  nexa::VError DoPutData(const void* data, nexa::VSize count) override; \
  nexa::VError DoGetData(void* buffer, nexa::VSize* ioCount) override

// The transfers of a stream over memory that grows as it is written, its logical size in a
// member `fSize`; the class defines all but the size.
#define QZ_MEMORY_STREAM_OVERRIDES                                      \
  nexa::VError DoCloseWriting(bool setSize) override;                   \
  nexa::VError DoPutData(const void* data, nexa::VSize count) override; \
  nexa::VError DoGetData(void* buffer, nexa::VSize* ioCount) override;  \
  nexa::sLONG8 DoGetSize() override { return nexa::sLONG8(fSize); }     \
  nexa::VError DoSetSize(nexa::sLONG8 size) override;                   \
  nexa::VError DoSetPos(nexa::sLONG8 pos) override

// A byte stream. Concrete streams supply the raw transfer (Do... operations); this class adds
// what every stream shares:
// - one error that sticks: after a failure every transfer does nothing and answers the same
//   error until ResetLastError (or the next open);
// - typed transfers of integers, reals, strings and values. 16-, 32- and 64-bit integers and
//   8-byte reals are in the writer's own byte order unless swapping is on (SetNeedSwap, or
//   SetBigEndian / SetLittleEndian); 80-bit extended reals are big-endian whatever the setting;
// - a position counted from 0.
// A read that finds fewer bytes than asked answers VE_STREAM_EOF and zero-fills what it could
// not deliver; typed reads then give 0, never leftover bytes.
class VStream : public VObject {
 public:
  VStream();
  ~VStream() override;
  VStream(const VStream&) = delete;
  VStream& operator=(const VStream&) = delete;

  // Opening starts at position 0 and clears the error. Closing answers the first error met.
  VError OpenReading();
  VError OpenWriting();
  VError CloseReading();
  // setSize: the medium is cut to the logical size (what was written).
  VError CloseWriting(bool setSize = true);
  bool IsReading() const { return fMode == Mode::kReading; }
  bool IsWriting() const { return fMode == Mode::kWriting; }

  // Byte order.
  void SetNeedSwap(bool swap) { fNeedSwap = swap; }
  bool NeedSwap() const { return fNeedSwap; }
  void SetBigEndian();
  void SetLittleEndian();
  bool IsBigEndian() const;

  VError GetLastError() const { return fError; }
  void ResetLastError() { fError = VE_OK; }

  sLONG8 GetPos() const { return fPos; }
  VError SetPos(sLONG8 pos);
  VError SetPosByOffset(sLONG8 offset);
  sLONG8 GetSize();
  VError SetSize(sLONG8 size);
  sLONG8 GetRemaining();  // bytes from the position to the end; 0 past it
  VError Flush();

  // Raw bytes.
  VError PutData(const void* data, VSize count);
  // Short reads deliver what there is, answer VE_STREAM_EOF and zero-fill the rest.
  VError GetData(void* buffer, VSize count, VSize* outRead = nullptr);
  VError GetData(void* buffer, VSize* ioCount);
  // Moves over count bytes while reading; VE_STREAM_EOF when fewer remain.
  VError Skip(sLONG8 count);

  // Typed writes.
  VError PutByte(uBYTE value);
  VError PutWord(sWORD value);
  VError PutLong(sLONG value);
  VError PutLong8(sLONG8 value);
  VError PutReal(Real value);    // 8-byte IEEE double
  VError PutReal80(Real value);  // 10-byte big-endian extended
  VError PutWords(const sWORD* values, VSize count);
  VError PutLongs(const sLONG* values, VSize count);
  VError PutString(const VString& text);
  // A 32-bit length and the bytes; a null handle is written as length 0.
  VError PutHandle(VHandle handle);

  // Typed reads: the value (0 on failure) or the error with the value through out.
  uBYTE GetByte();
  sWORD GetWord();
  sLONG GetLong();
  sLONG8 GetLong8();
  Real GetReal();
  Real GetReal80();
  VError GetByte(uBYTE& out);
  VError GetWord(sWORD& out);
  VError GetLong(sLONG& out);
  VError GetLong8(sLONG8& out);
  VError GetReal(Real& out);
  VError GetReal80(Real& out);
  // Counts are in elements; after the read *ioCount holds the whole elements delivered.
  VError GetWords(sWORD* values, VSize* ioCount);
  VError GetLongs(sLONG* values, VSize* ioCount);
  VError GetString(VString& out);
  // A new handle with the bytes (null for length 0).
  VError GetHandle(VHandle* outHandle);

  // Values. The stream form: the kind (16 bits), a null flag byte, then unless null the value's
  // own form (WriteToStream).
  VError PutValue(const VValue& value);
  // A new value of the kind read, or null with GetLastError telling why (an unknown kind is
  // VE_STREAM_BAD_DATA).
  VValue* GetValue();
  // Reads into an existing value; the kind read must be the value's.
  VError GetValue(VValue& value);

  // Makes values of a kind for GetValue. Kinds of higher layers (pictures...) register here.
  using ValueCreator = VValue* (*)();
  static void RegisterValueCreator(ValueKind kind, ValueCreator creator);
  static VValue* CreateValue(ValueKind kind);  // null when the kind has no creator

 protected:
  // Raw transfer at GetPos(). DoGetData sets *ioCount to the bytes delivered; a short count with
  // VE_OK is taken as the end of data.
  virtual VError DoOpenReading() { return VE_OK; }
  virtual VError DoOpenWriting() { return VE_OK; }
  virtual VError DoCloseReading() { return VE_OK; }
  virtual VError DoCloseWriting(bool /*setSize*/) { return VE_OK; }
  virtual VError DoPutData(const void* data, VSize count) = 0;
  virtual VError DoGetData(void* buffer, VSize* ioCount) = 0;
  virtual sLONG8 DoGetSize() = 0;
  virtual VError DoSetSize(sLONG8 size) = 0;
  virtual VError DoSetPos(sLONG8 /*pos*/) { return VE_OK; }
  virtual VError DoFlush() { return VE_OK; }

  // For destructors of concrete streams: closes whatever is open.
  void CloseAny();
  VError SetError(VError err);  // keeps the first error; answers the error in place

 private:
  enum class Mode { kClosed, kReading, kWriting };
  VError CanRead();
  VError CanWrite();
  VError GetSwapped(void* out, VSize size);
  VError PutSwapped(const void* in, VSize size);
  VError ReadValueBody(VValue& value);  // after the kind
  template <class T>
  T ReadOrZero();

  Mode fMode = Mode::kClosed;
  bool fNeedSwap = false;
  sLONG8 fPos = 0;
  VError fError = VE_OK;
};

}  // namespace nexa
