#pragma once
// The lines of a remote client's script that use the server's services rather than its data:
//   upload LOCAL REMOTE | download REMOTE LOCAL   (files in the structure's folder on the server)
//   register NAME | unregister | call NAME METHOD [TEXT]... | fetch | registered
//   c2c-start NAME | c2c-run COUNT | c2c-stop     (calls run as the server announces them)
//   messages | wait-message KIND                 (the message connection)
//   shutdown-after SECONDS [MESSAGE] | cancel-shutdown
#include <string>
#include <vector>

class VQzRemoteClient;

// True when the line is one of these; outOk then tells whether it ran.
bool RunRemoteServiceLine(VQzRemoteClient& client, const std::vector<std::string>& words, bool& outOk);
