#include "network/protocol/QzChangeNotices.h"

#include <string>

#include "platform/fundus/VStream.h"

using namespace nexa;

VError VStructInfo::ReadFromStream(VStream* in) {
  VError error = in->GetLong(kind);
  for (sLONG& word : data)
    if (error == VE_OK) error = in->GetLong(word);
  return error;
}

VError VStructInfo::WriteToStream(VStream* out) const {
  VError error = out->PutLong(kind);
  for (sLONG word : data)
    if (error == VE_OK) error = out->PutLong(word);
  return error;
}

VRefPtr<VValueBag> VStructInfo::ToBag() const {
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  bag->SetString(VString("kind"), VString(kQzMessage_StructureChanged));
  bag->SetLong(VString("change"), kind);
  for (int i = 0; i < 4; ++i) bag->SetLong(VString(("data" + std::to_string(i + 1)).c_str()), data[i]);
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
