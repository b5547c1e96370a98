#pragma once
// The interpreter's working form of loaded code, made once beside its tokens (which stay the
// stored form and what errors and the debugger show): each line's tokens with their positions,
// real constants converted once, string constants made texts once, and every variable and every
// called method given a slot. A run then walks lines without measuring tokens and finds each
// variable and method by name once per call instead of at every use.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "language/interpreter/DebugHooks.h"
#include "language/interpreter/CommandPlan.h"
#include "language/interpreter/IQzLanguageDatabase.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "runtime/LegacyHandles.h"

class IInterpreterContext;
class VCodeDescriptor;
class VDBLanguageContext;
class VDBLanguageContext_interpreted;
class VQzTokens;
struct LeanCode;
struct LoopBody;
struct NumberProgram;
class DecodedCode;
struct OperandLine;

constexpr uint16_t kNoDecodedSlot = 0xFFFF;

struct DecodedToken {
  const uint8_t* token;  // what NextToken answers: into the line, or the real converted once
  nexa::sWORD position;  // where it starts in the line's data
  nexa::sWORD next;      // where reading goes on after it
  uint8_t kind;          // token[0]
  uint16_t slot;         // variable, method, command site or string constant slot; kNoDecodedSlot for none
};

struct DecodedLine {
  Handle line = nullptr;
  const uint8_t* bytes = nullptr;  // the line's bytes when decoded
  // In reading order; the last is the end token at the end of the data.
  std::vector<DecodedToken> tokens;
  // The line compiled into operands (OperandTree.h); null when it is read from its tokens.
  const OperandLine* operands = nullptr;
  // Its first token's kind and where reading goes on after it: what the main loop dispatches on.
  uint8_t kind = 0;
  nexa::sWORD firstNext = 0;
  // The line the run goes on with after this one: the next that is not empty, a comment, an End
  // if or an End case (reached in sequence they do nothing; skipping them keeps every other line's
  // number). Past the last line at the end.
  nexa::sLONG following = 0;
  // The lean form (LeanLines.h) of a statement line that has one: what the main loop runs.
  const LeanCode* lean = nullptr;

  // The token that starts at the position; `cursor` is a hint kept by the reader. Null when no
  // token starts there.
  const DecodedToken* At(nexa::sWORD position, uint32_t& cursor) const {
    // Readers mostly ask for the token at the hint or the one after it.
    const size_t count = tokens.size();
    if (cursor < count && tokens[cursor].position == position) return &tokens[cursor];
    if (cursor + 1 < count && tokens[cursor + 1].position == position) return &tokens[++cursor];
    return Search(position, cursor);
  }

 private:
  const DecodedToken* Search(nexa::sWORD position, uint32_t& cursor) const;
};

// What a method name of the code found (a retained method of the design layer) in one database,
// and the database's code epoch at the time (IQzLanguageDatabase::GetCodeEpoch). The language
// runs on the program's main thread (its processes are fibers of it), so the code's sites are
// changed without a lock.
struct MethodCallSite {
  nexa::uLONG8 epoch = 0;
  const void* database = nullptr;
  nexa::VRefPtr<nexa::VRefCountable> method;
  bool hasCode = false;  // the method had code at that epoch
  bool local = false;    // the method is one of that database's own (not a component's)
  bool compiled = false;  // local, and it runs its compiled code
  // Calls running through the site. The site holds the method, and its tokens (VQzTokens) while
  // calls run; at rest only the code of a method that calls none (code that calls others could
  // hold its caller in turn); what a call below finds again while they run is kept here until the
  // last of them returns.
  uint32_t active = 0;
  nexa::VRefPtr<nexa::VRefCountable> code;
  // Set by a call that ran the site's method straight in an interpreted context at `epoch`: the
  // view it was called through, that context, the context its block answers for and the
  // method's descriptor. A lean line of that view then calls it the same way without asking again.
  const IInterpreterContext* directView = nullptr;
  VDBLanguageContext_interpreted* direct = nullptr;
  VDBLanguageContext* directBlockContext = nullptr;
  VCodeDescriptor* descriptor = nullptr;
  IQzLanguageDatabase* languageDatabase = nullptr;
  std::vector<nexa::VRefPtr<nexa::VRefCountable>> retired;
  // Found by the plain-number run `nativeRun` (its method's program of numbers and decoded form),
  // which calls it again without asking until that run ends.
  nexa::uLONG8 nativeRun = 0;
  const NumberProgram* nativeProgram = nullptr;
  const DecodedCode* nativeDecoded = nullptr;
};

