#include <gtest/gtest.h>

#include <string>

#include "language/interpreter/CommandParameters.h"
#include "commands/tests/CommandTestSupport.h"

namespace {

TEST(JsonCommands, ParseAndStringifyRoundTrip) {
  CommandTextRunner runner;
  const char* documents[] = {
      "{\"a\":1,\"b\":\"x\"}",
      "{\"list\":[1,2.5,{\"deep\":false}],\"empty\":{}}",
      "{\"text\":\"quote \\\" and \\\\ and \\u00e9\"}",
      "{\"n\":null}",
      "\"alone\"",
      "3.5",
      "true",
  };
  for (const char* document : documents) {
    runner.SetText("vDoc", document);
    ASSERT_EQ(runner.Run("vR:=JSON stringify(JSON parse(vDoc))"), 0) << document;
    // Parsing the written text again gives the same text.
    std::string written = runner.Text("vR");
    runner.SetText("vDoc", written);
    ASSERT_EQ(runner.Run("vR:=JSON stringify(JSON parse(vDoc))"), 0) << written;
    EXPECT_EQ(runner.Text("vR"), written) << document;
    EXPECT_FALSE(written.empty()) << document;
  }
}

TEST(JsonCommands, ParseGivesTheRequestedKind) {
  CommandTextRunner runner;
  runner.SetText("vDoc", "3");
  ASSERT_EQ(runner.Run("vR:=JSON parse(vDoc)\rvS:=String(vR+1)"), 0);
  EXPECT_EQ(runner.Text("vS"), "4");
  runner.SetText("vDoc", "\"abc\"");
  ASSERT_EQ(runner.Run("vR:=JSON parse(vDoc)"), 0);
  EXPECT_EQ(runner.Text("vR"), "abc");
}

TEST(JsonCommands, BadJsonIsAnErrorThatSaysWhere) {
  CommandTextRunner runner;
  for (const char* bad : {"{\"a\":", "[1,,2]", "{a:1}", "tru"}) {
    runner.SetText("vDoc", bad);
    EXPECT_EQ(runner.Run("vR:=JSON parse(vDoc)"), kCmdErrBadJSON) << bad;
  }
}

}  // namespace

namespace {

TEST(ConversionCommands, TextToBytesAndBack) {
  CommandTextRunner runner;
  struct Case {
    const char* script;
    const char* text;  // vR afterwards
    double ok;
  } cases[] = {
      {"Text to BLOB in charset(\"héllo\";\"UTF-8\";vB)\rvR:=BLOB to text in charset(vB;\"UTF-8\")", "héllo", 1},
      {"Text to BLOB in charset(\"abcd\";\"ISO-8859-1\";vB)\rvR:=BLOB to text in charset(vB;\"UTF-16LE\")", "扡摣", 1},
      {"Text to BLOB in charset(\"\";\"UTF-8\";vB)\rvR:=String(OK)", "0", 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(runner.Run(c.script), 0) << c.script;
    EXPECT_EQ(runner.Text("vR"), c.text) << c.script;
  }
}

// The Mac sets of every script by their usual names: each text's bytes in the set, read back.
TEST(ConversionCommands, MacSetsOfTheScriptsByName) {
  CommandTextRunner runner;
  struct Case {
    const char* name;
    const char* text;
    const char* hex;  // the bytes as BLOB to text in charset reads them in ISO-8859-1
  } cases[] = {
      {"x-mac-icelandic", "Ýð", "\xA0\xDD"},     {"x-mac-croatian", "Šđ", "\xA9\xF0"},
      {"x-mac-romanian", "Șț", "\xAF\xDF"},      {"x-mac-arabic", "ال", "\xC7\xE4"},
      {"x-mac-hebrew", "של", "\xF9\xEC"},       {"x-mac-thai", "ไท", "\xE4\xB7"},
      {"x-mac-chinesetrad", "中", "\xA4\xA4"}, {"x-mac-chinesesimp", "中", "\xD6\xD0"},
      {"x-mac-korean", "한", "\xC7\xD1"},
      // A code of a letter with its points, and the Ukrainian letters and euro.
      {"x-mac-hebrew", "\u05E9\u05F2\u05B7", "\xF9\x81"}, {"x-mac-ukrainian", "Ґє€", "\xA2\xB9\xFF"},
  };
  for (const Case& c : cases) {
    std::string script = std::string("Text to BLOB in charset(\"") + c.text + "\";\"" + c.name +
                         "\";vB)\rvR:=BLOB to text in charset(vB;\"" + c.name +
                         "\")\rvL:=BLOB to text in charset(vB;\"ISO-8859-1\")";
    ASSERT_EQ(runner.Run(script), 0) << c.name;
    EXPECT_EQ(runner.Text("vR"), c.text) << c.name;
    std::string latin1;
    for (const char* b = c.hex; *b; ++b) latin1 += char(0xC0 | (uint8_t(*b) >> 6)), latin1 += char(0x80 | (uint8_t(*b) & 0x3F));
    EXPECT_EQ(runner.Text("vL"), latin1) << c.name;
  }
}

// A byte the set has no character for reads as U+FFFD and a character it has no byte for is
// written as '?', each with OK 0; the Hebrew set's right-to-left copy of ')' comes back as itself.
TEST(ConversionCommands, WhatASetCannotHoldGivesOKZeroAndTheHebrewCopiesComeBack) {
  CommandTextRunner runner;
  const struct {
    const char* script;
    const char* result;  // vR afterwards
  } cases[] = {
      {"Text to BLOB in charset(\"\u00A8\u00FA\";\"ISO-8859-1\";vB)\rvT:=BLOB to text in charset(vB;\"x-mac-thai\")\r"
       "vR:=String(OK)+vT",
       "1\u0E08\u00AE"},
      {"Text to BLOB in charset(\"\u00FC\u0090\";\"ISO-8859-1\";vB)\rvT:=BLOB to text in charset(vB;\"x-mac-thai\")\r"
       "vR:=String(OK)+vT",
       "0\uFFFD\uFFFD"},
      {"Text to BLOB in charset(\"a\u0416\";\"x-mac-arabic\";vB)\rvK:=OK\r"
       "vR:=String(vK)+BLOB to text in charset(vB;\"UTF-8\")",
       "0a?"},
      {"Text to BLOB in charset(\"(\u00A8\";\"ISO-8859-1\";vB)\rvT:=BLOB to text in charset(vB;\"x-mac-hebrew\")\r"
       "Text to BLOB in charset(vT;\"x-mac-hebrew\";vC)\rvK:=OK\r"
       "vR:=String(vK)+String(Length(vT))+BLOB to text in charset(vC;\"ISO-8859-1\")",
       "14(\u00A8"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(runner.Run(c.script), 0) << c.script;
    EXPECT_EQ(runner.Text("vR"), c.result) << c.script;
  }
}

TEST(ConversionCommands, UnknownSetsAndTheMemoryPseudoSetAreRefused) {
  CommandTextRunner runner;
  for (const char* name : {"no-such-set", "com.qz.memory_address"}) {
    std::string script = std::string("Text to BLOB in charset(\"0x1000:16\";\"") + name + "\";vB)";
    EXPECT_EQ(runner.Run(script), -10512) << name;
  }
}

TEST(ConversionCommands, NewUUIDsDiffer) {
  CommandTextRunner runner;
  ASSERT_EQ(runner.Run("vA:=New UUID\rvB:=New UUID"), 0);
  EXPECT_EQ(runner.Text("vA").size(), 32u);
  EXPECT_NE(runner.Text("vA"), runner.Text("vB"));
}

}  // namespace
