#pragma once
// The default object of each kind the form editor makes (rectangle, rounded rectangle, oval, line,
// matrix, picture for both picture kinds, text, group box, subform, field, a variable per display
// type, list box, web area; groups and frames have none): a new object takes its kind's default's
// attributes. The defaults travel as one stream, a 'FORM' of type 'Tmpl': 'Vers' (4), then the
// defaults' object chunks.
#include <vector>

#include "platform/fundus/Kernel.h"

class LayoutObject;
class VLayoutDocument;

// The default of the object's kind; null while there is none, or for a kind that has none.
const LayoutObject* GetKindDefault(const LayoutObject& object);
// Replaces the default of the object's kind by a copy of it, without its object method and
// belonging to no form; false for a kind without default.
bool SetAsKindDefault(const LayoutObject& object);
void ClearKindDefaults();

// The defaults' stream; false when an object could not be written.
bool SaveKindDefaults(std::vector<nexa::uBYTE>& out);
// Replaces the defaults by those of the stream, read as objects of the document: 0, or the chunk
// engine's error (what was read before the error is kept). An empty stream clears them; method
// code the stream holds is not stored (the defaults carry none).
nexa::sLONG LoadKindDefaults(VLayoutDocument& document, const std::vector<nexa::uBYTE>& stream);
