#pragma once
// A project method marked to run on the server, called by a client of an application server:
// the client sends request 66 and waits; the session's process on the server runs the method and
// answers its result.
//
// Request 66 body: text database name (empty: the served database), long method identifier,
// long parameter count n, then n parameters. Reply (status 0): the result. An error of the
// method comes back as the server's error stack (-10005); a method the server does not have, or
// one not marked to run there, is refused with -1 and nothing runs.
//
// A parameter or result travels as one tag byte and its value: 'u' none, 'b' boolean (byte),
// 'l' long, '8' 64-bit long, 'r' real, 't' text (a string value). Other kinds (pointers,
// arrays, pictures, BLOBs, dates, objects) are not carried: the client refuses the call.
#include "platform/fundus/Kernel.h"

class IQzRemoteEngine;
class VDBLanguageContext;
class VMethodInfo;
struct ValueCell;

namespace nexa {
class VStream;
}

// Client side: cells 1..parameterCount are the parameters, cell 0 takes the result. The answer
// is 0 or the error, which is on the task's error stack.
nexa::sWORD CallMethodOnServer(VDBLanguageContext* context, IQzRemoteEngine* remote, VMethodInfo* method,
                               nexa::sLONG parameterCount, ValueCell* cells);

// False for a kind that is not carried (nothing is written then).
bool WriteServerCallCell(nexa::VStream* out, const ValueCell* cell);
// The cell read (a new value the caller clears); false for a bad tag or a stream error.
bool ReadServerCallCell(nexa::VStream* in, ValueCell* out);
