#include "language/interpreter/CompiledServices.h"
#include "runtime/QzAlerts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "language/interpreter/CompiledCodeErrors.h"
#include "language/interpreter/CompiledDesignation.h"
#include "language/interpreter/CompiledMiscOperation.h"
#include "language/interpreter/CompiledPathServices.h"
#include "language/interpreter/CompiledTextServices.h"
#include "language/interpreter/CompiledVariableTable.h"
#include "language/interpreter/VDBLanguageContext_compiled.h"
#include "language/interpreter/VDBLanguageRoot_compiled.h"
#include "language/values/ArrayCells.h"
#include "language/values/VariableReference.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VTask.h"
#include "platform/pictor/VPicture.h"
#include "runtime/LegacyHandles.h"
#include "runtime/LegacyUtilities.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uLONG;

namespace {

constexpr sLONG kErrIndexOutOfRange = 1;
constexpr sLONG kErrCountCheck = 2;
constexpr sWORD kStackOverflowError = -9996;
constexpr double kDefaultComparisonLevel = 1e-6;

double ComparisonLevel(CompiledProcessFrame* frame) {
  if (!frame || !frame->context) return kDefaultComparisonLevel;
  return frame->context->GetCompiledRoot()->GetRealComparisonLevel();
}

struct ServiceTables {
  CompiledCodeAddress legacy[kCompiledServiceSlots] = {};
  CompiledCodeAddress unicode[kCompiledServiceSlots] = {};

  ServiceTables() {
    CompiledCodeAddress* t = legacy;
    t[0] = ToCodeAddress(&CallCommand);
    t[1] = ToCodeAddress(&CompiledCompareReals);
    t[2] = ToCodeAddress(&CompiledComparePointers);
    t[3] = ToCodeAddress(&CompiledShortStringToText);
    t[4] = ToCodeAddress(&CompiledTextToText);
    t[5] = ToCodeAddress(&CompiledShortStringToShortString);
    t[6] = ToCodeAddress(&CompiledTextToShortString);
    t[7] = ToCodeAddress(&CompiledConcatTexts);
    t[8] = ToCodeAddress(&CompiledConcatTextShortIntoText);
    t[9] = ToCodeAddress(&CompiledConcatShortTextIntoText);
    t[10] = ToCodeAddress(&CompiledConcatShortsIntoText);
    t[11] = ToCodeAddress(&CompiledConcatTextsIntoShort);
    t[12] = ToCodeAddress(&CompiledConcatTextShortIntoShort);
    t[13] = ToCodeAddress(&CompiledConcatShortTextIntoShort);
    t[14] = ToCodeAddress(&CompiledConcatShortsIntoShort);
    t[15] = ToCodeAddress(&CompiledShortStringCharacter);
    t[16] = ToCodeAddress(&CompiledTextCharacter);
    t[17] = ToCodeAddress(&CompiledIntegerProduct);
    t[18] = ToCodeAddress(&CompiledRuntimeError11);
    t[20] = ToCodeAddress(&CompiledShortStringToShortString);
    t[21] = ToCodeAddress(&CompiledShortStringToPString);
    t[22] = ToCodeAddress(&CompiledRealArithmetic);
    t[23] = ToCodeAddress(&CompiledMethodExit);
    t[24] = ToCodeAddress(&CompiledMakePointer);
    t[25] = ToCodeAddress(&CompiledPathAccess);
    t[26] = ToCodeAddress(&CompiledCopyPointer);
    t[28] = ToCodeAddress(&CompiledPointerPath);
    t[29] = ToCodeAddress(&CompiledCopyBlob);
    t[30] = ToCodeAddress(&CompiledCopyPicture);
    t[31] = ToCodeAddress(&CompiledEmptyCell);
    t[32] = ToCodeAddress(&CompiledAbort);
    t[33] = ToCodeAddress(&CompiledSetCharacter);
    // The compiled code's entry, not the interpreter's overload of the same name.
    t[34] = ToCodeAddress(static_cast<sLONG (*)(CompiledProcessFrame*, sLONG, CompiledPluginCall*)>(&CallPluginCommand));
    t[35] = ToCodeAddress(&CompiledCopyPictureCell);
    t[36] = ToCodeAddress(&CompiledMovePicture);
    t[37] = ToCodeAddress(&CompiledClearVariable);
    t[38] = ToCodeAddress(&CompiledIndexCheck);
    t[39] = ToCodeAddress(&CompiledCountCheck);
    t[40] = ToCodeAddress(&CompiledMethodEntry);
    t[42] = ToCodeAddress(&CompiledCompareRealsReversed);
    t[43] = ToCodeAddress(&CompiledCopyDesignation);
    t[44] = ToCodeAddress(&CompiledTextCharCode);
    t[45] = ToCodeAddress(&CompiledShortStringCharCode);
    t[46] = ToCodeAddress(&CompiledTextLength);
    t[47] = ToCodeAddress(&CompiledEmptyText);
    t[48] = ToCodeAddress(&CompiledEmptyText);
    t[49] = ToCodeAddress(&CompiledDebuggerBreak);
    t[50] = ToCodeAddress(&CompiledDisposeBlock);
    t[51] = ToCodeAddress(&CompiledDeleteObject);
    t[52] = ToCodeAddress(&CompiledPower);
    t[53] = ToCodeAddress(&CompiledNumericConversion);
    t[54] = ToCodeAddress(&CompiledMiscOperation);
    t[55] = ToCodeAddress(&CompiledAssignObject);
    t[56] = ToCodeAddress(&CompiledMoveObject);
    t[57] = ToCodeAddress(&CompiledAssignObject);
    t[58] = ToCodeAddress(&CompiledCopyBlobNew);
    t[59] = ToCodeAddress(&CompiledMoveBlob);
    t[60] = ToCodeAddress(&CompiledReleaseObject);

    // Unicode code has no legacy string services; some slots hold the Unicode counterpart.
    std::memcpy(unicode, legacy, sizeof unicode);
    CompiledCodeAddress* u = unicode;
    for (int slot : {3, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 20, 21, 45}) u[slot] = nullptr;
    u[4] = ToCodeAddress(&CompiledUniTextToUniText);
    u[7] = ToCodeAddress(&CompiledConcatUniTexts);
    u[16] = ToCodeAddress(&CompiledUniTextCharacter);
    u[33] = ToCodeAddress(&CompiledSetUniCharacter);
    u[44] = ToCodeAddress(&CompiledUniTextCharCode);
    u[46] = ToCodeAddress(&CompiledUniTextLength);
    u[47] = ToCodeAddress(&CompiledReleaseUniText);
    u[48] = ToCodeAddress(&CompiledEmptyUniText);
  }
};

}  // namespace

