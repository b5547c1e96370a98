#include "app/QzCommandLine.h"

#include <cstdlib>

#ifndef QZ_VERSION_TEXT
#define QZ_VERSION_TEXT "0.1.0"
#endif

QzCommandLine QzCommandLine::Parse(const std::vector<std::string>& args) {
  QzCommandLine cl;
  auto fail = [&cl](std::string message) {
    cl.action = Action::Error;
    cl.error = std::move(message);
    return cl;
  };
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      cl.action = Action::Help;
      return cl;
    }
    if (a == "--version") {
      cl.action = Action::Version;
      return cl;
    }
    if (a == "-s") {
      cl.serviceMode = true;
    } else if (a == "--data") {
      if (i + 1 >= args.size()) return fail("--data needs a file name");
      cl.dataPath = args[++i];
    } else if (a.rfind("--data=", 0) == 0) {
      cl.dataPath = a.substr(7);
    } else if (a == "--web" || a.rfind("--web=", 0) == 0) {
      std::string value;
      if (a == "--web") {
        if (i + 1 >= args.size()) return fail("--web needs a port number");
        value = args[++i];
      } else {
        value = a.substr(6);
      }
      char* end = nullptr;
      long port = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || port < 0 || port > 65535) return fail("--web needs a port number from 0 to 65535");
      cl.webPort = int(port);
    } else if (a == "--headless") {
      cl.headless = true;
    } else if (a == "--") {
      files.insert(files.end(), args.begin() + long(i) + 1, args.end());
      break;
    } else if (!a.empty() && a[0] == '-') {
      return fail("unknown option " + a);
    } else {
      files.push_back(a);
    }
  }
  if (files.size() > 2) return fail("too many files: give a structure file and at most one data file");
  if (!files.empty()) cl.structurePath = files[0];
  if (files.size() == 2) {
    if (!cl.dataPath.empty()) return fail("the data file is given twice");
    cl.dataPath = files[1];
  }
  return cl;
}

std::string QzCommandLine::Usage() {
  return "Usage: qzdeskrun [options] STRUCTURE [DATA]\n"
         "Opens a Qz Engine application (structure file) with its data file and runs it.\n"
         "\n"
         "Options:\n"
         "  --data FILE   the data file to open (default: beside the structure, same name)\n"
         "  -s            run as a service, in the foreground, under a service manager\n"
         "  --web PORT    publish the web server on PORT (0: the port of the database settings)\n"
         "  --headless    run without windows (the default on a machine without a display)\n"
         "  --version     print the version and exit\n"
         "  --help        print this help and exit\n";
}

std::string QzCommandLine::VersionText() { return std::string("qzdeskrun ") + QZ_VERSION_TEXT + "\n"; }
