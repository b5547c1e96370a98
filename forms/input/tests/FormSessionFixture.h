#pragma once
// A test's user session with forms: a headless window server, a virtual clock, a user who is at
// the keyboard and does the queued actions, one each time a form waits with nothing to handle.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "commands/tests/DatabaseCommandRunner.h"
#include "forms/VFormList.h"
#include "forms/input/InputForms.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VSystem.h"
#include "platform/winsys/VHeadlessWindowServer.h"
#include "tools/MethodSourceTokens.h"
#include "ui/FormMenuBars.h"

class FormSessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UseFixedInternationalSettings();
    InstallFormListServices();
  }

  // Starts the session and opens the structure with its source files.
  void OpenSession(const char* structure, const std::map<std::string, std::string>& files) {
    InstallInputForms();
    InstallFormMenus();
    nexa::SetWindowServer(&server);
    SetFormUserPresence([this] { return present; });
    nexa::VApplication::SetIdleHook([this]() -> nexa::sLONG {
      if (actions.empty()) return -1;
      auto action = actions.front();
      actions.pop_front();
      action();
      return 0;
    });
    db = std::make_unique<DatabaseCommandRunner>(structure, files);
    ASSERT_TRUE(db->IsOpen()) << db->Problems();
  }

  void CloseSession() {
    db.reset();
    nexa::VApplication::SetIdleHook(nullptr);
    nexa::VApplication::SetEventDispatcher(nullptr);
    SetFormUserPresence(nullptr);
    nexa::VWindowMgr::Get()->CloseAll();
    nexa::SetWindowServer(nullptr);
  }

  // The front window's native id (the form's).
  static nexa::WindowID Front() { return nexa::VWindowMgr::Get()->GetFrontWindow().GetNativeWindow(); }

  nexa::VVirtualClock clock;
  nexa::StClockInstaller clockInstaller{&clock};
  nexa::VHeadlessWindowServer server;
  bool present = true;
  std::deque<std::function<void()>> actions;
  std::unique_ptr<DatabaseCommandRunner> db;
};
