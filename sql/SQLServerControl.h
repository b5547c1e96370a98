#pragma once
// The application's SQL: its SQL component, made at start-up, and its SQL server, the listener
// that lets outside clients reach the data. The server starts with the host database when its
// settings say so, by command, and stops with the database.
#include "platform/fundus/Kernel.h"

class VQzDatabase;

// Registers the application's SQL component.
void InstallSQLComponent();
// The host database opened: its settings go to the component; the server starts when they say so.
void OpenApplicationSQL(VQzDatabase* host);
// The host database closes: the server stops.
void CloseApplicationSQL();

nexa::VError StartApplicationSQLServer();
nexa::VError StopApplicationSQLServer();
bool IsApplicationSQLServerRunning();
