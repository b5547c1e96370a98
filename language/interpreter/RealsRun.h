#pragma once
// What a run of methods of numbers on plain reals found at its start (VDBLanguageContext_interpreted),
// and a call of a method of numbers that calls none found once and made on reals again and again.
#include <cstdint>

#include "platform/fundus/Kernel.h"

class DecodedCode;
class IInterpreterContext;
class IQzLanguageDatabase;
class VDBLanguageContext_interpreted;
struct NumberProgram;
class processinfo;

// A run of methods of numbers on plain reals: what it found at its start, which stands until a
// yield lets another process change it (a form gone stale, a marker, the debugger, the code).
struct RealsRun {
  const VDBLanguageContext_interpreted* self;
  IInterpreterContext* context;  // the caller's lean context: the view its sites were called through
  IInterpreterContext* callerContext;  // the caller's block's
  processinfo* process;
  // Calls go on while the stack has room for the frames of the lines the usual run would give
  // them (kAmpleForLines above its base); the deepest one seen is the process's figure at the end.
  const char* stackLimit;
  mutable const char* deepest;
  // A call met the limit: the usual run, whose frames are larger, would run out of stack as well.
  mutable bool outOfStack = false;
  double precision;  // the context's, for comparisons
  uint32_t attention;
  const IQzLanguageDatabase* database;
  nexa::uLONG8 epoch;
  nexa::uLONG8 changes;
  nexa::uLONG8 stamp;  // marks the sites this run found (MethodCallSite::nativeRun)
};

// A method of numbers that calls none and runs on reals (NumberProgram::reals), found for a site
// (VDBLanguageContext_interpreted::PrepareLeafOnReals): it stands until a yield lets another
// process change what the run found.
struct LeafOnReals {
  RealsRun run;
  const DecodedCode* decoded;
  const NumberProgram* program;
};

// Its lines run on the reals args[1..] (as many as it reads), its result into *outResult. False,
// with nothing done but its lines counted, when the call is to be made the usual way.
bool RunLeafOnReals(const LeafOnReals& leaf, const double* args, double* outResult);
