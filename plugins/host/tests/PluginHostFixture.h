#pragma once
// The shared fixture of the plug-in host's tests: a private folder with the call log of the test
// plug-ins (built in the tree, in variants, under testplugins/), the dialogs answered by script,
// the host state reset around each test.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "app/base/VQzDialogResponder.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "plugins/host/VQzPluginHost.h"
#include "plugins/host/VQzPluginList.h"

namespace fs = std::filesystem;
using nexa::sLONG;
using nexa::VString;

// Configured plug-in folders are absolute; the build folder is given relative to the run folder,
// so it is resolved once the tests run there, not as the program starts.
inline const fs::path& TestPlugins() {
  static const fs::path folder = fs::absolute(fs::path(QZ_BINARY_DIR) / "testplugins");
  return folder;
}

class PluginHost : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qzplugins-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    fFolder = pattern;
    fLog = fFolder / "calls.log";
    ::setenv("QZ_TEST_PLUGIN_LOG", fLog.c_str(), 1);
    ::unsetenv("QZ_RUN_DATABASE_PLUGINS");
    InstallPluginHost();
  }
  void TearDown() override {
    UnloadPlugins();
    ::unsetenv("QZ_PLUGIN_FOLDERS");
    ::unsetenv("QZ_TEST_PLUGIN_LOG");
    std::error_code ec;
    fs::remove_all(fFolder, ec);
  }
  // The given folders of the build as the program's configured folders.
  static void Configure(std::initializer_list<const char*> folders) {
    std::string list;
    for (const char* f : folders) list += (list.empty() ? "" : ":") + (TestPlugins() / f).string();
    ::setenv("QZ_PLUGIN_FOLDERS", list.c_str(), 1);
  }
  // Loads the plug-ins of the given folders and initialises them.
  bool Load(std::initializer_list<const char*> folders) {
    Configure(folders);
    return LoadFrom(fFolder / "db" / "Base.QZB");
  }
  bool LoadFrom(const fs::path& structure) {
    fList = nexa::VRefPtr<VQzPluginList>::Adopt(new VQzPluginList);
    SetPluginsEnabled(true);
    bool ok = LoadAllPlugins(*fList, structure);
    BroadcastToPlugins(-1, 0, 0);
    return ok;
  }
  // The chart plug-in of the build, loaded and initialised alone.
  VQzPlugin* LoadChartPlugin() {
    ::setenv("QZ_PLUGIN_FOLDERS", fs::absolute(fs::path(QZ_BINARY_DIR) / "chartplugin").c_str(), 1);
    LoadFrom(fFolder / "db" / "Base.QZB");
    return Plugin("QzChart");
  }
  std::string Log() const {
    std::ifstream in(fLog);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  VQzPlugin* Plugin(const char* name) { return fList ? fList->FindByName(VString(name)) : nullptr; }
  sLONG Command(const char* name) { return VQzPluginHost::Get().FindPluginCommandByName(VString(name)); }
  // Whether a dialog shown since `from` had a text containing `part`.
  bool Shown(const std::string& part, size_t from = 0) const {
    const auto& requests = fResponder.GetRequests();
    for (size_t i = from; i < requests.size(); ++i)
      for (const auto& t : requests[i].texts)
        if (t.second.ToUTF8().find(part) != std::string::npos) return true;
    return false;
  }

  fs::path fFolder, fLog;
  nexa::VRefPtr<VQzPluginList> fList;
  VQzScriptedDialogResponder fResponder;
  StDialogResponderInstaller fInstaller{&fResponder};
};
