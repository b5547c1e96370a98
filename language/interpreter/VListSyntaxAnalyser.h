#pragma once
// Compiler of the syntax file: each line names a language command, its theme and its parameter
// syntax. The first pass makes the parameter automata the interpreter walks; the second makes
// the command grammar handed to the outside code compiler. Both read the same lines the same
// way, so command n is line n of both outputs.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VListSyntaxAnalyser : public nexa::VObject {
 public:
  using NameAndTheme = std::pair<nexa::VString, nexa::sLONG>;

  ~VListSyntaxAnalyser() override;

  // Syntax block: 32-bit command count, one 32-bit offset per command from the block start,
  // then each command's automaton (16-bit state count, 16-bit 0, 12-byte states).
  bool MakeSyntaxTable(std::vector<NameAndTheme>& outNames, std::vector<uint8_t>& outBlock);
  // Command grammar: 16-bit 0, 16-bit record count, then one record per command.
  bool MakeGrammar(std::vector<uint8_t>& outGrammar);

  // Reading, shared by both passes.
  void ReadLine();
  uint8_t PeekChar() const;  // next byte above 32, not consumed; 0 at the end of the line
  uint8_t NextChar();        // the same, consumed
  nexa::sLONG FindChar(uint8_t c) const;  // 1-based position from the read position; 0: none
  bool ReadNumber(nexa::sLONG& outValue);
  bool AtEndOfData() const { return fEndOfData; }
  const uint8_t* GetLine() const { return fLine; }  // length-prefixed, at most 255 bytes

  static constexpr nexa::sLONG kMaxLineLength = 255;

 protected:
  // The file's bytes are read in full by the caller; the analyser does not own them.
  VListSyntaxAnalyser(const uint8_t* data, size_t size);

 private:
  struct State {
    uint8_t kind = 0;
    uint16_t code = 0;
    bool optional = false;
    uint8_t mode = 0;
    bool separator = true;
    bool firstOfGroup = false;
    int32_t failure = -1;
    int32_t next = -1;
    int32_t alternative = 0xAAAA;
  };

  bool IsBlankLine() const;
  void CutAt(nexa::sLONG position);  // keeps the bytes before the 1-based position
  void CutComment();
  void ResetCompiler();
  void Compile(int32_t& ioResult, bool flag, uint8_t defaultKind);
  void CompileGroupEnd(int32_t& ioResult, bool flag, bool repeated);
  void ReadSymbol(uint8_t first, State& state, uint8_t defaultKind);
  bool EndReachable(int32_t node, std::vector<bool>& visited) const;
  void AppendStates(std::vector<uint8_t>& out) const;
  void AppendGrammarRecord(std::vector<uint8_t>& out, uint16_t resultType,
                           uint16_t stringLength) const;

  const uint8_t* fData;
  size_t fSize;
  size_t fReadPos = 0;
  uint8_t fLine[kMaxLineLength + 1] = {0};
  nexa::sLONG fPos = 1;
  bool fLastWasCR = false;
  bool fLastWasLF = false;
  bool fEndOfData = false;

  // Compiler state of the line being compiled, indexed by group depth.
  std::vector<State> fStates;
  nexa::sLONG fDepth = 0;
  bool fSavedFlag[kMaxLineLength + 1] = {false};
  int32_t fGroupFirst[kMaxLineLength + 1] = {0};
  int32_t fContinuation[kMaxLineLength + 1] = {0};
  int32_t fGroupEntry[kMaxLineLength + 1] = {0};
};

class VMakeSYNT : public VListSyntaxAnalyser {
 public:
  VMakeSYNT(const uint8_t* data, size_t size) : VListSyntaxAnalyser(data, size) {}
};

class VMakeGRAM : public VListSyntaxAnalyser {
 public:
  VMakeGRAM(const uint8_t* data, size_t size) : VListSyntaxAnalyser(data, size) {}
};

// Where the command name lies in a syntax-file line (length-prefixed); false for no name.
bool FindCommandNamePart(const uint8_t* line, nexa::sLONG& outStart, nexa::sLONG& outLength);
