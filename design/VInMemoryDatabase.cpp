#include "design/VInMemoryDatabase.h"

using namespace nexa;

bool SameStructureName(const VString& a, const VString& b) {
  return a.CompareToString(b, true) == CR_EQUAL;
}

namespace {

class VInMemoryMethodInfo : public VMethodInfo {
 public:
  VInMemoryMethodInfo(const VString& name, const VInMemoryDatabase::MethodOptions& options)
      : fName(name), fOptions(options) {}

  void GetName(VString& out) const override { out = fName; }
  bool IsUsable(bool allowInvisible) const override {
    return fOptions.hasCode && (allowInvisible || !fOptions.invisible);
  }
  bool IsAvailableThroughActionURL() const override { return fOptions.actionURL; }
  bool IsAvailableThroughSQL() const override { return fOptions.sql; }

 private:
  VString fName;
  VInMemoryDatabase::MethodOptions fOptions;
};

}  // namespace

// Tables.

VInMemoryTable::VInMemoryTable(sLONG number, const VString& name) : fNumber(number), fName(name) {}

VInMemoryTable::~VInMemoryTable() = default;

VInMemoryTable* VInMemoryTable::AddField(sLONG number, const VString& name, bool subtable) {
  if (number < 1) return nullptr;
  if (size_t(number) > fFields.size()) fFields.resize(size_t(number));
  Field& field = fFields[size_t(number - 1)];
  field.exists = true;
  field.name = name;
  field.subtable = subtable ? std::make_unique<VInMemoryTable>(0, name) : nullptr;
  return field.subtable.get();
}

void VInMemoryTable::RemoveField(sLONG number) {
  if (number >= 1 && size_t(number) <= fFields.size()) fFields[size_t(number - 1)] = Field();
}

bool VInMemoryTable::SetFieldName(sLONG number, const VString& name) {
  if (!FieldExists(number)) return false;
  fFields[size_t(number - 1)].name = name;
  return true;
}

VInMemoryTable* VInMemoryTable::GetSubtable(sLONG field) {
  return FieldExists(field) ? fFields[size_t(field - 1)].subtable.get() : nullptr;
}

const VInMemoryTable::Field* VInMemoryTable::GetField(sLONG number) const {
  if (number < 1 || size_t(number) > fFields.size()) return nullptr;
  const Field& field = fFields[size_t(number - 1)];
  return field.exists ? &field : nullptr;
}

bool VInMemoryTable::FieldExists(sLONG field) const { return GetField(field) != nullptr; }

void VInMemoryTable::GetFieldName(sLONG field, VString& out) const {
  const Field* f = GetField(field);
  if (f)
    out = f->name;
  else
    out.Clear();
}

sLONG VInMemoryTable::FindFieldNumber(const VString& name) const {
  for (size_t i = 0; i < fFields.size(); ++i)
    if (fFields[i].exists && SameStructureName(fFields[i].name, name)) return sLONG(i + 1);
  return 0;
}

bool VInMemoryTable::IsSubtableField(sLONG field) const {
  const Field* f = GetField(field);
  return f && f->subtable;
}

const IQzTableProxy* VInMemoryTable::GetSubtableProxy(sLONG field) const {
  const Field* f = GetField(field);
  return f ? f->subtable.get() : nullptr;
}

// Database.

VInMemoryDatabase::VInMemoryDatabase() = default;

VInMemoryDatabase::~VInMemoryDatabase() = default;

VInMemoryTable* VInMemoryDatabase::AddTable(sLONG number, const VString& name) {
  if (number < 1 || number > 32767) return nullptr;
  if (size_t(number) > fTables.size()) fTables.resize(size_t(number));
  fTables[size_t(number - 1)] = std::make_unique<VInMemoryTable>(number, name);
  return fTables[size_t(number - 1)].get();
}

void VInMemoryDatabase::RemoveTable(sLONG number) {
  if (number >= 1 && size_t(number) <= fTables.size()) fTables[size_t(number - 1)].reset();
}

VInMemoryTable* VInMemoryDatabase::GetTable(sLONG number) {
  return (number >= 1 && size_t(number) <= fTables.size()) ? fTables[size_t(number - 1)].get() : nullptr;
}

const IQzTableProxy* VInMemoryDatabase::GetTableProxy(sLONG table) const {
  return (table >= 1 && size_t(table) <= fTables.size()) ? fTables[size_t(table - 1)].get() : nullptr;
}

sLONG VInMemoryDatabase::GetTableNumber(const VString& name) const {
  VString tableName;
  for (const auto& table : fTables) {
    if (!table) continue;
    table->GetTableName(tableName);
    if (SameStructureName(tableName, name)) return table->GetTableNumber();
  }
  return 0;
}

std::vector<VString> VInMemoryDatabase::GetMethodNames() const {
  std::vector<VString> names;
  for (const auto& method : fMethods) {
    VString name;
    method->GetName(name);
    names.push_back(name);
  }
  return names;
}

void VInMemoryDatabase::AddMethod(const VString& name, const MethodOptions& options) {
  fMethods.push_back(VRefPtr<VMethodInfo>::Adopt(new VInMemoryMethodInfo(name, options)));
}

bool VInMemoryDatabase::IsNativeMethod(const VString& name) const {
  for (const VString& native : fNativeMethods)
    if (SameStructureName(native, name)) return true;
  return false;
}

