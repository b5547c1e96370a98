#pragma once
#include <cstdint>
// A legacy stream over the bytes of one picture or BLOB field of a table's current record: read
// from a copy of the field, written into a handle that closing puts back into the field.
#include "legacy/toolbox/streams/VStream.h"

namespace oldbox {

// Status codes beyond the stream base's.
constexpr sWORD kRecordStreamNotWriting = 205;
constexpr sWORD kRecordStreamNotReading = 206;
constexpr sWORD kRecordStreamSizeOutsideWriting = 207;
constexpr sWORD kRecordStreamCannotRead = 208;
constexpr sWORD kRecordStreamCannotWrite = 212;

class VRecordStream : public VStream {
 public:
  VRecordStream(sWORD table, sWORD field, bool oldRecord);
  ~VRecordStream() override;

  sWORD OpenReading() override;
  sWORD OpenWriting() override;
  sWORD CloseReading() override;
  sWORD CloseWriting(bool truncate) override;
  sWORD DoPutData(const void* source, sLONG count) override;
  sWORD DoGetData(void* target, sLONG* inOutCount) override;
  sLONG GetSize() override { return fSize; }
  sLONG GetPos() override;
  sWORD SetSize(sLONG size) override;
  sWORD SetPos(sLONG position) override;
  // An offset that leaves the 32-bit range is refused like a position before the data.
  sWORD SetPosByOffset(sLONG delta) override {
    const int64_t position = int64_t(fPosition) + delta;
    return SetPos(position > INT32_MAX ? -1 : sLONG(position));
  }
  sLONG FindByte(uBYTE value) override;
  sLONG FindWord(sWORD value) override;
  sLONG FindLong(sLONG value) override;

  sLONG GetCapacity() const { return fCapacity; }
  // An engine value released after the next write.
  void SetPendingValue(sLONG value) { fPendingValue = value; }

 private:
  template <class T>
  sLONG Find(T value);

  VHandle fData = nullptr;
  char* fBytes = nullptr;
  sLONG fPosition = 0;
  sLONG fSize = 0;
  sLONG fCapacity = 0;
  sWORD fTable;
  sWORD fField;
  bool fOldRecord;
  bool fWriting = false;
  sLONG fPendingValue = 0;
};

}  // namespace oldbox
