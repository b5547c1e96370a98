#pragma once
// The names SQL text between Begin SQL and End SQL may refer to, built before each completion on
// an SQL line for the SQL syntax services, which know SQL but not the database: tables and their
// columns, indexes, groups, the methods callable from SQL and the method's own variables. Kept in
// the order they were found; nothing is sorted or made unique.
#include <memory>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class CodeEditorDocument;
class VQzDatabase;

class IAutoCompleteSymbolTable : public nexa::VRefCountable {
 public:
  enum Kind : nexa::sLONG {
    kTable = 0,
    kMethod = 1,
    kColumn = 2,
    kSchema = 3,
    kIndex = 4,
    kGroup = 5,
    kLocalVariable = 6,
    kProcessVariable = 7,
    kInterprocessVariable = 8,
  };

  class IAutoCompleteSymbol {
   public:
    IAutoCompleteSymbol(const nexa::VString& name, bool system) : fSystem(system ? 1 : 0), fName(name) {}
    virtual ~IAutoCompleteSymbol() = default;
    IAutoCompleteSymbol(const IAutoCompleteSymbol&) = delete;
    IAutoCompleteSymbol& operator=(const IAutoCompleteSymbol&) = delete;

    void GetName(nexa::VString& out) const { out = fName; }
    const nexa::VString& GetNameRef() const { return fName; }
    virtual nexa::sLONG GetKind() const = 0;
    // The children of that kind, appended.
    void CollectChildren(nexa::sLONG kind, std::vector<const IAutoCompleteSymbol*>& out) const;
    // Only a table has children: its columns.
    virtual void GetChildren(std::vector<const IAutoCompleteSymbol*>&) const {}
    // The first child of that name, or null.
    const IAutoCompleteSymbol* FindChild(const nexa::VString& name) const;
    bool IsSystem() const { return fSystem != 0; }

   private:
    nexa::uBYTE fFlag = 0;
    nexa::uBYTE fSystem = 0;
    nexa::VString fName;
  };

  // A symbol of one kind without children.
  template <nexa::sLONG K>
  class VKindSymbol : public IAutoCompleteSymbol {
   public:
    using IAutoCompleteSymbol::IAutoCompleteSymbol;
    nexa::sLONG GetKind() const override { return K; }
  };
  using VColumnSymbol = VKindSymbol<kColumn>;
  using VSchemaSymbol = VKindSymbol<kSchema>;
  using VIndexSymbol = VKindSymbol<kIndex>;
  using VGroupSymbol = VKindSymbol<kGroup>;

  class VTableSymbol : public IAutoCompleteSymbol {
   public:
    using IAutoCompleteSymbol::IAutoCompleteSymbol;
    nexa::sLONG GetKind() const override { return kTable; }
    void GetChildren(std::vector<const IAutoCompleteSymbol*>& out) const override;
    void AddColumn(const nexa::VString& name) { fColumns.push_back(std::make_unique<VColumnSymbol>(name, IsSystem())); }

   private:
    std::vector<std::unique_ptr<VColumnSymbol>> fColumns;
  };

  IAutoCompleteSymbolTable() = default;
  // Takes the symbol.
  void Append(std::unique_ptr<IAutoCompleteSymbol> symbol) { fSymbols.push_back(std::move(symbol)); }
  nexa::sLONG GetCount() const { return nexa::sLONG(fSymbols.size()); }
  const IAutoCompleteSymbol* GetAt(nexa::sLONG index) const {
    return index >= 0 && index < GetCount() ? fSymbols[size_t(index)].get() : nullptr;
  }

 protected:
  ~IAutoCompleteSymbolTable() override;

 private:
  std::vector<std::unique_ptr<IAutoCompleteSymbol>> fSymbols;
};

using VQzMethodSymbol = IAutoCompleteSymbolTable::VKindSymbol<IAutoCompleteSymbolTable::kMethod>;

// A variable of the method: a local or a parameter (6), a process variable (7), an interprocess
// one (8, its name after "<>").
class VQzVariableSymbol : public IAutoCompleteSymbolTable::IAutoCompleteSymbol {
 public:
  VQzVariableSymbol(const nexa::VString& name, nexa::sLONG kind) : IAutoCompleteSymbol(name, false), fKind(kind) {}
  nexa::sLONG GetKind() const override { return fKind; }

 private:
  nexa::sLONG fKind;
};

// The names for the SQL text of a document of the database's method (a new table, the caller's
// reference); null without a database. Each table comes with its columns after it; a parameter
// is named "$" and its number; a variable used several times gives a symbol for each use.
IAutoCompleteSymbolTable* NewAutoCompleteSymbolTable(const CodeEditorDocument& document, VQzDatabase* database);
