#pragma once
// A database held in memory: tables with their fields and subtables, project methods, plug-in
// commands and a virtual structure. The structure builder fills one from its definition files
// before it writes the structure; tests build theirs by hand.
#include <memory>
#include <optional>
#include <vector>

#include "database/IQzDatabase.h"
#include "design/IVirtualStructure.h"
#include "design/VMethodInfo.h"
#include "plugins/host/IPluginCommandTable.h"

class VInMemoryTable : public IQzTableProxy {
 public:
  VInMemoryTable(nexa::sLONG number, const nexa::VString& name);
  ~VInMemoryTable() override;

  // Adds field `number` (an existing one is replaced). For a subtable field the subtable is
  // made and returned; null otherwise.
  VInMemoryTable* AddField(nexa::sLONG number, const nexa::VString& name, bool subtable = false);
  void RemoveField(nexa::sLONG number);
  void SetTableName(const nexa::VString& name) { fName = name; }
  bool SetFieldName(nexa::sLONG number, const nexa::VString& name);
  VInMemoryTable* GetSubtable(nexa::sLONG field);

  nexa::sLONG GetTableNumber() const override { return fNumber; }
  void GetTableName(nexa::VString& out) const override { out = fName; }
  nexa::sLONG CountFields() const override { return nexa::sLONG(fFields.size()); }
  bool FieldExists(nexa::sLONG field) const override;
  void GetFieldName(nexa::sLONG field, nexa::VString& out) const override;
  nexa::sLONG FindFieldNumber(const nexa::VString& name) const override;
  bool IsSubtableField(nexa::sLONG field) const override;
  const IQzTableProxy* GetSubtableProxy(nexa::sLONG field) const override;

 private:
  struct Field {
    bool exists = false;
    nexa::VString name;
    std::unique_ptr<VInMemoryTable> subtable;
  };
  const Field* GetField(nexa::sLONG number) const;

  nexa::sLONG fNumber;
  nexa::VString fName;
  std::vector<Field> fFields;  // field n at n - 1
};

class VInMemoryDatabase : public IQzDatabase, public IPluginCommandTable, public IVirtualStructure {
 public:
  struct MethodOptions {
    bool hasCode = true;
    bool invisible = false;
    bool actionURL = false;
    bool sql = false;  // callable from SQL statements
  };

  VInMemoryDatabase();
  ~VInMemoryDatabase() override;

  // Adds table `number` (an existing one is replaced) and returns it.
  VInMemoryTable* AddTable(nexa::sLONG number, const nexa::VString& name);
  void RemoveTable(nexa::sLONG number);
  VInMemoryTable* GetTable(nexa::sLONG number);
  void AddMethod(const nexa::VString& name, const MethodOptions& options);
  void AddMethod(const nexa::VString& name) { AddMethod(name, MethodOptions()); }
  // A method a component shares with the database.
  void AddComponentMethod(const nexa::VString& name, const MethodOptions& options);
  // A routine the program registers on the database at run time, called by name as a method.
  void AddNativeMethod(const nexa::VString& name) { fNativeMethods.push_back(name); }
  // The project methods' names, in the order they were added.
  std::vector<nexa::VString> GetMethodNames() const;
  // Adds a command to the global plug-in command table and returns its index.
  // With the kinds of its parameters when they are known (the build's check of its calls).
  nexa::sLONG AddPluginCommand(nexa::sLONG plugin, nexa::sLONG command, const nexa::VString& name,
                               std::optional<std::vector<uint8_t>> parameterKinds = std::nullopt);
  void SetVirtualTableName(nexa::sLONG table, const nexa::VString& name);
  // An empty name hides the field.
  void SetVirtualFieldName(nexa::sLONG table, nexa::sLONG field, const nexa::VString& name);

  // IQzDatabase
  nexa::sLONG CountTables() const override { return nexa::sLONG(fTables.size()); }
  QZ_DATABASE_STRUCTURE_OVERRIDES;

  // IPluginCommandTable
  nexa::sLONG CountCommands() const override { return nexa::sLONG(fPluginCommands.size()); }
  bool GetCommand(nexa::sLONG index, nexa::VString& outName, nexa::sLONG& outPlugin,
                  nexa::sLONG& outCommand) const override;
  nexa::sLONG FindPluginCommandByName(const nexa::VString& name) const override;
  nexa::sLONG FindPluginCommand(nexa::sLONG plugin, nexa::sLONG command) const override;
  bool GetParameterKinds(nexa::sLONG index, std::vector<uint8_t>& kinds) const override;

  // IVirtualStructure
  nexa::sLONG GetTableNumberByVirtualName(const nexa::VString& name) const override;
  nexa::sLONG GetFieldNumberByVirtualName(nexa::sLONG table, const nexa::VString& name) const override;
  bool GetVirtualTableName(nexa::sLONG table, nexa::VString& out) const override;
  bool GetVirtualFieldName(nexa::sLONG table, nexa::sLONG field, nexa::VString& out) const override;

 private:
  struct PluginCommand {
    nexa::sLONG plugin;
    nexa::sLONG command;
    nexa::VString name;
    std::optional<std::vector<uint8_t>> parameterKinds;
  };
  struct VirtualTable {
    nexa::sLONG table = 0;
    nexa::VString name;
    std::vector<std::pair<nexa::sLONG, nexa::VString>> fields;
  };
  const VirtualTable* FindVirtualTable(nexa::sLONG table) const;

  std::vector<std::unique_ptr<VInMemoryTable>> fTables;  // table n at n - 1, null when empty
  std::vector<nexa::VRefPtr<VMethodInfo>> fMethods;
  std::vector<nexa::VRefPtr<VMethodInfo>> fComponentMethods;
  std::vector<PluginCommand> fPluginCommands;
  std::vector<nexa::VString> fNativeMethods;
  std::vector<VirtualTable> fVirtualTables;
};

// Names of the structure compare as the language's names do: case never counts.
bool SameStructureName(const nexa::VString& a, const nexa::VString& b);
