#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "fuzz/FuzzAnsweringPeer.h"

namespace {

// What a client reads from the peer on one connection, until the peer closes its side.
std::string ReadAnswer(uint16_t port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_GE(s, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  EXPECT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::string answer;
  char block[256];
  for (ssize_t got; (got = ::recv(s, block, sizeof block, 0)) > 0;) answer.append(block, size_t(got));
  ::close(s);
  return answer;
}

std::string Answered(const std::string& bytes, uint16_t* port) {
  QzFuzzAnsweringPeer peer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  *port = peer.GetPort();
  const std::string first = ReadAnswer(*port);
  EXPECT_EQ(ReadAnswer(*port), first);  // every connection gets the same bytes
  return first;
}

}  // namespace

// A fuzzer makes a peer a run: each binding a listener of its own held every loopback port in a
// minute and the target aborted.
TEST(FuzzAnsweringPeerTest, PeersOneAfterTheOtherAnswerOnOneListenerEachWithItsBytes) {
  uint16_t first = 0, second = 0;
  EXPECT_EQ(Answered("HTTP/1.0 200 OK\r\n\r\n", &first), "HTTP/1.0 200 OK\r\n\r\n");
  EXPECT_EQ(Answered(std::string("\x01\x06\0\x01", 4), &second), std::string("\x01\x06\0\x01", 4));
  EXPECT_NE(first, 0);
  EXPECT_EQ(second, first);
  EXPECT_EQ(Answered("", &second), "");
  // Once its peer is gone a connection gets nothing of its bytes.
  EXPECT_EQ(ReadAnswer(first), "");
}
