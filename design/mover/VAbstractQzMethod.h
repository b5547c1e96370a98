#pragma once
// The kinds that move tokenised code: a project method (code and its entry in the method list),
// the trigger of a table and a form or object method (known by its code resource number). The
// code travels with its comment and a table map (the names of the tables and fields its tokens
// refer to), by which the table and field numbers of the tokens are rewritten in the target.
#include <map>
#include <utility>
#include <vector>

#include "design/mover/VQzObject.h"

class VAbstractQzMethod : public VQzObject {
 public:
  VAbstractQzMethod(VQzDatabase* database, nexa::sLONG id, const char* kindSuffix);
  ~VAbstractQzMethod() override;

  std::unique_ptr<MoverData> ExportData() override;
  bool Import(VQzDatabase* target, bool withDependencies, bool sameDatabase) override;
  bool IsDataReadable() const override;
  bool Withdraw(VQzDatabase* target) override;
  bool ExistsIn(VQzDatabase*) override { return false; }
  bool GetUniqueName(nexa::VString&, VQzDatabase*) override { return false; }
  bool CanHaveDependencies() override { return true; }
  bool HasDependencies() override;
  void CollectDependencies() override;
  void ImportDependencies(VQzDatabase* target) override;
  // Fills the table map from the tokens; true when it is not empty.
  virtual bool CollectTableMap();
  // The project methods the code calls, by name, each once in the order of its first call.
  std::vector<nexa::VString> GetCalledMethodNames() const;

  using TableMap = std::map<std::pair<nexa::sLONG, nexa::sLONG>, nexa::VString>;
  TableMap fTableMap;

 protected:
  // The kind's new code resource number in the target (a trigger keeps its own).
  virtual bool TakesNewNumber() const { return true; }
};

class VQzProjectMethod : public VAbstractQzMethod {
 public:
  VQzProjectMethod(VQzDatabase* database, nexa::sLONG id);
  bool ExistsIn(VQzDatabase* database) override;
  bool GetUniqueName(nexa::VString& outName, VQzDatabase* database) override;
  bool IsProjectMethod() const override { return true; }
  bool IsFolderItem() const override { return true; }
};

class VQzTrigger : public VAbstractQzMethod {
 public:
  VQzTrigger(VQzDatabase* database, nexa::sLONG id);
  // Only through a table copied by this paste: the trigger keeps its code number, which in
  // any other table's database belongs to some other method.
  bool Import(VQzDatabase* target, bool withDependencies, bool sameDatabase) override;
  bool ExistsIn(VQzDatabase* database) override;
  bool GetUniqueName(nexa::VString& outName, VQzDatabase* database) override;
  bool IsTrigger() const override { return true; }

 protected:
  bool TakesNewNumber() const override { return false; }
};

class VQzMethod : public VAbstractQzMethod {
 public:
  VQzMethod(VQzDatabase* database, nexa::sLONG id);
  bool ExistsIn(VQzDatabase* database) override;
  bool GetUniqueName(nexa::VString& outName, VQzDatabase* database) override;
  bool IsMethod() const override { return true; }
  bool IsMethodOfForm() const override { return true; }
};

// A method's code as the target's store has it: whether a code resource of that number exists.
bool MoverHasMethodCode(VQzDatabase* database, nexa::sLONG id);
// A code resource number no code resource of the database has.
nexa::sLONG MoverNewCodeNumber(VQzDatabase* database);
