// A compiler of our own behind the compiler boundary. It asks the host for every declaration,
// reads each project method's code through the host, reports lines the parser could not read
// and variables given a number and a text as errors, empty methods as warnings, sends SQL blocks
// to the host, infers the types of variables assigned from literals (written as typing methods
// in typing runs), honours the host's "go on" answer, and writes a symbol text. Compiling, it
// generates x86-64 code for the methods it can (StandinCodeGenerator, through the system C
// compiler: StandinNativeBuild) and writes the compiled resources the runtime loads; the
// symbol text names each method left interpreted and why.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "design/compiler/QzCompilerInterface.h"
#include "tools/compiler-standin/StandinCodeGenerator.h"
#include "tools/compiler-standin/StandinNativeBuild.h"

using namespace qzcompiler;
using qzstandin::StandinLine;
using qzstandin::StandinReadLines;
using qzstandin::StandinToken;
using qzstandin::StandinTokenSize;

namespace {

constexpr uint8_t kStandinUnrecognised = 27;
constexpr uint8_t kStandinComment = 23;
constexpr uint8_t kStandinAssignment = 7;
constexpr uint8_t kStandinConstant = 2;
constexpr uint8_t kStandinProcessVariable = 9;
constexpr uint8_t kStandinInterprocessVariable = 35;
constexpr uint8_t kStandinBeginSQL = 37;
constexpr uint8_t kStandinEndSQL = 38;
constexpr uint8_t kStandinSQLText = 39;
constexpr uint8_t kStandinParameter = 13;

// The compiled resources (CompiledCodeHeader.h): the tables and one code resource per method.
constexpr uint32_t kCompiledTables = MakeCompilerType('I', 'X', '8', '6');
constexpr uint32_t kCompiledMethod = MakeCompilerType('M', 'X', '8', '6');
constexpr uint32_t kStandinServiceSlots = 61;
constexpr uint32_t kStandinCodeFormat = 38;
constexpr uint32_t kStandinRangeCheckedBit = 0x80000000u;
// In-memory sizes of the header copy and the process frame in this 64-bit runtime.
constexpr uint32_t kStandinHeaderCopySize = 96;
// The frame, then the stack limit, the call count and the innermost call its methods keep
// (CompiledCodeHeader.h).
constexpr uint32_t kStandinProcessFrameSize = 72;
constexpr uint16_t kStandinRelocationMark = 0xFDFE;
constexpr uint32_t kStandinCheckedCodeFlag = 4;
constexpr uint32_t kStandinRecordsMethodFlag = 8;
constexpr uint16_t kStandinRealType = 1 << 8;
constexpr uint16_t kStandinAnyType = 5 << 8;
constexpr uint16_t kStandinTextType = 33 << 8;
constexpr uint16_t kStandinBooleanType = 6 << 8;
constexpr int32_t kStandinUnicodeOption = 16;
constexpr uint8_t kStandinTextCellType = 33;
constexpr uint8_t kStandinPlainCellMark = 3;

void StandinAppendLE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void StandinAppendLE16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

// A variable's place: its 6-byte flags and stamp, then its cell, 8-aligned.
constexpr uint32_t kStandinVariableSlot = 8 + uint32_t(qzstandin::kStandinTextCellSize);
constexpr uint32_t kStandinVariableCellAt = 8;

struct StandinGlobalLayout {
  qzstandin::StandinGlobals globals;
  std::map<std::string, std::string> names;  // key -> the name as written first
  uint32_t processBytes = 0;                 // after the frame
  uint32_t interprocessBytes = 0;            // at the start of the interprocess area
};

// A variable given a constant that types none of the kinds (a date, a time).
constexpr int16_t kStandinNoKind = -1;
constexpr uint8_t kStandinFor = 29;
constexpr uint8_t kStandinOpen = 4;

// The variables For loops run on are reals to the code: one a constant made a longint becomes a
// real, a text stays (the typing then refuses the loop's writes), one of no kind stays so.
void AddLoopVariables(const std::set<std::string>& loops, std::map<std::string, int16_t>& types) {
  for (const std::string& name : loops) {
    auto [known, added] = types.emplace(name, int16_t(285));
    if (!added && known->second == 282) known->second = 285;
  }
}

// The typed process and interprocess variables of plain ASCII names; a name given two kinds
// under two spellings gets none. Interprocess offsets are from the area's start until the
// table is written.
StandinGlobalLayout LayOutGlobals(const std::map<std::string, int16_t> (&types)[2], bool unicode) {
  StandinGlobalLayout layout;
  std::map<std::string, std::pair<bool, int16_t>> kinds;
  std::set<std::string> refused;
  for (int scope = 0; scope < 2; ++scope) {
    for (const auto& [name, command] : types[scope]) {
      const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 127; });
      if (!ascii || name.empty() || name.size() > 31 || (command == 284 && !unicode)) continue;
      const std::string key = qzstandin::StandinGlobalKey(scope == 1, name);
      auto [known, added] = kinds.emplace(key, std::make_pair(scope == 1, command));
      if (command == kStandinNoKind || (!added && known->second.second != command)) refused.insert(key);
      if (added) layout.names[key] = name;
    }
  }
  for (const auto& [key, kind] : kinds) {
    if (refused.count(key)) continue;
    qzstandin::StandinGlobal global;
    global.interprocess = kind.first;
    global.kind = kind.second == 284   ? qzstandin::StandinGlobalKind::kText
                  : kind.second == 282 ? qzstandin::StandinGlobalKind::kLongint
                                       : qzstandin::StandinGlobalKind::kReal;
    uint32_t& bytes = global.interprocess ? layout.interprocessBytes : layout.processBytes;
    const uint32_t base = global.interprocess ? 0 : kStandinProcessFrameSize;
    global.offset = int32_t(base + bytes + kStandinVariableCellAt);
    bytes += kStandinVariableSlot;
    layout.globals[key] = global;
  }
  return layout;
}
// FNV-1a, as the runtime checks it.
uint32_t StandinCodeSum(const std::vector<uint8_t>& bytes) {
  uint32_t sum = 2166136261u;
  for (uint8_t b : bytes) sum = (sum ^ b) * 16777619u;
  return sum;
}
// Whether the method gives its result: a line `$0:=...`.
bool StandinAssignsResult(const std::vector<StandinLine>& lines) {
  for (const StandinLine& line : lines)
    if (line.size() >= 2 && line[0].kind == kStandinParameter && line[0].bytes[2] == 0 && line[0].bytes[3] == 0 &&
        line[1].kind == kStandinAssignment)
      return true;
  return false;
}

