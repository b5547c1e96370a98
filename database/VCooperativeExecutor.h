#pragma once
// Language code runs only in language processes, fibers of the main thread. A thread of the SQL
// server or of the engine that needs the language for an engine context hands an action to the
// cooperative executor: the action runs in the language process of that engine context (one
// process of kind -24 per context, made on its first action, whose base context works with the
// caller's engine context), and the thread waits for it.
#include <memory>
#include <mutex>
#include <vector>

#include "platform/fundus/Kernel.h"

namespace nexa {
class CDBQzBaseContext;
}

// The kind of the processes that serve the engine's and the SQL server's calls.
constexpr nexa::sLONG kComponentBridgeProcessKind = -24;

// Whether every language process left is one of kind -24: the application is ending, and these
// processes, which only serve other threads, end too rather than keep it running.
bool IsOnlyBridgeProcessLeft();

class ICooperativeAction {
 public:
  virtual nexa::VError Execute() = 0;

 protected:
  ~ICooperativeAction() = default;
};

class VCooperativeExecutor {
 public:
  static VCooperativeExecutor& Get();

  // Runs the action in the owner's process and answers its error: 'brdg' 1102 without action or
  // owner, 1107 when no process can run it (none can be made, or it ended first).
  nexa::VError RunAction(ICooperativeAction* action, nexa::CDBQzBaseContext* owner);
  // The owner's process ends (its session is over); the next action makes a new one.
  void EndTask(nexa::CDBQzBaseContext* owner);
  void StopAllTasks();
  nexa::sLONG CountTasks() const;

  struct TaskParameter;

 private:
  std::shared_ptr<TaskParameter> FindOrCreateTask(nexa::CDBQzBaseContext* owner);

  mutable std::mutex fMutex;
  std::vector<std::shared_ptr<TaskParameter>> fTasks;
};
