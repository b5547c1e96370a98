#pragma once
// The administration monitor of the application server: its figures sampled on the main task
// while qzserver serves, its actions on what the server runs.
#include "platform/fundus/Kernel.h"

class VQzDatabase;
class VRequestLogger;

void StartServerMonitor(VQzDatabase* database);
// At every turn of the server's loop.
void StepServerMonitor();
// Before the server stops.
void StopServerMonitor();
// The request log on when off, off when on; a log that cannot start answers a write error.
nexa::VError SwitchServerRequestLog(VRequestLogger* log);
// The database cache's size (the engine's budget) and the part SQLite's page caches hold now.
bool ReadEngineCacheMemory(nexa::Real& size, nexa::Real& used);
