#include "app/QzCommandLine.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <utility>

#include "platform/fundus/VFileSafety.h"

#ifndef QZ_VERSION_TEXT
#define QZ_VERSION_TEXT "0.1.0"
#endif

namespace {

// Whether PATH names a data file by its extension (.QZD, any case).
bool NamesDataFile(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = char(std::toupper(static_cast<unsigned char>(c)));
  return extension == "QZD";
}

}  // namespace

QzCommandLine QzCommandLine::Parse(const std::vector<std::string>& args) {
  QzCommandLine cl;
  auto fail = [&cl](std::string message) {
    cl.action = Action::Error;
    cl.error = std::move(message);
    return cl;
  };
  if (const char* fromEnvironment = std::getenv("QZ_DISPLAY"); fromEnvironment && *fromEnvironment)
    cl.display = fromEnvironment;
  std::vector<std::string> files;
  // The --build given since the file before, for each file: with several structures to compile,
  // each is built from the source named before it.
  std::vector<std::string> fileSources;
  std::string sourceBeforeFile;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // "--name VALUE" or "--name=VALUE"; false (and the error set) when the value is missing.
    std::string value;
    auto optionValue = [&](const std::string& name, const char* what) {
      if (a == name) {
        if (i + 1 >= args.size()) {
          fail(name + " needs " + what);
          return false;
        }
        value = args[++i];
        return true;
      }
      value = a.substr(name.size() + 1);
      if (value.empty()) fail(name + " needs " + what);
      return !value.empty();
    };
    auto isOption = [&a](const std::string& name) { return a == name || a.rfind(name + "=", 0) == 0; };
    // The value as a whole decimal number from lo to hi, into out; false (out untouched) otherwise.
    auto numberIn = [&value](long lo, long hi, int& out) {
      char* end = nullptr;
      long n = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || n < lo || n > hi) return false;
      out = int(n);
      return true;
    };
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
      if (a == "--web") {
        if (i + 1 >= args.size()) return fail("--web needs a port number");
        value = args[++i];
      } else {
        value = a.substr(6);
      }
      if (!numberIn(0, 65535, cl.webPort)) return fail("--web needs a port number from 0 to 65535");
    } else if (isOption("--build")) {
      if (!optionValue("--build", "a source folder")) return cl;
      cl.buildSource = value;
      sourceBeforeFile = value;
    } else if (a == "--execute-method") {
      cl.executeMethod = true;
    } else if (a == "--user-mode") {
      cl.userMode = true;
    } else if (a == "--picture-library") {
      cl.pictureLibrary = true;
    } else if (a == "--maintenance") {
      cl.maintenance = true;
    } else if (isOption("--page")) {
      if (!optionValue("--page", "a page number")) return cl;
      if (!numberIn(1, 8, cl.maintenancePage)) return fail("--page needs a page number from 1 to 8");
    } else if (a == "--design") {
      cl.design = true;
    } else if (a == "--compiler") {
      cl.designEditor = "compiler";
    } else if (a == "--compile") {
      cl.designEditor = "compile";
    } else if (a == "--new-form") {
      cl.designEditor = "new-form";
    } else if (a == "--runtime-explorer") {
      cl.designEditor = "runtime-explorer";
    } else if (a == "--web-services-wizard") {
      // The wizard is only a design tool: asking for it asks for the design mode.
      cl.design = true;
      cl.designEditor = "web-services-wizard";
    } else if (isOption("--form-editor")) {
      if (!optionValue("--form-editor", "a form ([TABLE]FORM)")) return cl;
      if (value.empty()) return fail("--form-editor needs a form ([TABLE]FORM)");
      cl.designEditor = "form-editor";
      cl.designForm = value;
    } else if (isOption("--method-editor")) {
      if (!optionValue("--method-editor", "a method name")) return cl;
      cl.designEditor = "method-editor";
      cl.designMethod = value;
    } else if (a == "--compiled") {
      cl.openingMode = 2;
    } else if (a == "--interpreted") {
      cl.openingMode = 1;
    } else if (a == "--headless" || a == "--x11") {
      cl.display = a.substr(2);
    } else if (isOption("--display")) {
      if (!optionValue("--display", "auto, headless or x11")) return cl;
      cl.display = value;
    } else if (isOption("--snapshots")) {
      if (!optionValue("--snapshots", "a folder")) return cl;
      cl.snapshotsFolder = value;
    } else if (isOption("--events")) {
      if (!optionValue("--events", "a file")) return cl;
      cl.eventsFile = value;
    } else if (isOption("--debug-script")) {
      if (!optionValue("--debug-script", "a file")) return cl;
      cl.debugScript = value;
    } else if (isOption("--connect")) {
      if (!optionValue("--connect", "a server address")) return cl;
      cl.connectAddress = value;
    } else if (isOption("--server")) {
      if (!optionValue("--server", "a server address")) return cl;
      cl.connectAddress = value;
    } else if (a == "--sign-update") {
      cl.signUpdate = true;
    } else if (isOption("--offer-update")) {
      if (!optionValue("--offer-update", "a built client folder")) return cl;
      cl.offeredClient = value;
      cl.signUpdate = true;
    } else if (a == "--connect-dialog") {
      cl.connectDialog = true;
    } else if (a == "--discover") {
      cl.discover = true;
    } else if (a == "--no-publish") {
      cl.publish = false;
    } else if (isOption("--discovery-port")) {
      if (!optionValue("--discovery-port", "a port number")) return cl;
      if (!numberIn(1, 65535, cl.discoveryPort)) return fail("--discovery-port needs a port number from 1 to 65535");
    } else if (isOption("--discovery-interface")) {
      if (!optionValue("--discovery-interface", "an IP address")) return cl;
      cl.discoveryInterface = value;
    } else if (isOption("--user")) {
      if (!optionValue("--user", "a user name")) return cl;
      cl.userName = value;
    } else if (isOption("--password-file")) {
      if (!optionValue("--password-file", "a file")) return cl;
      cl.passwordFile = value;
    } else if (isOption("--pin")) {
      if (!optionValue("--pin", "a certificate fingerprint")) return cl;
      cl.pinnedFingerprint = value;
    } else if (isOption("--remote-script")) {
      if (!optionValue("--remote-script", "a file")) return cl;
      cl.remoteScript = value;
    } else if (isOption("--port")) {
      if (!optionValue("--port", "a port number")) return cl;
      if (!numberIn(0, 65535, cl.serverPort)) return fail("--port needs a port number from 0 to 65535");
    } else if (isOption("--address")) {
      if (!optionValue("--address", "an IP address")) return cl;
      cl.serverAddress = value;
    } else if (isOption("--peer")) {
      if (!optionValue("--peer", "a rule: +pattern allows, -pattern refuses")) return cl;
      if (value[0] != '+' && value[0] != '-') return fail("--peer needs a rule: +pattern allows, -pattern refuses");
      cl.peerRules.push_back(value);
    } else if (isOption("--transport")) {
      if (!optionValue("--transport", "legacy or endpoint")) return cl;
      if (value != "legacy" && value != "endpoint") return fail("--transport needs legacy or endpoint");
      cl.transport = value;
    } else if (a == "--no-tls") {
      cl.serverTLS = false;
    } else if (isOption("--request-log")) {
      if (!optionValue("--request-log", "a log number")) return cl;
      cl.requestLogNumber = std::atoi(value.c_str());
      if (cl.requestLogNumber <= 0) return fail("--request-log needs a log number above 0");
    } else if (isOption("--idle-timeout")) {
      if (!optionValue("--idle-timeout", "seconds")) return cl;
      cl.idleTimeoutSeconds = std::atoi(value.c_str());
      if (cl.idleTimeoutSeconds <= 0) return fail("--idle-timeout needs a number of seconds above 0");
    } else if (a == "--") {
      for (size_t j = i + 1; j < args.size(); ++j) {
        files.push_back(args[j]);
        fileSources.push_back(std::exchange(sourceBeforeFile, {}));
      }
      break;
    } else if (!a.empty() && a[0] == '-') {
      return fail("unknown option " + a);
    } else {
      files.push_back(a);
      fileSources.push_back(std::exchange(sourceBeforeFile, {}));
    }
  }
  if (cl.display != "auto" && cl.display != "headless" && cl.display != "x11")
    return fail("the display \"" + cl.display + "\" is none of auto, headless and x11 (--display, QZ_DISPLAY)");
  // A compilation opens each structure file given in turn, one after the other in the same start;
  // a second file that is a data file stays the one structure's data, as without --compile.
  const bool compiling = cl.design && cl.designEditor == "compile";
  const bool structureAndData = files.size() == 2 && NamesDataFile(files[1]);
  if (compiling && files.size() > 1 && !structureAndData) {
    const bool dataAmong = std::any_of(files.begin() + 1, files.end(), NamesDataFile);
    if (!cl.dataPath.empty() || dataAmong)
      return fail("the data file goes with one structure file: give one to compile with it");
    if (!sourceBeforeFile.empty()) return fail("--build needs the structure file to build after it");
    cl.buildSource = fileSources[0];
    for (size_t i = 1; i < files.size(); ++i) cl.nextCompilations.push_back({fileSources[i], files[i]});
    files.resize(1);
  }
  if (files.size() > 2) return fail("too many files: give a structure file and at most one data file");
  if (!cl.designEditor.empty() && !cl.design) return fail("--" + cl.designEditor + " opens a design editor: it needs --design");
  if (cl.maintenancePage != 0 && !cl.maintenance) return fail("--page chooses the maintenance center's page: it needs --maintenance");
  // A client runs its copy of the served structure's methods; the data stay on the server.
  if (!cl.connectAddress.empty() && files.size() > 1) return fail("--connect takes the data of the server: give no data file");
  if ((!cl.connectAddress.empty() || cl.connectDialog) && !cl.dataPath.empty())
    return fail("--data names a data file to open here: a client works on the data of its server");
  if (!cl.buildSource.empty() && files.empty()) return fail("--build needs the structure file to build");
  if (!files.empty()) cl.structurePath = files[0];
  if (files.size() == 2) {
    if (!cl.dataPath.empty()) return fail("the data file is given twice");
    cl.dataPath = files[1];
  }
  return cl;
}

