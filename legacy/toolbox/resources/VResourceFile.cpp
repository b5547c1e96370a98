#include "legacy/toolbox/resources/VResourceFile.h"

namespace oldbox {

namespace {
VResourceFile* gHostResourceFile = nullptr;
}  // namespace

VResourceFile* GetHostResourceFile() { return gHostResourceFile; }
void SetHostResourceFile(VResourceFile* file) { gHostResourceFile = file; }

}  // namespace oldbox
