#pragma once
// The language root of a database that runs compiled code. Loading builds the interprocess area
// from the 'IX86' tables: the image of the interprocess variables and constant strings, the
// header copy, then the entry table (one code address per slot) and one 16-bit counter per slot:
//   [image ... | header copy (at the header's offset) | ... ][entry table][counters]
// The header's area size covers everything before the entry table. Every table is checked
// against its block before anything is written; a malformed resource is refused with the
// 'qzcm' error 6.
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "language/interpreter/CompiledCodeHeader.h"
#include "language/interpreter/CompiledVariableTable.h"
#include "language/interpreter/VDBLanguageRoot.h"

class ICompiledCodeDatabase;
class VCompilerLinkInfo;
class VDBLanguageContext_compiled;
class VQzPlugin;
class VQzTokens;
using Handle = char**;

class VDBLanguageRoot_compiled : public VDBLanguageRoot {
 public:
  struct LinkedCode {
    void* address;
    size_t size;
  };
  struct CompiledPlugin {
    nexa::VString name;
    VQzPlugin* plugin;
  };

  VDBLanguageRoot_compiled(ICompiledCodeDatabase* database, VDBLanguageRoot* parentRoot, bool unicodeMode);

  VDBLanguageRoot* GetCompiledRoot() override { return this; }
  void SetRealComparisonLevel(double level) override { fRealComparisonLevel = level; }
  double GetRealComparisonLevel() const override { return fRealComparisonLevel; }
  // Links the code of the root's own database (the argument is the same database's other face).
  bool LoadCode(IQzLanguageDatabase* database) override;
  // Links the code with its components, publishes the tables in the header, then loads the
  // plug-in list. The result is the link's.
  bool LinkCode(ICompiledCodeDatabase* database);
  VDBLanguageContext* NewContext(VDBBaseContext* baseContext, VDBLanguageContext* parentContext) override;

  // The database whose compiled code the root runs.
  ICompiledCodeDatabase* GetCodeDatabase() const { return fCodeDatabase; }

  bool LoadCompiledCode();

  CompiledCodeHeader* GetHeader() const { return fHeader; }
  char* GetInterprocessArea() const;
  const CompiledVariableTable& GetInterprocessVariables() const { return fInterprocessTable; }
  const CompiledVariableTable& GetProcessVariables() const { return fProcessTable; }
  const VCompilerLinkInfo* GetLinkInfo() const { return fLinkInfo.get(); }

  // Method n (from 1) of the identifier list; 0 outside 1..count.
  nexa::sLONG GetCompiledMethodId(nexa::sLONG n) const;
  nexa::sLONG CountCompiledMethodIds() const { return nexa::sLONG(fMethodIds.size()); }
  // The position (from 1) of an identifier; one not in the list is returned as it is.
  nexa::sLONG GetCompiledMethodNumber(nexa::sLONG identifier) const;
  // Whether method number n has a slot.
  bool IsValidMethodNumber(nexa::sLONG n) const;
  // Token line n (from 1) of the formula table; null without one or outside.
  Handle GetCompiledFormula(nexa::sLONG n) const;

  VQzPlugin* GetCompiledPlugin(nexa::sLONG n) const;
  bool GetCompiledPluginName(nexa::sLONG n, nexa::VString& name) const;
  nexa::sLONG CountCompiledPlugins() const { return nexa::sLONG(fPlugins.size()); }
  const std::vector<nexa::sLONG>& GetComponentNumbers() const { return fComponentNumbers; }

  // Linked method code, freed with the root.
  void AddLinkedCode(void* address, size_t size);
  // Says once per method, on the standard error, that its code is damaged and refused.
  void NoteDamagedMethodCode(nexa::sLONG identifier);
  // Whether the method's tokens now have this sum (the code was compiled from them).
  bool IsSourceSum(nexa::sLONG identifier, uint32_t sum);
  // The signature of the method's code when it has current code of its own, sound and compiled
  // from its tokens as they are (it runs compiled); false otherwise (it runs interpreted).
  bool ReadCurrentMethodSignature(nexa::sLONG identifier, struct CompiledMethodSignature* out);
  // The database's code count; when it moved since the last look (a method may have been saved),
  // every linked method slot goes back to its stub, so that the next call links it again and
  // finds whether its code is still its method's.
  nexa::uLONG8 CheckCodeEpoch();
  const std::vector<LinkedCode>& GetLinkedCode() const { return fLinkedCode; }

