#pragma once
// Fields as running code reads and writes them: the field of the current record of its table in
// the process's table context. The records live in the database layer, above the interpreter;
// that layer installs the access when it sets up a language runtime. Without it every field
// access answers kFieldAccessNoTable.
#include "language/values/ValueCell.h"

class calcblock;
class VDataSource;
class VDBLanguageContext;

// A field as a token or a field reference names it: table 0 stands for the default table; the
// levels lead into subtables.
struct FieldDesignation {
  nexa::sWORD table = 0;
  nexa::sWORD field = 0;
  nexa::sWORD levels = 0;
  nexa::sWORD path[5] = {0};
};

// Codes of the access besides the record's own (negative, see VDBRecord).
enum : nexa::sLONG {
  kFieldAccessNoTable = -1,  // no database, base context or table of that number
};

class IFieldAccess {
 public:
  virtual ~IFieldAccess() = default;
  // The field's value, or with a position (from 1) one character of a text field
  // (`asCharacter`) or one byte of a BLOB field as a longint, into a cell that holds nothing
  // and that the caller then owns. Undefined on an error.
  virtual nexa::sLONG ReadField(calcblock* block, const FieldDesignation& field, nexa::sLONG position,
                                bool asCharacter, ValueCell* out) = 0;
  // Stores the value into the field (converted when its kind differs), or with a position into
  // one character or byte of it. The value is consumed.
  virtual nexa::sLONG WriteField(calcblock* block, const FieldDesignation& field, nexa::sLONG position,
                                 bool asCharacter, ValueCell* value) = 0;
  // A new data source on the field in the context's process; null when the table is unknown.
  virtual VDataSource* NewFieldDataSource(VDBLanguageContext* context, calcblock* block,
                                          const FieldDesignation& field, nexa::sLONG options) = 0;
};

// Not owned; null removes it.
void SetFieldAccess(IFieldAccess* access);
IFieldAccess* GetFieldAccess();
