#pragma once
// Long computations (sorting large arrays) give the other language processes a turn here. By
// default that is the toolbox's yield through the installed fiber scheduler; a hook set here
// takes its place (tests use it to act as another process would).

using ProcessYieldHook = void (*)();

// Null restores the toolbox's yield.
void SetProcessYieldHook(ProcessYieldHook hook);
void YieldToOtherProcesses();
// The same once the process's time slice is over, as a method's lines do: for loops whose steps
// are far shorter than a slice (a record imported), where a turn at each costs more than the step.
// A hook set is called at every step.
void YieldToOtherProcessesIfDue();
// Whether YieldToOtherProcessesIfDue would yield now (always with a hook set, or without a
// scheduler): work held across steps (a transaction) can be closed before the turn.
bool IsYieldToOtherProcessesDue();
