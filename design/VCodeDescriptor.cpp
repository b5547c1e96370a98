#include "design/VCodeDescriptor.h"

#include "database/TableProxyHelpers.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/VMethodPath.h"
#include "platform/fundus/VStream.h"

using namespace nexa;

namespace {

constexpr const char* kDialogDatabaseName = "/dialQz";

VQzDatabase* AsDatabase(IQzLanguageDatabase* database) { return dynamic_cast<VQzDatabase*>(database); }

VString ReferenceName(IQzLanguageDatabase* database) {
  VQzDatabase* qz = AsDatabase(database);
  if (!qz) return VString();
  if (qz->IsDialogDatabase()) return VString(kDialogDatabaseName);
  VString name;
  qz->GetReferenceName(name);
  return name;
}

IQzLanguageDatabase* DatabaseByReference(const VString& name) {
  if (name.EqualToString(VString(kDialogDatabaseName))) return GetDialogDatabase();
  return GetDatabaseByName(name);
}

sWORD DatabaseMethodNumber(const VDatabaseMethodDesc& d) {
  if (d.GetNumber() != 0) return d.GetNumber();
  sLONG index = 0;
  return GetDatabaseMethodIndex(d.GetMethodName(), &index) ? sWORD(index) : 0;
}

VString TableName(IQzLanguageDatabase* database, sLONG table) {
  VString name;
  VQzDatabase* qz = AsDatabase(database);
  if (VDBQzTableProxy* proxy = qz && table > 0 ? qz->GetTableProxy(table) : nullptr) GetTableName(proxy, name);
  return name;
}

}  // namespace

bool IsSameCode(VCodeDescriptor* a, VCodeDescriptor* b) {
  if (!a || !b) return false;
  a->Resolve();
  b->Resolve();
  return a->GetKind() == b->GetKind() && a->GetIdentifier() == b->GetIdentifier() && a->GetDatabase() == b->GetDatabase();
}

bool IsSame(const VCodeDescriptor* a, const VCodeDescriptor* b) {
  if (!a || !b || a->GetKind() != b->GetKind() || a->GetDatabase() != b->GetDatabase()) return false;
  // A database method made from its name knows its number through the names' table only.
  if (a->GetKind() == kCodeDatabaseMethod)
    return DatabaseMethodNumber(*static_cast<const VDatabaseMethodDesc*>(a)) ==
           DatabaseMethodNumber(*static_cast<const VDatabaseMethodDesc*>(b));
  return a->IsEqualTo(*b);
}

VCodeDescriptor* NewCodeDescriptorOfKind(sWORD kind) {
  switch (kind) {
    case kCodeProjectMethod: return new VProjectMethodDesc(nullptr, sLONG(0));
    case kCodeFormObjectMethod: return new VFormObjectMethodDesc(nullptr, 0, 0, 0, VString(), VString());
    case kCodeFormMethod: return new VFormMethodDesc(nullptr, 0);
    case kCodeDatabaseMethod: return new VDatabaseMethodDesc(nullptr, 0);
    case kCodeTriggerMethod: return new VTriggerMethodDesc(nullptr, 0, 0);
    default: return nullptr;
  }
}

VError WriteCodeDescriptor(VStream* stream, const VCodeDescriptor* d) {
  if (!stream || !d) return VE_STREAM_BAD_DATA;
  stream->PutWord(d->GetKind());
  if (d->GetKind() == kCodeExecuteOnServer) return stream->GetLastError();
  stream->PutLong(d->GetIdentifier());
  stream->PutWord(d->GetKind());
  stream->PutString(ReferenceName(d->GetDatabase()));
  if (auto* trigger = dynamic_cast<const VTriggerMethodDesc*>(d)) {
    stream->PutLong(trigger->GetTableNumber());
  } else if (auto* method = dynamic_cast<const VDatabaseMethodDesc*>(d)) {
    stream->PutWord(DatabaseMethodNumber(*method));
  } else if (auto* form = dynamic_cast<const VFormMethodDesc*>(d)) {
    stream->PutLong(form->GetTableNumber());
    stream->PutLong(form->GetFormID());
  } else if (auto* object = dynamic_cast<const VFormObjectMethodDesc*>(d)) {
    stream->PutLong(object->GetTableNumber());
    stream->PutLong(object->GetFormID());
    stream->PutString(object->GetObjectName());
  }
  return stream->GetLastError();
}