// The site's method may be called straight through `view`: it was so called there, and the code
// has not changed since.
inline bool SiteCallsStraight(const MethodCallSite& site, const IInterpreterContext* view) {
  return site.direct && site.directView == view && site.code && site.epoch != 0 &&
         site.languageDatabase->GetCodeEpoch() == site.epoch;
}

// Counts every change that may make a decoded form or its debugger markers read otherwise (a form
// gone stale, a marker set or cleared): a run that holds what it found across a yield looks here.
extern nexa::uLONG8 gDecodedFormChanges;

struct DecodedVariable {
  uint8_t scope;     // 0 local, 1 process, 2 interprocess
  uint8_t name[32];  // length-prefixed, cut to 31 characters
};

class DecodedCode {
 public:
  explicit DecodedCode(const VQzTokens& code);
  DecodedCode(const DecodedCode&) = delete;
  DecodedCode& operator=(const DecodedCode&) = delete;

  // Holds on the form: its tokens' own, and one per run that uses it, so that a line replaced
  // while the method runs leaves the run a form it can still read (the language runs on one
  // thread: the count is plain).
  void Hold() const { ++fHolds; }
  void Drop() const {
    if (--fHolds == 0) delete this;
  }
  // The tokens let go of the form (a line was appended or replaced): its lines no longer answer,
  // and a run that holds it reads the lines from their tokens.
  void MarkStale() const {
    fStale = true;
    ++gDecodedFormChanges;
  }
  bool IsStale() const { return fStale; }

  // Line n (from 1) when it is still the handle and bytes it was decoded from; null otherwise.
  const DecodedLine* GetLine(nexa::sLONG n, Handle line) const {
    if (n < 1 || size_t(n) > fLines.size() || fStale) return nullptr;
    const DecodedLine& decoded = fLines[size_t(n - 1)];
    return decoded.line == line && line && decoded.bytes == reinterpret_cast<const uint8_t*>(*line) ? &decoded
                                                                                                   : nullptr;
  }
  // Line n (from 1) while the form stands: every change of the tokens' lines makes it stale, so
  // the line's handle is the one decoded; its bytes are checked to be where they were.
  const DecodedLine* GetStandingLine(nexa::sLONG n) const {
    // Line 0 wraps around to past the last.
    if (fStale || size_t(nexa::uLONG(n) - 1) >= fLineCount) return nullptr;
    const DecodedLine& decoded = fLines[size_t(n - 1)];
    return decoded.line && decoded.bytes == reinterpret_cast<const uint8_t*>(*decoded.line) ? &decoded : nullptr;
  }
  // The kind of the first token of line n (the end token for a missing line).
  uint8_t GetFirstKind(nexa::sLONG n) const;
  // The first line a run executes: the first that does something (as `following`).
  nexa::sLONG GetFirstRunLine() const { return fFirstRunLine; }
  // Code that names no variable and starts with a line of numbers or an If on numbers: such
  // lines need nothing of a call but its parameters (RunFramelessLines).
  // Never while the debugger may stop in it (a marked line, or attention asked): every level of a
  // run it stops in has its frame.
  bool StartsWithNumbers() const { return !fStale && fStartsWithNumbers && fMarkedLines == 0 && !IsDebugAttentionAsked(); }
  // The code's lines as a method of numbers (NumberProgram.h); null for other code, and while the
  // debugger may stop in it.
  const NumberProgram* GetNumberProgram() const {
    return fStale || fMarkedLines != 0 || IsDebugAttentionAsked() ? nullptr : fNumbers.get();
  }
  // The lines (and the end) holding a debugger marker, counted by the tokens as they change.
  void CountMarkedLine(int change) const {
    fMarkedLines += change;
    ++gDecodedFormChanges;
  }
  bool HasMarkedLines() const { return fMarkedLines != 0; }

