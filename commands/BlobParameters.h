#pragma once
// Byte ranges of a BLOB parameter, placed and read the same way by every BLOB command.
#include "language/interpreter/CommandCall.h"

// Message of the memory errors of BLOB writes.
constexpr nexa::sLONG kBlobWriteMessage = 105;

// The BLOB is parameter 2 (a value of another kind becomes an empty BLOB). The `*` as parameter
// 3 or as the offset parameter (4 unless said) appends; an offset parameter is the offset
// variable: it becomes offset + length and the bytes go there (a negative offset is error 53
// and nothing is written); without it the BLOB becomes exactly the bytes. Answers whether they
// were written; failures are raised.
bool WriteBytesToBlobParameter(const CommandCall& call, const void* bytes, nexa::sLONG length,
                               nexa::sLONG offsetParameter = 4);
// The BLOB is parameter 1; the offset is parameter 3 (0 when absent). A negative offset or a
// BLOB too short for the range is error 53 and nothing is read; otherwise a given parameter 3
// becomes offset + length. The answer goes to OK as well.
bool ReadBytesFromBlobParameter(const CommandCall& call, void* buffer, nexa::sLONG length);
