#pragma once
// Puts the monitor in place in a program: the server's handlers of requests 84 and 85 and the
// figures of what this program serves. The program calls it once at start-up.
void InstallMonitorServices();
