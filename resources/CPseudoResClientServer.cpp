#include "resources/CPseudoResClientServer.h"

#include <algorithm>
#include <cstring>

#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "resources/VResListeners.h"

using namespace nexa;

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;
enum : sWORD {
  kFetch = 1, kSend = 2, kReplace = 3, kRemove = 5, kRemoveType = 6, kSynchronize = 8, kUniqueID = 9,
  kSetName = 10, kReserveID = 12
};
constexpr sWORD kBadReply = -36;  // a reply that ends before its counts say
}  // namespace

// --- the wire ---
VResWire& VResWire::PutWord(uWORD v) { return PutByte(uBYTE(v >> 8)).PutByte(uBYTE(v)); }
VResWire& VResWire::PutLong(uLONG v) { return PutWord(uWORD(v >> 16)).PutWord(uWORD(v)); }
VResWire& VResWire::PutLong8(uLONG8 v) { return PutLong(uLONG(v >> 32)).PutLong(uLONG(v)); }
VResWire& VResWire::PutByte(uBYTE v) {
  fBytes.push_back(v);
  return *this;
}
VResWire& VResWire::PutString(const VString& text) {
  const std::u16string units = text.ToU16();
  PutLong(uLONG(units.size()));
  for (char16_t c : units) PutWord(uWORD(c));
  return *this;
}
VResWire& VResWire::PutBytes(const void* data, size_t size) {
  const auto* p = static_cast<const uBYTE*>(data);
  fBytes.insert(fBytes.end(), p, p + size);
  return *this;
}

bool VResWire::Take(size_t size, const uBYTE*& out) {
  if (size > Remaining()) return false;
  out = fBytes.data() + fRead;
  fRead += size;
  return true;
}
bool VResWire::GetByte(uBYTE& v) {
  const uBYTE* p;
  if (!Take(1, p)) return false;
  v = *p;
  return true;
}
bool VResWire::GetWord(uWORD& v) {
  const uBYTE* p;
  if (!Take(2, p)) return false;
  v = uWORD(p[0] << 8 | p[1]);
  return true;
}
bool VResWire::GetLong(uLONG& v) {
  uWORD high, low;
  if (!GetWord(high) || !GetWord(low)) return false;
  v = uLONG(high) << 16 | low;
  return true;
}
bool VResWire::GetLong8(uLONG8& v) {
  uLONG high, low;
  if (!GetLong(high) || !GetLong(low)) return false;
  v = uLONG8(high) << 32 | low;
  return true;
}
bool VResWire::GetString(VString& text) {
  uLONG count;
  // The count is checked against the bytes present before anything is made of it.
  if (!GetLong(count) || count > Remaining() / 2) return false;
  std::u16string units(count, u'\0');
  for (char16_t& c : units) {
    uWORD v;
    GetWord(v);
    c = char16_t(v);
  }
  text = VString(units);
  return true;
}
bool VResWire::GetBytes(size_t size, std::vector<uBYTE>& out) {
  const uBYTE* p;
  if (!Take(size, p)) return false;
  out.assign(p, p + size);
  return true;
}

namespace {

void PutTime(VResWire& wire, const VTime& time) { wire.PutLong8(uLONG8(time.GetStamp())); }
bool GetTime(VResWire& wire, VTime& time) {
  uLONG8 v;
  if (!wire.GetLong8(v)) return false;
  time = VTime(sLONG8(v));
  return true;
}

}  // namespace

// --- the server's side ---
bool IsResourceRequest(sWORD request) {
  switch (request) {
    case kFetch: case kSend: case kReplace: case kRemove: case kRemoveType: case kSynchronize: case kUniqueID:
    case kSetName: case kReserveID: return true;
    default: return false;
  }
}

bool IsResourceWriteRequest(sWORD request) {
  return request == kSend || request == kReplace || request == kRemove || request == kRemoveType || request == kSetName;
}

