#pragma once
// The database as the method parser and printer see it: the structure's tables and fields by
// name and number, the project methods and the plug-in commands. The database object
// implements it; the structure builder and the tests use the in-memory one
// (design/VInMemoryDatabase.h).
#include "platform/fundus/VString.h"

class VMethodInfo;
class IPluginCommandTable;

// A table of the structure, or the subtable behind a subtable field.
class IQzTableProxy {
 public:
  virtual ~IQzTableProxy() = default;

  // The table's number; 0 for a subtable.
  virtual nexa::sLONG GetTableNumber() const = 0;
  virtual void GetTableName(nexa::VString& out) const = 0;
  // Field slots are numbered from 1; a slot may be empty.
  virtual nexa::sLONG CountFields() const = 0;
  virtual bool FieldExists(nexa::sLONG field) const = 0;
  virtual void GetFieldName(nexa::sLONG field, nexa::VString& out) const = 0;
  // The field of that name (case does not count); 0 when there is none.
  virtual nexa::sLONG FindFieldNumber(const nexa::VString& name) const = 0;
  virtual bool IsSubtableField(nexa::sLONG field) const = 0;
  // The subtable of a subtable field; null for any other field.
  virtual const IQzTableProxy* GetSubtableProxy(nexa::sLONG field) const = 0;
};

// What a database of its own kind tells of its tables, methods and plug-in commands, declared
// at once in its class.
#define QZ_DATABASE_STRUCTURE_OVERRIDES                                                   \
  const IQzTableProxy* GetTableProxy(nexa::sLONG table) const override;                   \
  nexa::sLONG GetTableNumber(const nexa::VString& name) const override;                   \
  VMethodInfo* RetainMethodInfoByName(const nexa::VString& name) const override;          \
  VMethodInfo* RetainComponentMethodInfoByName(const nexa::VString& name) const override; \
  const IPluginCommandTable* GetPluginCommandTable() const override;                      \
  bool IsNativeMethod(const nexa::VString& name) const override

class IQzDatabase {
 public:
  virtual ~IQzDatabase() = default;

  // Table slots are numbered from 1; a slot may be empty.
  virtual nexa::sLONG CountTables() const = 0;
  // Null when the number names no table.
  virtual const IQzTableProxy* GetTableProxy(nexa::sLONG table) const = 0;
  // The table of that name (case does not count); 0 when there is none.
  virtual nexa::sLONG GetTableNumber(const nexa::VString& name) const = 0;
  // The project method of that name, retained; null when there is none.
  virtual VMethodInfo* RetainMethodInfoByName(const nexa::VString& name) const = 0;
  // A method that one of the database's components shares under that name, retained; null when
  // there is none (statements of SQL find such methods after the database's own).
  virtual VMethodInfo* RetainComponentMethodInfoByName(const nexa::VString& /*name*/) const { return nullptr; }
  // The plug-in commands the database's plug-ins offer; null when it has none.
  virtual const IPluginCommandTable* GetPluginCommandTable() const = 0;
  // Whether the program offers the database's methods a routine of that name, called as a
  // project method is (VQzDatabase::RegisterNativeMethod).
  virtual bool IsNativeMethod(const nexa::VString& /*name*/) const { return false; }
};
