#include "design/VCodeDescriptor.h"

#include <mutex>
#include <vector>


#include "database/TableProxyHelpers.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/VCurrentForm.h"
#include "design/VMethodPath.h"
#include "app/base/VQzLocalizationManager.h"
#include "forms/records/VFormList.h"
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

VDBQzTableProxy* TableOf(IQzLanguageDatabase* database, sLONG table) {
  VQzDatabase* qz = AsDatabase(database);
  return qz && table > 0 ? qz->GetTableProxy(table) : nullptr;
}

// The form of a table (0: the project forms) by its id, else by its name.
VFormInfo* FindForm(IQzLanguageDatabase* database, sLONG table, sLONG formID, const VString& name) {
  VQzDatabase* qz = AsDatabase(database);
  if (!qz) return nullptr;
  VDBQzTableProxy* proxy = TableOf(database, table);
  if (table > 0 && !proxy) return nullptr;
  if (formID != 0) return FindFormInfo(*qz, proxy, formID);
  VFormList* list = proxy ? qz->GetTableFormList(proxy) : qz->GetProjectFormList();
  return list && !name.IsEmpty() ? list->NewFormInfoByName(name) : nullptr;
}

// "[Table]." before a table form's name.
VString QualifiedFormName(const VFormInfo& form) {
  VString out;
  if (form.GetTable()) {
    GetTableReferenceText(form.GetTable(), out);
    out.AppendCString(".");
  }
  out.AppendString(form.GetName());
  return out;
}

void AppendComponentName(IQzLanguageDatabase* database, VString& ioText) {
  VQzDatabase* qz = AsDatabase(database);
  if (!qz || qz->IsDialogDatabase() || qz->GetHostDatabase() == qz) return;
  VString name;
  qz->GetName(name, true);
  ioText.AppendCString(" (");
  ioText.AppendString(name);
  ioText.AppendCString(")");
}

VString KindLabel(sLONG item) {
  VString label;
  GetIndexedStringOrRef(36, item, label);
  return label;
}

}  // namespace

void GetDatabaseMethodDisplayName(sLONG kind, VString& ioText) {
  // Read once found: the names do not change while the program runs (asked again while the
  // program's texts are not loaded yet).
  // Processes of several threads describe code: the list is filled once, under its lock.
  static std::mutex lock;
  static std::vector<VString> names;
  std::lock_guard<std::mutex> guard(lock);
  if (names.empty())
    if (VQzLocalizationManager* texts = VQzLocalizationManager::GetApplicationManager())
      texts->GetOrderedStringsOfGroup(VString("DatabaseMethodNames"), names);
  if (kind >= 1 && size_t(kind) <= names.size()) ioText = names[size_t(kind - 1)];
}

VFormInfo* RetainCodeFormInfo(VCodeDescriptor* d) {
  if (!d || !d->Resolve()) return nullptr;
  VFormInfo* form = nullptr;
  if (auto* method = dynamic_cast<VFormMethodDesc*>(d)) {
    form = FindForm(d->GetDatabase(), method->GetTableNumber(), method->GetFormID(), method->GetFormName());
    if (form && method->GetFormName().IsEmpty()) method->SetFormName(form->GetName());
  } else if (auto* object = dynamic_cast<VFormObjectMethodDesc*>(d)) {
    form = FindForm(d->GetDatabase(), object->GetTableNumber(), object->GetFormID(), object->GetFormName());
    if (form && object->GetFormName().IsEmpty()) object->SetFormName(form->GetName());
  }
  return form;
}

void GetCodeDescription(VCodeDescriptor* d, VString& ioText) {
  if (!d) return;
  if (d->GetKind() == kCodeDatabaseMethod) {
    GetDatabaseMethodDisplayName(DatabaseMethodNumber(*static_cast<VDatabaseMethodDesc*>(d)), ioText);
    return;
  }
  ioText.Clear();
  switch (d->GetKind()) {
    case kCodeProjectMethod: {
      auto* project = static_cast<VProjectMethodDesc*>(d);
      // A method known by its id shows the name it has now, not the one it had.
      if (project->GetIdentifier() != 0) project->ClearResolved();
      if (project->Resolve()) ioText = KindLabel(5).AppendString(project->GetCachedName());
      return;
    }
    case kCodeTriggerMethod: {
      const VString table = TableName(d->GetDatabase(), static_cast<VTriggerMethodDesc*>(d)->GetTableNumber());
      if (!table.IsEmpty()) ioText = KindLabel(2).AppendString(table);
      return;
    }
    case kCodeFormMethod:
    case kCodeFormObjectMethod: {
      auto form = VRefPtr<VFormInfo>::Adopt(RetainCodeFormInfo(d));
      if (!form) return;
      if (d->GetKind() == kCodeFormMethod) {
        ioText = KindLabel(1);
        if (form->GetTable()) {
          VString table;
          GetTableReferenceText(form->GetTable(), table);
          ioText.AppendString(table);
        }
        ioText.AppendString(form->GetName());
        return;
      }
      ioText = KindLabel(9).AppendString(QualifiedFormName(*form));
      ioText.AppendCString(".");
      ioText.AppendString(static_cast<VFormObjectMethodDesc*>(d)->GetObjectName());
      AppendComponentName(d->GetDatabase(), ioText);
      return;
    }
    default:
      return;
  }
}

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