sWORD VResourceRequestHandler::Handle(sWORD request, VResWire& body, VResWire& reply) {
  uWORD reference;
  uLONG type = 0, id = 0;
  if (!fStore || !body.GetWord(reference)) return kBadReply;
  auto typeAndID = [&] { return body.GetLong(type) && body.GetLong(id); };
  switch (request) {
    case kFetch: {
      if (!typeAndID()) return kBadReply;
      std::vector<uBYTE> data;
      VString name;
      const sWORD err = fStore->GetResource(type, sLONG(id), data, &name);
      reply.PutWord(uWORD(err));
      if (err) return 0;
      VTime time;
      fStore->GetResourceTime(type, sLONG(id), time);
      reply.PutByte(1).PutLong(uLONG(fStore->GetResourceStamp(type, sLONG(id)))).PutString(name);
      PutTime(reply, time);
      reply.PutLong(uLONG(data.size())).PutBytes(data.data(), data.size());
      return 0;
    }
    case kSend: {
      VString name;
      VTime time;
      uLONG length;
      std::vector<uBYTE> data;
      if (!typeAndID() || !body.GetString(name) || !GetTime(body, time) || !body.GetLong(length) ||
          !body.GetBytes(length, data))
        return kBadReply;
      VResourceInfo info(name, time);
      sLONG8 stamp = 0;
      if (sWORD err = fStore->WriteResourceData(data.data(), sLONG(data.size()), type, sLONG(id), &info, &stamp, true))
        return err;
      reply.PutLong(uLONG(stamp));
      return 0;
    }
    case kReplace: {
      std::vector<uBYTE> data;
      if (!typeAndID() || !body.GetBytes(body.Remaining(), data)) return kBadReply;
      sLONG8 stamp = 0;
      if (sWORD err = fStore->ReplaceResourceData(type, sLONG(id), data.data(), sLONG(data.size()), &stamp)) return err;
      VString name;
      VTime time;
      fStore->GetResourceName(type, sLONG(id), name);
      fStore->GetResourceTime(type, sLONG(id), time);
      reply.PutLong(uLONG(stamp));
      PutTime(reply, time);
      reply.PutString(name);
      return 0;
    }
    case kRemove:
    case kRemoveType: {
      if (!(request == kRemove ? typeAndID() : body.GetLong(type))) return kBadReply;
      if (sWORD err = request == kRemove ? fStore->RemoveResource(type, sLONG(id)) : fStore->RemoveType(type)) return err;
      reply.PutLong(uLONG(fStore->GetStamp()));
      return 0;
    }
    case kSetName: {
      VString name;
      if (!typeAndID() || !body.GetString(name)) return kBadReply;
      if (sWORD err = fStore->SetResourceName(type, sLONG(id), name)) return err;
      reply.PutLong(uLONG(fStore->GetResourceStamp(type, sLONG(id))));
      return 0;
    }
    case kUniqueID:
    case kReserveID: {
      if (!body.GetLong(type)) return kBadReply;
      sWORD err = 0;
      const sLONG unique = request == kUniqueID ? fStore->UniqueID(type, &err) : fStore->ReserveUniqueID(type, &err);
      if (err) return err;
      reply.PutLong(uLONG(unique));
      return 0;
    }
    case kSynchronize: {
      uLONG clientStamp;
      if (!body.GetLong(clientStamp)) return kBadReply;
      // A client that knows its lineage sends the server marker it applied last.
      uLONG8 marker = 0;
      const bool withMarker = body.GetLong8(marker);
      fStore->WriteResourceMap(sLONG8(clientStamp), withMarker, sLONG8(marker), reply);
      return 0;
    }
    default:
      return -1;
  }
}

// --- the client's store ---
CPseudoResClientServer::CPseudoResClientServer(IResourceRequestChannel* channel, CPseudoResManager* manager)
    : CPseudoResContainer(false, manager), fChannel(channel) {}

CPseudoResClientServer::CPseudoResClientServer(std::unique_ptr<IResourceRequestChannel> channel,
                                               CPseudoResManager* manager)
    : CPseudoResContainer(false, manager), fOwnedChannel(std::move(channel)), fChannel(fOwnedChannel.get()) {}

CPseudoResClientServer::~CPseudoResClientServer() = default;

OsType CPseudoResClientServer::GetContainerKind() const { return MakeOsType('L', 'O', 'C', 'Q'); }

VResWire CPseudoResClientServer::Body() const {
  VResWire body;
  body.PutWord(uWORD(fReference));
  return body;
}

