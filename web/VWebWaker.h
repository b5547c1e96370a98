#pragma once
// Wakes the engine threads waiting for web messages with few system calls on the processes'
// thread. Waking a sleeping thread costs the waker a system call, and the woken thread often
// takes the waker's core, so that the processes' thread then waits for one. So the messages the
// processes finish during a scheduling round are kept until the round ends; then one waiter is
// woken, and it wakes the waiters of the others (and of those finished until it comes back).

#include <functional>

class VWebMessage;

class VWebWaker {
 public:
  // Wakes the message's waiters, at once or (kept alive until) through another waiter.
  static void Wake(VWebMessage* message);
  // Called by every helping waiter when its wait ends (`answered` its message when it saw it
  // executed, so that a wake coming after that is not given to it): wakes the waiters handed
  // meanwhile.
  static void Help(VWebMessage* answered);
  // Called on the processes' thread for a request nobody waits for: `resume` runs once the
  // scheduling round ends when called inside one, else now. The engine threads the answers of a
  // round go to are each woken once rather than once an answer, and by a relay thread when there
  // are several, not by the processes' thread.
  static void ResumeAfterRound(std::function<void()> resume);
};
