#include "legacy/toolbox/files/VFileError.h"

namespace oldbox {

VFileError::VFileError(const VFileError& other)
    : VObject(), fSystemError(other.fSystemError), fErrorCode(other.fErrorCode) {
  fPath.AssignValue(other.fPath);
  fMessage.AssignValue(other.fMessage);
}

VFileErrorStack::~VFileErrorStack() {
  for (VFileError* error : fErrors) delete error;
}

void VFileErrorStack::PushError(VFileError* error) {
  if (error) fErrors.push_back(error);
}

void VFileErrorStack::PushCopy(const VFileError& error) { fErrors.push_back(new VFileError(error)); }

VFileError* VFileErrorStack::GetError(sLONG index) const {
  return index >= 1 && index <= GetCount() ? fErrors[size_t(index - 1)] : nullptr;
}

}  // namespace oldbox
