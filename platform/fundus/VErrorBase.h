#pragma once
#include <memory>
#include <string>

#include "platform/fundus/VString.h"
#include "platform/fundus/VTask.h"

namespace nexa {

class ILocalizer;
class VValueBag;

// An error object: a 64-bit code (component in the high 32 bits, number below), a native
// error, the task that raised it and a bag of named values that fill the "{name}" placeholders
// of its description.
class VErrorBase : public VRefCountable {
 public:
  explicit VErrorBase(VError error, sLONG8 nativeError = 0);

  virtual void DebugDump(VString& out) const;
  // "'COMP' number".
  virtual void GetErrorString(VString& out) const;
  // The text the component's localizer gives, placeholders filled; a generic text without one.
  virtual void GetErrorDescription(VString& out) const;
  virtual void GetActionDescription(VString& out) const;
  virtual void GetLocation(VString& out) const;
  virtual void GetTaskName(VString& name, VTaskID& id) const;
  virtual void DumpToString(VString& out) const;

  VError GetError() const { return fError; }
  sLONG8 GetNativeError() const { return fNativeError; }
  void SetLocation(const VString& location) { fLocation = location; }

  // The placeholder values: each attribute of the bag, as text, fills "{name}".
  const VValueBag& GetBag() const { return *fBag; }
  VValueBag& GetBag() { return *fBag; }
  void SetParameter(const std::string& name, const VString& value);
  bool GetParameter(const std::string& name, VString& value) const;
  // Replaces every "{name}" of the text with the bag's attribute of that name.
  void FillPlaceholders(VString& text) const;

  // The localizer of a component (retained; null removes it).
  static void RegisterLocalizer(OsType component, ILocalizer* localizer);
  static ILocalizer* RetainLocalizer(OsType component);

 protected:
  ~VErrorBase() override;

 private:
  VError fError;
  sLONG8 fNativeError;
  VString fLocation;
  VString fTaskName;
  VTaskID fTaskID = 0;
  std::unique_ptr<VValueBag> fBag;
};

// The four characters of a component code, most significant byte first.
VString ComponentToString(OsType component);

}  // namespace nexa
