#include "language/values/ValueCellSerializer.h"

#include <cstring>

#include "language/values/HandleBufferIO.h"
#include "language/values/VariableReference.h"
#include "runtime/LegacyUtilities.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

sWORD FailPastEnd(HandleBuffer* buffer) {
  if (!buffer->error) buffer->error = kErrReadPastEnd;
  return buffer->error;
}

}  // namespace

sWORD WriteValueCell(HandleBuffer* buffer, const ValueCell* cell, const VDBLanguageContext* context) {
  return EncodeValueCell(buffer, cell, context, kBufferCellForm);
}

sWORD ReadValueCell(HandleBuffer* buffer, ValueCell* cell) {
  HandleBufferSource source(buffer);
  if (!DecodeValueCell(source, cell, kBufferCellForm)) cell->type = VT_UNDEFINED;
  return buffer->error;
}

sWORD ReadParameterCell(HandleBuffer* buffer, ValueCell* cell, ValueCell* target) {
  target->type = VT_UNDEFINED;
  sWORD err = ReadValueCell(buffer, cell);
  if (err == 0 && cell->type == VT_POINTER) err = ReadValueCell(buffer, target);
  return err;
}

// The language context will choose the encoding of names; until it exists every entry uses
// the ordinary one.
sWORD WriteVariableEntry(HandleBuffer* buffer, const VariableDesignator* variable, const ValueCell* cell,
                         const VDBLanguageContext* context) {
  if (variable->scope > 3 || variable->name[0] > kMaxVariableNameLength) return kErrReadPastEnd;
  HandleBufferAppendByte(buffer, variable->scope);
  HandleBufferAppendPString(buffer, variable->name);
  HandleBufferAppendByte(buffer, variable->spare);
  HandleBufferAppendLong(buffer, variable->elementIndex);
  HandleBufferAppendLong(buffer, variable->secondIndex);
  if (cell && buffer->error == 0) return WriteValueCell(buffer, cell, context);
  return buffer->error;
}

sWORD ReadVariableEntry(HandleBuffer* buffer, VariableDesignator* variable, ValueCell* cell,
                        const VDBLanguageContext*) {
  std::memset(variable, 0, sizeof *variable);
  sWORD err = buffer->error;
  if (err == 0) {
    sLONG remaining = HandleBufferRemaining(buffer);
    const auto* bytes = reinterpret_cast<const uint8_t*>(*buffer->handle + buffer->readPosition);
    if (remaining < 2 || bytes[0] > 3 || bytes[1] + 2 > remaining) {
      variable->scope = 1;
      err = FailPastEnd(buffer);
    } else {
      variable->scope = bytes[0];
      CopyPString(bytes + 1, variable->name, sizeof variable->name);
      buffer->readPosition += bytes[1] + 2;
      variable->spare = HandleBufferReadByte(buffer, &err);
    }
  }
  variable->elementIndex = HandleBufferReadLong(buffer, nullptr);
  variable->secondIndex = HandleBufferReadLong(buffer, nullptr);
  if (!cell) return buffer->error;
  if (buffer->error) {
    cell->type = VT_UNDEFINED;
    return buffer->error;
  }
  return ReadValueCell(buffer, cell);
}

sWORD WriteUnicodeString(HandleBuffer* buffer, const TextPayload* text) { return EncodeUnicodeString(buffer, text); }

sWORD ReadUnicodeString(HandleBuffer* buffer, TextPayload* text) {
  HandleBufferSource source(buffer);
  DecodeUnicodeString(source, text, kBufferCellForm);
  return buffer->error;
}

sWORD WriteObjectAsJSON(HandleBuffer* buffer, const nexa::VJSONObject* object, const VDBLanguageContext* context) {
  return EncodeObject(buffer, object, context);
}

sWORD ReadObjectFromJSON(HandleBuffer* buffer, nexa::VJSONObject** object) {
  HandleBufferSource source(buffer);
  DecodeObject(source, object, kBufferCellForm);
  return buffer->error;
}
