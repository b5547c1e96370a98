#include <gtest/gtest.h>

#include <array>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/tests/SharedDatabaseTest.h"
#include "legacy/toolbox/core/VObject.h"
#include "platform/pictor/VPictureProxyCache.h"
#include "platform/vuzorere/MacMemory.h"
#include "runtime/QzOpenURL.h"

namespace memory_report_test {
// A legacy class no other code makes.
struct LegacyThing : oldbox::VObject {
  char payload[200] = {};
};
}  // namespace memory_report_test

namespace {

class SystemServiceCommands : public SharedDatabaseTest {
 protected:
  // The value and second number of the memory report's line after the first one of the label
  // (after = 0: that line); -1 and -1 without such a line.
  std::array<double, 2> ReportLine(int flags, const std::string& label, int after = 0) {
    EXPECT_EQ(Run("Memory report(" + std::to_string(flags) + ";aL;aV;aS)\rvI:=Find in array(aL;\"" + label +
                  "\")\rvV:=-1\rvS:=-1\rIf ((vI>0) & ((vI+" + std::to_string(after) + ")<=Size of array(aL)))\r"
                  "vV:=aV{vI+" + std::to_string(after) + "}\rvS:=aS{vI+" + std::to_string(after) + "}\rEnd if"),
              0);
    return {Number("vV"), Number("vS")};
  }
};

TEST_F(SystemServiceCommands, DigestsOfTextsAndBlobs) {
  struct Case {
    const char* method;
    const char* digest;
  } cases[] = {
      {"vD:=Digest(\"abc\";0)", "900150983cd24fb0d6963f7d28e17f72"},
      {"vD:=Digest(\"abc\";1)", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      // UTF-8 bytes, not the legacy character set
      {"vD:=Digest(\"h\xC3\xA9llo\";0)", "be50e8478cf24ff3595bc7307fb91b50"},
      {"vD:=Digest(\"h\xC3\xA9llo\";1)", "35b5ea45c5e41f78b46a937cc74d41dfea920890"},
      {"vD:=Digest(\"\";0)", "d41d8cd98f00b204e9800998ecf8427e"},
      // the password digest: MD5 of the UTF-16 units and a closing zero unit, Base64
      {"vD:=Digest(\"abc\";2)", "AyWyvFvG7PusdRgYSY7OPw=="},
      {"vD:=Digest(\"\";2)", ""},
      {"vD:=Digest(\"abc\";7)", ""},
      {"vD:=Digest(\"abc\";-1)", ""},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run(c.method), 0) << c.method;
    EXPECT_EQ(Text("vD"), c.digest) << c.method;
  }
  // A BLOB holding the text's UTF-8 bytes gives the text's digest.
  sRunner->SetBytes("vB", "h\xC3\xA9llo");
  ASSERT_EQ(Run("vMD5:=Digest(vB;0)\rvSHA:=Digest(vB;1)"), 0);
  EXPECT_EQ(Text("vMD5"), "be50e8478cf24ff3595bc7307fb91b50");
  EXPECT_EQ(Text("vSHA"), "35b5ea45c5e41f78b46a937cc74d41dfea920890");
  EXPECT_EQ(Run("vD:=Digest(vB;2)"), 8) << "a BLOB has no password digest";
}

TEST_F(SystemServiceCommands, URLsGoToTheOpenerAsOneArgument) {
  std::vector<std::string> opened;
  URLOpener previous = SetURLOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  std::filesystem::path document = std::filesystem::temp_directory_path() / "qz open url test.txt";
  std::ofstream(document) << "x";
  struct Case {
    std::string method;
    std::string url;
  } cases[] = {
      {"Open URL(\"https://example.com/a b\")", "https://example.com/a%20b"},
      {"Open URL(\"https://example.com/a b\";*)", "https://example.com/a b"},
      {"Open URL(\"example.com/x\")", "http://example.com/x"},
      // an option for the opener is never one: it becomes a web address
      {"Open URL(\"--help\";*)", "http://--help"},
      {"Open URL(\"mailto:someone@example.com\")", "mailto:someone@example.com"},
      {"Open URL(\"" + document.string() + "\")", "file://" + std::string("/tmp/qz%20open%20url%20test.txt")},
  };
  for (const Case& c : cases) {
    opened.clear();
    ASSERT_EQ(Run(c.method), 0) << c.method;
    ASSERT_EQ(opened.size(), 1u) << c.method;
    EXPECT_EQ(opened[0], c.url) << c.method;
  }
  std::filesystem::remove(document);
  SetURLOpener(previous);
}

TEST_F(SystemServiceCommands, MemoryReportGroups) {
  struct Case {
    int flags;
    std::vector<std::string> labels;  // the first and last ones
    int count;
  } cases[] = {
      {0, {}, 0},
      {0x80, {"Compat Free Memory", "Compat Used Memory"}, 3},
      {0x10, {"Size of stacks", "Size of stacks"}, 1},
      {0x11, {"cacheSize", "Size of stacks"}, 9},
      {0x02, {"Used Mem", "Nb Objects"}, 12},
      {0x08, {"hndl", "ptr "}, 2},
      // a marker and a unit for the engine's cache and for the pictures'
      {0x40, {"marker.1", "Cache Allocation Unit Start"}, 4},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run("Text array(aL;3)\rReal array(aV;3)\rReal array(aS;3)\rMemory report(" + std::to_string(c.flags) +
                  ";aL;aV;aS)\rvN:=Size of array(aL)\rvV:=Size of array(aV)\rvS:=Size of array(aS)\r"
                  "vFirst:=\"\"\rvLast:=\"\"\rIf (vN>0)\rvFirst:=aL{1}\rvLast:=aL{vN}\rEnd if"),
              0)
        << c.flags;
    EXPECT_EQ(Number("vN"), c.count) << c.flags;
    EXPECT_EQ(Number("vV"), c.count) << c.flags;
    EXPECT_EQ(Number("vS"), c.count) << c.flags;
    if (!c.labels.empty()) {
      EXPECT_EQ(Text("vFirst"), c.labels[0]) << c.flags;
      EXPECT_EQ(Text("vLast"), c.labels[1]) << c.flags;
    }
  }
  ASSERT_EQ(Run("Memory report(1;aL;aV;aS)\rvPhysical:=aV{3}\rvUsed:=aV{5}"), 0);
  EXPECT_GT(Number("vPhysical"), 0);
  EXPECT_GT(Number("vUsed"), 0);
}

