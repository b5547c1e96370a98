#include "language/values/OperandRecord.h"

#include <cstring>

#include "runtime/LegacyUtilities.h"

bool CopyOperandRecord(const OperandRecord* source, OperandRecord* destination) {
  uint8_t kind = source->kind;
  if (kind == 8 || kind == 10 || kind >= 40) {
    std::memcpy(static_cast<void*>(destination), source, sizeof(OperandRecord));
    return true;
  }
  destination->kind = kind;
  destination->second = source->second;
  switch (kind) {
    case 0:
      destination->u.longValue = source->u.longValue;
      return true;
    case 1:
    case 13:
      destination->u.wordValue = source->u.wordValue;
      return true;
    case 2:
      return CopyValueCell(&source->u.cell, &destination->u.cell);
    case 3: {
      nexa::sWORD count = source->u.field.count;
      if (count < 0) count = 0;
      if (count > kOperandFieldLevels) count = kOperandFieldLevels;
      destination->u.field.first = source->u.field.first;
      destination->u.field.second = source->u.field.second;
      destination->u.field.count = count;
      std::memcpy(destination->u.field.values, source->u.field.values, sizeof(nexa::sWORD) * size_t(count));
      return true;
    }
    case 9:
    case 26:
    case 35: {
      const OperandVariable& from = source->u.variable;
      OperandVariable& to = destination->u.variable;
      CopyPString(from.name, to.name, sizeof to.name);
      to.elementIndex = from.elementIndex;
      to.scope = from.scope;
      to.owner = from.owner;
      return true;
    }
    case 11:
    case 22:
    case 36:
      CopyPString(source->u.name, destination->u.name, sizeof destination->u.name);
      return true;
    case 23:
    case 27:
    case 39:
      destination->u.bytesAndText.first = source->u.bytesAndText.first;
      destination->u.bytesAndText.second = source->u.bytesAndText.second;
      CopyPString(source->u.bytesAndText.text, destination->u.bytesAndText.text,
                  sizeof destination->u.bytesAndText.text);
      return true;
    default:
      return true;
  }
}
