#pragma once
// Fields dragged onto a form editor (from the structure, the explorer or any other list of
// fields): what the drag's scrap holds of them. The editor makes a field object of each where
// they are dropped.
#include <utility>
#include <vector>

#include "platform/fundus/Kernel.h"

namespace nexa {
class VScrap;
}

extern const char* const kFieldListScrapKind;

// A field as the drag names it: its table's number (0: the form's own table) and its number.
using DraggedField = std::pair<nexa::uWORD, nexa::uWORD>;

// The fields on the scrap, in order: a 16-bit count, then per field its table and its number
// (16-bit, big-endian). False for none.
bool PutFieldsOnScrap(nexa::VScrap& scrap, const std::vector<DraggedField>& fields);
// The fields the scrap holds; false (and none) when it holds none or bytes of another shape (a
// count that is not what follows, a field number 0).
bool ReadFieldsFromScrap(const nexa::VScrap& scrap, std::vector<DraggedField>& out);
// The same from the bytes themselves.
bool DecodeDraggedFields(const nexa::uBYTE* data, size_t size, std::vector<DraggedField>& out);