// The compatibility layer's handles and pointer blocks are counted by kind, with their bytes.
TEST_F(SystemServiceCommands, MemoryReportCountsTheLegacyBlocksByKind) {
  const std::string report = "Memory report(8;aL;aV;aS)\rvHBytes:=aV{1}\rvHandles:=aS{1}\rvPBytes:=aV{2}\rvPointers:=aS{2}";
  auto read = [&] {
    EXPECT_EQ(Run(report), 0);
    return std::array<double, 4>{Number("vHBytes"), Number("vHandles"), Number("vPBytes"), Number("vPointers")};
  };
  read();  // the variables it fills are made once
  const std::array<double, 4> before = read();
  vuzorere::Handle handle = vuzorere::NewHandle(1000);
  vuzorere::Ptr pointer = vuzorere::NewPtr(500);
  ASSERT_TRUE(handle && pointer);
  const std::array<double, 4> during = read();
  vuzorere::DisposeHandle(handle);
  vuzorere::DisposePtr(pointer);
  const std::array<double, 4> after = read();
  EXPECT_EQ(during[0] - before[0], 1008) << "a handle's room";
  EXPECT_EQ((std::array<double, 3>{during[1] - before[1], during[2] - before[2], during[3] - before[3]}),
            (std::array<double, 3>{1, 500, 1}));
  EXPECT_EQ(after, before);
}

// What the program holds shows in the groups that count it, and leaves them when it is gone.
TEST_F(SystemServiceCommands, MemoryReportCountsLegacyObjectsBlocksAndCaches) {
  const std::string thing = "memory_report_test::LegacyThing";
  const struct Case {
    int flags;
    std::string label;
    int after;
    std::array<double, 2> change;  // of the value and of the second number
  } cases[] = {
      {0x04, thing, 0, {sizeof(memory_report_test::LegacyThing), 1}},
      {0x100, thing, 0, {1, 0}},
      {0x02, "Nb Objects", 0, {1, 0}},
      {0x20, "small_block.128", 0, {1, 100}},
      {0x20, "other_block.4096", 0, {1, 3008}},
      {0x20, "big_block.262144", 0, {1, 200000}},
      {0x40, "marker.2", 1, {0, 1}},  // the picture caches' unit: one picture more
  };
  ReportLine(0x1FF, "");  // the variables it fills are made once
  std::vector<std::array<double, 2>> before;
  for (const Case& c : cases) before.push_back(ReportLine(c.flags, c.label, c.after));
  auto* object = new memory_report_test::LegacyThing;
  vuzorere::Ptr small = vuzorere::NewPtr(100);
  vuzorere::Handle other = vuzorere::NewHandle(3000);
  vuzorere::Handle big = vuzorere::NewHandle(200000);
  auto* picture = new nexa::VPictureCacheBlock(nexa::VPicture(), 0, 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::array<double, 2> during = ReportLine(c.flags, c.label, c.after);
    ASSERT_NE(during[0], -1) << c.label;
    // a line that was not there counts from nothing
    const std::array<double, 2> from = before[i][0] == -1 ? std::array<double, 2>{0, 0} : before[i];
    EXPECT_EQ((std::array<double, 2>{during[0] - from[0], during[1] - from[1]}), c.change) << c.label;
  }
  picture->Release();
  vuzorere::DisposeHandle(big);
  vuzorere::DisposeHandle(other);
  vuzorere::DisposePtr(small);
  delete object;
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ReportLine(cases[i].flags, cases[i].label, cases[i].after), before[i]) << cases[i].label;
}

TEST_F(SystemServiceCommands, FontListsNumbersAndRecentFonts) {
  ASSERT_EQ(Run("Font list(aAll)\rvAll:=Size of array(aAll)\rvFirst:=aAll{1}"), 0);
  ASSERT_GT(Number("vAll"), 0);
  std::string installed = Text("vFirst");
  ASSERT_EQ(Run("Text array(aWant;2)\raWant{1}:=\"No Such Font Here\"\raWant{2}:=\"" + installed +
                "\"\rSet recent fonts(aWant)\rvOK:=OK\rFont list(aRecent;2)\rvN:=Size of array(aRecent)\r"
                "vRecent:=aRecent{1}"),
            0);
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_EQ(Number("vN"), 1) << "only the installed font stays";
  EXPECT_EQ(Text("vRecent"), installed);
  ASSERT_EQ(Run("Text array(aKept;1)\raKept{1}:=\"kept\""), 0);
  EXPECT_EQ(Run("Font list(aKept;3)"), 59);
  ASSERT_EQ(Run("vSize:=Size of array(aKept)"), 0);
  EXPECT_EQ(Number("vSize"), 1) << "the array is left as it was";
  ASSERT_EQ(Run("vEmpty:=Font number(\"\")\rvTimes:=Font number(\"Times\")\rvName:=Font name(vTimes)"), 0);
  EXPECT_EQ(Number("vEmpty"), 0);
  EXPECT_EQ(Number("vTimes"), 20);
  EXPECT_EQ(Text("vName"), "Times");
}

}  // namespace
