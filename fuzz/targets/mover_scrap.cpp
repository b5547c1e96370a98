// What another program put on the clipboard for the object mover: the first byte chooses the
// transfer header (a bag of the objects and what they depend on) or the data stream of one kind
// (records of a bag and content bytes each). Either is read as a paste reads it; nothing may
// read past its bytes, and a stream that does not read attaches nothing.
#include <vector>

#include "design/mover/VDBMover.h"
#include "design/mover/VQzList.h"
#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VValueBag.h"

QZ_FUZZ_SETUP(mover_scrap) {
  SetMoverMessenger([](const nexa::VString&) {});
}

QZ_FUZZ_TARGET(mover_scrap) {
  using namespace nexa;
  if (size < 1 || size > 1 << 20) return 0;
  SetMoverMessenger([](const VString&) {});
  const MoverData bytes(data + 1, data + size);
  VQzObjectList list;
  if (data[0] & 1) {
    VValueBag header;
    if (DataToBag(bytes, header)) {
      LoadListFromBag(list, header);
      IsSupportedVersion(header);
      std::vector<VString> kinds;
      CollectKinds(list, kinds);
      CountAll(list);
    }
  } else {
    auto* colors = new VQzList(nullptr, 0);
    colors->fName = VString("Colors");
    colors->fID = 3;
    list.Append(colors);
    if (!LoadDataOfKind(list, MoverIdentifier(kMoverKindList), bytes) && colors->fData) __builtin_trap();
  }
  list.DeleteAll();
  SetMoverMessenger(nullptr);
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
