#pragma once
#include <string>
#include <vector>

// What the program was asked to do on its command line.
struct QzCommandLine {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  std::string structurePath;
  std::string dataPath;
  // --build SOURCE: the structure file is built from that source folder (as qzbuild builds it)
  // before it opens.
  std::string buildSource;
  // --design --compile with several structure files: those after the first, compiled in turn in
  // the same start, each built first from the --build SOURCE given before it (when one is).
  struct Compilation {
    std::string buildSource;
    std::string structurePath;
  };
  std::vector<Compilation> nextCompilations;
  bool serviceMode = false;  // -s: run under a service manager
  // Where windows go: "auto" (the X display when DISPLAY opens, else headless), "headless" or
  // "x11". The default comes from QZ_DISPLAY. A service always runs headless.
  std::string display = "auto";
  std::string snapshotsFolder;  // --snapshots: each window's PNG goes there
  std::string eventsFile;       // --events: a script of user actions played as window events
  std::string debugScript;      // --debug-script: break points set and stops answered headless
  // --execute-method: once the start-up method ran, the Execute Method dialog lets the user run one.
  bool executeMethod = false;
  // --picture-library: once the start-up method ran, the picture library editor shows.
  bool pictureLibrary = false;
  // --maintenance: the maintenance center on the structure and data files instead of the
  // application (no database opens); --page N: the page it opens on (0: the first).
  bool maintenance = false;
  int maintenancePage = 0;
  bool userMode = false;  // the built-in data entry before the application starts
  // --design: the design mode, once the start-up method ran; an option names the editor shown
  // first (--compiler: the compiler window).
  bool design = false;
  std::string designEditor;
  // --form-editor "[TABLE]FORM": the form opened in the form editor ("form-editor").
  std::string designForm;
  std::string designMethod;  // --method-editor NAME: the project method it opens
  // --compiled 2, --interpreted 1: how the structure's methods run (0: as it last opened).
  int openingMode = 0;
  int webPort = -1;  // --web PORT: publish the web server on that port (0: the settings' port)
  // A client of an application server (--connect): no structure is opened here.
  std::string connectAddress;
  std::string userName;
  std::string passwordFile;
  // A local open as --user: its password, read once at the start (--password-file or QZ_PASSWORD).
  std::string password;
  std::string pinnedFingerprint;
  std::string remoteScript;
  // The application server (qzserver): serverPort >= 0 serves (0: any free port).
  int serverPort = -1;
  // qzserver: the request log is written from the start under this number (0: off).
  int requestLogNumber = 0;
  std::string serverAddress = "127.0.0.1";
  bool serverTLS = true;
  // --transport legacy|endpoint: what carries the client/server protocol ("": the settings').
  std::string transport;
  int idleTimeoutSeconds = 1800;
  std::vector<std::string> peerRules;  // --peer "+pattern" / "-pattern": who may connect
  // Discovery on the local network: --discover lists the servers that answer; a server answers
  // on its port (--discovery-port: another) unless --no-publish; --discovery-interface: the
  // address of the interface the queries go out and come in on.
  bool discover = false;
  bool connectDialog = false;
  std::string offeredClient;  // qzserver --offer-update FOLDER: that built client, archived and signed
  bool signUpdate = false;  // qzserver --sign-update: signs the offered client update, then exits  // --connect-dialog: the user picks the server to --connect to
  bool publish = true;
  int discoveryPort = -1;
  std::string discoveryInterface;
  std::string error;  // for Action::Error

  static QzCommandLine Parse(const std::vector<std::string>& args);
  static std::string Usage();
  // qzserver's: every option the server takes.
  static std::string ServerUsage();
  static std::string VersionText(const char* program = "qzdeskrun");  // "PROGRAM 0.1.0\n"
  static std::string ProgramVersion();  // the version alone, "0.1.0"
};

// The password of --user: the first line of --password-file, else QZ_PASSWORD (empty when not
// set). False when the file cannot be read.
bool ReadCommandLinePassword(const QzCommandLine& cl, std::string& out);
