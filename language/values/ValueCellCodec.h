#pragma once
// The one encoder and decoder of the value cell byte form, shared by the handle-buffer form and
// the stream form. The two differ only in small ways, named by CellForm.
#include "language/values/ValueCell.h"
#include "runtime/HandleBuffer.h"

namespace nexa {
class VJSONObject;
}
class VDBLanguageContext;

// Returned after the type byte for kinds that have no serialised form.
constexpr nexa::sWORD kErrNotSerialisable = 59;
// The buffer's error for a read past the data.
constexpr nexa::sWORD kErrReadPastEnd = -1;

bool IsSerialisableValueType(uint8_t type);

struct CellForm {
  // A table/field pointer writes its table number (byte 4) before its field number (byte 2).
  bool tableFirstPointers;
  // A negative text, picture or object count reads as empty rather than as bad data.
  bool negativeCountsAreEmpty;
};

constexpr CellForm kBufferCellForm = {false, false};
constexpr CellForm kStreamCellForm = {true, true};

// Where a decoder takes its bytes from. Failures stick: once failed, reads give zeros.
class CellSource {
 public:
  enum class Failure { kNone, kPastEnd, kMemory, kSource };

  virtual ~CellSource() = default;
  // False (and failed) when the bytes are not all there.
  virtual bool Read(void* destination, nexa::sLONG8 count) = 0;
  // Bytes left to read; counts in the data are checked against it before anything is made.
  virtual nexa::sLONG8 Remaining() = 0;
  virtual bool Swap() const = 0;
  virtual void Fail(Failure failure);

  bool Failed() const { return fFailure != Failure::kNone; }
  Failure GetFailure() const { return fFailure; }

  uint8_t Byte();
  nexa::sWORD Word();
  nexa::sLONG Long();
  nexa::sLONG8 Long8();

 protected:
  Failure fFailure = Failure::kNone;
};

// A source over a HandleBuffer; its failures become the buffer's sticky error.
class HandleBufferSource final : public CellSource {
 public:
  explicit HandleBufferSource(HandleBuffer* buffer);
  bool Read(void* destination, nexa::sLONG8 count) override;
  nexa::sLONG8 Remaining() override;
  bool Swap() const override { return fBuffer->swap != 0; }
  void Fail(Failure failure) override;

 private:
  HandleBuffer* fBuffer;
};

// Encoding appends to a buffer (whose swap flag sets the order) and answers the buffer's error,
// kErrNotSerialisable for kinds without a form, or kErrNotStored for an object without text.
nexa::sWORD EncodeValueCell(HandleBuffer* buffer, const ValueCell* cell, const VDBLanguageContext* context,
                            const CellForm& form);
nexa::sWORD EncodeUnicodeString(HandleBuffer* buffer, const TextPayload* text);
nexa::sWORD EncodeObject(HandleBuffer* buffer, const nexa::VJSONObject* object, const VDBLanguageContext* context);

// Decoding fills a cell that owns nothing; on failure the cell is cleared (undefined). Kinds
// without a form read as undefined.
bool DecodeValueCell(CellSource& source, ValueCell* cell, const CellForm& form);
bool DecodeUnicodeString(CellSource& source, TextPayload* text, const CellForm& form);
bool DecodeObject(CellSource& source, nexa::VJSONObject** object, const CellForm& form);
