#pragma once
// The checks that the entry validation of forms passes as callbacks once a typed number has
// been read as a real: whether the value may be kept in a real, integer or longint target.

bool IsRealEntryValid(const double* value);
bool FitsInteger16(const double* value);
bool FitsInteger32(const double* value);
