#pragma once
// A stop of an interpreted process in the debugger: what the debug window shows of it (the level
// about to run its line, the call chain, the reason) and the stepping commands the user picks,
// which leave flags and line markers behind that decide where the process stops next. The window
// runs its modal loop until a command ends the stop (every command but Set next statement; Abort
// ends it through the process's abort).
#include "platform/fundus/VString.h"

#include <memory>

#include "design/debugger/VDebugger.h"

class VDBLanguageContext_interpreted;
class VDebugStop;
struct InterpreterState;

// The line a level runs next: a caller's chosen one while its call runs, else its current one.
nexa::sLONG NextLineOf(const InterpreterState& level);

class IDebugWindow {
 public:
  virtual ~IDebugWindow() = default;
  virtual void RunModalLoop(VDebugStop& stop) = 0;
};

// The window stops show in (not owned); none: a stop turns tracing off and the process runs on.
void SetDebugWindow(IDebugWindow* window);
IDebugWindow* GetDebugWindow();

// The debugger of a database: its break manager, its hooks, the stops in its window.
class VDatabaseDebugger final : public VDebugger {
 public:
  explicit VDatabaseDebugger(IQzLanguageDatabase* database);
  ABreakManager* GetBreakManager() const override;
  void LoadLists() override;
  bool BeforeLine(VDBLanguageContext_interpreted& context, InterpreterState& level, nexa::sWORD marker) override;
  void EndOfSteppedRun(VDBLanguageContext_interpreted& context, InterpreterState& level) override;
  void RegisterCode(IQzLanguageDatabase* database, nexa::sLONG identifier, VQzTokens* code) override;
  void UnregisterCode(VQzTokens* code) override;
  bool ReadUserSettings(nexa::OsType type, std::vector<uint8_t>& out) override;
  void WriteUserSettings(nexa::OsType type, const std::vector<uint8_t>& data) override;

 protected:
  ~VDatabaseDebugger() override;

 private:
  std::unique_ptr<ABreakManager> fBreakManager;
};

class VDebugStop {
 public:
  VDebugStop(VDebugger& debugger, VDBLanguageContext_interpreted& context, InterpreterState& level);

  VDebugger& GetDebugger() const { return fDebugger; }
  VDBLanguageContext_interpreted& GetContext() const { return fContext; }
  InterpreterState& GetLevel() const { return fLevel; }
  // The name of the level's method, its line about to run (line count + 1: its end), the reason.
  void GetMethodName(nexa::VString& out) const;
  nexa::sLONG GetLine() const;
  void GetReason(nexa::VString& out) const;
  // The levels of the call chain (1: the bottom one) and the name of each.
  nexa::sLONG CountLevels() const;
  void GetLevelMethodName(nexa::sLONG level, nexa::VString& out) const;
  nexa::sLONG GetLevelLine(nexa::sLONG level) const;
  // A level of a method running compiled: the debugger stops in none of its lines.
  bool IsLevelCompiled(nexa::sLONG level) const;
  bool IsEnded() const { return fEnded; }

  void StepInto();
  void StepOver();
  void StepOut();
  void StepIntoProcess();
  void Run(bool shift);
  // False, the stop going on, when no temporary break point can be put on the line.
  bool RunToCursor(nexa::sLONG line, bool shift = false);
  // A line of the method (or its end): the line the stopped level runs next; false otherwise.
  bool SetNextStatement(nexa::sLONG line);
  // The same for a level of the call chain: a caller goes on at the line once its call returns.
  bool SetNextStatement(InterpreterState& level, nexa::sLONG line);
  void Abort();

 private:
  VDebugger& fDebugger;
  VDBLanguageContext_interpreted& fContext;
  InterpreterState& fLevel;
  bool fEnded = false;
};
