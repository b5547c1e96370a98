#pragma once
// The administration monitor of the application server: its figures sampled on the main task
// while qzserver serves, its actions on what the server runs.
class VQzDatabase;

void StartServerMonitor(VQzDatabase* database);
// At every turn of the server's loop.
void StepServerMonitor();
// Before the server stops.
void StopServerMonitor();
