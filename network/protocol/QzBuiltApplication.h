#pragma once
// What the running program knows of the built application it runs (the keys of its folder's
// Resources/Info.plist): a client tells its server its build, a server tells its clients the
// builds it accepts. Set once at start-up, before any connection; nothing for a plain run.
#include <string>

#include "platform/fundus/Kernel.h"

struct QzBuiltApplication {
  bool built = false;
  std::string name;         // BuildName
  std::string publishName;  // PublishName
  std::string hardLink;     // BuildHardLink
  nexa::sLONG currentVersion = 0;  // BuildCurrentVers
  nexa::sLONG lowestVersion = 0;   // BuildRangeVersMin
  nexa::sLONG highestVersion = 0;  // BuildRangeVersMax
  bool noQueryForUpgrade = false;  // NoQueryForUpgrade
  // BuildIPPort as a server folder keeps it: where its clients' link file says it listens. Empty
  // when the folder names none; the text as written, so that a wrong one can be said.
  std::string port;
};

void SetBuiltApplication(const QzBuiltApplication& info);
// A copy: the plain program's is all zeros.
QzBuiltApplication GetBuiltApplication();