VCodeDescriptor* ReadCodeDescriptor(VStream* stream, VError* outError) {
  VError error = VE_OK;
  VCodeDescriptor* d = nullptr;
  sWORD kind = 0;
  if (!stream || (error = stream->GetWord(kind)) != VE_OK || !(d = NewCodeDescriptorOfKind(kind))) {
    if (outError) *outError = stream ? error : VE_STREAM_BAD_DATA;
    return nullptr;
  }
  sLONG identifier = 0;
  sWORD storedKind = 0;
  VString name;
  stream->GetLong(identifier);
  stream->GetWord(storedKind);
  stream->GetString(name);
  if (stream->GetLastError() == VE_OK && storedKind != kind) error = VE_STREAM_BAD_DATA;
  d->SetIdentity(identifier, DatabaseByReference(name));
  if (auto* project = dynamic_cast<VProjectMethodDesc*>(d)) {
    project->ClearResolved();
  } else if (auto* trigger = dynamic_cast<VTriggerMethodDesc*>(d)) {
    sLONG table = 0;
    stream->GetLong(table);
    trigger->SetTableNumber(table);
  } else if (auto* method = dynamic_cast<VDatabaseMethodDesc*>(d)) {
    sWORD number = 0;
    stream->GetWord(number);
    method->SetNumber(number);
  } else if (auto* form = dynamic_cast<VFormMethodDesc*>(d)) {
    sLONG table = 0, formID = 0;
    stream->GetLong(table);
    stream->GetLong(formID);
    form->SetForm(table, formID);
  } else if (auto* object = dynamic_cast<VFormObjectMethodDesc*>(d)) {
    sLONG table = 0, formID = 0;
    VString objectName;
    stream->GetLong(table);
    stream->GetLong(formID);
    stream->GetString(objectName);
    object->SetForm(table, formID, objectName);
  }
  if (error == VE_OK) error = stream->GetLastError();
  if (outError) *outError = error;
  if (error != VE_OK) {
    d->Release();
    return nullptr;
  }
  return d;
}

bool FillMethodPath(VCodeDescriptor* d, VMethodPath& path) {
  path.Clear();
  if (!d) return false;
  switch (d->GetKind()) {
    case kCodeProjectMethod: {
      auto* project = static_cast<VProjectMethodDesc*>(d);
      if (!project->Resolve()) return false;
      path.SetProjectMethod(project->GetCachedName());
      return true;
    }
    case kCodeDatabaseMethod: {
      VString name;
      const sWORD number = DatabaseMethodNumber(*static_cast<VDatabaseMethodDesc*>(d));
      if (number < 1 || number > 16 || !GetDatabaseMethodName(number, name)) return false;
      path.SetDatabaseMethod(name);
      return true;
    }
    case kCodeTriggerMethod:
      path.SetTrigger(TableName(d->GetDatabase(), static_cast<VTriggerMethodDesc*>(d)->GetTableNumber()));
      return true;
    case kCodeFormMethod: {
      auto* form = static_cast<VFormMethodDesc*>(d);
      if (form->GetFormName().IsEmpty()) return false;
      if (form->GetTableNumber() > 0)
        path.SetTableForm(TableName(d->GetDatabase(), form->GetTableNumber()), form->GetFormName());
      else
        path.SetProjectForm(form->GetFormName());
      return true;
    }
    case kCodeFormObjectMethod: {
      auto* object = static_cast<VFormObjectMethodDesc*>(d);
      if (object->GetFormName().IsEmpty()) return false;
      if (object->GetTableNumber() > 0)
        path.SetTableFormObject(TableName(d->GetDatabase(), object->GetTableNumber()), object->GetFormName(),
                                object->GetObjectName());
      else
        path.SetProjectFormObject(object->GetFormName(), object->GetObjectName());
      return true;
    }
    default:
      return false;
  }
}
