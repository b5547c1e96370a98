#include "runtime/VQzLegacyGlobals.h"

using nexa::sWORD;
using nexa::uBYTE;
using nexa::uWORD;

namespace {
sWORD gMemError = 0;
uWORD gResFile = 0;
void* gPort = nullptr;
uBYTE gFlag = 0;

sWORD OwnMemError() { return gMemError; }
void SetOwnMemError(sWORD e) { gMemError = e; }
uWORD OwnResFile() { return gResFile; }
void SetOwnResFile(uWORD f) { gResFile = f; }
void* OwnPort() { return gPort; }
void SetOwnPort(void* p) { gPort = p; }

const VQzLegacyGlobals::Access kOwnAccess = {OwnMemError, SetOwnMemError, OwnResFile, SetOwnResFile, OwnPort, SetOwnPort};
const VQzLegacyGlobals::Access* gAccess = &kOwnAccess;
}  // namespace

void VQzLegacyGlobals::SetAccess(const Access* access) { gAccess = access ? access : &kOwnAccess; }
sWORD VQzLegacyGlobals::GetMemError() { return gAccess->getMemError(); }
void VQzLegacyGlobals::SetMemError(sWORD error) { gAccess->setMemError(error); }
uWORD VQzLegacyGlobals::GetResFile() { return gAccess->getResFile(); }
void VQzLegacyGlobals::SetResFile(uWORD file) { gAccess->setResFile(file); }
void* VQzLegacyGlobals::GetPort() { return gAccess->getPort(); }
void VQzLegacyGlobals::SetPort(void* port) { gAccess->setPort(port); }
uBYTE VQzLegacyGlobals::GetFlag() { return gFlag; }
void VQzLegacyGlobals::SetFlag(uBYTE flag) { gFlag = flag; }

sWORD qz_legacy::gPendingLanguageErrorCode = 0;
