#pragma once
// The call chain of an interpreted process: one frame per running method, with its local
// variables, its code descriptor, its level number (1 for the first call, one more for each call
// above) and its current line. The interpreter pushes and pops frames; the debugger reads them.
#include <vector>

#include "design/VCodeDescriptor.h"
#include "language/values/VQzVariables.h"

struct InterpreterState;

// The frame holds no reference: whoever pushes it holds its locals and its descriptor until it
// pops it (a chain made of its frames lives within that time).
struct AStackFrame {
  InterpreterState* state = nullptr;  // the running method's interpreter state
  VQzVariables* locals = nullptr;
  VCodeDescriptor* descriptor = nullptr;
  nexa::sLONG level = 0;
  nexa::sLONG line = 0;
  // A level running compiled code (no state, no descriptor): the method record its code keeps
  // (method number, 16-bit name length, the name), its line in `line`; else null.
  const uint8_t* compiledMethod = nullptr;
  // The form object whose event the level runs for (the language's current object), null none.
  void* currentObject = nullptr;
  // The chain's change count after its push: unique within the chain.
  nexa::uLONG serial = 0;
};

// The name of the method a frame runs: its descriptor's, or a compiled level's from its record.
void GetFrameMethodName(const AStackFrame& frame, nexa::VString& out);

class AStack : public nexa::VRefCountable {
 public:
  AStack() = default;

  // The frame takes the next level number. Frames popped stay allocated for the next pushes: a
  // call pushes and pops one each time.
  [[gnu::always_inline]] void Push(InterpreterState* state, VQzVariables* locals, VCodeDescriptor* descriptor) {
    const nexa::sLONG level = GetTopLevel() + 1;
    if (fCount == fFrames.size()) fFrames.emplace_back();
    AStackFrame& frame = fFrames[fCount++];
    frame.state = state;
    frame.locals = locals;
    frame.descriptor = descriptor;
    frame.level = level;
    frame.line = 0;
    frame.compiledMethod = nullptr;
    frame.currentObject = nullptr;
    frame.serial = ++fChangeCount;
  }
  void Pop() {
    if (fCount > 0) {
      --fCount;
      ++fChangeCount;
    }
  }
  // Moves with every push and pop: the chain's change stamp.
  nexa::uLONG GetChangeCount() const { return fChangeCount; }
  nexa::uLONG GetTopSerial() const { return fCount == 0 ? 0 : fFrames[fCount - 1].serial; }
  // The locals of the frame of that serial, searched from the top down; null when none.
  VQzVariables* FindLocalsBySerial(nexa::uLONG serial) const {
    for (size_t i = fCount; i-- > 0;)
      if (fFrames[i].serial == serial) return fFrames[i].locals;
    return nullptr;
  }
  // The frame running that state, searched from the bottom up; null when none.
  AStackFrame* FindFrame(const InterpreterState* state) {
    for (size_t i = 0; i < fCount; ++i)
      if (fFrames[i].state == state) return &fFrames[i];
    return nullptr;
  }
  // A new chain (one reference) of copies of the frames from the bottom up to that state's, its
  // change count 0; null when the state runs in no frame of this chain.
  AStack* CopyUpTo(const InterpreterState* state) const {
    for (size_t i = 0; i < fCount; ++i)
      if (fFrames[i].state == state) {
        AStack* chain = NewChainEndingAt(&fFrames[i]);
        chain->fChangeCount = 0;
        return chain;
      }
    return nullptr;
  }

  // The bytes the values of every level take, as the stack space figure counts them: each
  // parameter and each local, by its kind, raised to a multiple of 4.
  nexa::sLONG8 ComputeStackSpace() const;

  nexa::sLONG GetCount() const { return nexa::sLONG(fCount); }
  // 0-based from the bottom; null outside.
  AStackFrame* GetFrame(nexa::sLONG index) {
    return index >= 0 && index < GetCount() ? &fFrames[size_t(index)] : nullptr;
  }
  AStackFrame* GetTop() { return fCount == 0 ? nullptr : &fFrames[fCount - 1]; }
  nexa::sLONG GetTopLevel() const { return fCount == 0 ? 0 : fFrames[fCount - 1].level; }
  VQzVariables* GetTopLocals() const { return fCount == 0 ? nullptr : fFrames[fCount - 1].locals; }
  // The locals of the frame of that level, searched from the top down; null when none.
  VQzVariables* GetLocalsOfLevel(nexa::sLONG level) const {
    for (size_t i = fCount; i-- > 0;)
      if (fFrames[i].level == level) return fFrames[i].locals;
    return nullptr;
  }
  // A new chain (one reference) of the frames from the bottom up to that frame; null when the
  // frame is not in this chain.
  AStack* NewChainEndingAt(const AStackFrame* frame) const {
    for (size_t i = 0; i < fCount; ++i) {
      if (&fFrames[i] != frame) continue;
      auto* chain = new AStack;
      chain->fFrames.assign(fFrames.begin(), fFrames.begin() + std::ptrdiff_t(i + 1));
      chain->fCount = i + 1;
      chain->fChangeCount = fChangeCount;
      return chain;
    }
    return nullptr;
  }

 protected:
  ~AStack() override = default;

 private:
  std::vector<AStackFrame> fFrames;  // the first fCount are the chain's
  size_t fCount = 0;
  nexa::uLONG fChangeCount = 0;
};
