#pragma once
// The older binary form of the import and export settings, still accepted in a BLOB: read into a
// settings bag in the form of the XML settings document (keywords as words, delimiters as byte
// codes), so that the rest of the program sees one form only.
#include <cstddef>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VValueBag.h"

class VQzDatabase;

// The settings of the bytes; the table's form name and the byte-order-mark option come from the
// database (none: no form name, no mark). A version the reader does not know shows the settings
// alert and gives an empty bag; a stream that ends early keeps what was read before the end and
// answers false in outComplete.
nexa::VRefPtr<nexa::VValueBag> LegacySettingsToBag(VQzDatabase* database, const void* bytes, size_t size,
                                                   bool* outComplete = nullptr);
