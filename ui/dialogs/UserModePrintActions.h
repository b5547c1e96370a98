#pragma once
// The printing codes of the user mode's standard actions: page setup ('PGST'), printing the
// current table's selection with its output form ('PRNT'), labels ('LBLS') and the quick report
// ('RPRT'). A failure is told to the user; the action counts as handled.
#include "platform/fundus/Kernel.h"

bool RunPrintingStandardAction(nexa::uLONG command);
