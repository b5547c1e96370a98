#pragma once
// What the process monitor shows of a process's state: the label key, the colour index of the
// legacy look and the number of the state icon, and the figures its pane shares with every graph
// and gauge (one pane exists at a time).
#include "platform/fundus/VString.h"

// The states the scheduler answers (-100: no such process).
enum : nexa::sLONG { kMonitorNoProcess = -100, kMonitorStateCount = 7, kMonitorNoSampleState = 7 };
enum : nexa::sLONG { kMonitorFirstIcon = 540, kMonitorAbortedIcon = 547 };

struct TRStateLook {
  const char* labelKey;  // empty: no label
  nexa::sLONG colour;    // -1: the colour does not change
  nexa::sLONG icon;
};

// A number beyond the process table (or -100) looks like no process at all.
TRStateLook LookOfProcessState(nexa::sLONG state, bool aborted, bool inTable);
// The localized label of the state for the process number n (1-based), cached on first use.
const nexa::VString& ProcessStateLabel(nexa::sLONG state, nexa::sLONG n);
void ForgetProcessStateLabels();
// "Images/runtimeExplorer/Process/PS_" icon ".png", in the program's dialogs' pictures.
nexa::VString ProcessStateIconPath(nexa::sLONG icon);

// Written by the pane at each sampling, read by the graphs and gauges.
struct TRMonitorFigures {
  nexa::sLONG graphWidth = 200;
  nexa::sLONG elapsedSeconds = 1;
  nexa::sLONG totalCpuRate = 0;
};
TRMonitorFigures& MonitorFigures();

// The process of 1-based number n of the pane: its table record is looked up by the record's
// serial, so a number keeps naming the process it was given to.
class taskuser;
taskuser* MonitoredProcess(nexa::sLONG n);
nexa::sLONG CountMonitoredProcesses();
// Aborted, ended, or not a process of the pane.
bool IsMonitoredProcessAborted(nexa::sLONG n);
// A new pane starts from the processes of the table.
void RestartMonitoredProcesses();
