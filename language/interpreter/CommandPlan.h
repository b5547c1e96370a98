#pragma once
// What the walk through a command's parameter syntax did at one call site, kept with the decoded
// code so that later calls store the same parameters without walking again. Only a walk whose
// course depends on nothing but the tokens, the types of the values its expressions gave and
// whether a variable holds an array is kept; a later call checks those before it follows the
// plan, and where one differs the walk takes over from that parameter, with the value it read.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/fundus/Kernel.h"

// The parse state where the walk met a guarded step, so that it can go on from there.
struct CommandPlanResume {
  nexa::sLONG state = 0;
  bool statesPassed = false;
  bool listEnded = false;
  bool endedSeparator = false;
  bool endedParenthesis = false;
  bool lastEndedAtSeparator = false;
  uint8_t triedCount = 0;
  std::array<uint8_t, 15> tried{};  // the kinds tried at the parameter before this state's
};

struct CommandPlanStep {
  enum Kind : uint8_t {
    kEvaluate,    // the expression at `position` evaluated; guard: it gave a value of type `detail`
    kStoreValue,  // that value converted for syntax kind `detail` and stored
    kArrayCheck,  // guard: variable slot `index` holds an array (`detail` 1) or not (0)
    kStoreBlock,  // reference block `index` of the plan stored; `detail` scope + 1 to give the owner
    kStoreLine,   // the rest of the line from `position`
  };
  Kind kind;
  uint8_t detail = 0;
  uint16_t index = 0;
  nexa::sWORD position = 0;
  uint16_t resume = 0;  // guards: their resume point
  uint16_t variableSlot = 0xFFFF;  // kStoreBlock of a variable of the running frame: its decoded slot
  // The line reader after the step.
  nexa::sWORD afterPosition = 0;
  nexa::sWORD afterLast = 0;
  bool endedSeparator = false;
  bool endedParenthesis = false;
};

// The bytes of a reference block that a walk writes (the rest stays zero).
constexpr size_t kPlannedBlockBytes = 44;

struct CommandPlan {
  bool unicode = true;
  std::vector<CommandPlanStep> steps;
  std::vector<std::array<uint8_t, kPlannedBlockBytes>> blocks;
  std::vector<CommandPlanResume> resumes;
  // The line reader when the walk was over.
  nexa::sWORD endPosition = 0;
  nexa::sWORD endAfterLast = 0;
  bool endedSeparator = false;
  bool endedParenthesis = false;
};

struct CommandCallSite {
  std::unique_ptr<CommandPlan> plan;
  uint32_t active = 0;   // calls following the plan: it is replaced only when none is
  uint8_t rebinds = 0;   // plans made after one did not hold
  bool refused = false;  // the walk here depends on more than a plan checks: it walks each time
};