const CompiledCodeAddress* GetCompiledServiceTable(bool unicode) {
  static const ServiceTables tables;
  return unicode ? tables.unicode : tables.legacy;
}

sLONG FilledServiceSlots(uLONG serviceCount) { return serviceCount < 56 ? 55 : serviceCount <= 60 ? 60 : 61; }

sLONG CallCommand(CompiledProcessFrame* frame, sLONG k, sLONG count, ValueCell** parameters) {
  if (!frame) return 0;
  if (count != -1 && frame->context) frame->context->CallCommand(k, count, parameters);
  return frame->abort;
}

sLONG CompiledCompareReals(CompiledProcessFrame* frame, double x, double y) {
  if (std::fabs(x - y) <= ComparisonLevel(frame)) return 0;
  return x > y ? 1 : -1;
}

sLONG CompiledCompareRealsReversed(CompiledProcessFrame* frame, double x, double y) {
  if (std::fabs(x - y) <= ComparisonLevel(frame)) return 0;
  return x < y ? 1 : -1;
}

sLONG CompiledComparePointers(CompiledProcessFrame* frame, const ValueCell* a, const ValueCell* b) {
  Handle blockA = a ? a->u.pointer : nullptr;
  Handle blockB = b ? b->u.pointer : nullptr;
  if (!blockB) return blockA ? 1 : 0;
  if (!blockA) return 1;
  if (GetHandleSizeOrZero(blockA) < 42 || GetHandleSizeOrZero(blockB) < 42) return 1;
  VariableReference refA, refB;
  std::memcpy(&refA, *blockA, sizeof refA);
  std::memcpy(&refB, *blockB, sizeof refB);
  if (refA.isVariable && refB.isVariable) {
    if (!frame || !frame->context) return 1;
    ValueCell* cellA = frame->context->ResolveDesignation(&refA);
    ValueCell* cellB = frame->context->ResolveDesignation(&refB);
    return cellA && cellA == cellB && refA.u.variable.elementIndex == refB.u.variable.elementIndex ? 0 : 1;
  }
  if (!refA.isVariable && !refB.isVariable) {
    const auto& fa = refA.u.field;
    const auto& fb = refB.u.field;
    if (fa.field != fb.field || fa.table != fb.table || fa.pathLength != fb.pathLength) return 1;
    sLONG length = std::clamp<sLONG>(fa.pathLength, 0, 17);
    return std::memcmp(fa.path, fb.path, size_t(length) * sizeof(sWORD)) == 0 ? 0 : 1;
  }
  return 1;
}

