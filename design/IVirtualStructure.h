#pragma once
// The virtual structure: names of tables and fields that the application sets instead of the
// structure's own. Where it has no entry, the own names apply.
#include "platform/fundus/VString.h"

class IVirtualStructure {
 public:
  virtual ~IVirtualStructure() = default;

  // The table whose virtual name this is; 0 when there is none.
  virtual nexa::sLONG GetTableNumberByVirtualName(const nexa::VString& name) const = 0;
  // The field of a table by its virtual name; the field's own name counts when the virtual
  // structure does not define the table. 0 when there is none.
  virtual nexa::sLONG GetFieldNumberByVirtualName(nexa::sLONG table, const nexa::VString& name) const = 0;
  // False when the table has no virtual name.
  virtual bool GetVirtualTableName(nexa::sLONG table, nexa::VString& out) const = 0;
  // False when the field has no virtual name; true with an empty name when the virtual
  // structure hides the field.
  virtual bool GetVirtualFieldName(nexa::sLONG table, nexa::sLONG field, nexa::VString& out) const = 0;
};

// The application's virtual structure; null when it has none. Not owned.
IVirtualStructure* GetVirtualStructure();
void SetVirtualStructure(IVirtualStructure* structure);
