#pragma once
// A client of an application server registered under a name runs the calls other clients send
// it: a process of its own, on a connection of its own (a process's connection is never shared),
// waits for the server's notices, fetches each call and runs its method with its texts.
#include "platform/fundus/VString.h"

// Installs the registration of the language's commands on a client of a server.
void InstallClientCallRunner();
