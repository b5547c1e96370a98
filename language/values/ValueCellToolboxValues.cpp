#include "language/values/ValueCellToolboxValues.h"

#include <cstring>

#include "language/values/LegacyText.h"
#include "language/values/ValueConversions.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VBlob.h"
#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VDuration.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VLong8.h"
#include "platform/fundus/VReal.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VUUID.h"
#include "platform/fundus/VWord.h"
#include "platform/pictor/VPicture.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;
using nexa::uLONG;

namespace {

void DateToTime(const DateRecord& date, nexa::VTime& time) { time.FromUTCTime(date.year, date.month, date.day); }

// A copy of the cell's picture (empty without one).
void CopyPictureInto(const ValueCell* cell, nexa::VPicture& picture) {
  if (cell->u.picture) {
    picture.FromVPicture_Retain(*cell->u.picture, false, false);
  } else {
    picture.Clear();
  }
}

// The BLOB's bytes into a toolbox blob; -4 when it refuses them.
sWORD BlobInto(const ValueCell* cell, nexa::VBlob& blob) {
  sLONG8 size = std::min<sLONG8>(cell->u.blob.size, GetHandleSizeOrZero(cell->u.blob.block));
  nexa::VError err = size > 0 ? blob.FromData(*cell->u.blob.block, nexa::VSize(size)) : blob.SetSize(0);
  if (err != nexa::VE_OK) {
    blob.SetSize(0);
    return kErrNotStored;
  }
  return 0;
}

}  // namespace

sWORD ValueCellToVValue(const ValueCell* cell, nexa::VValue** out) {
  *out = nullptr;
  switch (cell->type) {
    case VT_STRING:
    case VT_TEXT:
    case VT_FIXED_STRING:
    case VT_UNITEXT: {
      auto* s = new nexa::VString;
      if (!TextCellToString(cell, *s)) {
        delete s;
        return kErrOutOfMemory;
      }
      *out = s;
      return 0;
    }
    case VT_REAL:
      *out = new nexa::VReal(cell->u.real);
      return 0;
    case VT_BOOLEAN:
      *out = new nexa::VBoolean(cell->u.boolean != 0);
      return 0;
    case VT_INTEGER:
      *out = new nexa::VWord(cell->u.integer);
      return 0;
    case VT_LONGINT:
      *out = new nexa::VLong(cell->u.longint);
      return 0;
    case VT_LONG8:
      *out = new nexa::VLong8(cell->u.long8);
      return 0;
    case VT_DATE: {
      auto* t = new nexa::VTime;
      DateToTime(cell->u.date, *t);
      *out = t;
      return 0;
    }
    case VT_TIME: {
      auto* d = new nexa::VDuration;
      d->FromNbSeconds(cell->u.time);
      *out = d;
      return 0;
    }
    case VT_PICTURE: {
      auto* p = new nexa::VPicture;
      CopyPictureInto(cell, *p);
      *out = p;
      return 0;
    }
    case VT_BLOB: {
      auto* b = new nexa::VBlobWithPtr;
      sWORD err = BlobInto(cell, *b);
      *out = b;
      return err;
    }
    default:
      return kErrWrongKind;
  }
}

sWORD ValueCellIntoVValue(const ValueCell* cell, nexa::VValue* value) {
  nexa::ValueKind kind = value->GetValueKind();
  // Cast only for the kinds written through it: once for every value a record takes, the cast
  // cost as much as the copy.
  const auto single = [value] { return dynamic_cast<nexa::VValueSingle*>(value); };
  switch (cell->type) {
    case VT_STRING:
    case VT_TEXT:
    case VT_FIXED_STRING:
    case VT_UNITEXT: {
      if (kind != nexa::VK_STRING) return kErrWrongKind;
      auto* s = static_cast<nexa::VString*>(value);
      if (!TextCellToString(cell, *s)) return kErrOutOfMemory;
      s->SetNull(false);
      return 0;
    }
    case VT_REAL: {
      auto* s = (kind == nexa::VK_REAL || kind == nexa::VK_FLOAT) ? single() : nullptr;
      if (!s) return kErrWrongKind;
      s->FromReal(cell->u.real);
      return 0;
    }
    case VT_DATE:
      if (kind != nexa::VK_TIME) return kErrWrongKind;
      DateToTime(cell->u.date, *static_cast<nexa::VTime*>(value));
      return 0;
    case VT_BOOLEAN: {
      auto* s = kind == nexa::VK_BOOLEAN ? single() : nullptr;
      if (!s) return kErrWrongKind;
      s->FromBoolean(cell->u.boolean != 0);
      return 0;
    }
    case VT_INTEGER: {
      auto* s = kind == nexa::VK_WORD ? single() : nullptr;
      if (!s) return kErrWrongKind;
      s->FromWord(cell->u.integer);
      return 0;
    }
    case VT_LONGINT: {
      auto* s = (kind == nexa::VK_LONG || kind == nexa::VK_BYTE) ? single() : nullptr;
      if (!s) return kErrWrongKind;
      s->FromLong(cell->u.longint);
      return 0;
    }
    case VT_PICTURE: {
      auto* picture = dynamic_cast<nexa::VPicture*>(value);
      if (!picture) return kErrWrongKind;
      CopyPictureInto(cell, *picture);
      return 0;
    }
    case VT_TIME:
      if (kind != nexa::VK_DURATION) return kErrWrongKind;
      static_cast<nexa::VDuration*>(value)->FromNbSeconds(cell->u.time);
      return 0;
    case VT_LONG8: {
      auto* s = kind == nexa::VK_LONG8 ? single() : nullptr;
      if (!s) return kErrWrongKind;
      s->FromLong8(cell->u.long8);
      return 0;
    }
    case VT_BLOB: {
      auto* blob = dynamic_cast<nexa::VBlob*>(value);
      return blob ? BlobInto(cell, *blob) : sWORD(kErrWrongKind);
    }
    default:
      return kErrWrongKind;
  }
}

