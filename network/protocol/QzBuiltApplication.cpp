#include "network/protocol/QzBuiltApplication.h"

#include <mutex>

namespace {

std::mutex& BuiltApplicationLock() {
  static std::mutex lock;
  return lock;
}

QzBuiltApplication& BuiltApplicationStore() {
  static QzBuiltApplication info;
  return info;
}

}  // namespace

void SetBuiltApplication(const QzBuiltApplication& info) {
  std::lock_guard<std::mutex> hold(BuiltApplicationLock());
  BuiltApplicationStore() = info;
}

QzBuiltApplication GetBuiltApplication() {
  std::lock_guard<std::mutex> hold(BuiltApplicationLock());
  return BuiltApplicationStore();
}
