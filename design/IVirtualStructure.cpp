#include "design/IVirtualStructure.h"

namespace {
IVirtualStructure* gVirtualStructure = nullptr;
}

IVirtualStructure* GetVirtualStructure() { return gVirtualStructure; }

void SetVirtualStructure(IVirtualStructure* structure) { gVirtualStructure = structure; }
