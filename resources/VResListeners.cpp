#include "resources/VResListeners.h"

#include <deque>
#include <map>
#include <vector>

#include "runtime/QzProcessAPI.h"

using namespace nexa;

namespace {

struct Listener {
  OsType type;
  ResourceListenerProc callback;
  sLONG process;
};

struct Message {
  ResourceListenerProc callback;
  OsType type;
  sLONG id;
  sWORD kind;
};

// Changed and read only by the cooperative language processes, which never run at once.
std::vector<Listener>& Listeners() {
  static std::vector<Listener> listeners;
  return listeners;
}

std::map<sLONG, std::deque<Message>>& Queues() {
  static std::map<sLONG, std::deque<Message>> queues;
  return queues;
}

// The queue of a live process, made on first use; null for a process that is gone.
std::deque<Message>* GetProcessMessageQueue(sLONG process) {
  if (process < 0 || (process > 0 && !ProcessExists(process))) return nullptr;
  return &Queues()[process];
}

}  // namespace

void AddResourceListener(OsType type, ResourceListenerProc callback) {
  const sLONG process = CurrentProcessNumber();
  for (Listener& l : Listeners())
    if (l.type == type && l.callback == callback) {
      l.process = process;
      return;
    }
  Listeners().push_back({type, callback, process});
}

void RemoveResourceListener(OsType type, ResourceListenerProc callback) {
  auto& all = Listeners();
  for (auto it = all.begin(); it != all.end(); ++it)
    if (it->type == type && it->callback == callback) {
      all.erase(it);
      return;
    }
}

void RemoveProcessListeners(sLONG process) {
  Queues().erase(process);
  std::erase_if(Listeners(), [process](const Listener& l) { return l.process == process; });
}

void NotifyResourceChange(OsType type, sLONG id, sWORD kind) {
  for (const Listener& l : Listeners())
    if (l.type == type)
      if (std::deque<Message>* queue = GetProcessMessageQueue(l.process)) queue->push_back({l.callback, type, id, kind});
}

void DispatchResourceMessages() {
  auto found = Queues().find(CurrentProcessNumber());
  if (found == Queues().end()) return;
  const sLONG process = found->first;
  // A callback may queue more, or end the process's queue: look it up again each time.
  for (;;) {
    auto it = Queues().find(process);
    if (it == Queues().end() || it->second.empty()) return;
    Message m = it->second.front();
    it->second.pop_front();
    m.callback(m.type, m.id, m.kind);
  }
}

size_t CountResourceMessages(sLONG process) {
  auto it = Queues().find(process);
  return it == Queues().end() ? 0 : it->second.size();
}
