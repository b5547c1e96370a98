#pragma once
// Errors of loading and linking compiled code: component 'qzcm', a code, and the database at
// fault under "db_name" in the error's parameters.
#include "platform/fundus/VErrorBase.h"

class ICompiledCodeDatabase;

constexpr nexa::OsType kCompiledCodeComponent = nexa::MakeOsType('q', 'z', 'c', 'm');

enum ECompiledCodeError : nexa::sLONG {
  kCompiledErrMissingComponent = 1,    // a required component is not there
  kCompiledErrMissingMethod = 2,       // a required method is not exported by its component
  kCompiledErrParameterMismatch = 3,   // its parameter list does not match
  kCompiledErrComponentNotCompiled = 4,
  kCompiledErrNoMemory = 5,            // the interprocess area cannot be allocated
  kCompiledErrBadResource = 6,         // a required resource is missing or malformed
  kCompiledErrOtherUnicodeMode = 7,    // compiled for the other Unicode mode; loading goes on
  kCompiledErrUnknownFormat = 9,
  kCompiledErrComponentHasNoCode = 10,  // raised when a database is opened
  kCompiledErrServiceCountMismatch = 12,
};

class VCompilerRuntimeError : public nexa::VErrorBase {
 public:
  VCompilerRuntimeError(ICompiledCodeDatabase* database, nexa::sLONG code);

  ICompiledCodeDatabase* GetDatabase() const { return fDatabase; }
  void SetRequiredComponentName(const nexa::VString& name);
  // The name is a legacy-charset length-prefixed string.
  void SetRequiredMethodName(const uint8_t* pstring);

 private:
  ICompiledCodeDatabase* fDatabase;
};

// A new error (one reference, for the caller to push).
VCompilerRuntimeError* MakeCompiledCodeError(ICompiledCodeDatabase* database, nexa::sLONG code);
// Makes the error and pushes it on the current task's error stack; the result stays valid as
// long as the error is on the stack.
VCompilerRuntimeError* PushCompiledCodeError(ICompiledCodeDatabase* database, nexa::sLONG code);
