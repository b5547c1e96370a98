#include "app/QzEventScript.h"

#include <gtest/gtest.h>

TEST(QzEventScript, ReadsActionsAndRefusesWhatIsNotOne) {
  struct Case {
    const char* text;
    size_t actions;  // when read
    const char* error;  // the start of the error, null when read
  } cases[] = {
      {"# a comment\n\nclick bOK\ntype Ada é\nkey Tab shift\nclose\nwait 10\nsnapshot x\nexpect-window Alert\n", 7,
       nullptr},
      {"click 10,20 right double ctrl alt\nmenu File/Quit\n", 2, nullptr},
      {"clack bOK\n", 0, "line 1: \"clack\" is not an action"},
      {"close\nclick\n", 0, "line 2: \"click\" needs what to act on"},
      {"key Tabulator\n", 0, "line 1: \"Tabulator\" is not a key name"},
      {"key F2 hyper\n", 0, "line 1: \"hyper\" is not a modifier"},
      {"click bOK twice\n", 0, "line 1: \"twice\" is not a modifier"},
      {"wait soon\n", 0, "line 1: wait needs a number of milliseconds"},
      {"wait -5\n", 0, "line 1: wait needs a number of milliseconds"},
  };
  for (const auto& c : cases) {
    QzEventScript script;
    std::string error;
    const bool read = script.Parse(c.text, error);
    EXPECT_EQ(read, c.error == nullptr) << c.text << error;
    if (c.error)
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    else
      EXPECT_EQ(script.CountActions(), c.actions);
  }
}

TEST(QzEventScript, AMissingFileIsNamed) {
  QzEventScript script;
  std::string error;
  EXPECT_FALSE(script.Load("/no/such/script", error));
  EXPECT_EQ(error, "the event script \"/no/such/script\" cannot be read");
}

TEST(QzEventScript, SnapshotNamesKeepOnlySafeCharacters) {
  EXPECT_EQ(SnapshotPath("out", "Alert"), "out/Alert.png");
  EXPECT_EQ(SnapshotPath("", "a/b c:é"), "./a_b_c___.png");
  EXPECT_EQ(SnapshotPath("out", ""), "out/window.png");
  EXPECT_EQ(SnapshotPath("out", "../x"), "out/.._x.png");
}