sWORD CPseudoResClientServer::Request(sWORD request, VResWire& body, VResWire& reply) {
  return fChannel ? fChannel->Send(request, body, reply) : sWORD(-1);
}

sWORD CPseudoResClientServer::OpenClientServerStore(sWORD reference, sWORD alternateReference) {
  fReference = reference;
  fAlternateReference = alternateReference;
  if (sWORD err = SynchronizeCache()) return err;
  if (GetManager()) {
    GetManager()->PushContainer(this);
    GetManager()->RegisterServerReference(reference, this);
  }
  return 0;
}

sWORD CPseudoResClientServer::SynchronizeCache() {
  VResWire body = Body(), reply;
  {
    Lock lock(fLock);
    body.PutLong(uLONG(fCounter)).PutLong8(uLONG8(fMarker));
  }
  if (sWORD err = Request(kSynchronize, body, reply)) return err;
  uLONG counter, removals, rows;
  uLONG8 marker;
  uBYTE incremental;
  if (!reply.GetLong(counter) || !reply.GetLong8(marker) || !reply.GetByte(incremental) || !reply.GetLong(removals))
    return kBadReply;
  Lock lock(fLock);
  if (!incremental) fCache.clear();
  for (uLONG i = 0; i < removals; ++i) {
    uLONG type, id;
    if (!reply.GetLong(type) || !reply.GetLong(id)) return kBadReply;
    if (type != 0)
      fCache.erase({type, sLONG(id)});
    else
      std::erase_if(fCache, [id](const auto& entry) { return entry.first.first == id; });
  }
  if (!reply.GetLong(rows)) return kBadReply;
  for (uLONG i = 0; i < rows; ++i) {
    uLONG type, id, stamp;
    Record record;
    if (!reply.GetLong(type) || !reply.GetLong(id) || !reply.GetLong(stamp) || !reply.GetString(record.name) ||
        !GetTime(reply, record.time))
      return kBadReply;
    if (type == 0 || type == 1) continue;
    record.stamp = stamp;
    fCache[{type, sLONG(id)}] = std::move(record);  // the data comes when first asked for
  }
  fCounter = counter;
  fMarker = sLONG8(marker);
  return 0;
}

sWORD CPseudoResClientServer::FetchResource(OsType type, sLONG id) {
  VResWire body = Body(), reply;
  body.PutLong(type).PutLong(uLONG(id));
  if (sWORD err = Request(kFetch, body, reply)) return err;
  uWORD result;
  if (!reply.GetWord(result)) return kBadReply;
  if (result) return sWORD(result);
  uBYTE native;
  uLONG stamp, length;
  Record record;
  std::vector<uBYTE> data;
  if (!reply.GetByte(native) || !reply.GetLong(stamp) || !reply.GetString(record.name) || !GetTime(reply, record.time) ||
      !reply.GetLong(length) || !reply.GetBytes(length, data))
    return kBadReply;
  if (!native) SwapToNative(true, type, sLONG(data.size()), data.data());
  record.stamp = stamp;
  record.data = std::move(data);
  ++fFetches;
  Lock lock(fLock);
  fCache[{type, id}] = std::move(record);
  return 0;
}

sWORD CPseudoResClientServer::GetResourceData(OsType type, sLONG id, std::vector<uBYTE>& out, bool* outNeedsSwap) {
  out.clear();
  if (outNeedsSwap) *outNeedsSwap = false;
  {
    Lock lock(fLock);
    auto it = fCache.find({type, id});
    if (it == fCache.end()) return kResErr_NotFound;
    if (it->second.data) {
      out = *it->second.data;
      return 0;
    }
  }
  if (sWORD err = FetchResource(type, id)) return err;
  Lock lock(fLock);
  auto it = fCache.find({type, id});
  if (it == fCache.end() || !it->second.data) return kResErr_NotFound;
  out = *it->second.data;
  return 0;
}

sLONG CPseudoResClientServer::GetResourceSize(OsType type, sLONG id) {
  std::vector<uBYTE> data;
  return GetResourceData(type, id, data, nullptr) == 0 ? sLONG(data.size()) : 0;
}

