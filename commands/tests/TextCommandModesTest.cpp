#include <gtest/gtest.h>

#include <string>

#include "app/base/QzApplicationFlags.h"
#include "commands/tests/CommandTestSupport.h"
#include "legacy/compat/MacCharset.h"
#include "platform/vuzorere/MacScript.h"

// The text commands that take texts apart, in a database in Unicode mode and in one that holds
// its texts as legacy bytes: there they count and copy bytes of the legacy character set.
namespace {

struct Case {
  const char* expression;
  const char* unicode;  // the result as text (UTF-8), or as a number
  const char* legacy;
};

class TextCommandModes : public ::testing::Test {
 protected:
  void TearDown() override {
    SetNonRomanScript(false);
    SetMacCharSet(nexa::VTC_MAC_ROMAN);
    vuzorere::SetSystemScript(vuzorere::smRoman, nexa::VTC_MAC_ROMAN);
  }

  // Each expression in both modes: its result, read as text.
  void Check(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      for (const bool unicode : {true, false}) {
        CommandTextRunner runner;
        runner.fContext.SetUnicodeMode(unicode);
        const Case& c = cases[i];
        ASSERT_EQ(runner.Run(std::string("vR:=String(") + c.expression + ")"), 0) << c.expression;
        EXPECT_EQ(runner.Text("vR"), unicode ? c.unicode : c.legacy)
            << c.expression << (unicode ? " in Unicode mode" : " in legacy mode");
      }
    }
  }
};

TEST_F(TextCommandModes, RomanBytesAreMacCodes) {
  const Case cases[] = {
      {"Character code(\"\xC3\xA9t\xC3\xA9\")", "233", "142"},
      {"Character code(\"\")", "0", "0"},
      {"Character(142)", "\xC2\x8E", "\xC3\xA9"},
      {"Character(300)", "\xC4\xAC", ""},
      {"Character(65)", "A", "A"},
      {"Length(\"\xC3\xA9t\xC3\xA9\")", "3", "3"},
      {"Substring(\"\xC3\xA9t\xC3\xA9s\";2;2)", "t\xC3\xA9", "t\xC3\xA9"},
      // The ellipsis and the carriage return become three full stops and CR LF; é is Windows'
      // byte 233, which the legacy set reads as È.
      {"Mac to Windows text(\"\xC3\xA9\xE2\x80\xA6\"+Character(13))", "\xC3\xA9\xE2\x80\xA6\r", "\xC3\x88...\r\n"},
      {"Windows to Mac text(\"\xC3\x88\"+Character(13)+Character(10)+\"x\")", "\xC3\x88\r\nx", "\xC3\xA9\rx"},
      {"Windows to Mac text(Mac to Windows text(\"caf\xC3\xA9 \xC3\xBC\"))", "caf\xC3\xA9 \xC3\xBC",
       "caf\xC3\xA9 \xC3\xBC"},
      // Upper case (32768) of every class, of ASCII alone (1), lower case (16384) of the
      // others (2); a target of no known form gives an empty text.
      {"Legacy text transform(\"\xC3\xA9te \xC3\x89t\xC3\xA9\";32768;-1)", "\xC3\xA9te \xC3\x89t\xC3\xA9",
       "\xC3\x89TE \xC3\x89T\xC3\x89"},
      {"Legacy text transform(\"\xC3\xA9te\";32768;1)", "\xC3\xA9te", "\xC3\xA9TE"},
      {"Legacy text transform(\"\xC3\x89T\xC3\x89\";16384;2)", "\xC3\x89T\xC3\x89", "\xC3\xA9T\xC3\xA9"},
      {"Legacy text transform(\"abc\";5;-1)", "abc", ""},
  };
  Check(cases, std::size(cases));
}

TEST_F(TextCommandModes, TwoByteCharactersCountTwiceInLegacyBytes) {
  // A Japanese system, as start-up sets it.
  SetMacCharSet(nexa::VTC_SHIFT_JIS);
  SetNonRomanScript(true);
  vuzorere::SetSystemScript(vuzorere::smJapanese, nexa::VTC_SHIFT_JIS);
  // 日 is 93 FA in the legacy set, 本 96 7B.
  const Case cases[] = {
      {"Length(\"\xE6\x97\xA5\xE6\x9C\xAC\")", "2", "4"},
      {"Substring(\"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\";3;2)", "\xE8\xAA\x9E", "\xE6\x9C\xAC"},
      {"Insert text(\"\xE6\x97\xA5\xE6\x9C\xAC\";\"x\";3)", "\xE6\x97\xA5\xE6\x9C\xACx", "\xE6\x97\xA5x\xE6\x9C\xAC"},
      {"Delete text(\"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\";3;2)", "\xE6\x97\xA5\xE6\x9C\xAC",
       "\xE6\x97\xA5\xE8\xAA\x9E"},
      {"Overwrite text(\"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\";\"ab\";3)", "\xE6\x97\xA5\xE6\x9C\xAC" "a",
       "\xE6\x97\xA5" "ab\xE8\xAA\x9E"},
      {"Character code(\"\xE6\x97\xA5\")", "26085", "26085"},
      {"Character(37882)", "\xE9\x8F\xBA", "\xE6\x97\xA5"},
      // 餌 is 89 61: its second byte is no letter a to make upper case.
      {"Legacy text transform(\"\xE9\xA4\x8C" "a\";32768;-1)", "\xE9\xA4\x8C" "a", "\xE9\xA4\x8C" "A"},
  };
  Check(cases, std::size(cases));
}

TEST_F(TextCommandModes, AnInsertPastTheLegacyLimitLeavesTheText) {
  for (const bool unicode : {true, false}) {
    CommandTextRunner runner;
    runner.fContext.SetUnicodeMode(unicode);
    ASSERT_EQ(runner.Run("vT:=\"\"\rFor ($i;1;31999)\rvT:=vT+\"a\"\rEnd for\rvR:=Length(Insert text(vT;\"b\";1))"), 0);
    EXPECT_EQ(runner.Number("vR"), unicode ? 32000 : 31999) << unicode;
  }
}

}  // namespace
