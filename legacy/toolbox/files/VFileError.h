#pragma once
// One failed system call of a file, and the list of them a file or a stream keeps.
#include <vector>

#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

class VFileError : public VObject {
 public:
  VFileError() = default;
  VFileError(const VFileError& other);

  void GetPath(VString& out) const { out.AssignValue(fPath); }
  void SetPath(const VString& path) { fPath.AssignValue(path); }
  void GetMessage(VString& out) const { out.AssignValue(fMessage); }
  void SetMessage(const VString& message) { fMessage.AssignValue(message); }
  sLONG GetSystemError() const { return fSystemError; }
  void SetSystemError(sLONG error) { fSystemError = error; }
  sLONG GetErrorCode() const { return fErrorCode; }
  void SetErrorCode(sLONG code) { fErrorCode = code; }

 private:
  VText fPath;
  VText fMessage;
  sLONG fSystemError = 0;
  sLONG fErrorCode = 0;
};

// Oldest first; it only grows, and owns its errors.
class VFileErrorStack : public VObject {
 public:
  VFileErrorStack() = default;
  VFileErrorStack(const VFileErrorStack&) = delete;
  VFileErrorStack& operator=(const VFileErrorStack&) = delete;
  ~VFileErrorStack() override;

  void PushError(VFileError* error);
  void PushCopy(const VFileError& error);
  sLONG GetCount() const { return sLONG(fErrors.size()); }
  // 1 to count; the newest is the last.
  VFileError* GetError(sLONG index) const;

 private:
  std::vector<VFileError*> fErrors;
};

}  // namespace oldbox
