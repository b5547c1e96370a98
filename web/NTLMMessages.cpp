#include "web/NTLMMessages.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "platform/fundus/VString.h"
#include "runtime/Security.h"

namespace {

void PutNTLMWord(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = char(value & 0xFF);
  bytes[at + 1] = char(value >> 8);
}

void PutNTLMLong(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

// Length, allocated length and offset of a field of the message.
void PutNTLMBuffer(std::string& bytes, size_t at, size_t length, size_t offset) {
  PutNTLMWord(bytes, at, uint16_t(length));
  PutNTLMWord(bytes, at + 2, uint16_t(length));
  PutNTLMLong(bytes, at + 4, uint32_t(offset));
}

std::string NTLMHeader(size_t size, uint32_t type) {
  std::string bytes(size, '\0');
  memcpy(bytes.data(), "NTLMSSP", 8);
  PutNTLMLong(bytes, 8, type);
  return bytes;
}

std::string NTLMUTF16LE(const std::string& utf8) {
  nexa::VString text = nexa::VString(std::string_view(utf8));
  std::string out;
  const nexa::UniChar* p = text.GetCPointer();
  for (nexa::sLONG i = 0; i < text.GetLength(); ++i) {
    out += char(p[i] & 0xFF);
    out += char(p[i] >> 8);
  }
  return out;
}

// Text outside 8 bits becomes "?": the platform's 8-bit set is Latin-1 here.
std::string NTLMLatin1(const std::string& utf8) {
  nexa::VString text = nexa::VString(std::string_view(utf8));
  std::string out;
  const nexa::UniChar* p = text.GetCPointer();
  for (nexa::sLONG i = 0; i < text.GetLength(); ++i) out += p[i] < 256 ? char(p[i]) : '?';
  return out;
}

std::string NTLMBase64(const std::string& bytes) {
  nexa::VString text;
  text.EncodeBase64(bytes.data(), nexa::VSize(bytes.size()));
  return text.ToUTF8();
}

}  // namespace

void NTLMClientNegociateMessage::Build(std::string& token) {
  std::string domain = NTLMLatin1(fDomain);
  std::string workstation = NTLMLatin1(fWorkstation);
  uint32_t flags = 0x00000601;
  if (!domain.empty()) flags |= 0x00001000;
  if (!workstation.empty()) flags |= 0x00002000;
  fBytes = NTLMHeader(32, 1);
  PutNTLMLong(fBytes, 12, flags);
  PutNTLMBuffer(fBytes, 16, domain.size(), 32 + workstation.size());
  PutNTLMBuffer(fBytes, 24, workstation.size(), 32);
  fBytes += workstation + domain;
  token = NTLMBase64(fBytes);
}

void NTLMClientAuthenticateMessage::SetServerChallenge(const uint8_t challenge[8]) {
  memcpy(fServerChallenge, challenge, 8);
  fHasServerChallenge = true;
}

void NTLMClientAuthenticateMessage::Build(std::string& token) {
  std::string domain = NTLMUTF16LE(fDomain);
  std::string user = NTLMUTF16LE(fUserName);
  std::string workstation = NTLMUTF16LE(fWorkstation);
  std::string password = NTLMUTF16LE(fPassword);
  std::string response;
  if (!password.empty() && fHasServerChallenge) {
    uint8_t computed[24] = {0};
    if (!IsSSLLibraryLoaded()) LoadSSLLibrary();
    Security* security = GetSecurity();
    if (security && security->NtlmOperation2(password.data(), int32_t(password.size()), fServerChallenge, computed))
      response.assign(reinterpret_cast<const char*>(computed), 24);
  }
  std::fill(password.begin(), password.end(), '\0');
  size_t stringsEnd = 64 + domain.size() + user.size() + workstation.size();
  fBytes = NTLMHeader(64, 3);
  PutNTLMBuffer(fBytes, 12, 0, stringsEnd);
  PutNTLMBuffer(fBytes, 20, response.size(), stringsEnd);
  PutNTLMBuffer(fBytes, 28, domain.size(), 64);
  PutNTLMBuffer(fBytes, 36, user.size(), 64 + domain.size());
  PutNTLMBuffer(fBytes, 44, workstation.size(), 64 + domain.size() + user.size());
  PutNTLMBuffer(fBytes, 52, 0, stringsEnd + response.size());
  PutNTLMLong(fBytes, 60, 0x00000601);
  fBytes += domain + user + workstation + response;
  token = NTLMBase64(fBytes);
}

NTLMClientChallengeMessage::NTLMClientChallengeMessage(const std::string& token) {
  std::vector<char> bytes;
  if (!nexa::VString(std::string_view(token)).DecodeBase64(bytes)) return;
  if (bytes.size() < 48 || memcmp(bytes.data(), "NTLMSSP", 7) != 0) return;
  uint32_t type = uint32_t(uint8_t(bytes[8])) | uint32_t(uint8_t(bytes[9])) << 8 | uint32_t(uint8_t(bytes[10])) << 16 |
                  uint32_t(uint8_t(bytes[11])) << 24;
  if (type != 2) return;
  memcpy(fServerChallenge, bytes.data() + 24, 8);
  fValid = true;
}

std::unique_ptr<NTLMSentMessage> MakeNTLMMessage(const std::string& challengeHeader) {
  if (challengeHeader.size() < 4 || strncasecmp(challengeHeader.c_str(), "ntlm", 4) != 0) return nullptr;
  if (challengeHeader.size() == 4) return std::make_unique<NTLMClientNegociateMessage>();
  size_t at = 4;
  if (challengeHeader[at] == ' ') ++at;
  NTLMClientChallengeMessage challenge(challengeHeader.substr(at));
  if (!challenge.IsValid()) return nullptr;
  auto message = std::make_unique<NTLMClientAuthenticateMessage>();
  message->SetServerChallenge(challenge.GetServerChallenge());
  return message;
}
