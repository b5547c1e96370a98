#include "platform/storex/IDBQzApplicationIntf.h"

#include <atomic>

namespace nexa {

namespace {
std::atomic<IDBQz_GraphicsIntf*> gDBQzGraphicsIntf{nullptr};
std::atomic<IDBQz_ApplicationIntf*> gDBQzApplicationIntf{nullptr};
}  // namespace

void RegisterDBQzGraphicsIntf(IDBQz_GraphicsIntf* graphics) { gDBQzGraphicsIntf = graphics; }
IDBQz_GraphicsIntf* GetDBQzGraphicsIntf() { return gDBQzGraphicsIntf; }
void RegisterDBQzApplicationIntf(IDBQz_ApplicationIntf* application) { gDBQzApplicationIntf = application; }
IDBQz_ApplicationIntf* GetDBQzApplicationIntf() { return gDBQzApplicationIntf; }

}  // namespace nexa
