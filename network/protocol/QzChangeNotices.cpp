#include "network/protocol/QzChangeNotices.h"

#include "platform/fundus/VStream.h"

using namespace nexa;

namespace {
StructInfoSender gSender = nullptr;
const char* const kKeys[5] = {"action", "id", "group_id", "table_id", "parameter"};
}  // namespace

void SetStructInfoSender(StructInfoSender sender) { gSender = sender; }

VError VStructInfo::Send() const { return gSender ? gSender(*this) : VE_OK; }

VError VStructInfo::ReadFromStream(VStream* in) {
  for (sLONG* field : {&action, &id, &group_id, &table_id, &parameter})
    if (VError error = in->GetLong(*field); error != VE_OK) return error;
  return VE_OK;
}

VError VStructInfo::WriteToStream(VStream* out) const {
  for (sLONG field : {action, id, group_id, table_id, parameter})
    if (VError error = out->PutLong(field); error != VE_OK) return error;
  return VE_OK;
}

void VStructInfo::WriteToBag(VValueBag& bag) const {
  bag.SetString(VString("kind"), VString(kQzMessage_StructureChanged));
  const sLONG values[5] = {action, id, group_id, table_id, parameter};
  for (int i = 0; i < 5; ++i) bag.SetLong(VString(kKeys[i]), values[i]);
}

void VStructInfo::ReadFromBag(const VValueBag& bag) {
  sLONG* fields[5] = {&action, &id, &group_id, &table_id, &parameter};
  for (int i = 0; i < 5; ++i) bag.GetLong(VString(kKeys[i]), *fields[i]);
}

VRefPtr<VValueBag> VStructInfo::ToBag() const {
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  WriteToBag(*bag);
  return bag;
}

VError VResourceFolderChangeNotification::ReadFromStream(VStream* in) {
  VError error = in->GetLong(fChange);
  if (error == VE_OK) error = in->GetString(fPath);
  return error;
}

VError VResourceFolderChangeNotification::WriteToStream(VStream* out) const {
  VError error = out->PutLong(fChange);
  if (error == VE_OK) error = out->PutString(fPath);
  return error;
}

void VResourceFolderChangeNotification::WriteToBag(VValueBag& bag) const {
  bag.SetString(VString("kind"), VString(kQzMessage_ResourcesFolderChanged));
  bag.SetLong(VString("change"), fChange);
  bag.SetString(VString("path"), fPath);
}
