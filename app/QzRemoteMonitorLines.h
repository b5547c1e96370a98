#pragma once
// The lines of a remote client's script that watch and act on the server through its
// administration monitor (requests 84 and 85):
//   monitor open | refresh | users | processes | console | cpu | until-users N | until-cpu N | until-verified | close
//   monitor disconnect USER | kill ID | verify | verify-log FOLDER
#include <string>
#include <vector>

class VQzRemoteClient;

bool RunMonitorLine(VQzRemoteClient& client, const std::vector<std::string>& words);