struct StandinBlock {
  std::vector<uint8_t> bytes;
};

struct StandinTokenList {
  std::vector<uint8_t> bytes;
};

class StandinOptions final : public IQzCompilerOptions {
 public:
  void Retain() override { ++fCount; }
  void Release() override {
    if (--fCount == 0) delete this;
  }
  void LoadOldSettings(const void* data, int32_t size) override {
    // The old settings are pairs of 16-bit numbers: option, value.
    const auto* p = static_cast<const uint8_t*>(data);
    for (int32_t i = 0; p && i + 4 <= size; i += 4) {
      fValues[int16_t(p[i] << 8 | p[i + 1])] = int16_t(p[i + 2] << 8 | p[i + 3]);
    }
  }
  int32_t GetOption(int32_t number) const override {
    auto it = fValues.find(number);
    return it == fValues.end() ? 0 : it->second;
  }
  void SetOption(int32_t number, int32_t value) override { fValues[number] = value; }

 private:
  int fCount = 1;
  std::map<int32_t, int32_t> fValues;
};

struct StandinMethod {
  std::string name;  // counted text without its length byte
  int32_t codeID;
};

struct StandinForm {
  int16_t table;
  int32_t reference;
  std::string name;
};

std::string StandinCounted(const uint8_t* counted) {
  return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

std::vector<uint8_t> StandinMakeCounted(const std::string& text) {
  const size_t length = std::min<size_t>(text.size(), 255);
  std::vector<uint8_t> out(length + 1);
  out[0] = uint8_t(length);
  std::copy_n(text.begin(), length, out.begin() + 1);
  return out;
}

class StandinCompiler final : public IQzCompiler {
 public:
  explicit StandinCompiler(IQzCtoQz* host) : fHost(host) {}

  void Release() override { delete this; }
  Block NewBlock(int32_t size, const void* initialData) override {
    auto* block = new StandinBlock;
    block->bytes.resize(size_t(std::max(size, 0)));
    if (initialData && size > 0) std::memcpy(block->bytes.data(), initialData, size_t(size));
    return block;
  }
  void DisposeBlock(Block block) override { delete static_cast<StandinBlock*>(block); }
  void* LockBlock(Block block) override { return block ? static_cast<StandinBlock*>(block)->bytes.data() : nullptr; }
  void UnlockBlock(Block) override {}
  IQzCompilerOptions* NewOptions() override { return new StandinOptions; }

  bool DeclareProjectMethod(const uint8_t* name, int32_t codeID, int32_t, int32_t) override {
    fMethods.push_back({StandinCounted(name), codeID});
    return true;
  }
  bool DeclareDatabaseMethod(int32_t kind, void* method) override {
    const auto* m = static_cast<const DatabaseMethodDeclaration*>(method);
    if (!m) return true;
    fDatabaseMethods.push_back({StandinCounted(m->name), m->codeID});
    fSymbols += "database method\t" + std::to_string(kind) + "\t" + StandinCounted(m->name) + "\t" +
                std::to_string(m->codeID) + "\r\n";
    return true;
  }
  bool DeclareComponent(int32_t index, const uint8_t* name, int32_t, int32_t, int32_t) override {
    fSymbols += "component\t" + std::to_string(index) + "\t" + StandinCounted(name) + "\r\n";
    return true;
  }
  bool DeclareComponentMethod(int32_t component, const uint8_t* name, int32_t, const void*, int32_t) override {
    fSymbols += "component method\t" + std::to_string(component) + "\t" + StandinCounted(name) + "\r\n";
    return true;
  }
  void DeclarePluginCommand(void*, const uint8_t* name, int32_t pluginID, int32_t command, int32_t,
                            const uint8_t* pluginName) override {
    // The name comes behind the host's mark.
    std::string text = StandinCounted(name);
    if (!text.empty()) text.erase(0, 1);
    fSymbols += "plug-in command\t" + text + "\t" + StandinCounted(pluginName) + "\t" + std::to_string(pluginID) +
                "\t" + std::to_string(command) + "\r\n";
  }
  void DeclareConstant(const uint8_t* name, int16_t, int16_t, int32_t kind, const void* value,
                       int32_t length) override {
    std::string shown;
    if (kind == kConstantKindLong && value) {
      int32_t v;
      std::memcpy(&v, value, 4);
      shown = std::to_string(v);
    } else if (kind == kConstantKindReal && value) {
      double v;
      std::memcpy(&v, value, 8);
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%g", v);
      shown = buffer;
    } else if (kind == kConstantKindText && value) {
      // ASCII is enough for the symbol text; other characters show as "?".
      for (int32_t i = 0; i < length; ++i) {
        uint16_t unit;
        std::memcpy(&unit, static_cast<const uint8_t*>(value) + 2 * i, 2);
        shown += unit < 128 ? char(unit) : '?';
      }
    }
    fSymbols += "constant\t" + StandinCounted(name) + "\t" + std::to_string(kind) + "\t" + shown + "\r\n";
  }
  void DeclarePluginResource(const void*, int32_t) override {}
  void DeclarePluginCommandDescription(const void* description, int32_t* outValue) override {
    if (description) fSymbols += "plug-in syntax\t" + StandinCounted(static_cast<const uint8_t*>(description)) + "\r\n";
    if (outValue) *outValue = 0;
  }
  void DeclareTable(int16_t table, const uint8_t* name, int32_t) override {
    fSymbols += "table\t" + std::to_string(table) + "\t" + StandinCounted(name) + "\r\n";
  }
  bool DeclareField(int16_t table, int16_t field, int16_t subField, const uint8_t* name, int32_t typeCode,
                    int32_t) override {
    fFields[{table, field, subField}] = typeCode;
    fSymbols += "field\t" + std::to_string(table) + "\t" + std::to_string(field) + "\t" + std::to_string(subField) +
                "\t" + StandinCounted(name) + "\t" + std::to_string(typeCode) + "\r\n";
    return true;
  }
  bool DeclareForm(int16_t table, int32_t form, const uint8_t* name, int32_t methodID) override {
    fForms.push_back({table, form, StandinCounted(name)});
    // What its form method gives a variable counts as what an object method gives it.
    if (methodID > 0) fObjectMethods.push_back({StandinCounted(name), methodID});
    fSymbols += "form\t" + std::to_string(table) + "\t" + StandinCounted(name) + "\r\n";
    return true;
  }
  bool DeclareFormObject(void* context, int32_t objectType, const uint8_t* name, const uint8_t* variable,
                         int32_t methodID) override {
    const auto* form = static_cast<const StandinForm*>(context);
    // What an object method gives a variable counts as what the project methods give it.
    if (methodID > 0) fObjectMethods.push_back({StandinCounted(name), methodID});
    fSymbols += "form object\t" + (form ? form->name : std::string()) + "\t" + std::to_string(objectType) + "\t" +
                StandinCounted(name) + "\t" + StandinCounted(variable) + "\t" + std::to_string(methodID) + "\r\n";
    return true;
  }
  void AppendTokenBytes(TokenList list, const void* bytes, int32_t length) override {
    if (!list || !bytes || length <= 0) return;
    auto& out = static_cast<StandinTokenList*>(list)->bytes;
    out.insert(out.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + length);
  }
  void AppendToken(TokenList list, const void* token) override {
    const auto* t = static_cast<const uint8_t*>(token);
    if (t) AppendTokenBytes(list, t, std::max(StandinTokenSize(t, 4096), 2));
  }
  // The block the host hands over becomes the list: the host keeps no hold of it.
  TokenList FinishTokenList(Block tokens, void*) override {
    auto* list = new StandinTokenList;
    if (tokens) {
      list->bytes = std::move(static_cast<StandinBlock*>(tokens)->bytes);
      DisposeBlock(tokens);
    }
    fFinished.push_back(list);
    return list;
  }

  bool Compile(IQzCompilerOptions* options) override;

  ~StandinCompiler() {
    for (StandinTokenList* list : fFinished) delete list;
  }

 private:
  // A database method is read for unreadable lines only: its variables are not typed and an
  // empty one is no warning.
  bool CheckMethod(const StandinMethod& method, bool databaseMethod = false);
  void GenerateCode(IQzCompilerOptions* options);
  std::vector<uint8_t> ReadCode(const StandinMethod& method) {
    std::vector<uint8_t> code;
    if (Block block = fHost->GetStructureResource(kMethodCodeType, int16_t(method.codeID))) {
      code = static_cast<StandinBlock*>(block)->bytes;
      DisposeBlock(block);
    }
    return code;
  }
  void PutTable(int16_t id, const std::vector<uint8_t>& bytes) {
    // The answer is the container's error code.
    if (fHost->PutStructureResource(kCompiledTables, id, bytes.data(), int32_t(bytes.size())) != 0) ++fErrors;
  }
  // Writes the 40-byte entries of one scope's variables that the code uses, sorted by their
  // upper-cased names, offsets from the base (the frame, or the header copy at `headerAt` in the
  // interprocess area); answers their count.
  uint32_t PutVariableTable(int16_t id, const StandinGlobalLayout& layout, const std::set<std::string>& used,
                            bool interprocess, uint32_t headerAt) {
    std::vector<uint8_t> table;
    uint32_t n = 0;
    for (const auto& [key, global] : layout.globals) {  // keys are upper-cased: in the table's order
      if (global.interprocess != interprocess || !used.count(key)) continue;
      const std::string& name = layout.names.at(key);
      uint8_t entry[40] = {};
      entry[0] = uint8_t(name.size());
      std::memcpy(entry + 1, name.data(), name.size());
      const int32_t offset = interprocess ? global.offset - int32_t(headerAt) : global.offset;
      for (int b = 0; b < 4; ++b) entry[32 + b] = uint8_t(uint32_t(offset) >> (24 - 8 * b));
      entry[36] = global.kind == qzstandin::StandinGlobalKind::kText      ? kStandinTextCellType
                  : global.kind == qzstandin::StandinGlobalKind::kLongint ? 9
                                                                          : 1;
      entry[37] = 1;  // stamped
      table.insert(table.end(), entry, entry + sizeof entry);
      ++n;
    }
    if (n) PutTable(id, table);
    return n;
  }
  void Report(const StandinMethod& method, int32_t line, const std::string& message, bool isError) {
    std::vector<uint8_t> name = StandinMakeCounted(method.name);
    fHost->ReportError(method.codeID, line, name.data(), message.data(), int32_t(message.size()), isError ? 1 : 0, 0, 0);
    if (isError) ++fErrors;
  }
  // What a compilation from the command line tells beside its errors and warnings (which methods
  // run interpreted): counted as neither, and not listed in the compiler window.
  void ReportNote(const StandinMethod& method, int32_t line, const std::string& message) {
    std::vector<uint8_t> name = StandinMakeCounted(method.name);
    fHost->ReportError(method.codeID, line, name.data(), message.data(), int32_t(message.size()), kCompilerReportNote, 0, 0);
  }
  // An error of the whole compilation, of no method.
  void ReportGeneral(const std::string& message) {
    const uint8_t noName[1] = {0};
    fHost->ReportError(-1, 0, noName, message.data(), int32_t(message.size()), 1, 0, 0);
    ++fErrors;
  }

  IQzCtoQz* fHost;
  std::vector<StandinMethod> fMethods;
  std::vector<StandinMethod> fDatabaseMethods;
  std::vector<StandinForm> fForms;
  std::vector<StandinMethod> fObjectMethods;
  std::string fSymbols;
  int fErrors = 0;
  // Typing: names and the declaration command of each kind (0 process, 1 interprocess).
  std::map<std::string, int16_t> fTypes[2];
  std::set<std::string> fLoopVariables[2];  // the process (0) and interprocess (1) variables For loops run on
  qzstandin::StandinFields fFields;
  std::vector<StandinTokenList*> fFinished;
};

bool StandinCompiler::CheckMethod(const StandinMethod& method, bool databaseMethod) {
  Block block = fHost->GetStructureResource(kMethodCodeType, int16_t(method.codeID));
  if (!block) {
    Report(method, 0, "The method's code cannot be read.", true);
    return true;
  }
  std::vector<uint8_t> code = static_cast<StandinBlock*>(block)->bytes;
  DisposeBlock(block);
  std::vector<std::vector<StandinToken>> lines = StandinReadLines(code);
  bool hasCode = false;
  std::vector<std::string> sql;
  bool inSQL = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::vector<StandinToken>& tokens = lines[i];
    int32_t lineNumber = int32_t(i + 1);
    if (tokens.empty()) continue;
    const StandinToken& first = tokens.front();
    if (first.kind != kStandinComment) hasCode = true;
    if (first.kind == kStandinBeginSQL) {
      inSQL = true;
      sql.clear();
      continue;
    }
    if (first.kind == kStandinEndSQL) {
      inSQL = false;
      std::vector<std::vector<uint8_t>> counted;
      std::vector<const uint8_t*> pointers;
      for (const std::string& text : sql) counted.push_back(StandinMakeCounted(text));
      for (const auto& c : counted) pointers.push_back(c.data());
      StandinTokenList list;
      fHost->CheckSQLBlock(pointers.data(), int32_t(pointers.size()), nullptr, &list, 0);
      continue;
    }
    if (inSQL && first.kind == kStandinSQLText && first.size >= 5) {
      sql.emplace_back(reinterpret_cast<const char*>(first.bytes + 5), first.bytes[4]);
      continue;
    }
    for (const StandinToken& t : tokens) {
      if (t.kind == kStandinUnrecognised && t.size >= 5) {
        std::string text(reinterpret_cast<const char*>(t.bytes + 5), t.bytes[4]);
        Report(method, lineNumber, "Unrecognised text: " + text, true);
        break;
      }
    }
    if (databaseMethod) continue;
    // A For loop on a process or interprocess variable gives it reals, as the interpreter's loop does:
    // the code holds it so where nothing else gives it another kind (not a typing declaration).
    if (tokens.size() > 2 && first.kind == kStandinFor && tokens[1].kind == kStandinOpen &&
        (tokens[2].kind == kStandinProcessVariable || tokens[2].kind == kStandinInterprocessVariable))
      fLoopVariables[tokens[2].kind == kStandinInterprocessVariable ? 1 : 0].insert(
          std::string(reinterpret_cast<const char*>(tokens[2].bytes + 3), tokens[2].bytes[2]));
    // name := literal gives the variable the literal's type (a line going on after the literal,
    // a comparison say, may give another); a text after a number is a conflict, a real after a
    // longint makes it real.
    if (tokens.size() == 3 && (first.kind == kStandinProcessVariable || first.kind == kStandinInterprocessVariable) &&
        tokens[1].kind == kStandinAssignment && tokens[2].kind == kStandinConstant) {
      std::string name(reinterpret_cast<const char*>(first.bytes + 3), first.bytes[2]);
      // A date or a time is no number: such a variable gets no kind, and the methods using it
      // keep its value interpreted.
      const uint8_t type = tokens[2].bytes[2];
      int16_t command = type == 0 ? 284 : type == 9 ? 282 : type == 1 ? 285 : kStandinNoKind;
      auto& types = fTypes[first.kind == kStandinInterprocessVariable ? 1 : 0];
      auto [known, added] = types.emplace(name, command);
      if (!added && (known->second == kStandinNoKind || command == kStandinNoKind)) {
        known->second = kStandinNoKind;
        continue;
      }
      if (!added && known->second == 282 && command == 285) known->second = 285;
      if (!added && (known->second == 284) != (command == 284)) {
        Report(method, lineNumber, name + (command == 284 ? " holds a number: it cannot take a text."
                                                         : " holds a text: it cannot take a number."),
               true);
      }
    }
  }
  if (!hasCode && !databaseMethod) Report(method, 0, "The method holds no code.", false);
  return fHost->CanContinue();
}

