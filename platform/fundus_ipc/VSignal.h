#pragma once
// The toolbox's signals: a trigger calls every connected receiver on the task it named when it
// connected, at once when that is the triggering task, else through a message to that task.
#include <functional>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "platform/fundus/VMessage.h"
#include "platform/fundus/VTask.h"

namespace nexa {

enum ESignalMode : sLONG {
  kSignalWaitForReceivers = 1,  // the trigger waits (at most the time-out) for receivers elsewhere
  kSignalPostToReceivers = 2,   // the trigger posts to receivers elsewhere and goes on
};

template <class... Args>
class VSignalT {
 public:
  using Receiver = std::function<void(Args...)>;
  explicit VSignalT(ESignalMode mode = kSignalPostToReceivers, sLONG timeoutMs = 20000)
      : fMode(mode), fTimeoutMs(timeoutMs) {}
  VSignalT(const VSignalT&) = delete;
  VSignalT& operator=(const VSignalT&) = delete;

  // owner names the connection for Disconnect; task null: the current task.
  void Connect(const void* owner, VTask* task, Receiver receiver) {
    std::lock_guard<std::mutex> lock(fLock);
    fConnections.push_back({owner, VRefPtr<VTask>(task ? task : VTask::GetCurrent()), std::move(receiver)});
  }
  void Disconnect(const void* owner) {
    std::lock_guard<std::mutex> lock(fLock);
    std::erase_if(fConnections, [owner](const Connection& c) { return c.owner == owner; });
  }
  size_t CountConnections() const {
    std::lock_guard<std::mutex> lock(fLock);
    return fConnections.size();
  }

  void Trigger(Args... args) {
    std::vector<Connection> connections;
    {
      std::lock_guard<std::mutex> lock(fLock);
      connections = fConnections;
    }
    VTask* current = VTask::GetCurrent();
    for (Connection& connection : connections) {
      if (connection.task.Get() == current) {
        connection.receiver(args...);
        continue;
      }
      auto* message = new VSignalMessage(connection.receiver, std::make_tuple(args...));
      if (fMode == kSignalWaitForReceivers)
        message->SendTo(connection.task.Get(), fTimeoutMs);
      else
        message->PostTo(connection.task.Get());
      message->Release();
    }
  }

 private:
  struct Connection {
    const void* owner;
    VRefPtr<VTask> task;
    Receiver receiver;
  };
  class VSignalMessage : public VMessage {
   public:
    VSignalMessage(Receiver receiver, std::tuple<std::decay_t<Args>...> args)
        : fReceiver(std::move(receiver)), fArgs(std::move(args)) {}

   protected:
    void DoExecute() override { std::apply(fReceiver, fArgs); }

   private:
    Receiver fReceiver;
    std::tuple<std::decay_t<Args>...> fArgs;
  };

  ESignalMode fMode;
  sLONG fTimeoutMs;
  mutable std::mutex fLock;
  std::vector<Connection> fConnections;
};

using VSignalT_0 = VSignalT<>;
template <class A>
using VSignalT_1 = VSignalT<A>;
template <class A, class B>
using VSignalT_2 = VSignalT<A, B>;
template <class A, class B, class C>
using VSignalT_3 = VSignalT<A, B, C>;

}  // namespace nexa