std::string QzCommandLine::Usage() {
  return "Usage: qzdeskrun [options] STRUCTURE [DATA]\n"
         "Opens a Qz Engine application (structure file) with its data file and runs it. STRUCTURE may\n"
         "be a folder that qzbuild --build-application wrote (its structure, data file and server).\n"
         "\n"
         "Options:\n"
         "  --data FILE   the data file to open (default: beside the structure, same name);\n"
         "                not on a client, whose data are the server's\n"
         "  --build SOURCE  build STRUCTURE from the source folder SOURCE first, as qzbuild\n"
         "                does, then open it\n"
         "  -s            run as a service, in the foreground, under a service manager\n"
         "  --user NAME   log in to the database as NAME, the password read from --password-file\n"
         "                FILE or QZ_PASSWORD (how a service opens one whose users have passwords)\n"
         "  --web PORT    publish the web server on PORT (0: the port of the database settings)\n"
         "  --display=MODE  where windows go: auto (the X display when DISPLAY opens, else\n"
         "                headless), headless or x11; the default is $QZ_DISPLAY, else auto\n"
         "  --headless    the same as --display=headless: windows exist without a screen\n"
         "  --x11         the same as --display=x11: fails (status 2) without an X display\n"
         "  --snapshots DIR  write each window as DIR/TITLE.png when shown, after each\n"
         "                action of the event script, and when closed\n"
         "  --events FILE  play a script of user actions (click, type, key, close, wait,\n"
         "                snapshot, expect-window) as window events\n"
         "  --debug-script FILE  set the file's break points and catches (break METHOD LINE\n"
         "                [if FORMULA] [skip N], catch TEXT), print each stop and answer it with\n"
         "                the file's next step (into, over, out, process, run, run-shift,\n"
         "                cursor LINE, next LINE, abort)\n"
         "  --execute-method  once the start-up method ran, show the Execute Method dialog\n"
         "  --user-mode       open in the user mode (records of the tables in their list forms); Test\n"
         "                    Application starts the application; without a structure file, its\n"
         "                    window and menu bar until Quit\n"
         "  --picture-library  once the start-up method ran, show the picture library editor\n"
         "  --maintenance  open the maintenance center on the files instead of the application\n"
         "                (nothing of the application runs); --page N, from 1 to 8: its page\n"
         "                (information, verify, backup, compact, activity analysis, restore,\n"
         "                rollback, repair)\n"
         "  --design      the design mode, once the start-up method ran: the explorer under the\n"
         "                bar of the design menus (its Design menu opens the Web Services\n"
         "                wizard; the program quits when the explorer closes); with\n"
         "                --compiler, the compiler window first; with --compile, the project\n"
         "                is compiled (the start-up method does not run), its time and\n"
         "                errors printed, and the program quits (several STRUCTUREs: each\n"
         "                in turn, after a line \"Compiling STRUCTURE\", a --build SOURCE\n"
         "                before one building it); with --new-form, the\n"
         "                new-form dialog for the first table, the name of the form it made\n"
         "                printed, and the program quits; with --form-editor \"[TABLE]FORM\",\n"
         "                that form in the form editor (the program quits when its window\n"
         "                closes); with --method-editor NAME, the project method's editor (the\n"
         "                code is stored as it closes, and the program quits); with\n"
         "                --runtime-explorer, the runtime explorer (the program quits when its\n"
         "                window closes); with --web-services-wizard\n"
         "                (--design may then be left out), the Web Services wizard, which\n"
         "                makes proxy methods of a WSDL document's operations (the program\n"
         "                quits when its window closes)\n"
         "  --compiled    run the structure's compiled code when it is current (methods without\n"
         "                code run interpreted); --interpreted runs every method interpreted\n"
         "  --connect ADDRESS  open the application a server serves ([^]host[:port], '^' for\n"
         "                TLS) as --user, the password read from --password-file or QZ_PASSWORD,\n"
         "                and run the record operations of --remote-script FILE; with a\n"
         "                STRUCTURE, run its methods here on the server's data\n"
         "  --server ADDRESS  the same as --connect\n"
         "  --pin SHA256  the fingerprint the server's certificate must have\n"
         "  --transport legacy|endpoint  what carries the client/server protocol: the endpoint\n"
         "                transport (TLS; the default) or the legacy socket transport (no TLS)\n"
         "  --discover    list the servers that answer on the local network\n"
         "  --connect-dialog  pick the server to connect to in the connect dialog; a server\n"
         "                found is met on --port PORT (default 19813)\n"
         "  --discovery-port PORT, --discovery-interface IP  where --discover asks\n"
         "  --version     print the version and exit\n"
         "  --help        print this help and exit\n";
}