sLONG CompiledIntegerProduct(CompiledProcessFrame*, sLONG a, sLONG b) { return sLONG(uLONG(a) * uLONG(b)); }

sLONG CompiledRuntimeError11(CompiledProcessFrame* frame) { return RaiseCompiledRuntimeError(frame, 11); }

void CompiledRealArithmetic(CompiledProcessFrame*, sLONG op, double x, double y, double* result) {
  switch (op) {
    case 0:
      *result = x + y;
      break;
    case 2:
      *result = x - y;
      break;
    case 4:
      *result = x * y;
      break;
    case 6:
      *result = x / y;
      break;
    case 22:
      *result = std::floor(x / y);
      break;
    default:
      break;
  }
}

void CompiledMethodExit(CompiledProcessFrame* frame, char* locals, const uint8_t* list) {
  if (!list || !locals || (frame && frame->currentLine < 0)) return;
  auto count = [&list] {
    nexa::uWORD n;
    std::memcpy(&n, list, sizeof n);
    list += sizeof n;
    return n;
  };
  auto offset = [&list] {
    uLONG at;
    std::memcpy(&at, list, sizeof at);
    list += sizeof at;
    return at;
  };
  for (nexa::uWORD blocks = count(); blocks > 0; --blocks) {
    Handle block;
    char* at = locals + offset();
    std::memcpy(&block, at, sizeof block);
    if (block) {
      DisposeHandleChecked(block);
      std::memset(at, 0, sizeof block);
    }
  }
  for (nexa::uWORD cells = count(); cells > 0; --cells) DisposeValueCellContent(reinterpret_cast<ValueCell*>(locals + offset()));
}

void CompiledMakePointer(CompiledProcessFrame* frame, sLONG kind, ValueCell* target, ValueCell* result) {
  result->type = VT_POINTER;
  result->marker = kPlainCellMarker;
  result->u.pointer = NewHandleFilled(sizeof(VariableReference), 0);
  if (!result->u.pointer) return;
  VariableReference reference;
  MakeCompiledReference(frame, kind, target, &reference);
  std::memcpy(*result->u.pointer, &reference, sizeof reference);
}

void MakeCompiledReference(CompiledProcessFrame* frame, sLONG kind, ValueCell* target, VariableReference* out) {
  VariableReference& reference = *out;
  std::memset(&reference, 0, sizeof reference);
  if (target->type == VT_PICTURE_OLD && target->marker == 1) {
    // A field reference: its table, field and index words.
    std::memcpy(reinterpret_cast<uint8_t*>(&reference) + 2, &target->u, 16);
  } else {
    reference.isVariable = uint8_t(kind >> 8);
    reference.scope = uint8_t(kind);
    VDBLanguageContext_compiled* context = frame ? frame->context : nullptr;
    if (context && reference.scope == kScopeProcess && context->IsInProcessArea(target))
      MakeOffsetAddressForm(reference.u.variable.name, kAddressProcess,
                            sLONG(reinterpret_cast<char*>(target) - reinterpret_cast<char*>(frame)));
    else
      MakeAbsoluteAddressForm(reference.u.variable.name, target);
    // A local's pointer names the hold of its method's call: a later call's cells at the same
    // place are not its local.
    if (context && reference.scope == kScopeLocal)
      SetAddressFormHold(reference.u.variable.name, context->LocalCellsHold(target));
    reference.u.variable.elementIndex = -1;
    reference.u.variable.owner = context ? context->GetIdentifier() : 0;
  }
}

void CompiledCopyPointer(CompiledProcessFrame*, const ValueCell* source, ValueCell* target) {
  Handle from = source ? source->u.pointer : nullptr;
  if (!from || GetHandleSizeOrZero(from) < nexa::sLONG8(sizeof(VariableReference))) {
    DisposeHandleIfAny(target->u.pointer);
    return;
  }
  if (from == target->u.pointer) return;
  if (!target->u.pointer) {
    target->u.pointer = NewHandleChecked(sizeof(VariableReference));
    if (!target->u.pointer) return;
  } else if (ResizeHandleIfNeeded(target->u.pointer, sizeof(VariableReference)) != 0) {
    return;
  }
  std::memcpy(*target->u.pointer, *from, sizeof(VariableReference));
}

