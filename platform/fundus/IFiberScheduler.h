#pragma once
#include "platform/fundus/VObject.h"

namespace nexa {

// What the task manager asks of the program that schedules its fibers. Every cooperative
// yield and wait of the toolbox goes through the installed scheduler.
class IFiberScheduler : public IRefCountable {
 public:
  // The periodic check: yields only once the current slice is used up.
  virtual void YieldIfDue() = 0;
  // Gives time to the other fibers now.
  virtual void Yield() = 0;
  // Returns once *value differs from reference.
  virtual void WaitWhileEqual(const sLONG* value, sLONG reference) = 0;
  // The same, or once the time-out has passed.
  virtual void WaitWhileEqualFor(const sLONG* value, sLONG reference, sLONG milliseconds) = 0;
  // Opens (false) or closes (true) an exclusive section.
  virtual void EnterExclusive(bool end) = 0;
  virtual void DispatchPendingUpdate() = 0;
  // Suspends (false) or resumes (true) drawing of the current fiber.
  virtual void SuspendDrawing(bool end) = 0;
  // Opens (false) or closes (true) a span during which a waiting fiber accepts messages.
  virtual void AcceptMessagesWhileWaiting(bool end) = 0;

 protected:
  ~IFiberScheduler() override = default;
};

}  // namespace nexa
