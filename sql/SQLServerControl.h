#pragma once
// The application's SQL: its SQL component, made at start-up, and its SQL server, the listener
// that lets outside clients reach the data. The server starts with the host database when its
// settings say so, by command, and stops with the database.
#include "platform/fundus/VString.h"

class ISQLHTTPExchange;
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
// The port the server listens on; 0 when it does not run.
nexa::sLONG GetApplicationSQLServerPort();

// Whether the user name and password may use the SQL server: the Administrator account of the
// settings. The user's number into outUser.
bool CheckApplicationSQLUser(const nexa::VString& user, const nexa::VString& password, nexa::sLONG& outUser);

// The user the application runs as (0 without a host database or its security).
nexa::sLONG CurrentApplicationUser();

// The requests of SQL over HTTP on the host database, from a web process (null: no current web
// request); true when the caller answers 500.
bool AnswerApplicationSQLAuthentication(ISQLHTTPExchange* exchange);
bool AnswerApplicationSyncRequest(ISQLHTTPExchange* exchange);
