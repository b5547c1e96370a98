#include "platform/linkwire/IRequestLogger.h"

#include <atomic>

namespace nexa {

namespace {
std::atomic<IRequestLogger*> gLogger{nullptr};
}

IRequestLogger* GetRequestLogger() { return gLogger.load(); }
void SetRequestLogger(IRequestLogger* logger) { gLogger = logger; }

}  // namespace nexa
