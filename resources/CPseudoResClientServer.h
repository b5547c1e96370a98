#pragma once
// The resources of a server's database seen from a client: a container that keeps a cache of the
// server's resource map (type, id, stamp, name, time; the data fetched the first time it is
// needed) and sends every change to the server first. The requests go through a channel, so that
// the same store serves a real connection or one in the same process.
//
// Request bodies start with the server reference number (16-bit); integers are big-endian on the
// wire, texts a 32-bit count of UTF-16 units then the units, times 64-bit milliseconds:
//   1 fetch (type, id) -> result 16, native flag 8, stamp 32, name, time, length 32, bytes
//   2 send data (type, id, name, time, length, bytes) -> stamp
//   3 replace data (type, id, bytes to the end) -> stamp, time, name
//   5 remove (type, id) -> stamp      6 remove type (type) -> stamp
//   8 synchronize (cache stamp, server marker 64) -> counter, newest marker 64, incremental flag 8,
//     removals (count, type/id pairs), rows (count; type, id, stamp, name, time): the resource map
//     of CPseudoResDBQz::WriteResourceMap
//   9 unique id (type) -> id          10 set name (type, id, name) -> stamp
//   12 reserve unique id (type) -> id
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "resources/CPseudoResContainer.h"

class CPseudoResDBQz;

// A request body or a reply, written and read in order; reads past the end fail.
class VResWire {
 public:
  VResWire() = default;
  explicit VResWire(std::vector<nexa::uBYTE> bytes) : fBytes(std::move(bytes)) {}
  VResWire& PutWord(nexa::uWORD v);
  VResWire& PutLong(nexa::uLONG v);
  VResWire& PutLong8(nexa::uLONG8 v);
  VResWire& PutByte(nexa::uBYTE v);
  VResWire& PutString(const nexa::VString& text);
  VResWire& PutBytes(const void* data, size_t size);
  bool GetWord(nexa::uWORD& v);
  bool GetLong(nexa::uLONG& v);
  bool GetLong8(nexa::uLONG8& v);
  bool GetByte(nexa::uBYTE& v);
  bool GetString(nexa::VString& text);
  bool GetBytes(size_t size, std::vector<nexa::uBYTE>& out);
  size_t Remaining() const { return fBytes.size() - fRead; }
  const std::vector<nexa::uBYTE>& Bytes() const { return fBytes; }

 private:
  bool Take(size_t size, const nexa::uBYTE*& out);
  std::vector<nexa::uBYTE> fBytes;
  size_t fRead = 0;
};

// The ids above are the requests' own ids on a connection; the writing ones change the server's
// store.
constexpr nexa::sWORD kResRequest_First = 1, kResRequest_Last = 12;
bool IsResourceRequest(nexa::sWORD request);
bool IsResourceWriteRequest(nexa::sWORD request);

// Carries a request to the server and its reply back; 0 or the request's error.
class IResourceRequestChannel {
 public:
  virtual ~IResourceRequestChannel() = default;
  virtual nexa::sWORD Send(nexa::sWORD request, VResWire& body, VResWire& reply) = 0;
};

// The server's side: answers the requests above from a database store.
class VResourceRequestHandler {
 public:
  explicit VResourceRequestHandler(CPseudoResDBQz* store) : fStore(store) {}
  // 0 with the reply, or the error of a malformed request.
  nexa::sWORD Handle(nexa::sWORD request, VResWire& body, VResWire& reply);

 private:
  CPseudoResDBQz* fStore;
};

// A change the server announces: 1 data, 2 name, 3 added, 4 removed, 5 type removed.
struct VResourceAction {
  nexa::uBYTE kind = 0;
  nexa::sWORD reference = 0;
  nexa::OsType type = 0;
  nexa::sLONG id = 0;
  nexa::sLONG8 stamp = 0;
  nexa::VTime time;
  nexa::VString name;
};

class CPseudoResClientServer : public CPseudoResContainer {
 public:
  CPseudoResClientServer(IResourceRequestChannel* channel, CPseudoResManager* manager = nullptr);
  // A store that owns its channel.
  CPseudoResClientServer(std::unique_ptr<IResourceRequestChannel> channel, CPseudoResManager* manager);

