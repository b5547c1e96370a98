#pragma once
// The byte form in which a value cell leaves its process: one type byte, then the payload of
// that type. 16-, 32- and 64-bit integers follow the buffer's byte order; reals are 10-byte
// big-endian extended values. Reading checks every count and length against the bytes left
// and allocates nothing larger than the data can fill.
#include "language/values/ValueCellCodec.h"

namespace nexa {
class VJSONObject;
}
class VDBLanguageContext;
struct VariableDesignator;

// The buffer's error after the last append; kErrNotSerialisable for kinds without a form (the
// type byte is then in the buffer) and for an array whose block does not hold its elements
// (nothing written). The context is used for objects only.
nexa::sWORD WriteValueCell(HandleBuffer* buffer, const ValueCell* cell, const VDBLanguageContext* context = nullptr);
// The cell (owning nothing) is overwritten; kinds without a form read as undefined without
// error. On any error the cell is cleared and the error returned.
nexa::sWORD ReadValueCell(HandleBuffer* buffer, ValueCell* cell);
// Reads a cell; after a pointer, reads the following cell into `target` (else it is undefined).
nexa::sWORD ReadParameterCell(HandleBuffer* buffer, ValueCell* cell, ValueCell* target);

// A named variable: the encoded scope kind and name (the ordinary encoding: the kind byte and
// the name as a length-prefixed string), the spare byte, the two 32-bit element indexes, then
// the cell when one is given. -1 when the name cannot be encoded.
nexa::sWORD WriteVariableEntry(HandleBuffer* buffer, const VariableDesignator* variable, const ValueCell* cell,
                               const VDBLanguageContext* context = nullptr);
// Reads what WriteVariableEntry wrote; a kind other than 0 to 3 or an incomplete name fails
// the buffer (-1) with kind 1 and an empty name.
nexa::sWORD ReadVariableEntry(HandleBuffer* buffer, VariableDesignator* variable, ValueCell* cell,
                              const VDBLanguageContext* context = nullptr);

nexa::sWORD WriteUnicodeString(HandleBuffer* buffer, const TextPayload* text);
// The payload (owning nothing) receives the string.
nexa::sWORD ReadUnicodeString(HandleBuffer* buffer, TextPayload* text);
nexa::sWORD WriteObjectAsJSON(HandleBuffer* buffer, const nexa::VJSONObject* object, const VDBLanguageContext* context);
nexa::sWORD ReadObjectFromJSON(HandleBuffer* buffer, nexa::VJSONObject** object);
