#pragma once
// Plain descriptions of structure objects, as callers hand them to the engine to create tables,
// fields, relations and indexes, and as the definition reader builds them from a catalog.
#include <utility>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/storex/DBQzBag.h"
#include "platform/storex/DBQzTypes.h"
#include "platform/storex/DBQzUUID.h"

namespace nexa {

struct DBQzFieldDefinition {
  VString name;
  sLONG number = 0;        // 0: the next free number
  DBQzUUID uuid;           // null: a new one
  DBQzFieldKind kind = DB_LONG;
  sLONG limitingLength = 0;  // alpha: maximum number of characters (0: 255)
  bool neverNull = false;    // a null value is stored as the empty value
  bool unique = false;       // an index on the field refuses duplicates
  bool autoSequence = false; // a new record takes its sequence number in the field
  bool styledText = false;   // text field holding styled text
  bool storeAsUUID = false;  // alpha field holding UUIDs (secondary kind 13)
  sLONG subtableTable = 0;   // subtable field: the table that holds the subrecords
  VRefPtr<DBQzBag> extra;    // the application's properties of the field
};

struct DBQzTableDefinition {
  VString name;
  sLONG number = 0;  // 0: the next free number
  DBQzUUID uuid;
  bool leaveTagOnDelete = false;
  bool hidden = false;  // excluded from the design lists
  std::vector<DBQzFieldDefinition> fields;
  VRefPtr<DBQzBag> extra;
};

enum DBQzIntegrity : sLONG { DB_IntegrityNone = 0, DB_IntegrityReject = 1, DB_IntegrityDelete = 2 };

// A relation starts at a field of the many table (source) and ends at a field of the one table
// (destination).
struct DBQzRelationDefinition {
  VString nameNto1;
  VString name1toN;
  DBQzUUID uuid;
  sLONG sourceTable = 0, sourceField = 0;
  sLONG destinationTable = 0, destinationField = 0;
  bool autoLoadNto1 = false;
  bool autoLoad1toN = false;
  sLONG state = 1;
  DBQzIntegrity integrity = DB_IntegrityNone;
  VRefPtr<DBQzBag> extra;
};

struct DBQzIndexDefinition {
  DBQzUUID uuid;
  VString name;
  VString kind = VString("regular");
  sLONG type = 7;
  bool unique = false;
  std::vector<std::pair<sLONG, sLONG>> fields;  // (table, field), all of one table
};

}  // namespace nexa
