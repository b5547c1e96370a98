#pragma once
// The byte form in which a value cell leaves its process: one type byte, then the payload of
// that type. 16-, 32- and 64-bit integers follow the buffer's byte order; reals are 10-byte
// big-endian extended values. Reading checks every count and length against the bytes left
// and allocates nothing larger than the data can fill.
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

// The buffer's error after the last append; kErrNotSerialisable for kinds without a form (the
// type byte is then in the buffer) and for an array whose block does not hold its elements
// (nothing written). The context is used for objects only.
nexa::sWORD WriteValueCell(HandleBuffer* buffer, const ValueCell* cell, const VDBLanguageContext* context = nullptr);
// The cell (owning nothing) is overwritten; kinds without a form read as undefined without
// error. On any error the cell is cleared and the error returned.
nexa::sWORD ReadValueCell(HandleBuffer* buffer, ValueCell* cell);
// Reads a cell; after a pointer, reads the following cell into `target` (else it is undefined).
nexa::sWORD ReadParameterCell(HandleBuffer* buffer, ValueCell* cell, ValueCell* target);

nexa::sWORD WriteUnicodeString(HandleBuffer* buffer, const TextPayload* text);
// The payload (owning nothing) receives the string.
nexa::sWORD ReadUnicodeString(HandleBuffer* buffer, TextPayload* text);
nexa::sWORD WriteObjectAsJSON(HandleBuffer* buffer, const nexa::VJSONObject* object, const VDBLanguageContext* context);
nexa::sWORD ReadObjectFromJSON(HandleBuffer* buffer, nexa::VJSONObject** object);
