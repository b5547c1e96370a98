#pragma once
// The program's checked operations on relocatable handles. Each one records the memory
// manager's result in the last memory error, which callers test after the call; the scheduler
// saves and restores that value on every process switch.
#include "platform/fundus/Kernel.h"
#include "platform/vuzorere/MacMemory.h"

using Handle = vuzorere::Handle;

// The same value as VQzLegacyGlobals::GetMemError, which the scheduler saves and restores.
nexa::sWORD GetLastMemoryError();
void SetLastMemoryError(nexa::sWORD err);

// A negative size allocates nothing and gives null; the result is recorded in both cases.
Handle NewHandleChecked(nexa::sLONG8 size);
Handle NewHandleCheckedAlt(nexa::sLONG8 size);
Handle NewHandleFilled(nexa::sLONG8 size, uint8_t fill);

nexa::sWORD SetHandleSizeChecked(Handle h, nexa::sLONG8 size);
// Records 0 without calling the layer when the handle already has that size.
nexa::sWORD ResizeHandleIfNeeded(Handle h, nexa::sLONG8 size);
// As ResizeHandleIfNeeded; a successful growth fills the grown part (old size to new size).
nexa::sWORD SetHandleSizeFilled(Handle h, nexa::sLONG8 size, uint8_t fill);

// A null handle records 0.
nexa::sWORD DisposeHandleChecked(Handle h);
// Takes the handle out of the variable (which becomes null) and disposes it.
nexa::sWORD DisposeHandleAndClear(Handle& h);
// Disposes and nulls a handle when there is one; a null variable leaves the error alone.
void DisposeHandleIfAny(Handle& h);

// A null handle gives null and 0; a failed copy gives null and the error.
nexa::sWORD DuplicateHandleChecked(Handle h, Handle& copy);
// A new handle of the source's size with its bytes; false with null when it cannot be made.
bool DuplicateHandleData(Handle h, Handle& copy);

void LockHandle(Handle h);
void UnlockHandle(Handle h);
// Bracket the use of a resource's block; they do nothing.
void PinHandle(Handle h);
void UnpinHandle(Handle h);

// The handle's size, 0 for a null handle. Records nothing.
nexa::sLONG8 GetHandleSizeOrZero(Handle h);
