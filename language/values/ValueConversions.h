#pragma once
// Conversions of value cells: numeric and boolean reads, the typed assignment that keeps a
// target's kind, the three text kinds (string, legacy text, Unicode text) and BLOB sizing.
// Results: 0, -2 kind not handled, -3 out of memory, -4 data not stored, -7 position out of
// range, -8 empty replacement text.
#include <string>

#include "language/values/ValueCell.h"

// Options of assignments and element writes.
enum : nexa::sLONG {
  kAssignNewStamp = 1,
  kAssignTake = 2,            // the source's storage moves into the target
  kAssignConvert = 4,         // the source may be converted to the target's kind
  kAssignBooleanNumbers = 8,  // booleans and numbers convert into each other
  kConvertBlobToPicture = 16,
};

// Numeric and boolean reads: true when the cell's kind is accepted (the value is 0 otherwise).
// `flag` lets booleans and numbers convert into each other.
bool ValueCellToLong(const ValueCell* cell, nexa::sLONG* out, bool flag);
bool ValueCellToInteger(const ValueCell* cell, nexa::sWORD* out, bool flag);
bool ValueCellToReal(const ValueCell* cell, double* out, bool flag);
bool ValueCellToLong8(const ValueCell* cell, nexa::sLONG8* out, bool flag);
bool ValueCellToBoolean(const ValueCell* cell, bool* out, bool flag);
nexa::sLONG ValueCellToLongOrZero(const ValueCell* cell);
bool RealsEqualWithin(double a, double b, double epsilon);
bool RealsNearlyEqual(double a, double b);

// Typed assignment: the target keeps its kind and the source is converted into it.
bool AssignValueCellConverted(const ValueCell* source, ValueCell* target, bool allowBoolean, bool cutFlag);
// The assignment of variables and data sources; flags kAssignTake, kAssignConvert,
// kAssignBooleanNumbers. In take mode the source is consumed whatever the result.
nexa::sWORD AssignValueCell(ValueCell* target, ValueCell* source, bool allowKindChange, nexa::sLONG flags);
nexa::sWORD CopyArrayByElements(const ValueCell* source, ValueCell* target);
// The target (holding nothing) becomes a new cell of that type; false leaves it undefined.
bool ConvertValueCellToType(const ValueCell* source, ValueCell* target, uint8_t type, nexa::sLONG width,
                            nexa::sLONG flags);

// Text.
bool TextCellToString(const ValueCell* cell, nexa::VString& out);
// Capacity counts the length byte. Without cutFlag a text that does not fit gives false and
// leaves the buffer alone; with it the text is cut without splitting a character.
bool TextCellToPString(const ValueCell* cell, uint8_t* buffer, nexa::sLONG capacity, bool cutFlag);
bool CopyBytesToPString(const void* bytes, nexa::sLONG count, uint8_t* buffer, nexa::sLONG capacity, bool cutFlag);
bool TextCellToHandle(const ValueCell* cell, Handle* out);
// The text of any text kind in the legacy character set.
bool TextCellToBytes(const ValueCell* cell, std::string& out);
nexa::sWORD GetValueCellTextLength(const ValueCell* cell, nexa::sLONG* out, bool unicode);
nexa::sWORD GetTextCharacterCell(const ValueCell* cell, nexa::sLONG position, ValueCell* out, bool unicode);
// The character at a 1-based position of a text, as text of the text's own kind (Unicode for a
// Unicode text), as the index postfix reads it: 0, or the error with `out` left undefined.
nexa::sWORD GetTextCharacterAt(const ValueCell* text, nexa::sLONG position, ValueCell* out);
nexa::sWORD SetTextCharacter(ValueCell* cell, nexa::sLONG position, const ValueCell* character, bool unicode);
// A type-24 cell keeps its declared length; any other cell (owning nothing) becomes legacy text.
bool SetTextCellFromPString(ValueCell* cell, const uint8_t* pstring);
void FixPStringLength(uint8_t* pstring, nexa::sLONG maximum);
nexa::sWORD ConvertValueCellTextKind(bool toUnicode, ValueCell* cell, bool releaseOld, bool* converted);
bool NeedsTextKindConversion(bool toUnicode, const ValueCell* cell);
bool MakeValueCellTextsExact(ValueCell* cell);
void ClampTextPayload(TextPayload* payload);

// BLOB: resizes (making the block when needed); `fill` sets the added bytes.
nexa::sWORD SetBlobSize(ValueCell* cell, nexa::sLONG size, bool fill, uint8_t fillByte);
