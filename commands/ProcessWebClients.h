#pragma once
// The web clients a language process keeps between commands: its SOAP client, beside the HTTP
// client of the HTTP commands.
struct CommandCall;
class VSOAPClient;

// Made on first use when `create` is set; null outside a process (or not made yet).
VSOAPClient* GetProcessSOAPClient(const CommandCall& call, bool create);
