#pragma once
// Synthetic compiled programs for the tests: a database whose resources are byte blocks written
// from the layouts of the 'IX86' tables and 'MX86' methods, and x86-64 method bodies.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "language/interpreter/CompiledCodeHeader.h"
#include "language/interpreter/ICompiledCodeDatabase.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VErrorContext.h"

using CodeBytes = std::vector<uint8_t>;

void Put16(CodeBytes& out, size_t at, uint16_t value);
void Put32(CodeBytes& out, size_t at, uint32_t value);
void Append16(CodeBytes& out, uint16_t value);
void Append32(CodeBytes& out, uint32_t value);
void AppendPString(CodeBytes& out, const std::string& text);

class TestDatabase : public ICompiledCodeDatabase {
 public:
  explicit TestDatabase(std::string name = "Base") : fName(std::move(name)) {}

  nexa::sWORD ReadResource(nexa::OsType type, nexa::sLONG id, nexa::sLONG option, std::vector<uint8_t>& data) override;
  void GetName(nexa::VString& name) const override { name = nexa::VString(fName.c_str()); }
  bool IsUnicodeMode() const override { return fUnicode; }
  nexa::sLONG GetComponentNumber() const override { return fComponentNumber; }
  nexa::sLONG CountSubDatabases() const override { return nexa::sLONG(fComponents.size()); }
  ICompiledCodeDatabase* FindComponentByName(const nexa::VString& name) override;
  VDBLanguageRoot_compiled* GetCompiledRoot() override { return fRoot; }
  bool IsApplicationConstructFlagSet() const override { return fClient; }
  void CollectServerMethodIds(std::vector<nexa::sLONG>& ids) const override { ids = fServerMethods; }
  // Keeps the code, and where the error method would read Error method and Error line.
  void CallErrorHandler(VDBLanguageContext* context, nexa::sLONG code) override;
  bool GetMethodLineText(nexa::sLONG methodId, nexa::sLONG line, nexa::VString& text) override;
  bool HasPluginList() const override { return true; }
  VQzPlugin* FindPluginByName(const nexa::VString& name) override;
  VQzPlugin* FindPluginById(nexa::sLONG identifier) override;

  void Set(nexa::OsType type, nexa::sLONG id, CodeBytes data) { fResources[{type, id}] = std::move(data); }
  void Remove(nexa::OsType type, nexa::sLONG id) { fResources.erase({type, id}); }
  int Reads(nexa::OsType type, nexa::sLONG id) const;

  bool fUnicode = true;
  bool fClient = false;
  std::vector<nexa::sLONG> fServerMethods;
  std::vector<nexa::sLONG> fHandledCodes;
  std::vector<std::string> fHandledAt;  // "code in method at line"
  std::map<std::pair<nexa::sLONG, nexa::sLONG>, std::string> fLineTexts;  // (method id, line) -> its text
  nexa::sLONG fComponentNumber = 0;
  std::vector<TestDatabase*> fComponents;
  VDBLanguageRoot_compiled* fRoot = nullptr;  // not owned
  std::map<nexa::sLONG, VQzPlugin*> fPluginsById;
  std::map<std::string, VQzPlugin*> fPluginsByName;
  // Called on every read, before the data is given.
  std::function<void(nexa::OsType, nexa::sLONG)> fOnRead;

 private:
  std::string fName;
  std::map<std::pair<nexa::OsType, nexa::sLONG>, CodeBytes> fResources;
  std::map<std::pair<nexa::OsType, nexa::sLONG>, int> fReads;
};

struct VariableEntry {
  std::string name;
  nexa::sLONG offset;  // from the base
  uint8_t type;
  bool stamped = false;
  nexa::sWORD parameter = 0;
};

// A program: the stored header's words and the tables written with it.
struct ProgramTables {
  nexa::uLONG serviceCount = 55;
  std::vector<nexa::sLONG> methodIds = {101};
  nexa::sLONG methodCount = -1;  // -1: as many as identifiers
  nexa::uLONG format = 38;
  nexa::uLONG flags = 1;
  nexa::uLONG processAreaSize = 4096;
  nexa::uLONG frameOffset = 0;
  nexa::uLONG headerOffset = 4096;
  nexa::uLONG interprocessAreaSize = 0;  // 0: headerOffset + the header copy
  std::vector<VariableEntry> processVariables;
  std::vector<VariableEntry> interprocessVariables;
  size_t headerSize = kStoredHeaderSize;
};

constexpr size_t kCell = sizeof(ValueCell);
// The offset of the k-th cell slot of an area (room for a stamp prefix before each).
inline nexa::sLONG CellSlot(int k) { return 64 + k * nexa::sLONG(kCell + 16); }

CodeBytes StoredHeader(const ProgramTables& tables);
CodeBytes VariableTable(const std::vector<VariableEntry>& variables);
// -5 / -6: (component index or unused, slot, name, parameter types)
struct MethodLink {
  nexa::sLONG first;
  nexa::sLONG slot;
  std::string name;
  std::vector<uint16_t> parameterTypes;
};
CodeBytes MethodLinkTable(const std::vector<MethodLink>& methods);
// -7: (component index, name, service count byte for format 38)
struct ComponentLink {
  nexa::sLONG index;
  std::string name;
  uint8_t serviceCount = 55;
};
CodeBytes ComponentLinkTable(const std::vector<ComponentLink>& components, bool withServiceCounts);
// Writes the header, identifiers, variable tables and empty link information.
void InstallProgram(TestDatabase& database, const ProgramTables& tables);

// An 'MX86' resource: the code, the signature (parameter count, result type, extra type,
// parameter types), its offset word, then the relocation trailer when `mark` is given.
CodeBytes MethodResource(const CodeBytes& code, const std::vector<uint16_t>& signature,
                         const std::vector<uint32_t>& relocations, bool withTrailer = true, uint16_t mark = 0xFDFE);

// x86-64 bodies of compiled methods (slot, frame, count, result, parameters):
CodeBytes ReturnLongCode(int32_t value);       // result = value (a longint)
CodeBytes CallProductServiceCode();            // result = slot 17 (frame, 6, 7)
CodeBytes ReturnImmediateCode(uint32_t word);  // result = the word of `mov eax, imm32` at offset 0

// Tokens whose only line is that handle (taken over); null when they cannot be made.
class VQzTokens;
VQzTokens* TokensOfLine(char** line);

// The errors pushed while it lives, not shown.
class ErrorCapture {
 public:
  ErrorCapture() : fInstaller(false, true) {}
  std::vector<nexa::VError> Errors() const;
  std::vector<nexa::sLONG> CodesOf(nexa::OsType component) const;
  nexa::VErrorBase* Last() const { return fInstaller.GetContext()->GetLast(); }

 private:
  nexa::StErrorContextInstaller fInstaller;
};
