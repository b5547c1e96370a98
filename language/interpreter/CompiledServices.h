#pragma once
// The runtime services that compiled code calls through the service slots of the entry table
// (slot numbers in brackets). Most take the calling process's frame first. Range errors are
// raised only when the frame's range-checking byte is set; otherwise the services clamp. The
// string and text services are in CompiledTextServices.h, path access in
// CompiledPathServices.h, plug-in calls and the miscellaneous operations in
// CompiledMiscOperation.h.
#include <cstdint>

#include "language/interpreter/CompiledCodeHeader.h"
#include "language/values/ValueCell.h"

namespace nexa {
class VJSONObject;
class VObject;
class VPicture;
}  // namespace nexa
struct CompiledDesignation;
struct VariableReference;

constexpr nexa::sLONG kCompiledServiceSlots = 61;

// The services by slot for code compiled in Unicode mode or not; null where a slot has none.
const CompiledCodeAddress* GetCompiledServiceTable(bool unicode);
// How many service slots a header's service count fills: 55, 60 or 61.
nexa::sLONG FilledServiceSlots(nexa::uLONG serviceCount);

// [0] Runs command abs(k) with parameters[0] the result; -1 parameters only answer. The abort
// byte.
nexa::sLONG CallCommand(CompiledProcessFrame* frame, nexa::sLONG k, nexa::sLONG count, ValueCell** parameters);
// [1], [42] 0 within the root's comparison level, else 1 / -1 (reversed for [42]).
nexa::sLONG CompiledCompareReals(CompiledProcessFrame* frame, double x, double y);
nexa::sLONG CompiledCompareRealsReversed(CompiledProcessFrame* frame, double x, double y);
// [2] 0 when two pointer cells designate the same thing, else 1.
nexa::sLONG CompiledComparePointers(CompiledProcessFrame* frame, const ValueCell* a, const ValueCell* b);
// [17] 32-bit product.
nexa::sLONG CompiledIntegerProduct(CompiledProcessFrame* frame, nexa::sLONG a, nexa::sLONG b);
// [18] raises runtime error 11 and gives the dialog's answer.
nexa::sLONG CompiledRuntimeError11(CompiledProcessFrame* frame);
// [22] operators 0 +, 2 -, 4 *, 6 /, 22 floor of the quotient; others leave the result alone.
void CompiledRealArithmetic(CompiledProcessFrame* frame, nexa::sLONG op, double x, double y, double* result);
// [23] releases a method's locals: a 16-bit count of block offsets (32-bit each) into the
// locals block, then a 16-bit count of cell offsets.
void CompiledMethodExit(CompiledProcessFrame* frame, char* locals, const uint8_t* list);
// [24] a pointer to the target cell (or to the field a field reference names) into the result.
void CompiledMakePointer(CompiledProcessFrame* frame, nexa::sLONG kind, ValueCell* target, ValueCell* result);
// The 42-byte reference such a pointer holds.
void MakeCompiledReference(CompiledProcessFrame* frame, nexa::sLONG kind, ValueCell* target, VariableReference* out);
// [26] the source's reference into the target's own block; a null source disposes it.
void CompiledCopyPointer(CompiledProcessFrame* frame, const ValueCell* source, ValueCell* target);
// [29] the source's bytes into the target (its block resized); null source: empty target.
void CompiledCopyBlob(CompiledProcessFrame* frame, const BlobPayload* source, BlobPayload* target);
// [30], [35] a copy of the source picture (from a picture, or from a picture cell); a null
// source deletes the target's picture. [36] moves the source's picture over.
void CompiledCopyPicture(CompiledProcessFrame* frame, const nexa::VPicture* source, nexa::VPicture** target);
void CompiledCopyPictureCell(CompiledProcessFrame* frame, const ValueCell* source, nexa::VPicture** target);
void CompiledMovePicture(CompiledProcessFrame* frame, nexa::VPicture** source, nexa::VPicture** target);
// [31] the empty value of a kind that owns memory (not a field reference).
void CompiledEmptyCell(CompiledProcessFrame* frame, ValueCell* cell);
// [32] asks the process to abort.
void CompiledAbort(CompiledProcessFrame* frame);
// [37] empties the variable or the element a designation names, its stamp advanced.
void CompiledClearVariable(CompiledProcessFrame* frame, const CompiledDesignation* designation);
// [38] 0 for an index 0..u of a defined array, else error 1 and 1.
nexa::sLONG CompiledIndexCheck(CompiledProcessFrame* frame, nexa::sLONG index, nexa::sLONG upper, nexa::sLONG type);
// [39] unsigned: 0 when a != 0 and b >= a, or a == 0 and b != 0; else error 2 and 1.
nexa::sLONG CompiledCountCheck(CompiledProcessFrame* frame, nexa::uLONG a, nexa::uLONG b);
// [40] 0, or 1 after a stack overflow (reported as -9996; the method must return).
nexa::sLONG CompiledMethodEntry(CompiledProcessFrame* frame);
// [43] copies a designation with a new element index.
void CompiledCopyDesignation(CompiledProcessFrame* frame, CompiledDesignation* target, const CompiledDesignation* source,
                             nexa::sLONG element);
// [49] the text (or "Qz debugger called!") and a line feed on the debugger output.
void CompiledDebuggerBreak(CompiledProcessFrame* frame, const uint8_t* text);
// [50], [51]
void CompiledDisposeBlock(CompiledProcessFrame* frame, Handle block);
void CompiledDeleteObject(CompiledProcessFrame* frame, nexa::VObject* object);
// [52] base raised to the exponent.
void CompiledPower(CompiledProcessFrame* frame, double exponent, double base, double* result);
// [53] 1 longint to real, 2 real to longint, 3 integer to real, 4 real to integer, 5 negation.
void CompiledNumericConversion(CompiledProcessFrame* frame, nexa::sLONG op, const void* source, void* result);
// [55], [57] the target holds the source's object (one reference); [56] takes it over; [60]
// drops one reference.
void CompiledAssignObject(CompiledProcessFrame* frame, const ValueCell* source, ValueCell* target);
void CompiledMoveObject(CompiledProcessFrame* frame, const ValueCell* source, ValueCell* target);
void CompiledReleaseObject(CompiledProcessFrame* frame, nexa::VJSONObject* object);
// [58] a new block with the source's bytes; [59] the target takes the source's block.
void CompiledCopyBlobNew(CompiledProcessFrame* frame, const BlobPayload* source, BlobPayload* target);
void CompiledMoveBlob(CompiledProcessFrame* frame, const BlobPayload* source, BlobPayload* target);
