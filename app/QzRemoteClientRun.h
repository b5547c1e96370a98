#pragma once
// qzdeskrun as a client of an application server (--connect): logs in and runs a script of
// record operations on the served data, one per line:
//   table NAME | all | query FIELD OP VALUE [and|or|except FIELD OP VALUE]... | order FIELD [asc|desc]...
//   list FIELD... | load INDEX [readonly] FIELD... | new | set FIELD VALUE | save | delete | unload
//   records | begin | commit | cancel | sequence | shutdown-server | echo TEXT | wait-file PATH | touch PATH
#include <filesystem>
#include <string>

struct QzCommandLine;

// The exit status: 0 when every line ran.
int RunRemoteClient(const QzCommandLine& commandLine);

// qzdeskrun --connect ADDRESS STRUCTURE: the structure's methods run here and its tables are the
// server's. Each process that touches a table logs in on its own process connection, as the
// command line's user. False when the password cannot be read.
bool InstallRemoteEngine(const QzCommandLine& commandLine);
bool IsRemoteEngineInstalled();
// A connection of its own to the server, logged in as the command line's user: 0 or the refusal.
class VQzRemoteClient;
short OpenRemoteClient(VQzRemoteClient& client, const std::string& task, std::string& error);
class VQzDatabase;
// The open database's engine becomes the server's (before any table context is made), and its
// structure resources are read from the server's; its current user is the one logged in. False
// when the server serves another structure (said on standard error): nothing of the application
// may run then.
bool AttachRemoteEngine(VQzDatabase* database);
// After the database closed: the resource store lets its link go.
void DetachRemoteResources();

// A client of a structure meets its server before the application runs: a refused connection
// ends the run; a built client's build the server does not take is updated when the user agrees
// (the updater then restarts it). -1 to go on; else the exit status (0 while the update takes
// over).
int CheckClientBuild(const QzCommandLine& commandLine);
// Beside the built client's folder, in one named after it: where an update is expanded (empty for
// a bare structure).
std::filesystem::path ClientUpdateFolder();
// What the last update left: its folder removed, the files it replaced (and a client still in
// the update folder) sent to the trash.
void CleanAfterClientUpdate();
