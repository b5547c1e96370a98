#pragma once
// Language values as the text they take in XML documents, and back, steered by the XML options.
#include <cstdint>

#include "xml/VXMLSettings.h"

struct ValueCell;

// False (text unchanged) for kinds XML has no form for: 64-bit integers, arrays, pointers...
bool ValueToXMLText(const ValueCell* cell, nexa::VString& out, bool prefixAllowed, const VXMLSettings& settings,
                    bool blobAsUTF8);
// A new cell of the kind the target asks for (text kinds give Unicode text); false when nothing
// is to be assigned. The caller clears the cell.
bool XMLTextToCell(const nexa::VString& text, uint8_t targetType, ValueCell* out);
