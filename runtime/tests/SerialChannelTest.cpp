#include "runtime/SerialChannel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "runtime/tests/PseudoTerminal.h"

using nexa::sLONG;

namespace {

struct Result {
  sLONG kind = 0, code = 0;
  std::string text;
  bool failed = false;
};

Result SerialResult() {
  Result r;
  r.failed = GetSerialResult(&r.kind, &r.code, &r.text);
  return r;
}

TEST(SerialChannel, DecodesPortSettings) {
  struct Case {
    sLONG setting;
    sLONG port;
    bool xonXoff, hardware;
  } cases[] = {
      {0, 2, false, false},  {1, 1, false, false},   {20, 2, true, false},  {21, 1, true, false},
      {30, 2, false, true},  {31, 1, false, true},   {105, 5, false, false}, {212, 12, true, false},
      {5, 0, false, false},  {399, 99, false, true},
  };
  for (const Case& c : cases) {
    SerialConfiguration config = DecodeSerialSettings(c.setting, 4094);
    EXPECT_EQ(config.port, c.port) << c.setting;
    EXPECT_EQ(config.xonXoff, c.xonXoff) << c.setting;
    EXPECT_EQ(config.hardwareHandshake, c.hardware) << c.setting;
  }
  EXPECT_EQ(BuildSerialDeviceName(5), "COM5");
  EXPECT_EQ(BuildSerialDeviceName(12), "\\\\.\\COM12");
}

TEST(SerialChannel, DecodesConfigurationWords) {
  struct Case {
    sLONG word;
    sLONG baud, dataBits, parity, stopBits;
  } cases[] = {
      {4094, 115200, 8, 0, 0},
      {10 + 1024 + 4096 + 32768, 9600, 7, 1, 1},
      {380 + 2048 + 12288 + 49152, 300, 6, 2, 2},
      {1021 + 3072 + 16384, 230400, 8, 0, 0},
      {0, 57600, 0, 0, 0},  // no data-bits code: none
  };
  for (const Case& c : cases) {
    SerialConfiguration config = DecodeSerialSettings(1, c.word);
    EXPECT_EQ(config.baudRate, c.baud) << c.word;
    EXPECT_EQ(config.dataBits, c.dataBits) << c.word;
    EXPECT_EQ(config.parity, c.parity) << c.word;
    EXPECT_EQ(config.stopBits, c.stopBits) << c.word;
  }
}

TEST(SerialChannel, OpensTheConfiguredPortAndMovesBytesBothWays) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.terminalPath.empty());
  setenv("QZ_COM12", pty.terminalPath.c_str(), 1);

  OpenChannelWithSettings(1, 212, 4094);
  Result opened = SerialResult();
  ASSERT_FALSE(opened.failed) << opened.code << " " << opened.text;

  // The settings reached the device: 115200 bauds, 8 bits, no parity, 1 stop bit, XON/XOFF.
  int peek = ::open(pty.terminalPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(peek, 0);
  termios t{};
  ASSERT_EQ(::tcgetattr(peek, &t), 0);
  ::close(peek);
  EXPECT_EQ(::cfgetospeed(&t), speed_t(B115200));
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), tcflag_t(IXON | IXOFF));
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), tcflag_t(0));
  EXPECT_EQ(t.c_cc[VSTART], 17);
  EXPECT_EQ(t.c_cc[VSTOP], 19);

  const std::string sent("hello\r\n\x7f\x80", 9);
  ASSERT_EQ(::write(pty.master, sent.data(), sent.size()), ssize_t(sent.size()));
  std::string received;
  for (int attempt = 0; attempt < 10 && received.size() < sent.size(); ++attempt) {
    char buffer[32];
    sLONG count = sLONG(sizeof buffer);
    ReadChannel(1, &count, buffer);
    ASSERT_FALSE(SerialResult().failed);
    received.append(buffer, size_t(count));
  }
  EXPECT_EQ(received, sent);

  const std::string reply = "ok\n\x01";
  sLONG count = sLONG(reply.size());
  EXPECT_EQ(WriteChannel(1, &count, reply.data()), sLONG(reply.size()));
  EXPECT_EQ(pty.ReadExactly(reply.size()), reply);

  sLONG waiting = -1;
  GetChannelInputCount(1, &waiting);
  EXPECT_EQ(waiting, 0);
  EXPECT_EQ(GetChannelErrors(1, 0), 0);
  EXPECT_FALSE(SerialResult().failed);

  // Port setting 11 only closes: the channel is then unknown to writes.
  OpenChannelWithSettings(1, 11, 0);
  EXPECT_EQ(WriteChannel(1, &count, reply.data()), -1);
  CloseAllChannels();
}

TEST(SerialChannel, ReportsFailuresOfOpeningAndConfiguring) {
  setenv("QZ_COM5", "/nonexistent/qz-serial-port", 1);
  OpenChannelWithSettings(2, 105, 4094);
  Result missing = SerialResult();
  EXPECT_TRUE(missing.failed);
  EXPECT_EQ(missing.kind, 0);
  EXPECT_EQ(missing.code, 2);  // file not found
  EXPECT_EQ(missing.text, "Ouverture du port");

  // A configuration word without data bits cannot be applied: the open fails and says so.
  PseudoTerminal pty;
  ASSERT_FALSE(pty.terminalPath.empty());
  setenv("QZ_COM12", pty.terminalPath.c_str(), 1);
  OpenChannelWithSettings(3, 212, 1022);
  Result config = SerialResult();
  EXPECT_TRUE(config.failed);
  EXPECT_EQ(config.code, -21);
  EXPECT_EQ(config.text, "Config port E/S");
  sLONG count = 1;
  EXPECT_EQ(WriteChannel(3, &count, "x"), -1);

  // An unknown channel leaves the result as it was.
  SetSerialResult(7, 8, "kept");
  count = 1;
  EXPECT_EQ(WriteChannel(99, &count, "x"), -1);
  Result kept = SerialResult();
  EXPECT_EQ(kept.kind, 7);
  EXPECT_EQ(kept.code, 8);
  EXPECT_EQ(kept.text, "kept");
  CloseAllChannels();
}

}  // namespace
