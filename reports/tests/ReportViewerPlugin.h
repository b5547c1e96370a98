#pragma once
// The test report viewer (the plug-in 13000 of the build's test plug-ins) loaded for as long as
// this lives; it logs its calls to `log` and keeps the text it is handed beside it (log.text).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "plugins/host/PluginEntryProtocol.h"
#include "plugins/host/VQzPluginHost.h"
#include "plugins/host/VQzPluginList.h"

struct StReportViewerPlugin {
  explicit StReportViewerPlugin(const std::filesystem::path& logFile) : log(logFile) {
    ::setenv("QZ_TEST_PLUGIN_LOG", log.c_str(), 1);
    ::setenv("QZ_PLUGIN_FOLDERS",
             std::filesystem::absolute(std::filesystem::path(QZ_BINARY_DIR) / "testplugins" / "viewer").c_str(), 1);
    InstallPluginHost();
    SetPluginsEnabled(true);
    loaded = LoadAllPlugins(*plugins, log.parent_path() / "db" / "Base.QZB");
    BroadcastToPlugins(-1, 0, 0);
  }
  ~StReportViewerPlugin() { Unload(); }
  StReportViewerPlugin(const StReportViewerPlugin&) = delete;
  StReportViewerPlugin& operator=(const StReportViewerPlugin&) = delete;

  void Unload() {
    if (!plugins) return;
    UnloadPlugins();
    plugins = nullptr;
    ::unsetenv("QZ_PLUGIN_FOLDERS");
    ::unsetenv("QZ_TEST_PLUGIN_LOG");
  }
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string Calls() const { return Read(log); }
  std::string Text() const { return Read(log.string() + ".text"); }

  std::filesystem::path log;
  nexa::VRefPtr<VQzPluginList> plugins = nexa::VRefPtr<VQzPluginList>::Adopt(new VQzPluginList);
  bool loaded = false;
};