void VInMemoryDatabase::AddComponentMethod(const VString& name, const MethodOptions& options) {
  fComponentMethods.push_back(VRefPtr<VMethodInfo>::Adopt(new VInMemoryMethodInfo(name, options)));
}

namespace {

VMethodInfo* RetainMethodNamed(const std::vector<VRefPtr<VMethodInfo>>& methods, const VString& name) {
  VString methodName;
  for (const auto& method : methods) {
    method->GetName(methodName);
    if (SameStructureName(methodName, name)) {
      method->Retain();
      return method.Get();
    }
  }
  return nullptr;
}

}  // namespace

VMethodInfo* VInMemoryDatabase::RetainMethodInfoByName(const VString& name) const {
  return RetainMethodNamed(fMethods, name);
}

VMethodInfo* VInMemoryDatabase::RetainComponentMethodInfoByName(const VString& name) const {
  return RetainMethodNamed(fComponentMethods, name);
}

const IPluginCommandTable* VInMemoryDatabase::GetPluginCommandTable() const {
  return fPluginCommands.empty() ? nullptr : this;
}

sLONG VInMemoryDatabase::AddPluginCommand(sLONG plugin, sLONG command, const VString& name,
                                          std::optional<std::vector<uint8_t>> parameterKinds) {
  fPluginCommands.push_back({plugin, command, name, std::move(parameterKinds)});
  return sLONG(fPluginCommands.size());
}

bool VInMemoryDatabase::GetParameterKinds(sLONG index, std::vector<uint8_t>& kinds) const {
  if (index < 1 || size_t(index) > fPluginCommands.size() || !fPluginCommands[size_t(index - 1)].parameterKinds) return false;
  kinds = *fPluginCommands[size_t(index - 1)].parameterKinds;
  return true;
}

bool VInMemoryDatabase::GetCommand(sLONG index, VString& outName, sLONG& outPlugin, sLONG& outCommand) const {
  if (index < 1 || size_t(index) > fPluginCommands.size()) return false;
  const PluginCommand& entry = fPluginCommands[size_t(index - 1)];
  outName = entry.name;
  outPlugin = entry.plugin;
  outCommand = entry.command;
  return true;
}

sLONG VInMemoryDatabase::FindPluginCommandByName(const VString& name) const {
  for (size_t i = 0; i < fPluginCommands.size(); ++i)
    if (SameStructureName(fPluginCommands[i].name, name)) return sLONG(i + 1);
  return 0;
}

sLONG VInMemoryDatabase::FindPluginCommand(sLONG plugin, sLONG command) const {
  for (size_t i = 0; i < fPluginCommands.size(); ++i)
    if (fPluginCommands[i].plugin == plugin && fPluginCommands[i].command == command) return sLONG(i + 1);
  return 0;
}

// Virtual structure.

const VInMemoryDatabase::VirtualTable* VInMemoryDatabase::FindVirtualTable(sLONG table) const {
  for (const VirtualTable& entry : fVirtualTables)
    if (entry.table == table) return &entry;
  return nullptr;
}

void VInMemoryDatabase::SetVirtualTableName(sLONG table, const VString& name) {
  for (VirtualTable& entry : fVirtualTables) {
    if (entry.table == table) {
      entry.name = name;
      return;
    }
  }
  fVirtualTables.push_back({table, name, {}});
}

void VInMemoryDatabase::SetVirtualFieldName(sLONG table, sLONG field, const VString& name) {
  if (!FindVirtualTable(table)) {
    VString own;
    if (const IQzTableProxy* proxy = GetTableProxy(table)) proxy->GetTableName(own);
    SetVirtualTableName(table, own);
  }
  for (VirtualTable& entry : fVirtualTables) {
    if (entry.table != table) continue;
    for (auto& [number, fieldName] : entry.fields) {
      if (number == field) {
        fieldName = name;
        return;
      }
    }
    entry.fields.emplace_back(field, name);
  }
}

sLONG VInMemoryDatabase::GetTableNumberByVirtualName(const VString& name) const {
  for (const VirtualTable& entry : fVirtualTables)
    if (SameStructureName(entry.name, name)) return entry.table;
  // A table without a virtual name keeps its own.
  const sLONG own = GetTableNumber(name);
  return own != 0 && !FindVirtualTable(own) ? own : 0;
}

sLONG VInMemoryDatabase::GetFieldNumberByVirtualName(sLONG table, const VString& name) const {
  const IQzTableProxy* proxy = GetTableProxy(table);
  if (!proxy) return 0;
  const VirtualTable* entry = FindVirtualTable(table);
  if (!entry) return proxy->FindFieldNumber(name);
  for (const auto& [number, fieldName] : entry->fields)
    if (!fieldName.IsEmpty() && SameStructureName(fieldName, name)) return number;
  // Fields without a virtual name keep their own; hidden ones have none.
  const sLONG own = proxy->FindFieldNumber(name);
  for (const auto& [number, fieldName] : entry->fields)
    if (number == own) return 0;
  return own;
}

bool VInMemoryDatabase::GetVirtualTableName(sLONG table, VString& out) const {
  const VirtualTable* entry = FindVirtualTable(table);
  if (!entry) return false;
  out = entry->name;
  return true;
}

bool VInMemoryDatabase::GetVirtualFieldName(sLONG table, sLONG field, VString& out) const {
  const VirtualTable* entry = FindVirtualTable(table);
  if (!entry) return false;
  for (const auto& [number, fieldName] : entry->fields) {
    if (number == field) {
      out = fieldName;
      return true;
    }
  }
  return false;
}