  // Compiled contexts made from this root, newest first.
  void LinkContext(VDBLanguageContext_compiled* context);
  void UnlinkContext(VDBLanguageContext_compiled* context);
  VDBLanguageContext_compiled* GetFirstContext() const { return fFirstContext; }

  // Variable lookups for the contexts. A process variable lies in the frame's process area.
  ValueCell* ResolveVariable(nexa::sLONG scope, const uint8_t* name, CompiledProcessFrame* frame) const;
  const uint8_t* FindVariableByAddress(const ValueCell* address, CompiledProcessFrame* frame, nexa::sLONG* scope,
                                       bool allProcesses) const;
  // The variable's name for a name or an address form; false when it cannot be found.
  bool VariableNameOf(nexa::sLONG scope, const uint8_t* designation, CompiledProcessFrame* frame, uint8_t* name) const;
  // Copies the variable's cell (type, marker and payload, storage not owned) with its flag and
  // stamp; false for a null cell.
  bool CopyVariableCell(const ValueCell* cell, ValueCell* out, bool* flag, nexa::uLONG* stamp) const;
  // Assigns a value with the language's rules (a pending array is made first) and stores it;
  // without a value only the flag and stamp change. 0 or the assignment's error. A cell holding
  // nothing (undefined or untyped) takes the value's kind, as a variable never given one does.
  nexa::sLONG SetVariableValue(ValueCell* cell, ValueCell* value, nexa::sLONG options, const bool* flag,
                               const nexa::uLONG* stamp) const;
  void StoreVariableValue(ValueCell* cell, ValueCell* value, bool alwaysAdvance, const bool* flag,
                          const nexa::uLONG* stamp) const;
  // Whether a variable's cell holds nothing yet (undefined, or untyped): compiled code gives such
  // a cell no kind, so it is as a variable not declared.
  static bool HoldsNoKind(const ValueCell* cell) { return cell->type == VT_UNDEFINED || cell->type == VT_UNTYPED; }

 protected:
  ~VDBLanguageRoot_compiled() override;

 private:
  bool LoadTables();
  void LoadCompiledPlugins(ICompiledCodeDatabase* database);

  // Processes of several threads link and call the code: both are read and written under locks
  // (the epoch is also read without, to find that nothing changed).
  std::atomic<nexa::uLONG8> fLinkedEpoch{0};
  std::mutex fDamagedLock;
  std::vector<nexa::sLONG> fDamagedReported;
  ICompiledCodeDatabase* fCodeDatabase;
  CompiledCodeHeader* fHeader = nullptr;
  VDBLanguageContext_compiled* fFirstContext = nullptr;
  double fRealComparisonLevel = 1e-6;
  std::vector<nexa::sLONG> fMethodIds;
  std::vector<uint8_t> fStringCellList;
  std::unique_ptr<VCompilerLinkInfo> fLinkInfo;
  VQzTokens* fFormulas = nullptr;
  std::vector<nexa::sLONG> fComponentNumbers;
  std::vector<CompiledCodeHeader*> fComponentHeaders;
  std::vector<nexa::sLONG> fResolvedSlots;
  std::vector<CompiledPlugin> fPlugins;
  std::vector<LinkedCode> fLinkedCode;

  char* fArea = nullptr;
  std::vector<uint8_t> fInterprocessVariables;  // the tables the header points to
  std::vector<uint8_t> fProcessVariables;
  CompiledVariableTable fInterprocessTable;
  CompiledVariableTable fProcessTable;
};

// The compiled root of a root or of its mode wrapper; null for other kinds.
VDBLanguageRoot_compiled* AsCompiledRoot(VDBLanguageRoot* root);

// A root with its code loaded; null when loading failed (its errors stay on the error stack).
VDBLanguageRoot_compiled* NewCompiledLanguageRoot(ICompiledCodeDatabase* database, VDBLanguageRoot* parentRoot);
