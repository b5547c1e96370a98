#pragma once
// The NTLM messages the HTTP client answers a server's NTLM challenge with: a negotiate message
// when the server only names the scheme, an authenticate message (NTLM v1 response) when it sent
// its challenge.
#include <cstdint>
#include <memory>
#include <string>

class NTLMSentMessage {
 public:
  virtual ~NTLMSentMessage() = default;
  // Composes the message bytes and gives their Base64 text.
  virtual void Build(std::string& token) = 0;

  const std::string& GetBytes() const { return fBytes; }
  std::string fDomain;
  std::string fUserName;
  std::string fWorkstation;
  std::string fPassword;

 protected:
  std::string fBytes;
};

class NTLMClientNegociateMessage : public NTLMSentMessage {
 public:
  void Build(std::string& token) override;
};

class NTLMClientAuthenticateMessage : public NTLMSentMessage {
 public:
  void SetServerChallenge(const uint8_t challenge[8]);
  void Build(std::string& token) override;

 private:
  uint8_t fServerChallenge[8] = {0};
  bool fHasServerChallenge = false;
};

class NTLMReceivedMessage {
 public:
  virtual ~NTLMReceivedMessage() = default;
  bool IsValid() const { return fValid; }

 protected:
  bool fValid = false;
};

class NTLMClientChallengeMessage : public NTLMReceivedMessage {
 public:
  // The Base64 token of a challenge message.
  explicit NTLMClientChallengeMessage(const std::string& token);
  const uint8_t* GetServerChallenge() const { return fServerChallenge; }

 private:
  uint8_t fServerChallenge[8] = {0};
};

// The message answering a WWW-Authenticate or Proxy-Authenticate value of the NTLM scheme; none
// for another scheme or a challenge that does not decode.
std::unique_ptr<NTLMSentMessage> MakeNTLMMessage(const std::string& challengeHeader);
