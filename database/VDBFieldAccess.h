#pragma once
// Running code's access to fields (language/interpreter/FieldAccess.h) through the table
// contexts of its process's base context. A database installs it with its language runtime.
#include "language/interpreter/FieldAccess.h"

class VDataSource_field;
class VDBTableContext;

void InstallFieldAccess();

// The table context of the field's table in the language context's process: table 0 stands for
// the block's table, else the context's default table. A field of a subtable (levels) gives the
// context of the subtable it is in, and its number there in `outField`. Null without a base
// context, for an unknown table, and for a path through a field that is no subtable.
VDBTableContext* GetFieldTableContext(VDBLanguageContext* context, calcblock* block, const FieldDesignation& field,
                                      nexa::sLONG* outField = nullptr);
// A data source on the field; null when GetFieldTableContext gives none or there is no field.
VDataSource_field* NewFieldDataSource(VDBLanguageContext* context, calcblock* block, const FieldDesignation& field,
                                      nexa::sLONG options);