sWORD CPseudoResClientServer::WriteResourceData(const void* data, sLONG length, OsType type, sLONG id,
                                                const VResourceInfo* info, sLONG8* outStamp, bool) {
  if (outStamp) *outStamp = 0;
  if (length < 0) return -1;
  NotifyResourceChange(type, id, kResChange_Added);
  VResourceInfo fresh(true);
  if (!info) info = &fresh;
  VString name = info->GetName();
  if (name.IsNull()) name.Clear();
  VResWire body = Body(), reply;
  body.PutLong(type).PutLong(uLONG(id)).PutString(name);
  PutTime(body, info->GetTime());
  body.PutLong(uLONG(length)).PutBytes(data, size_t(length));
  if (sWORD err = Request(kSend, body, reply)) return err;
  uLONG stamp;
  if (!reply.GetLong(stamp)) return kBadReply;
  Lock lock(fLock);
  Record& record = fCache[{type, id}];
  record.stamp = stamp;
  record.name = name;
  record.time = info->GetTime();
  record.data = std::vector<uBYTE>(static_cast<const uBYTE*>(data), static_cast<const uBYTE*>(data) + length);
  AdvanceStamp(stamp);
  if (outStamp) *outStamp = stamp;
  return 0;
}

sWORD CPseudoResClientServer::ReplaceResourceData(OsType type, sLONG id, const void* data, sLONG length,
                                                  sLONG8* outStamp) {
  if (outStamp) *outStamp = 0;
  if (length < 0) return -1;
  VResWire body = Body(), reply;
  body.PutLong(type).PutLong(uLONG(id)).PutBytes(data, size_t(length));
  if (sWORD err = Request(kReplace, body, reply)) return err;
  uLONG stamp;
  Record record;
  if (!reply.GetLong(stamp) || !GetTime(reply, record.time) || !reply.GetString(record.name)) return kBadReply;
  record.stamp = stamp;
  record.data = std::vector<uBYTE>(static_cast<const uBYTE*>(data), static_cast<const uBYTE*>(data) + length);
  Lock lock(fLock);
  fCache[{type, id}] = std::move(record);
  AdvanceStamp(stamp);
  if (outStamp) *outStamp = stamp;
  NotifyResourceChange(type, id, kResChange_Data);
  return 0;
}

sWORD CPseudoResClientServer::SetResourceName(OsType type, sLONG id, const VString& name) {
  VResWire body = Body(), reply;
  body.PutLong(type).PutLong(uLONG(id)).PutString(name);
  if (sWORD err = Request(kSetName, body, reply)) return err;
  uLONG stamp;
  if (!reply.GetLong(stamp)) return kBadReply;
  Lock lock(fLock);
  Record& record = fCache[{type, id}];
  record.name = name;
  record.stamp = stamp;
  AdvanceStamp(stamp);
  return 0;
}

sWORD CPseudoResClientServer::RemoveResource(OsType type, sLONG id) {
  VResWire body = Body(), reply;
  body.PutLong(type).PutLong(uLONG(id));
  if (sWORD err = Request(kRemove, body, reply)) return err;
  uLONG stamp;
  if (!reply.GetLong(stamp)) return kBadReply;
  Lock lock(fLock);
  fCache.erase({type, id});
  AdvanceStamp(stamp);
  return 0;
}

sWORD CPseudoResClientServer::RemoveType(OsType type) {
  VResWire body = Body(), reply;
  body.PutLong(type);
  if (sWORD err = Request(kRemoveType, body, reply)) return err;
  uLONG stamp;
  if (!reply.GetLong(stamp)) return kBadReply;
  Lock lock(fLock);
  std::erase_if(fCache, [type](const auto& entry) { return entry.first.first == type; });
  AdvanceStamp(stamp);
  return 0;
}

sLONG CPseudoResClientServer::AskID(sWORD request, OsType type, sWORD* outError) {
  VResWire body = Body(), reply;
  body.PutLong(type);
  sWORD err = Request(request, body, reply);
  uLONG id = 0;
  if (!err && !reply.GetLong(id)) err = kBadReply;
  if (outError) *outError = err;
  return err ? 0 : sLONG(id);
}

sLONG CPseudoResClientServer::UniqueID(OsType type, sWORD* outError) { return AskID(kUniqueID, type, outError); }
sLONG CPseudoResClientServer::ReserveUniqueID(OsType type, sWORD* outError) { return AskID(kReserveID, type, outError); }