void StandinCompiler::GenerateCode(IQzCompilerOptions* options) {
  const bool rangeChecking = options->GetOption(8) != 0;
  const size_t count = fMethods.size();
  std::vector<std::vector<uint8_t>> codes(count);
  std::vector<std::vector<StandinLine>> lines(count);
  std::vector<qzstandin::GeneratedMethodInfo> initial(count);
  for (size_t i = 0; i < count; ++i) {
    codes[i] = ReadCode(fMethods[i]);
    lines[i] = StandinReadLines(codes[i]);
    initial[i].name = fMethods[i].name;
    initial[i].upperName = qzstandin::StandinUpper(fMethods[i].name);
    initial[i].slot = int32_t(kStandinServiceSlots + i);
    initial[i].generated = !lines[i].empty();
    initial[i].returnsNumber = StandinAssignsResult(lines[i]);
  }
  // The database and object methods are never generated, but what they give the variables counts,
  // and so do the parameters their calls give: a parameter some call leaves out has no kind.
  std::vector<std::vector<uint8_t>> databaseCodes;
  std::vector<std::vector<StandinLine>> databaseLines;
  databaseCodes.reserve(fDatabaseMethods.size() + fObjectMethods.size());
  for (const std::vector<StandinMethod>* list : {&fDatabaseMethods, &fObjectMethods}) {
    for (const StandinMethod& method : *list) {
      databaseCodes.push_back(ReadCode(method));
      databaseLines.push_back(StandinReadLines(databaseCodes.back()));
    }
  }
  for (const std::vector<StandinLine>& method : lines) qzstandin::StandinCountGiven(method, initial);
  for (const std::vector<StandinLine>& method : databaseLines) qzstandin::StandinCountGiven(method, initial);
  // A parameter passed on to another method takes that one's kind: found again until no method's
  // kinds change (each round finds a kind of a longer chain of calls). A method with a parameter
  // of no kind found is not generated: its callers know it from the start (it takes any value).
  std::vector<std::string> unknown(count);
  for (size_t round = 0; round <= count; ++round) {
    bool changed = false;
    for (size_t i = 0; i < count; ++i) {
      unknown[i].clear();
      std::string kinds = qzstandin::StandinParameterKinds(lines[i], options->GetOption(kStandinUnicodeOption) != 0, i,
                                                           initial, &unknown[i]);
      const bool generated = !lines[i].empty() && unknown[i].empty();
      changed = changed || kinds != initial[i].parameterKinds || generated != initial[i].generated;
      initial[i].parameterKinds = std::move(kinds);
      initial[i].generated = generated;
      // A method run interpreted gives its callers a value of no kind known here.
      initial[i].returnsNumber = generated && StandinAssignsResult(lines[i]);
    }
    if (!changed) break;
  }
  std::vector<qzstandin::GeneratedMethod> generated(count);
  std::vector<std::vector<std::pair<int32_t, std::string>>> refusedValues(count);
  std::vector<std::string> why(count);
  std::vector<qzstandin::GeneratedMethodInfo> infos;
  qzstandin::StandinTextPool texts;
  texts.unicode = options->GetOption(kStandinUnicodeOption) != 0;
  {
    // The host's legacy character set, for the text constants of lines written in it.
    uint8_t high[128];
    uint16_t converted[128];
    for (int k = 0; k < 128; ++k) high[k] = uint8_t(128 + k);
    const uint8_t* from = high;
    uint16_t* to = converted;
    if (fHost->MacToUnicode(&from, &to, converted + 128, 128) && to == converted + 128) {
      for (int k = 0; k < 128; ++k) texts.legacy[k] = char16_t(converted[k]);
      texts.legacyKnown = true;
    }
  }
  StandinGlobalLayout layout;
  // A variable keeps the kind its constants gave it only when every value any method gives it
  // fits: a longint given a fraction becomes a real, one given another kind (or a value whose kind
  // is not known here) none. Each change lays the variables out and generates again.
  std::map<std::string, int16_t> types[2] = {fTypes[0], fTypes[1]};
  for (int kind = 0; kind < 2; ++kind) AddLoopVariables(fLoopVariables[kind], types[kind]);
  std::map<std::string, std::string> refused;  // a variable's name as written -> why it has no kind
  for (bool fits = false; !fits;) {
    // Process variables go after the frame, interprocess ones at the start of the interprocess
    // area, before the text constants.
    layout = LayOutGlobals(types, texts.unicode);
    texts.texts.clear();
    texts.at = int32_t(layout.interprocessBytes);
    infos = initial;
    why = unknown;
    // A method whose code cannot be generated makes its callers that need its result
    // interpreted too: repeated until nothing changes.
    // So is a caller that took a result for a number where it is a text or a value of no known
    // kind: the kinds found are what the next round generates the calls with. A method refused
    // before a callee listed after it was known to give one is tried again then (once for each
    // such callee).
    std::vector<bool> givesText(count, false), givesValue(count, false);
    refusedValues.assign(count, {});
    for (bool changed = true; changed;) {
      changed = false;
      bool learned = false;
      for (size_t i = 0; i < count; ++i) {
        if (!infos[i].generated) continue;
        generated[i] = qzstandin::GenerateMethodC(lines[i], i, infos, rangeChecking, texts, &layout.globals, &fFields);
        refusedValues[i] = generated[i].refusedValues;
        if (!generated[i].ok) {
          why[i] = generated[i].why;
          infos[i].generated = false;
          infos[i].returnsNumber = false;
          infos[i].returnsText = false;
          infos[i].mayGiveNone = false;
          changed = true;
        } else {
          changed = changed || infos[i].returnsNumber != generated[i].returnsNumber ||
                    infos[i].returnsText != generated[i].returnsText || infos[i].mayGiveNone != generated[i].mayGiveNone;
          infos[i].parameterCount = generated[i].parameterCount;
          infos[i].parameterKinds = generated[i].parameterKinds;
          infos[i].returnsNumber = generated[i].returnsNumber;
          infos[i].returnsText = generated[i].returnsText;
          infos[i].mayGiveNone = generated[i].mayGiveNone;
          if (generated[i].returnsText && !givesText[i]) learned = givesText[i] = true;
          if (!generated[i].returnsNumber && !generated[i].returnsText && initial[i].returnsNumber && !givesValue[i])
            learned = givesValue[i] = true;
        }
      }
      if (!learned) continue;
      for (size_t i = 0; i < count; ++i) {
        if (infos[i].generated || !initial[i].generated) continue;
        infos[i] = initial[i];
        infos[i].returnsText = givesText[i];
        infos[i].returnsNumber = initial[i].returnsNumber && !givesText[i];
        why[i] = unknown[i];
      }
    }
    fits = true;
    for (size_t m = 0; m < count + databaseLines.size(); ++m) {
      const auto writes = qzstandin::StandinGlobalWrites(m < count ? lines[m] : databaseLines[m - count], m, infos,
                                                         texts, layout.globals);
      for (const auto& [key, kind] : writes) {
        auto found = layout.globals.find(key);
        if (found == layout.globals.end()) continue;
        const qzstandin::StandinGlobalKind has = found->second.kind;
        using Write = qzstandin::StandinWriteKind;
        const bool number = kind == Write::kLongint || kind == Write::kReal;
        if (has == qzstandin::StandinGlobalKind::kText ? kind == Write::kText
            : has == qzstandin::StandinGlobalKind::kReal ? number
                                                         : kind == Write::kLongint)
          continue;
        const int16_t command =
            has == qzstandin::StandinGlobalKind::kLongint && kind == Write::kReal ? int16_t(285) : kStandinNoKind;
        if (command == kStandinNoKind) {
          const size_t other = m - count;
          const std::string& by = m < count                         ? fMethods[m].name
                                  : other < fDatabaseMethods.size() ? fDatabaseMethods[other].name
                                                                    : fObjectMethods[other - fDatabaseMethods.size()].name;
          refused.emplace((found->second.interprocess ? "<>" : "") + layout.names.at(key),
                          (kind == Write::kText    ? "given a text by "
                           : kind == Write::kOther ? "given a value of no known kind, or written out of sight, by "
                                                   : "given a number by ") +
                              by);
        }
        for (auto& [name, type] : types[found->second.interprocess ? 1 : 0])
          if (qzstandin::StandinGlobalKey(found->second.interprocess, name) == key) type = command;
        fits = false;
      }
    }
  }
  std::vector<qzstandin::NativeUnit> units;
  std::vector<size_t> unitMethods;
  for (size_t i = 0; i < count; ++i) {
    if (!infos[i].generated) continue;
    units.push_back({std::to_string(i) + ".c", generated[i].source, qzstandin::kGeneratedEntryName});
    unitMethods.push_back(i);
  }
  fHost->BeginPhase(2, "Generating the code");
  std::vector<qzstandin::NativeResult> built = qzstandin::BuildNativeUnits(units);
  // Without a working C compiler nothing can get code: that is the compilation failing, not each
  // method choosing to run interpreted.
  for (const qzstandin::NativeResult& result : built) {
    if (!result.noCompiler && !result.compilerFailed) continue;
    ReportGeneral(result.message + (result.noCompiler ? ". Install it or put it on PATH to compile." : ""));
    return;
  }
  std::set<std::string> used;
  for (size_t u = 0; u < built.size(); ++u) {
    size_t i = unitMethods[u];
    if (!built[u].ok) {
      why[i] = built[u].message;
      continue;
    }
    used.insert(generated[i].globalsUsed.begin(), generated[i].globalsUsed.end());
    // The code, its signature, the offset back to it, an empty relocation trailer.
    std::vector<uint8_t> resource = built[u].code;
    // The mark and the sum of the code, by which the runtime refuses a damaged resource.
    uint32_t sum = StandinCodeSum(resource);
    resource.insert(resource.end(), {'Q', 'Z', 'C', 'K'});
    StandinAppendLE32(resource, sum);
    // The sum of the tokens compiled: the runtime runs the method interpreted once they change.
    StandinAppendLE32(resource, StandinCodeSum(codes[i]));
    size_t signatureAt = resource.size();
    StandinAppendLE16(resource, uint16_t(generated[i].parameterCount));
    StandinAppendLE16(resource, generated[i].returnsNumber ? kStandinRealType
                                : generated[i].returnsText ? kStandinTextType
                                                           : kStandinAnyType);
    StandinAppendLE16(resource, kStandinAnyType);
    for (int32_t k = 0; k < generated[i].parameterCount; ++k)
      // A declared text parameter takes any value: the code makes a text of it as the interpreter's
      // declaration does. One that is a text by its use takes texts only: the runtime refuses
      // another value at the caller's line, where interpreted its operator would fail; so does a
      // boolean by its use.
      StandinAppendLE16(resource, generated[i].parameterKinds[size_t(k)] == 't'   ? kStandinAnyType
                                  : generated[i].parameterKinds[size_t(k)] == 'T' ? kStandinTextType
                                  : generated[i].parameterKinds[size_t(k)] == 'b' ? kStandinBooleanType
                                  : generated[i].parameterKinds[size_t(k)] == 'v' ? kStandinAnyType
                                  : generated[i].parameterKinds[size_t(k)] == 'p' ? kStandinAnyType
                                                                                  : kStandinRealType);
    StandinAppendLE16(resource, uint16_t(resource.size() + 2 - signatureAt));
    StandinAppendLE32(resource, kStandinRelocationMark);
    if (fHost->PutStructureResource(kCompiledMethod, int16_t(fMethods[i].codeID), resource.data(),
                                    int32_t(resource.size())) != 0)
      ++fErrors;
  }
  for (size_t i = 0; i < count; ++i) {
    if (why[i].empty()) continue;
    fSymbols += "interpreted\t" + fMethods[i].name + "\t" + why[i] + "\r\n";
    // The line the reason names, when it names one ("line 3: ...").
    int32_t line = 0;
    std::string reason = why[i];
    if (reason.rfind("line ", 0) == 0) {
      const size_t colon = reason.find(": ");
      if (colon != std::string::npos) {
        line = int32_t(std::atoi(reason.c_str() + 5));
        reason = reason.substr(colon + 2);
      }
    }
    // A local or a parameter given values of two kinds is a fault of the typing to be told with its
    // line, as a process variable's is; the method still runs, interpreted.
    if (qzstandin::StandinTypingConflict(reason))
      Report(fMethods[i], line, "Typing: " + reason + ": the method runs interpreted.", false);
    else
      ReportNote(fMethods[i], line, "runs interpreted: " + reason);
  }
  // A value of a known kind given to a command that refuses it, whether the method runs compiled or not.
  for (size_t i = 0; i < count; ++i)
    for (const auto& [line, what] : refusedValues[i])
      Report(fMethods[i], line, "Typing: " + what + ": the command refuses it.", false);
  // A constant given to a compiled method's parameter of another kind is refused at that call when
  // it runs, whatever runs the caller: told with the caller's line, once where its own reason says so.
  std::vector<qzstandin::GeneratedMethodInfo> compiled = infos;
  for (size_t i = 0; i < count; ++i) compiled[i].generated = compiled[i].generated && why[i].empty();
  for (size_t m = 0; m < count + databaseLines.size(); ++m) {
    const size_t other = m - count;
    const StandinMethod& caller = m < count                         ? fMethods[m]
                                  : other < fDatabaseMethods.size() ? fDatabaseMethods[other]
                                                                    : fObjectMethods[other - fDatabaseMethods.size()];
    for (const auto& [line, what] :
         qzstandin::StandinRefusedConstants(m < count ? lines[m] : databaseLines[other], compiled)) {
      if (m < count && why[m] == "line " + std::to_string(line) + ": " + what) continue;
      Report(caller, line, "Typing: " + what + ": the compiled method refuses it.", false);
    }
  }
  for (const auto& [name, reason] : refused) fSymbols += "variable interpreted\t" + name + "\t" + reason + "\r\n";

  // The text constants: one cell each at the start of the interprocess area, the header copy
  // after them; the cells' texts in the pool, each cell's place in it where its tag goes.
  const uint32_t imageSize =
      layout.interprocessBytes + uint32_t(texts.texts.size()) * uint32_t(qzstandin::kStandinTextCellSize);
  if (!texts.texts.empty()) {
    std::vector<uint8_t> image(imageSize, 0), cells, pool;
    for (size_t k = 0; k < texts.texts.size(); ++k) {
      const uint32_t cellAt = layout.interprocessBytes + uint32_t(k) * uint32_t(qzstandin::kStandinTextCellSize);
      uint8_t* cell = image.data() + cellAt;
      const std::u16string& text = texts.texts[k];
      cell[0] = kStandinTextCellType;
      cell[1] = kStandinPlainCellMark;
      const uint32_t length = uint32_t(text.size()), at = uint32_t(pool.size() / 2);
      std::memcpy(cell + 8, &length, 4);    // the payload's length, its buffer made at loading
      std::memcpy(cell + 28, &at, 4);       // its tag: where the text lies in the pool
      for (char16_t unit : text) StandinAppendLE16(pool, uint16_t(unit));
      StandinAppendLE32(cells, cellAt);
    }
    PutTable(-3, image);
    PutTable(-4, cells);
    PutTable(-8, pool);
  }
  // The tables of the variables the generated code uses; the cells of the others stay unused.
  const uint32_t processCount = PutVariableTable(-2, layout, used, false, 0);
  const uint32_t interprocessCount = PutVariableTable(-1, layout, used, true, imageSize);
  std::vector<uint8_t> header;
  const uint32_t words[17] = {kStandinServiceSlots, uint32_t(count), 0, processCount,
                              kStandinProcessFrameSize + layout.processBytes, 0, 0, interprocessCount,
                              imageSize + kStandinHeaderCopySize, imageSize, 0, 0, 0, 0,
                              kStandinCodeFormat | (rangeChecking ? kStandinRangeCheckedBit : 0),
                              (texts.unicode ? 1u : 0u) | kStandinCheckedCodeFlag | kStandinRecordsMethodFlag, 0};
  for (uint32_t w : words) StandinAppendLE32(header, w);
  PutTable(0, header);
  std::vector<uint8_t> ids;
  for (const StandinMethod& m : fMethods) StandinAppendLE32(ids, uint32_t(m.codeID));
  if (ids.empty()) StandinAppendLE32(ids, 0);
  PutTable(-11, ids);
  // No components: empty required, exported and component tables.
  PutTable(-5, std::vector<uint8_t>(12, 0));
  PutTable(-6, std::vector<uint8_t>(12, 0));
  PutTable(-7, std::vector<uint8_t>(8, 0));
}