sWORD VValueToValueCell(const nexa::VValue* value, ValueCell* cell) {
  bool null = value->IsNull();
  // Cast only for the kinds read through it: once for every value a record loads, the cast cost
  // as much as the copy. Null for a null value.
  const auto single = [&]() -> const nexa::VValueSingle* {
    return null ? nullptr : dynamic_cast<const nexa::VValueSingle*>(value);
  };
  switch (value->GetValueKind()) {
    case nexa::VK_BOOLEAN: {
      const auto* v = single();
      cell->type = VT_BOOLEAN;
      cell->u.boolean = v && v->GetBoolean() ? 1 : 0;
      return 0;
    }
    case nexa::VK_BYTE:
    case nexa::VK_LONG:
    case nexa::VK_SUBTABLE_KEY: {
      const auto* v = single();
      cell->type = VT_LONGINT;
      cell->u.longint = v ? v->GetLong() : 0;
      return 0;
    }
    case nexa::VK_WORD: {
      const auto* v = single();
      cell->type = VT_LONGINT;  // 16-bit values become longints
      cell->u.longint = v ? v->GetWord() : 0;
      return 0;
    }
    case nexa::VK_LONG8: {
      const auto* v = single();
      cell->type = VT_LONG8;
      cell->u.long8 = v ? v->GetLong8() : 0;
      return 0;
    }
    case nexa::VK_REAL:
    case nexa::VK_FLOAT: {
      const auto* v = single();
      cell->type = VT_REAL;
      cell->u.real = v ? v->GetReal() : 0.0;
      return 0;
    }
    case nexa::VK_TIME: {
      cell->type = VT_DATE;
      cell->u.date = DateRecord{};
      if (null) return 0;
      sWORD year, month, day, hour, minute, second, ms;
      static_cast<const nexa::VTime*>(value)->GetUTCTime(year, month, day, hour, minute, second, ms);
      cell->u.date = DateRecord{day, month, year};
      return 0;
    }
    case nexa::VK_DURATION: {
      cell->type = VT_TIME;
      sLONG8 seconds = null ? 0 : static_cast<const nexa::VDuration*>(value)->ConvertToSeconds();
      cell->u.time = seconds >= INT32_MIN && seconds <= INT32_MAX ? sLONG(seconds) : 0;
      return 0;
    }
    case nexa::VK_STRING:
    case nexa::VK_TEXT:
      if (const auto* s = dynamic_cast<const nexa::VString*>(value)) {
        StringToTextCell(null ? nexa::VString() : *s, cell);
      } else {
        nexa::VString text;
        if (const auto* v = single()) v->GetString(text);
        StringToTextCell(text, cell);
      }
      return 0;
    case nexa::VK_UUID: {
      nexa::VString text;
      if (const auto* v = single()) v->GetString(text);
      StringToTextCell(text, cell);
      return 0;
    }
    case nexa::VK_BLOB: {
      cell->type = VT_BLOB;
      cell->u.blob = BlobPayload{0, nullptr};
      const auto* blob = dynamic_cast<const nexa::VBlob*>(value);
      nexa::VSize size = blob && !null ? blob->GetSize() : 0;
      if (size == 0) return 0;
      if (size > nexa::VSize(vuzorere::kMaxHandleSize)) return kErrOutOfMemory;
      Handle block = NewHandleChecked(sLONG8(size));
      if (!block) return kErrOutOfMemory;
      nexa::VSize read = 0;
      if (blob->GetData(*block, size, 0, &read) != nexa::VE_OK || read != size) {
        DisposeHandleChecked(block);
        return kErrNotStored;
      }
      cell->u.blob = BlobPayload{uLONG(size), block};
      return 0;
    }
    case nexa::VK_IMAGE: {
      cell->type = VT_PICTURE;
      cell->u.picture = new nexa::VPicture;
      if (const auto* p = dynamic_cast<const nexa::VPicture*>(value); p && !null) {
        cell->u.picture->FromVPicture_Retain(*p, false, false);
      }
      return 0;
    }
    default:
      cell->type = VT_UNDEFINED;
      return kErrWrongKind;
  }
}
