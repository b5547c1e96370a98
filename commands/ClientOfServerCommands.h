#pragma once
// Commands that a client of a remote server sends to it on the process's own connection.
struct CommandCall;
class IQzRemoteEngine;

// The calling process's link to its server; null in a program that is not a client of one.
IQzRemoteEngine* GetCallServer(const CommandCall& call);

// New process on server on a client: the server starts the method in a process of its own
// (request 65) and the call answers its number. False, and nothing done, outside a client.
bool StartProcessOnServer(CommandCall& call);