void CPseudoResClientServer::AdvanceStamp(sLONG8 stamp) {
  Lock lock(fLock);
  if (stamp == fCounter + 1)
    fCounter = stamp;
  else if (stamp > fCounter)
    fPending.insert(stamp);
}

void CPseudoResClientServer::ApplyResourceAction(const VResourceAction& action) {
  Lock lock(fLock);
  const Key key{action.type, action.id};
  sWORD kind = 0;
  switch (action.kind) {
    case 1:  // the data changed: fetched again when next asked for
      if (auto it = fCache.find(key); it != fCache.end()) {
        it->second.data.reset();
        it->second.stamp = action.stamp;
        it->second.time = action.time;
      }
      kind = kResChange_Data;
      break;
    case 2:
      fCache[key].name = action.name;
      fCache[key].stamp = action.stamp;
      kind = kResChange_Name;
      break;
    case 3: {
      Record record;
      record.stamp = action.stamp;
      record.time = action.time;
      record.name = action.name;
      fCache[key] = std::move(record);
      kind = kResChange_Added;
      break;
    }
    case 4:
      fCache.erase(key);
      kind = kResChange_Removed;
      break;
    case 5:
      std::erase_if(fCache, [&](const auto& entry) { return entry.first.first == action.type; });
      kind = kResChange_TypeRemoved;
      break;
    default:
      return;
  }
  // The server's stamp absorbs the client's own changes that were waiting for it.
  sLONG8 current = std::max(fCounter, action.stamp);
  for (auto it = fPending.begin(); it != fPending.end();) {
    if (*it <= current) {
      it = fPending.erase(it);
    } else if (*it == current + 1) {
      current = *it;
      ++it;
    } else {
      break;
    }
  }
  fCounter = current;
  NotifyResourceChange(action.type, kind == kResChange_TypeRemoved ? 0 : action.id, kind);
}

// --- answered by the cache ---
sWORD CPseudoResClientServer::GetResourceName(OsType type, sLONG id, VString& outName) {
  Lock lock(fLock);
  auto it = fCache.find({type, id});
  if (it == fCache.end()) {
    outName.Clear();
    return kResErr_NotFound;
  }
  outName = it->second.name;
  return 0;
}

std::vector<sLONG> CPseudoResClientServer::GetResourceIDs(OsType type) const {
  Lock lock(fLock);
  std::vector<sLONG> ids;
  for (auto it = fCache.lower_bound({type, INT32_MIN}); it != fCache.end() && it->first.first == type; ++it)
    ids.push_back(it->first.second);
  return ids;
}

std::vector<OsType> CPseudoResClientServer::GetResourceTypes() const {
  Lock lock(fLock);
  std::vector<OsType> types;
  for (const auto& [key, record] : fCache)
    if (types.empty() || types.back() != key.first) types.push_back(key.first);
  return types;
}

sLONG CPseudoResClientServer::CountTypes() { return sLONG(GetResourceTypes().size()); }

OsType CPseudoResClientServer::GetTypeAt(sLONG index) {
  std::vector<OsType> types = GetResourceTypes();
  return index < 1 || size_t(index) > types.size() ? kResType_NoType : types[size_t(index - 1)];
}

bool CPseudoResClientServer::HasResource(OsType type, sLONG id) const {
  Lock lock(fLock);
  return fCache.count({type, id}) != 0;
}

sLONG CPseudoResClientServer::CountResourcesOfType(OsType type) const { return sLONG(GetResourceIDs(type).size()); }

sWORD CPseudoResClientServer::GetResourceStamp(OsType type, sLONG id, sLONG8& outStamp) {
  Lock lock(fLock);
  auto it = fCache.find({type, id});
  outStamp = it == fCache.end() ? 0 : it->second.stamp;
  return it == fCache.end() ? kResErr_NotFound : sWORD(0);
}

bool CPseudoResClientServer::GetResourceTime(OsType type, sLONG id, VTime& outTime) {
  Lock lock(fLock);
  auto it = fCache.find({type, id});
  if (it == fCache.end()) return false;
  outTime = it->second.time;
  return true;
}

bool CPseudoResClientServer::CheckIntegrity(PseudoResProgress, void*) { return true; }
