// Text wrapped in a box as a plug-in draws and measures it: the lines the current port records,
// against widths the port itself measures.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vuzorere/Ports.h"
#include "platform/vuzorere/quickdraw/QDPort.h"
#include "plugins/host/PluginHostCallbacks.h"

namespace {

class PluginTextBox : public ::testing::Test {
 protected:
  void SetUp() override {
    vuzorere::OpenPort(&port);
    font = port.port.GetFontInfo();
    line = font.ascent + font.descent + font.leading + 1;
  }
  void TearDown() override { vuzorere::ClosePort(&port); }
  int32_t Width(const std::string& text) const { return port.port.TextWidth(text); }
  QzHostCallBlock Block(const std::string& text, int16_t length) {
    bytes = {const_cast<char*>(text.data()), int64_t(text.size())};
    QzHostCallBlock b{};
    b.textHandle = &bytes;
    b.textSize = length;
    return b;
  }
  // What 534 draws in the box: each text with the pen where it starts.
  std::string Drawn(const std::string& text, int32_t width, int32_t height, int16_t justification, int16_t length = -1) {
    QzHostCallBlock b = Block(text, length < 0 ? int16_t(text.size()) : length);
    b.long1 = 10;  // left
    b.long2 = 20;  // top
    b.long3 = 10 + width;
    b.long4 = 20 + height;
    b.shortValue = justification;
    port.port.OpenPicture(vuzorere::QDRect{0, 0, 500, 500});
    PluginHostCallback(-534, &b);
    EXPECT_EQ(b.error, 0);
    const std::unique_ptr<vuzorere::QDPicture> picture = port.port.ClosePicture();
    std::string out;
    for (const vuzorere::QDOp& op : picture->ops)
      if (op.shape == vuzorere::QDShape::kText)
        out += op.text + "@" + std::to_string(op.points[0].h) + "," + std::to_string(op.points[0].v) + " ";
    return out;
  }
  std::string At(const std::string& text, int32_t h, int32_t lineNumber) const {
    return text + "@" + std::to_string(h) + "," + std::to_string(20 + font.ascent + lineNumber * line) + " ";
  }

  vuzorere::GrafPort port;
  vuzorere::QDFontInfo font;
  int32_t line = 0;
  QzBlock bytes{};
};

TEST_F(PluginTextBox, LinesBreakAtTheLastWordThatFitsAndAreJustified) {
  const int32_t width = Width("one two ") + 1;
  const int32_t tall = 5 * line;
  EXPECT_EQ(Drawn("one two three", width, tall, 0), At("one two ", 11, 0) + At("three", 11, 1));
  // Centred and right-aligned lines lose their trailing spaces; left-aligned ones (0, -2) keep them.
  EXPECT_EQ(Drawn("one two three", width, tall, 1),
            At("one two", 10 + (width - Width("one two")) / 2, 0) + At("three", 10 + (width - Width("three")) / 2, 1));
  EXPECT_EQ(Drawn("one two three", width, tall, -1),
            At("one two", 10 + width - Width("one two"), 0) + At("three", 10 + width - Width("three"), 1));
  EXPECT_EQ(Drawn("one\rtwo", width, tall, -2), At("one", 11, 0) + At("two", 11, 1));
  // A word wider than the box is cut where the box ends.
  EXPECT_EQ(Drawn("aaaaaaaaa", Width("aaaa"), tall, 0), At("aaaa", 11, 0) + At("aaaa", 11, 1) + At("a", 11, 2));
  // Lines stop once the next baseline reaches the box's bottom.
  EXPECT_EQ(Drawn("a\rb\rc\rd", width, 2 * line, 0), At("a", 11, 0) + At("b", 11, 1));
  // Only the length given is drawn.
  EXPECT_EQ(Drawn("one two three", width, tall, 0, 3), At("one", 11, 0));
}

TEST_F(PluginTextBox, ABoxOneLineHighDrawsTheFirstLineCutToTheWidth) {
  EXPECT_EQ(Drawn("one two three\rfour", Width("one tw"), line, 0), At("one tw", 11, 0));
  EXPECT_EQ(Drawn("one\rfour", 200, line, 1), At("one", 10 + (200 - Width("one")) / 2, 0));
}

TEST_F(PluginTextBox, NoTextDrawsNothing) {
  EXPECT_EQ(Drawn("one", 100, 5 * line, 0, 0), "");
  QzHostCallBlock b{};
  b.textSize = 3;
  b.long3 = b.long4 = 100;
  port.port.OpenPicture(vuzorere::QDRect{0, 0, 100, 100});
  PluginHostCallback(-534, &b);
  EXPECT_TRUE(port.port.ClosePicture()->ops.empty());
}

TEST_F(PluginTextBox, MeasuredTextGivesItsWidestLineItsHeightAndTheLineHeight) {
  const struct {
    std::string text;
    int32_t width;
    int16_t widest, height;
  } cases[] = {
      {"one two three", Width("one two ") + 1, int16_t(std::max(Width("one two "), Width("three")) + 1), int16_t(2 * line)},
      {"one\r\rtwo", 200, int16_t(std::max(Width("one"), Width("two")) + 1), int16_t(3 * line)},
      {"one two", 0, 0, 0},
      {"", 200, 0, 0},
  };
  for (const auto& c : cases) {
    QzHostCallBlock b = Block(c.text, int16_t(c.text.size()));
    b.long1 = c.width;
    b.param1 = b.param2 = 99;
    PluginHostCallback(-538, &b);
    EXPECT_EQ(b.error, 0);
    EXPECT_EQ(b.param1, c.widest) << c.text << " at " << c.width;
    EXPECT_EQ(b.param2, c.height) << c.text << " at " << c.width;
    EXPECT_EQ(b.param3, line);
  }
}

}  // namespace
