#include "platform/fenestra/VApplication.h"

namespace nexa {

VApplication::VApplication() = default;
VApplication::~VApplication() = default;
VApplication* VApplication::Get() { return dynamic_cast<VApplication*>(VProcess::Get()); }
bool VApplication::Init() { return VProcess::Init(); }

}  // namespace nexa
