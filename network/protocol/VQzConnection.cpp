#include "network/protocol/VQzConnection.h"

using namespace nexa;

VQzConnection::VQzConnection(VTCPEndPoint* endPoint) : fEndPoint(endPoint) {}

VQzConnection::~VQzConnection() {
  if (fEndPoint) fEndPoint->Close();
}

void VQzConnection::Close() {
  if (fEndPoint) fEndPoint->Close();
}

bool VQzConnection::IsClosed() const { return !fEndPoint || fEndPoint->IsClosed(); }

VError VQzConnection::ReadExactly(void* buffer, VSize length, sLONG timeoutMs) {
  if (!fEndPoint) return VE_SRVR_CONNECTION_BROKEN;
  return fEndPoint->ReadExactly(buffer, length, timeoutMs);
}

VError VQzConnection::ReadSome(void* buffer, VSize& ioLength, sLONG timeoutMs) {
  if (!fEndPoint) return VE_SRVR_CONNECTION_BROKEN;
  return fEndPoint->ReadSome(buffer, ioLength, timeoutMs);
}

std::vector<char> VQzConnection::TakePending() {
  std::vector<char> pending;
  pending.swap(fPending);
  return pending;
}

void VQzConnection::QueueWrite(const void* buffer, VSize length) {
  const char* bytes = static_cast<const char*>(buffer);
  fPending.insert(fPending.end(), bytes, bytes + length);
}

VError VQzConnection::Write(const void* buffer, VSize length, sLONG timeoutMs) {
  if (!fEndPoint) {
    std::vector<char>().swap(fPending);
    return VE_SRVR_CONNECTION_BROKEN;
  }
  if (fPending.empty()) return fEndPoint->Write(buffer, length, timeoutMs);
  QueueWrite(buffer, length);
  std::vector<char> block;
  block.swap(fPending);  // discarded whatever the outcome
  return fEndPoint->Write(block.data(), VSize(block.size()), timeoutMs);
}

const std::string& VQzConnection::GetIP() {
  if (!fHasPeerAddress && fEndPoint) {
    fPeerAddress = fEndPoint->GetIP();
    fHasPeerAddress = true;
  }
  return fPeerAddress;
}

sLONG VQzConnection::GetPort() const { return fEndPoint ? fEndPoint->GetPort() : 0; }
bool VQzConnection::IsSSL() const { return fEndPoint && fEndPoint->IsSSL(); }
