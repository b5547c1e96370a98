#include "database/EngineFieldValues.h"

#include <cstring>

#include "platform/fundus/VBlob.h"
#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VByte.h"
#include "platform/fundus/VDuration.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VLong8.h"
#include "platform/fundus/VReal.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VUUID.h"
#include "platform/fundus/VWord.h"
#include "platform/pictor/VPicture.h"

using namespace nexa;

namespace {

constexpr sLONG kMsPerHour = 3600000, kMsPerMinute = 60000;

void DateIntoTime(const DBQzDate& d, VTime& t) {
  sLONG ms = d.milliseconds;
  t.FromUTCTime(d.year, d.month, d.day, ms / kMsPerHour, ms % kMsPerHour / kMsPerMinute, ms % kMsPerMinute / 1000,
                ms % 1000);
}

DBQzDate TimeToDate(const VTime& t) {
  sWORD year, month, day, hour, minute, second, ms;
  t.GetUTCTime(year, month, day, hour, minute, second, ms);
  return DBQzDate{year, month, day, hour * kMsPerHour + minute * kMsPerMinute + second * 1000 + ms};
}

}  // namespace

VValue* NewToolboxFieldValue(DBQzFieldKind kind) {
  VValue* v = nullptr;
  switch (kind) {
    case DB_BOOLEAN: v = new VBoolean; break;
    case DB_BYTE: v = new VByte; break;
    case DB_WORD: v = new VWord; break;
    case DB_LONG: case DB_SUBTABLE_KEY: v = new VLong; break;
    case DB_LONG8: v = new VLong8; break;
    case DB_REAL: case DB_FLOAT: v = new VReal; break;
    case DB_TIME: v = new VTime; break;
    case DB_DURATION: v = new VDuration; break;
    case DB_STRING: case DB_TEXT: v = new VString; break;
    case DB_BLOB: v = new VBlobWithPtr; break;
    case DB_PICTURE: v = new VPicture; break;
    case DB_UUID: v = new VUUID; break;
    default: return nullptr;
  }
  v->SetNull(true);
  return v;
}

void EngineValueIntoToolbox(DBQzFieldKind kind, const DBQzValue& in, VValue& out) {
  // No casts checked: for every value read or written, the cast cost more than the copy. The
  // value is the one NewToolboxFieldValue made for the kind (numbers are all single values).
  switch (kind) {
    case DB_BOOLEAN: static_cast<VBoolean&>(out).Set(in.GetBoolean()); break;
    case DB_BYTE: case DB_WORD: case DB_LONG: case DB_SUBTABLE_KEY: case DB_LONG8:
      static_cast<VValueSingle&>(out).FromLong8(in.GetInteger());
      break;
    case DB_REAL: case DB_FLOAT: static_cast<VValueSingle&>(out).FromReal(in.GetReal()); break;
    case DB_TIME: DateIntoTime(in.GetDate(), static_cast<VTime&>(out)); break;
    case DB_DURATION: static_cast<VDuration&>(out).FromNbMilliseconds(in.GetDuration()); break;
    case DB_STRING: case DB_TEXT: static_cast<VString&>(out) = in.GetKind() == DBQzValue::kString ? in.GetString() : in.GetText(); break;
    case DB_BLOB: {
      const auto& bytes = in.GetBytes();
      static_cast<VBlob&>(out).FromData(bytes.data(), bytes.size());
      break;
    }
    case DB_PICTURE: {
      auto& picture = static_cast<VPicture&>(out);
      const auto& bytes = in.GetBytes();
      if (bytes.empty()) picture.Clear();
      else if (picture.ReadFromBlob(bytes.data(), bytes.size()) != VE_OK) picture.FromData(bytes.data(), bytes.size());
      break;
    }
    case DB_UUID: {
      const auto& bytes = in.GetBytes();
      if (bytes.size() == 16) {
        VUUIDBuffer buffer;
        std::memcpy(buffer.data(), bytes.data(), 16);
        static_cast<VUUID&>(out).FromBuffer(buffer);
      }
      break;
    }
    default: break;
  }
  out.SetNull(in.IsNull());
}

DBQzValue ToolboxValueToEngine(DBQzFieldKind kind, const VValue& in) {
  if (in.IsNull()) return DBQzValue();
  const auto single = [&in] { return dynamic_cast<const VValueSingle*>(&in); };
  switch (kind) {
    case DB_BOOLEAN: return DBQzValue::Boolean(single()->GetBoolean());
    case DB_BYTE: case DB_WORD: case DB_LONG: case DB_SUBTABLE_KEY: case DB_LONG8:
      return DBQzValue::Integer(single()->GetLong8());
    case DB_REAL: case DB_FLOAT: return DBQzValue::FromReal(single()->GetReal());
    case DB_TIME: return DBQzValue::Date(TimeToDate(static_cast<const VTime&>(in)));
    case DB_DURATION: return DBQzValue::Duration(static_cast<const VDuration&>(in).ConvertToMilliseconds());
    case DB_STRING: case DB_TEXT: {
      VString text;
      single()->GetString(text);
      return DBQzValue::String(text);
    }
    case DB_BLOB: {
      const auto& blob = static_cast<const VBlob&>(in);
      std::vector<uBYTE> bytes(blob.GetSize());
      if (!bytes.empty()) blob.GetData(bytes.data(), bytes.size());
      return DBQzValue::Bytes(std::move(bytes));
    }
    case DB_PICTURE: {
      std::vector<uBYTE> bytes;
      const auto& picture = static_cast<const VPicture&>(in);
      if (!picture.IsEmpty()) picture.SaveToBlob(bytes);
      return DBQzValue::Bytes(std::move(bytes));
    }
    case DB_UUID: {
      const auto& buffer = static_cast<const VUUID&>(in).GetBuffer();
      return DBQzValue::Bytes(std::vector<uBYTE>(buffer.begin(), buffer.end()));
    }
    default: return DBQzValue();
  }
}