  // Where the main loop goes from a control statement of line n, found once by scanning the lines
  // and kept: `which` 0 for the statement itself, 1 for the next stop of a Case of scan from it.
  // 0 while unknown, else the target plus one.
  nexa::sLONG& ControlTarget(nexa::sLONG n, int which) const {
    return fControlTargets[size_t(n - 1) * 2 + size_t(which)];
  }
  size_t CountLines() const { return fLineCount; }

  size_t CountVariables() const { return fVariables.size(); }
  const DecodedVariable& GetVariable(uint16_t slot) const { return fVariables[slot]; }
  const nexa::VString& GetMethodName(uint16_t slot) const { return fMethodNames[slot]; }
  // Whether the code calls no project method (it has no call sites).
  bool CallsNoMethod() const { return fMethodSites.empty(); }
  MethodCallSite& GetMethodSite(uint16_t slot) const { return fMethodSites[slot]; }
  // What the walk through a command's parameters did at the command token of that slot.
  CommandCallSite& GetCommandSite(uint16_t slot) const { return fCommandSites[slot]; }
  // A string constant as a Unicode text cell, to be shared (retained), never changed.
  const ValueCell& GetStringConstant(uint16_t slot) const { return fStrings[slot]; }

  // An SQL block as the main loop ran it once, by the line of its Begin SQL: the command line it
  // built for the block's text (the block's current line while the text runs), where reading
  // that line ended, and the text it evaluated. The same lines give the same text again.
  struct SQLBlock {
    Handle line = nullptr;
    nexa::sWORD position = 0;
    ValueCell text{};
  };
  // The body of the For loop whose rounds start at line `first`, up to its End for at line
  // `endFor`, its variable that of `loopSlot` (LoopBody.h), made once; null when its lines are not
  // all of the kinds a loop run takes.
  const LoopBody* FindLoopBody(nexa::sLONG first, nexa::sLONG endFor, uint16_t loopSlot) const;
  const SQLBlock* FindSQLBlock(nexa::sLONG beginLine) const;
  // Takes the line and the text's content (given up when the block is kept already).
  const SQLBlock* KeepSQLBlock(nexa::sLONG beginLine, Handle line, nexa::sWORD position, ValueCell& text) const;

 private:
  ~DecodedCode();
  void DecodeLine(Handle line, DecodedLine& out);
  uint16_t VariableSlot(const uint8_t* token);
  uint16_t MethodSlot(Handle line, const uint8_t* token);
  uint16_t StringSlot(Handle line, const uint8_t* token);

  std::vector<DecodedLine> fLines;
  // fLines' size, kept for the main loop's look-up of every line (the lines do not change: a
  // change makes the form stale).
  size_t fLineCount = 0;
  std::vector<DecodedVariable> fVariables;
  std::vector<nexa::VString> fMethodNames;
  mutable std::vector<MethodCallSite> fMethodSites;  // one per name, sized once made
  mutable std::vector<CommandCallSite> fCommandSites;  // one per command token
  std::vector<ValueCell> fStrings;
  struct RealToken {
    uint8_t bytes[12];  // the token's first four bytes, then the value as a double
  };
  std::deque<RealToken> fReals;  // stable: tokens point into it
  std::vector<std::unique_ptr<OperandLine>> fOperands;
  mutable std::vector<nexa::sLONG> fControlTargets;
  mutable std::map<nexa::sLONG, SQLBlock> fSQLBlocks;
  // By End for line; null when its body is not one a loop run takes.
  mutable std::map<nexa::sLONG, std::unique_ptr<LoopBody>> fLoopBodies;
  nexa::sLONG fFirstRunLine = 1;
  bool fStartsWithNumbers = false;
  std::unique_ptr<NumberProgram> fNumbers;
  mutable uint32_t fHolds = 1;
  mutable int fMarkedLines = 0;
  mutable bool fStale = false;
};

// A run's hold on a decoded form.
class StDecodedHold {
 public:
  explicit StDecodedHold(const DecodedCode* code) : fCode(code) {
    if (fCode) fCode->Hold();
  }
  ~StDecodedHold() {
    if (fCode) fCode->Drop();
  }
  StDecodedHold(const StDecodedHold&) = delete;
  StDecodedHold& operator=(const StDecodedHold&) = delete;

 private:
  const DecodedCode* fCode;
};