namespace {

nexa::sLONG8 BlobBytes(const BlobPayload* blob) {
  if (!blob || !blob->block) return 0;
  return std::min<nexa::sLONG8>(blob->size, GetHandleSizeOrZero(blob->block));
}

void FreeBlob(BlobPayload* blob) {
  DisposeHandleIfAny(blob->block);
  blob->size = 0;
}

}  // namespace

void CompiledCopyBlob(CompiledProcessFrame*, const BlobPayload* source, BlobPayload* target) {
  if (source == target) return;
  if (!source) {
    FreeBlob(target);
    return;
  }
  nexa::sLONG8 size = BlobBytes(source);
  if (target->block) {
    if (SetHandleSizeChecked(target->block, size) != 0) return;
  } else if (size > 0) {
    target->block = NewHandleChecked(size);
    if (!target->block) {
      target->size = 0;
      return;
    }
  }
  if (size > 0) std::memcpy(*target->block, *source->block, size_t(size));
  target->size = uLONG(size);
}

void CompiledCopyBlobNew(CompiledProcessFrame*, const BlobPayload* source, BlobPayload* target) {
  if (source == target) return;
  FreeBlob(target);
  nexa::sLONG8 size = BlobBytes(source);
  if (size <= 0) return;
  target->block = NewHandleChecked(size);
  if (!target->block) return;
  std::memcpy(*target->block, *source->block, size_t(size));
  target->size = uLONG(size);
}

void CompiledMoveBlob(CompiledProcessFrame*, const BlobPayload* source, BlobPayload* target) {
  if (source == target) return;
  FreeBlob(target);
  *target = *source;
}

void CompiledCopyPicture(CompiledProcessFrame*, const nexa::VPicture* source, nexa::VPicture** target) {
  if (!source) {
    delete *target;
    *target = nullptr;
    return;
  }
  if (*target == source) return;
  if (*target)
    (*target)->FromVPicture_Retain(*source);
  else
    *target = new nexa::VPicture(*source);
}

void CompiledCopyPictureCell(CompiledProcessFrame* frame, const ValueCell* source, nexa::VPicture** target) {
  CompiledCopyPicture(frame, source ? source->u.picture : nullptr, target);
}

void CompiledMovePicture(CompiledProcessFrame*, nexa::VPicture** source, nexa::VPicture** target) {
  if (source == target) return;
  delete *target;
  *target = *source;
}

void CompiledEmptyCell(CompiledProcessFrame*, ValueCell* cell) {
  // Type 3 is a picture code too, but never a field reference (marker 1).
  bool emptied = cell->type == VT_PICTURE_OLD ? cell->marker != 1 : CellKindOwnsMemory(cell->type) && !IsArrayValueType(cell->type);
  if (emptied) ResetValueCell(cell);
}

void CompiledAbort(CompiledProcessFrame* frame) {
  if (frame && frame->context) frame->context->AbortExecution(false);
}

void CompiledClearVariable(CompiledProcessFrame* frame, const CompiledDesignation* designation) {
  if (!frame || !frame->context || !designation || designation->name[0] < 5) return;
  VariableReference reference;
  std::memset(&reference, 0, sizeof reference);
  std::memcpy(&reference, designation, offsetof(CompiledDesignation, kind));
  reference.u.variable.owner = designation->owner;
  ValueCell* cell = frame->context->ResolveDesignation(&reference);
  if (!cell) return;
  if (HasStampPrefix(cell)) AdvanceCellStamp(cell);
  sLONG element = designation->elementIndex;
  if (element < 0) {
    ResetValueCell(cell);
  } else if (IsArrayValueType(cell->type) && element >= 1 && element <= cell->u.array.count) {
    if (InsertArrayElements(cell, element, 1) == 0) DeleteArrayElements(cell, element + 1, 1);
  }
}

sLONG CompiledIndexCheck(CompiledProcessFrame* frame, sLONG index, sLONG upper, sLONG type) {
  if (type != VT_UNDEFINED && index >= 0 && index <= upper) return 0;
  RaiseCompiledRuntimeError(frame, kErrIndexOutOfRange);
  return 1;
}