std::string QzCommandLine::ServerUsage() {
  return "Usage: qzserver STRUCTURE|FOLDER [DATA] [options]\n"
         "Serves the application's data to qzdeskrun --connect clients; the port and the certificate's\n"
         "fingerprint are printed; SIGTERM stops it in order.\n"
         "  --data FILE   the data file (default: the one beside the structure)\n"
         "  --port N      where clients connect (default 19813; 0: any free port)\n"
         "  --address IP  the address the listener binds (default 127.0.0.1)\n"
         "  --peer +PATTERN, --peer -PATTERN  the client addresses let in or kept out (wildcards * and\n"
         "                ?); may be given more than once\n"
         "  --no-tls      serve plain TCP, on purpose (TLS is the default)\n"
         "  --transport legacy|endpoint  the client/server transport: the endpoint transport (TLS; the\n"
         "                default) or the legacy socket transport (no TLS: with --no-tls)\n"
         "  --idle-timeout S  end sessions silent that many seconds (default 1800)\n"
         "  --request-log N  start the log of the clients' requests at start-up, as log number N\n"
         "  --no-publish  stay out of the servers the clients discover on the network\n"
         "  --discovery-port N  where the discovery is answered\n"
         "  --web PORT    start the application's web server on that port\n"
         "  --display auto|headless|x11  taken as qzdeskrun takes it; the server draws its windows\n"
         "                headless whatever it says\n"
         "  --events FILE  open the server's windows (the administration window, the quit dialog)\n"
         "                and play the event script FILE on them\n"
         "  --snapshots FOLDER  where the event script's snapshots go\n"
         "  --sign-update  sign the client update in UpgradeQzClient with the server's key, and exit\n"
         "  --offer-update CLIENT_FOLDER  first put a whole copy of the built client folder there\n"
         "  --version     print the version and exit\n"
         "  --help        print this help and exit\n";
}

std::string QzCommandLine::VersionText(const char* program) {
  // Appended in place: GCC 12 takes the moved temporary of `string + const char*` here for an
  // overrun (-Warray-bounds) when the unit it is batched in inlines it.
  std::string text = program;
  text += ' ';
  text += QZ_VERSION_TEXT;
  text += '\n';
  return text;
}
std::string QzCommandLine::ProgramVersion() { return QZ_VERSION_TEXT; }

bool ReadCommandLinePassword(const QzCommandLine& cl, std::string& out) {
  if (!cl.passwordFile.empty()) {
    std::ifstream in(cl.passwordFile);
    if (!in) return false;
    // Read all the same, since refusing would stop a service at its next start over a mode.
    if (const std::string problem = nexa::DescribeUnsafeSecretFile(cl.passwordFile); !problem.empty())
      std::cerr << "qzdeskrun: warning: the password file " << cl.passwordFile << " " << problem
                << ": chmod 600 it, and keep its folder its owner's\n";
    std::getline(in, out);
    return true;
  }
  const char* fromEnvironment = std::getenv("QZ_PASSWORD");
  out = fromEnvironment ? fromEnvironment : "";
  return true;
}
