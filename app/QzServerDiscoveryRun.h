#pragma once
// qzdeskrun --discover: asks the local network which servers answer and lists them, one line
// each: "server: PUBLISHED-NAME HOST ADDRESS" ('^' before a TLS server's name).
struct QzCommandLine;

// 0 when a server answered, 1 when none did.
int RunServerDiscovery(const QzCommandLine& commandLine);
