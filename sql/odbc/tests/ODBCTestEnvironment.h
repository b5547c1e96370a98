#pragma once
// Real ODBC peers for tests, on this machine only. The SQLite driver is registered in a
// temporary odbcinst.ini / odbc.ini that the driver manager reads through ODBCSYSINI and
// ODBCINI (the machine's own files are never touched), with a DSN "qztest" on a database file
// in the same folder. PostgreSQL is a throwaway cluster: initdb into a temporary folder, a
// server on a free loopback port, stopped by its pid. As root it runs as the "postgres" user.
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace odbctest {

inline std::string FirstExisting(std::initializer_list<const char*> paths) {
  for (const char* p : paths)
    if (std::filesystem::exists(p)) return p;
  return {};
}

inline std::string SQLiteDriverPath() {
  return FirstExisting({"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so",
                        "/usr/lib/odbc/libsqlite3odbc.so"});
}

inline std::string PostgresDriverPath() {
  return FirstExisting({"/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so", "/usr/lib/aarch64-linux-gnu/odbc/psqlodbcw.so",
                        "/usr/lib/odbc/psqlodbcw.so"});
}

// A folder of its own with the two ini files; the DSN "qztest" names database.db inside it.
class SQLiteODBCSource {
 public:
  SQLiteODBCSource() {
    char pattern[] = "/tmp/qz-odbc-XXXXXX";
    if (!mkdtemp(pattern)) return;
    fFolder = pattern;
    fDatabase = fFolder + "/database.db";
    std::ofstream(fFolder + "/odbcinst.ini") << (std::getenv("QZ_ODBC_TRACE") ? "[ODBC]\nTrace=Yes\nTraceFile=" + std::string(std::getenv("QZ_ODBC_TRACE")) + "\n\n" : std::string()) << "[QzSQLite3]\nDescription=SQLite 3\nDriver=" << SQLiteDriverPath()
                                             << "\nDontDLClose=1\n";
    std::ofstream(fFolder + "/odbc.ini") << "[qztest]\nDriver=QzSQLite3\nDatabase=" << fDatabase
                                         << "\nTimeout=2000\n\n[qzother]\nDriver=QzSQLite3\nDatabase=" << fFolder
                                         << "/other.db\n";
    setenv("ODBCSYSINI", fFolder.c_str(), 1);
    setenv("ODBCINI", (fFolder + "/odbc.ini").c_str(), 1);
  }
  ~SQLiteODBCSource() {
    if (!fFolder.empty()) std::filesystem::remove_all(fFolder);
  }
  bool IsReady() const { return !fFolder.empty() && !SQLiteDriverPath().empty(); }
  const std::string& Database() const { return fDatabase; }
  // The driver manager keeps what it read of the ini files for the process: one source serves
  // the whole test program, and each test starts from empty databases.
  static SQLiteODBCSource& Shared() {
    static SQLiteODBCSource source;
    return source;
  }
  void Reset() {
    std::filesystem::remove(fDatabase);
    std::filesystem::remove(fFolder + "/other.db");
  }
  // The same database by connection string, without any DSN.
  std::string ConnectionString() const { return "DRIVER=" + SQLiteDriverPath() + ";Database=" + fDatabase; }

 private:
  std::string fFolder;
  std::string fDatabase;
};

inline int FreeLoopbackPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(s);
  return port;
}

class PostgresCluster {
 public:
  PostgresCluster() {
    const std::string bin = PostgresBin();
    if (bin.empty()) {
      fWhy = "initdb and pg_ctl are not installed";
      return;
    }
    if (PostgresDriverPath().empty()) {
      fWhy = "the PostgreSQL ODBC driver is not installed";
      return;
    }
    char pattern[] = "/tmp/qz-pg-XXXXXX";
    if (!mkdtemp(pattern)) return;
    fFolder = pattern;
    std::string as;
    if (geteuid() == 0) {
      // The server refuses to run as root: the folder goes to an unprivileged user.
      const passwd* user = getpwnam("postgres");
      if (!user) {
        fWhy = "running as root without a postgres user";
        return;
      }
      if (chown(fFolder.c_str(), user->pw_uid, user->pw_gid) != 0) {
        fWhy = "cannot hand the cluster folder to the postgres user";
        return;
      }
      as = "runuser -u postgres -- ";
    }
    fPort = FreeLoopbackPort();
    const std::string data = fFolder + "/data";
    if (std::system((as + bin + "/initdb -D " + data + " -A trust -U qz --no-sync -E UTF8 >" + fFolder + "/initdb.log 2>&1").c_str()) != 0) {
      fWhy = "initdb failed (see " + fFolder + "/initdb.log)";
      return;
    }
    const std::string options = "-p " + std::to_string(fPort) + " -k " + fFolder +
                                " -c listen_addresses=127.0.0.1 -c fsync=off";
    if (std::system((as + bin + "/pg_ctl -D " + data + " -o '" + options + "' -l " + fFolder + "/server.log -w -t 30 start >/dev/null 2>&1").c_str()) != 0) {
      fWhy = "the server did not start (see " + fFolder + "/server.log)";
      return;
    }
    std::ifstream pidFile(data + "/postmaster.pid");
    pidFile >> fPid;
  }
  ~PostgresCluster() {
    if (fPid > 0 && kill(fPid, SIGTERM) == 0) {
      // A fast shutdown; bounded wait for the server to go.
      for (int i = 0; i < 200 && kill(fPid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!fFolder.empty()) std::filesystem::remove_all(fFolder);
  }
  bool IsRunning() const { return fPid > 0; }
  const std::string& WhyNot() const { return fWhy; }
  std::string ConnectionString() const { return DefaultsConnectionString() + ";BoolsAsChar=0;ByteaAsLongVarBinary=1"; }
  // With the driver's own defaults (booleans as the characters "1" and "0", among others).
  std::string DefaultsConnectionString() const {
    return "DRIVER=" + PostgresDriverPath() + ";Servername=127.0.0.1;Port=" + std::to_string(fPort) + ";Database=postgres;UID=qz";
  }

 private:
  static std::string PostgresBin() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
      const std::string bin = entry.path().string() + "/bin";
      if (std::filesystem::exists(bin + "/initdb") && std::filesystem::exists(bin + "/pg_ctl")) return bin;
    }
    return {};
  }

  std::string fFolder;
  std::string fWhy;
  int fPort = 0;
  pid_t fPid = 0;
};

}  // namespace odbctest