  // Takes the server's map; 0 or the request's error.
  nexa::sWORD OpenClientServerStore(nexa::sWORD reference, nexa::sWORD alternateReference);
  nexa::sWORD SynchronizeCache();
  nexa::sWORD GetServerReference() const { return fReference; }
  // Applies a change the server announced; the stamp counter follows.
  void ApplyResourceAction(const VResourceAction& action);
  // The client's own change answered with this stamp.
  void AdvanceStamp(nexa::sLONG8 stamp);
  size_t CountFetches() const { return fFetches; }

  using CPseudoResContainer::GetResource;
  using CPseudoResContainer::GetResourceStamp;

  nexa::sWORD WriteResourceData(const void* data, nexa::sLONG length, nexa::OsType type, nexa::sLONG id,
                                const VResourceInfo* info, nexa::sLONG8* outStamp, bool flag) override;
  nexa::sWORD GetResourceName(nexa::OsType type, nexa::sLONG id, nexa::VString& outName) override;
  nexa::sWORD SetResourceName(nexa::OsType type, nexa::sLONG id, const nexa::VString& name) override;
  std::vector<nexa::sLONG> GetResourceIDs(nexa::OsType type) const override;
  std::vector<nexa::OsType> GetResourceTypes() const override;
  nexa::sLONG GetResourceSize(nexa::OsType type, nexa::sLONG id) override;
  nexa::OsType GetTypeAt(nexa::sLONG index) override;
  nexa::sWORD GetResourceData(nexa::OsType type, nexa::sLONG id, std::vector<nexa::uBYTE>& out,
                              bool* outNeedsSwap) override;
  nexa::sWORD ReplaceResourceData(nexa::OsType type, nexa::sLONG id, const void* data, nexa::sLONG length,
                                  nexa::sLONG8* outStamp) override;
  nexa::sWORD RemoveResource(nexa::OsType type, nexa::sLONG id) override;
  nexa::sWORD RemoveType(nexa::OsType type) override;
  nexa::sLONG CountTypes() override;
  bool HasResource(nexa::OsType type, nexa::sLONG id) const override;
  nexa::sWORD GetResourceStamp(nexa::OsType type, nexa::sLONG id, nexa::sLONG8& outStamp) override;
  bool GetResourceTime(nexa::OsType type, nexa::sLONG id, nexa::VTime& outTime) override;
  nexa::sLONG CountResourcesOfType(nexa::OsType type) const override;
  nexa::sLONG UniqueID(nexa::OsType type, nexa::sWORD* outError = nullptr) override;
  nexa::sLONG ReserveUniqueID(nexa::OsType type, nexa::sWORD* outError = nullptr) override;
  bool CheckIntegrity(PseudoResProgress progress, void* userData) override;
  nexa::sLONG8 GetStamp() override { return fCounter; }
  nexa::OsType GetContainerKind() const override;

 protected:
  ~CPseudoResClientServer() override;

 private:
  struct Record {
    nexa::sLONG8 stamp = 0;
    nexa::VString name;
    nexa::VTime time;
    std::optional<std::vector<nexa::uBYTE>> data;  // none until fetched
  };
  using Key = std::pair<nexa::OsType, nexa::sLONG>;
  nexa::sWORD Request(nexa::sWORD request, VResWire& body, VResWire& reply);
  VResWire Body() const;
  nexa::sWORD FetchResource(nexa::OsType type, nexa::sLONG id);
  nexa::sLONG AskID(nexa::sWORD request, nexa::OsType type, nexa::sWORD* outError);

  std::unique_ptr<IResourceRequestChannel> fOwnedChannel;
  IResourceRequestChannel* fChannel;
  nexa::sWORD fReference = 0, fAlternateReference = 0;
  mutable std::recursive_mutex fLock;
  std::map<Key, Record> fCache;
  nexa::sLONG8 fCounter = 0;
  nexa::sLONG8 fMarker = 0;  // the server's lineage the cache follows; 0 before the first map
  std::set<nexa::sLONG8> fPending;
  size_t fFetches = 0;
};