bool StandinCompiler::Compile(IQzCompilerOptions* options) {
  fMethods.clear();
  fDatabaseMethods.clear();
  fForms.clear();
  fObjectMethods.clear();
  fSymbols.clear();
  fErrors = 0;
  fTypes[0].clear();
  fTypes[1].clear();
  fLoopVariables[0].clear();
  fLoopVariables[1].clear();
  fFields.clear();
  if (!fHost->IsHostReady()) return false;
  bool go = fHost->DeclareDatabaseMethods() && fHost->DeclareProjectMethods() && fHost->DeclareConstants() &&
            fHost->DeclareTables() && fHost->DeclareForms() && fHost->DeclareComponents();
  if (!go) return false;
  for (const StandinForm& form : fForms)
    if (!fHost->DeclareFormObjects(const_cast<StandinForm*>(&form), form.reference, form.table))
      fSymbols += "form unread\t" + form.name + "\r\n";
  fHost->DeclarePluginCommands();
  fHost->DeclarePluginResources();

  bool typing = options && options->GetOption(5) != 0;
  fHost->BeginPhase(1, "Checking the methods");
  for (size_t i = 0; i < fMethods.size(); ++i) {
    fHost->SetProgress(int32_t(i), int32_t(fMethods.size()), 0, 0, fMethods[i].name.c_str(), 0, 0);
    if (!CheckMethod(fMethods[i])) return false;
  }
  for (const StandinMethod& method : fDatabaseMethods)
    if (!CheckMethod(method, true)) return false;
  fHost->SetProgress(int32_t(fMethods.size()), int32_t(fMethods.size()), 0, 0, "", 0, 0);

  if (typing) {
    for (int kind = 0; kind < 2; ++kind) {
      if (fTypes[kind].empty()) continue;
      std::vector<uint8_t> names;
      std::vector<TypingDeclaration> records;
      for (const auto& [name, command] : fTypes[kind]) {
        if (command == kStandinNoKind) continue;
        TypingDeclaration d {};
        d.nameOffset = int32_t(names.size());
        d.command = command;
        d.kind = uint8_t(kind == 0 ? 1 : 2);
        std::vector<uint8_t> counted = StandinMakeCounted(name);
        names.insert(names.end(), counted.begin(), counted.end());
        records.push_back(d);
      }
      if (records.empty()) continue;
      fHost->WriteTypingMethod(records.data(), int32_t(records.size()), names.data(), kind);
    }
  }
  for (const StandinMethod& m : fMethods) fSymbols += "method\t" + std::to_string(m.codeID) + "\t" + m.name + "\r\n";

  bool generates = options && (options->GetOption(1) != 0 || options->GetOption(2) != 0);
  if (generates && fErrors == 0) GenerateCode(options);
  if (options && options->GetOption(15) != 0) fHost->WriteSymbolFile(fSymbols.data(), int32_t(fSymbols.size()));
  if (generates) {
    // The design resources are the host's: this write must be refused.
    const uint8_t junk[2] = {0, 0};
    if (fHost->PutStructureResource(kMethodCodeType, fMethods.empty() ? 1 : int16_t(fMethods[0].codeID), junk, 2) != 0)
      ++fErrors;
    const std::string data = "standin " + std::to_string(fMethods.size());
    fHost->PutStructureResource(MakeCompilerType('V', 'A', 'R', 'T'), 1, data.data(), int32_t(data.size()));
  }
  return fErrors == 0 && fHost->CanContinue();
}

}  // namespace

// The entry's name holds an '@': GCC's assembler takes it quoted, clang's names the symbol as given.
#ifdef __clang__
#define QZ_DQZC_INIT_NAME "_DQzC_Init@8"
#else
#define QZ_DQZC_INIT_NAME "\"_DQzC_Init@8\""
#endif
extern "C" __attribute__((visibility("default"))) IQzCompiler* DQzCInit(IQzCtoQz* host, void*) __asm__(QZ_DQZC_INIT_NAME);

extern "C" IQzCompiler* DQzCInit(IQzCtoQz* host, void*) { return host ? new StandinCompiler(host) : nullptr; }
