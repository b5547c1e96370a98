#pragma once
// Value cells directly on a toolbox stream: the byte form of the handle buffer, with integers in
// the stream's byte order. Differences: a table/field pointer writes its table number first,
// and negative text, picture and object counts read as empty. Errors go on the task's error
// stack: 3 of 'nexa' for kinds without a stream form (after the type byte), 100 when memory
// runs out; reading past the data answers the stream's end-of-data error.
#include "language/values/ValueCell.h"

namespace nexa {
class VStream;
}
class VDBLanguageContext;

nexa::VError WriteValueCellToStream(nexa::VStream* stream, const ValueCell* cell,
                                    const VDBLanguageContext* context = nullptr);
// The cell (owning nothing) is overwritten; on any error it is cleared.
nexa::VError ReadValueCellFromStream(nexa::VStream* stream, ValueCell* cell);
