// Plug-in data exchanged with a client: the plug-in of the id gives a block (44) or takes one
// (45) through its entry, in the session process of the requesting client.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "network/protocol/QzServiceRequestIDs.h"
#include "network/protocol/VQzRequest.h"
#include "network/server/QzServerServices.h"
#include "network/server/VQzServer.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "plugins/host/VQzPluginList.h"
#include "runtime/QzProcessAPI.h"

using namespace nexa;

namespace {

constexpr sLONG kSelectorGiveData = -205;
constexpr sLONG kSelectorTakeData = -206;
constexpr sLONG kSelectorFreeData = -207;

// What a plug-in receives with the three selectors, without padding; the plug-in sets the
// length and the pointer with -205 and frees its block with -207; the host owns the block of -206.
#pragma pack(push, 1)
struct QzPluginDataBlock {
  int32_t value;
  int16_t word;
  int32_t length;
  int32_t client;   // the client machine: the first four bytes of its identity, 0 when anonymous
  int32_t process;  // the session process
  void* data;
};
#pragma pack(pop)

QzPluginDataBlock ReadBlock(VQzRequestReply& request, const VQzClientSession& session, sWORD& pluginID) {
  VStream* in = request.GetRequestStream();
  QzPluginDataBlock block{};
  block.value = in->GetLong();
  block.word = in->GetWord();
  pluginID = in->GetWord();
  if (!session.identity.IsNull()) std::memcpy(&block.client, session.identity.GetBuffer().data(), sizeof block.client);
  block.process = CurrentProcessNumber();
  return block;
}

// 44: no plug-in of the id answers an empty block.
void GivePluginData(VQzRequestReply& request, VQzClientSession& session) {
  sWORD id = 0;
  QzPluginDataBlock block = ReadBlock(request, session, id);
  const sWORD index = FindPluginById(id);
  if (index > 0) CallPlugin(nullptr, index, kSelectorGiveData, &block, nullptr, true);
  const sLONG length = block.data && block.length > 0 ? block.length : 0;
  request.SetReplyStatus(0);
  VStream* out = request.GetReplyStream();
  out->PutLong(length);
  if (length > 0) out->PutData(block.data, VSize(length));
  if (index > 0) CallPlugin(nullptr, index, kSelectorFreeData, &block, nullptr, true);
}

// 45: the size comes from the wire, so it must fit in what the request carries before anything
// is allocated for it.
void TakePluginData(VQzRequestReply& request, VQzClientSession& session) {
  sWORD id = 0;
  QzPluginDataBlock block = ReadBlock(request, session, id);
  VStream* in = request.GetRequestStream();
  const sLONG size = in->GetLong();
  if (size < 0 || sLONG8(size) > in->GetRemaining()) {
    request.SetReplyStatus(kQzReply_MemoryFull);
    return;
  }
  void* bytes = size > 0 ? std::malloc(size_t(size)) : nullptr;
  if (size > 0 && !bytes) {
    request.SetReplyStatus(kQzReply_MemoryFull);
    return;
  }
  if (size > 0) in->GetData(bytes, VSize(size));
  block.length = size;
  block.data = bytes;
  if (const sWORD index = FindPluginById(id); index > 0) CallPlugin(nullptr, index, kSelectorTakeData, &block, nullptr, true);
  std::free(bytes);
  request.SetReplyStatus(0);
}

}  // namespace

bool DispatchPluginDataRequest(VQzRequestReply& request, VQzClientSession& session) {
  switch (request.GetRequestID()) {
    case kQzRequest_GetPluginData: GivePluginData(request, session); return true;
    case kQzRequest_PutPluginData: TakePluginData(request, session); return true;
    default: return false;
  }
}