sLONG CompiledCountCheck(CompiledProcessFrame* frame, uLONG a, uLONG b) {
  if ((a != 0 && b >= a) || (a == 0 && b != 0)) return 0;
  RaiseCompiledRuntimeError(frame, kErrCountCheck);
  return 1;
}

sLONG CompiledMethodEntry(CompiledProcessFrame* frame) {
  if (!frame) return 0;
  sLONG free = nexa::VTask::GetCurrent()->GetFreeStackSize();
  // An error method runs interpreted, at the deepest call and at each one above it that the
  // overflow stops: the calls leave it the room an interpreted call needs.
  const bool errorMethod = CompiledErrorMethodInstalled(frame);
  if (free < 0 || free >= frame->stackThreshold + (errorMethod ? kMinimumFreeStack : 0)) return 0;
  // As an interpreted call that finds the stack short: the stack alert (with stack of its own to
  // show it), or an error method told -9996 once; either way the whole chain of calls stops,
  // compiled callers at their next abort check, interpreted ones on the error left pending.
  frame->stackThreshold = kStackThresholdWhileReporting;
  ShowStackOverflowAlert(errorMethod);
  if (errorMethod && RaiseCompiledErrorToMethod(frame, kStackOverflowError)) {
    SetStackOverflowTold();
    if (GetPendingLanguageErrorCode() == 0) SetPendingLanguageErrorCode(kStackOverflowError);
  }
  frame->stackThreshold = kStackThreshold;
  frame->abort = 1;
  frame->currentLine = -1;
  return 1;
}

void CompiledCopyDesignation(CompiledProcessFrame* frame, CompiledDesignation* target, const CompiledDesignation* source,
                             sLONG element) {
  CompiledDesignation copy = *source;
  copy.name[0] = std::min<uint8_t>(copy.name[0], 31);
  copy.elementIndex = element;
  if (IsAddressForm(copy.name) && IsProcessRelativeForm(copy.name) && copy.owner == 0 && frame && frame->context)
    copy.owner = frame->context->GetIdentifier();
  target->isVariable = copy.isVariable;
  target->scope = copy.scope;
  std::memcpy(target->name, copy.name, sizeof target->name);
  target->elementIndex = copy.elementIndex;
  target->kind = copy.kind;
  target->owner = copy.owner;
}

void CompiledDebuggerBreak(CompiledProcessFrame*, const uint8_t* text) {
  if (text)
    std::fprintf(stderr, "%.*s\n", int(text[0]), reinterpret_cast<const char*>(text + 1));
  else
    std::fputs("Qz debugger called!\n", stderr);
}

void CompiledDisposeBlock(CompiledProcessFrame*, Handle block) {
  if (block) DisposeHandleChecked(block);
}

void CompiledDeleteObject(CompiledProcessFrame*, nexa::VObject* object) { delete object; }

void CompiledPower(CompiledProcessFrame*, double exponent, double base, double* result) {
  *result = std::pow(base, exponent);
}

namespace {

template <class T>
T Load(const void* source) {
  T value;
  std::memcpy(&value, source, sizeof value);
  return value;
}

template <class T>
void Store(void* target, T value) {
  std::memcpy(target, &value, sizeof value);
}

}  // namespace

void CompiledNumericConversion(CompiledProcessFrame*, sLONG op, const void* source, void* result) {
  switch (op) {
    case 1:
      Store(result, double(Load<sLONG>(source)));
      break;
    case 2:
      Store(result, RoundRealToLong(Load<double>(source)));
      break;
    case 3:
      Store(result, double(Load<sWORD>(source)));
      break;
    case 4:
      Store(result, sWORD(RoundRealToLong(Load<double>(source))));
      break;
    case 5:
      Store(result, -Load<double>(source));
      break;
    default:
      break;
  }
}

void CompiledAssignObject(CompiledProcessFrame*, const ValueCell* source, ValueCell* target) {
  nexa::VJSONObject* object = source->u.object;
  if (object == target->u.object) return;
  if (object) object->Retain();
  if (target->u.object) target->u.object->Release();
  target->u.object = object;
}

void CompiledMoveObject(CompiledProcessFrame*, const ValueCell* source, ValueCell* target) {
  if (source == target) return;
  nexa::VJSONObject* old = target->u.object;
  target->u.object = source->u.object;
  if (old) old->Release();
}

void CompiledReleaseObject(CompiledProcessFrame*, nexa::VJSONObject* object) {
  if (object) object->Release();
}
