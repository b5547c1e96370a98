#include "app/QzCommandLine.h"

#include <gtest/gtest.h>

using Action = QzCommandLine::Action;

TEST(QzCommandLine, ParsesFilesAndOptions) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    std::string structure, data;
    bool service;
  } cases[] = {
      {{}, Action::Run, "", "", false},
      {{"a.QZB"}, Action::Run, "a.QZB", "", false},
      {{"a.QZB", "b.QZD"}, Action::Run, "a.QZB", "b.QZD", false},
      {{"--data", "b.QZD", "a.QZB"}, Action::Run, "a.QZB", "b.QZD", false},
      {{"--data=b.QZD", "a.QZB"}, Action::Run, "a.QZB", "b.QZD", false},
      {{"-s", "a.QZB"}, Action::Run, "a.QZB", "", true},
      {{"--version", "a.QZB"}, Action::Version, "", "", false},
      {{"--help"}, Action::Help, "", "", false},
      {{"-sx"}, Action::Error, "", "", false},  // only the exact -s means service mode
      {{"-silent", "a.QZB"}, Action::Error, "", "", false},
      {{"a.QZB", "-s"}, Action::Run, "a.QZB", "", true},
      {{"--data"}, Action::Error, "", "", false},
      {{"a", "b", "c"}, Action::Error, "", "", false},
      {{"--data", "x", "a", "b"}, Action::Error, "", "", false},
  };
  for (const Case& c : cases) {
    QzCommandLine cl = QzCommandLine::Parse(c.args);
    EXPECT_EQ(cl.action, c.action) << ::testing::PrintToString(c.args);
    if (c.action != Action::Run) continue;
    EXPECT_EQ(cl.structurePath, c.structure);
    EXPECT_EQ(cl.dataPath, c.data);
    EXPECT_EQ(cl.serviceMode, c.service);
  }
}
