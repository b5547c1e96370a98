#pragma once
// Values between value cells and the toolbox's JSON model. The language's objects (kind 38) are
// toolbox JSON objects; a pointer (kind 23) travels as a VJSONObject_pointer, which the
// language's own writer and cloner resolve to the value it designates.
//
// Results of the cell conversions: 0, -2 kind not handled, -3 out of memory.
#include <string_view>

#include "language/values/ValueCell.h"

namespace nexa {
class VJSONObject;
class VJSONValue;
class VJSONWriter;
class VString;
}  // namespace nexa

// Arrays give a JSON array of their elements 1..count (element zero is not exported); times give
// milliseconds; dates the toolbox's JSON date string at midnight, UTC or local. Kinds without a
// JSON form (undefined, pictures, BLOBs, two-dimensional and 64-bit integer arrays...) give -2
// and leave the value untouched.
nexa::sWORD ValueCellToJSONValue(const ValueCell* cell, nexa::VJSONValue& out, bool localDates);

// Gives a property of the object a text, a number or a boolean as Set object property gives it,
// writing over the value it holds where that is one of those too; false, with nothing done, for a
// value of another kind.
bool SetPlainProperty(nexa::VJSONObject* object, std::u16string_view name, const ValueCell* value);

// Into a cell that keeps its kind; an undefined cell takes the JSON value's kind (a JSON array
// gives -2). The cell's previous contents are not released: `taken` tells that new owned storage
// was written over them, and the caller releases them from a raw copy taken before the call.
nexa::sWORD JSONValueToValueCell(const nexa::VJSONValue& value, ValueCell* cell, bool localDates, bool* taken);

// The cell as JSON text with the writer's formatting. Kinds without a form give the toolbox
// error 3 of 'nexa', pushed on the task's error stack.
nexa::VError StringifyValueCell(nexa::VJSONWriter& writer, const ValueCell* cell, nexa::VString& out);

// The language's type for a JSON value kind: 0 -> 255, true and false -> 6, string -> 2,
// number -> 1, object -> 38, array -> 39, others -> 5.
uint8_t JSONTypeToValueType(nexa::sWORD jsonKind);

// Replaces the object of an object cell by a deep clone; true when no clone failed (and for a
// cell without object).
bool CloneObjectValue(ValueCell* cell);
// A deep copy into `target` (which owns nothing) that shares no object with the source.
bool CopyValueCellCloningObjects(const ValueCell* source, ValueCell* target);
