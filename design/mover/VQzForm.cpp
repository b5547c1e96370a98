#include "design/mover/VQzForm.h"

#include <cstring>

#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/EditableObject.h"
#include "design/FieldObject.h"
#include "design/ImageObject.h"
#include "design/LayoutObject.h"
#include "design/LayoutObjectIterator.h"
#include "design/SubFormObject.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutFrame.h"
#include "design/explorer/ObjectQz.h"
#include "design/mover/VAbstractQzMethod.h"
#include "design/mover/MoverNaming.h"
#include "design/mover/VQzFolder.h"
#include "design/mover/VDBMover.h"
#include "design/mover/VDBMoverPrefs.h"
#include "design/mover/VQzFilter.h"
#include "design/mover/VQzList.h"
#include "design/mover/VQzPict.h"
#include "design/mover/VQzTable.h"
#include "forms/VFilterManager_resource.h"
#include "forms/records/VFormList.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"

using namespace nexa;

namespace {

constexpr sLONG kMaxFormName = 31;

// Form list entries store their numbers big-endian.
sLONG ReadBig(const uBYTE* at) { return sLONG(uLONG(at[0]) << 24 | uLONG(at[1]) << 16 | uLONG(at[2]) << 8 | at[3]); }
void WriteBig(uBYTE* at, sLONG v) {
  for (int i = 0; i < 4; ++i) at[i] = uBYTE(uLONG(v) >> (24 - 8 * i));
}

// How a form names an entry of the filters and formats store.
VString Piped(const VString& name) {
  VString out("|");
  out.AppendString(name);
  return out;
}

// The project forms for table 0; a table the database lacks has none (never the project's).
VFormList* FormListOf(VQzDatabase* database, sLONG table) {
  if (!database || table < 0) return nullptr;
  if (table == 0) return database->GetProjectFormList();
  VDBQzTableProxy* proxy = GetDatabaseTableProxy(database, table);
  return proxy ? database->GetTableFormList(proxy) : nullptr;
}

// Calls the function with every object of every page of the layout.
template <typename F>
void ForEachLayoutObject(VLayoutDocument& document, F f) {
  for (sLONG page = 0; page <= document.CountPages(); ++page)
    for (LayoutObjectIterator it(document.GetPageFirstObject(page), false, true, true); it.GetCurrent(); it.Advance())
      f(*it.GetCurrent());
}

// The source table numbers an object refers to by number (not through a field): a subform's
// table, a list box's selection table; 0 when none.
sLONG TableReferenceOf(const LayoutObject& object) {
  if (auto* subform = dynamic_cast<const SubFormObject*>(&object); subform && subform->tableReference < 0)
    return -subform->tableReference;
  if (auto* box = dynamic_cast<const VLayoutGrid*>(&object); box && box->dataKind == 1 && box->tableNumber > 0)
    return box->tableNumber;
  return 0;
}

// The field object's (table, field), its table 0 read as the form's own; (0, 0) for no field.
std::pair<sLONG, sLONG> FieldReferenceOf(const LayoutObject& object, sLONG formTable) {
  auto* field = dynamic_cast<const FieldObject*>(&object);
  if (!field || field->fieldNumber == 0) return {0, 0};
  return {field->tableNumber != 0 ? sLONG(field->tableNumber) : formTable, sLONG(field->fieldNumber)};
}

VLayoutDocument* OpenLayout(VQzDatabase* database, sLONG table, sLONG key, std::vector<uBYTE>& bytes) {
  CPseudoResManager* resources = database ? database->GetPseudoResourceManager() : nullptr;
  if (!resources || !resources->GetResource(kResType_Form, key, bytes)) return nullptr;
  auto* document = new VLayoutDocument(table > 0 ? GetDatabaseTableProxy(database, table) : nullptr, key, key, database);
  document->LoadFromBytes(bytes, 0);
  return document;
}

}  // namespace

bool RewriteObjectReferences(LayoutObject& object, const std::vector<VQzObject*>& moved) {
  bool changed = false;
  bool method = false, list = false, sheet = false, tip = false, filter = false, format = false, file = false,
       picture = false;
  for (VQzObject* dependency : moved) {
    const sLONG source = dependency->fSourceID;
    if (!method && dependency->IsMethod() && object.GetObjectMethodID() == source) {
      object.SetObjectMethodID(dependency->fID);
      changed = method = true;
    }
    if (!list && dependency->IsList())
      if (auto* editable = dynamic_cast<EditableObject*>(&object); editable && editable->GetChoiceListID() == source) {
        editable->SetChoiceListID(dependency->fID);
        changed = list = true;
      }
    if (!sheet && dependency->IsStyleSheet())
      if (auto* editable = dynamic_cast<EditableObject*>(&object)) {
        const VLayoutObjectFontSpec* font = editable->GetFontSpec();
        if (font && sWORD(font->styleSheet) == sWORD(source)) {
          editable->SetStyleSheet(dependency->fID);
          changed = sheet = true;
        }
      }
    if (!tip && dependency->IsTip())
      if (auto* editable = dynamic_cast<EditableObject*>(&object); editable && editable->GetHelpTip().GetTipNumber() == source) {
        VTipRef ref = editable->GetHelpTip();
        ref.id = sWORD(dependency->fID);
        editable->SetHelpTip(ref);
        changed = tip = true;
      }
    if (dependency->IsFilter())
      if (auto* editable = dynamic_cast<EditableObject*>(&object)) {
        // "|name" of the source's entry becomes that of the copy.
        const VString was = Piped(dependency->fSourceName);
        VString text;
        if (!filter && !dependency->IsFormat() && editable->GetEntryFilter(text) && text.EqualToString(was, false)) {
          editable->SetEntryFilter(Piped(dependency->fName));
          changed = filter = true;
        }
        if (!format && dependency->IsFormat() && editable->GetFormatString().EqualToString(was, false)) {
          editable->SetFormatString(Piped(dependency->fName));
          changed = format = true;
        }
      }
    if (!file && dependency->IsPicture() && static_cast<const VQzPict*>(dependency)->fPictureKind == 1 &&
        object.GetObjectType() == kObjectLibraryPicture)
      if (auto* image = dynamic_cast<LibraryImageObject*>(&object); image && image->isFileReference) {
        VString was("file:"), now("file:");
        was.AppendString(dependency->fSourceName);
        now.AppendString(dependency->fName);
        if (image->referenceText.EqualToString(was, false) && now != was) {
          image->referenceText = now;
          changed = file = true;
        }
      }
    if (!picture && dependency->IsPicture() && static_cast<const VQzPict*>(dependency)->fPictureKind == 5 &&
        object.GetObjectType() == kObjectLibraryPicture)
      if (auto* image = dynamic_cast<LibraryImageObject*>(&object); image && image->pictureNumber == source) {
        image->SetPictureNumber(sWORD(dependency->fID));
        // The object also names its picture: the copy's name when the picture was renamed.
        if (!image->isFileReference && image->referenceText.EqualToString(dependency->fSourceName, false))
          image->referenceText = dependency->fName;
        changed = picture = true;
      }
  }
  return changed;
}

void CollectObjectDependencies(LayoutObject& object, VQzDatabase* database, sLONG formTable, bool withTables,
                               const std::function<void(VQzObject*)>& add) {
  if (object.GetObjectMethodID() > 0) add(new VQzMethod(database, object.GetObjectMethodID()));
  if (!GetMoverWithDependencies()) return;
  if (const sLONG table = TableReferenceOf(object); withTables && table > 0) add(new VQzTable(database, table));
  if (const auto [table, field] = FieldReferenceOf(object, formTable); withTables && field > 0) {
    auto* dependency = new VQzField(database, table, field);
    if (dependency->fName.IsEmpty()) delete dependency;  // no such field: nothing to find in the target
    else add(dependency);
  }
  if (auto* editable = dynamic_cast<EditableObject*>(&object); editable && editable->GetChoiceListID() >= 1)
    add(new VQzList(database, editable->GetChoiceListID()));
  if (auto* editable = dynamic_cast<EditableObject*>(&object)) {
    VFilterManager_resource* filters = database ? database->GetFilterManager() : nullptr;
    VString text;
    if (filters && editable->GetEntryFilter(text) && text.GetLength() > 1 && text[0] == u'|')
      if (const sLONG index = filters->GetFilterIndex(text.GetSubString(2, text.GetLength() - 1)); index > 0)
        add(new VQzFilter(database, index, kMoverKindFilter));
    if (const sLONG tip = editable->GetHelpTip().GetTipNumber(); tip > 0) add(new VQzTip(database, tip));
    if (const VLayoutObjectFontSpec* font = editable->GetFontSpec(); font && font->styleSheet > 0) {
      auto* sheet = new VQzStyleSheet(database, font->styleSheet);
      if (sheet->IsKnownStyleSheet()) add(sheet);
      else delete sheet;
    }
    text = editable->GetFormatString();
    if (filters && text.GetLength() > 1 && text[0] == u'|')
      if (const sLONG index = filters->GetFilterIndex(text.GetSubString(2, text.GetLength() - 1)); index > 0)
        add(new VQzFormat(database, index));
  }
  if (object.GetObjectType() == kObjectLibraryPicture)
    if (auto* image = dynamic_cast<LibraryImageObject*>(&object)) {
      if (image->isFileReference) add(new VQzPict(database, image->referenceText));
      else if (image->pictureNumber > 0) add(new VQzPict(database, image->pictureNumber, 5));
    }
}

VQzForm::VQzForm(VQzDatabase* database, sLONG formNumber) : VQzObject(database, formNumber, kMoverKindForm) {
  if (!database || formNumber <= 0) return;
  VDBQzTableProxy* table = nullptr;
  VFormList* list = database->FindFormById(formNumber, &table);
  if (!list) return;
  VFormInfo* info = list->NewFormInfoByKey(formNumber);
  if (!info) return;
  info->GetName(fName);
  fTableNumber = fSourceTableNumber = table ? GetTableNumber(table) : 0;
  fFormMethodID = info->GetFormMethodID();
  fMenuBar = ReadBig(info->GetDescriptor() + 40);
  if (list->GetFirstSelectedValue() == formNumber) fAttributes |= 1;
  if (list->GetSecondSelectedValue() == formNumber) fAttributes |= 2;
  info->Release();
}

VString VQzForm::GetTableName() const {
  VString out;
  if (fDatabase && fTableNumber > 0)
    if (VDBQzTableProxy* proxy = GetDatabaseTableProxy(fDatabase, fTableNumber)) ::GetTableName(proxy, out);
  return out;
}

VError VQzForm::SaveToBag(VValueBag& bag) {
  VError err = VQzObject::SaveToBag(bag);
  bag.SetLong(VString("table_id"), fTableNumber);
  bag.SetLong(VString("menu_bar"), fMenuBar);
  return err;
}

void VQzForm::LoadFromBag(const VValueBag& bag) {
  VQzObject::LoadFromBag(bag);
  if (bag.GetLong(VString("table_id"), fTableNumber)) fSourceTableNumber = fTableNumber;
  bag.GetLong(VString("menu_bar"), fMenuBar);
}

VQzObject* VQzForm::GetTableDependency() const {
  // The form's tables of subforms and list boxes are dependencies too: its own is the one of its
  // table's source number.
  if (fDependencies && fSourceTableNumber > 0)
    for (VQzObject* d : *fDependencies)
      if (d && d->IsTable() && d->fSourceID == fSourceTableNumber) return d;
  return nullptr;
}

sLONG VQzForm::TargetTableOf(VQzDatabase* target, sLONG source, sLONG sourceFormTable, const VString& name) const {
  if (source <= 0) return 0;
  if (fDependencies)
    for (VQzObject* d : *fDependencies)
      if (d && d->IsTable() && d->fSourceID == source && d->fAction != kMoverSkip) {
        if (d->fImported && d->fDatabase == target) return d->fID;
        if (const sLONG found = FindMoverTable(target, d->fName)) return found;
      }
  if (source == sourceFormTable && fTableNumber > 0) return fTableNumber;
  return FindMoverTable(target, name);
}

bool VQzForm::RewriteTableReferences(VQzDatabase* target, sLONG sourceFormTable, std::vector<uBYTE>& layout) {
  if (!fDependencies || layout.empty()) return false;
  // Read with no database: bound to the target, the reader would fit numbers the target lacks
  // to the form's own table before they could be translated.
  auto* document = new VLayoutDocument(nullptr, fID, fID, nullptr);
  document->LoadFromBytes(layout, 0);
  bool changed = false;
  std::vector<std::string> missing, absent;
  VFormProperties& properties = document->GetProperties();
  if (properties.inheritedTable > 0 && !properties.inheritedName.IsEmpty())
    if (const sLONG now = TargetTableOf(target, properties.inheritedTable, sourceFormTable, VString());
        now > 0 && now != properties.inheritedTable) {
      properties.inheritedTable = sWORD(now);
      changed = true;
    }
  if (const sLONG bar = properties.menuBarId; bar != 0)
    if (const sLONG now = TargetMenuBar(target, bar); now != bar) {
      properties.menuBarId = now;
      changed = true;
    }
  ForEachLayoutObject(*document, [&](LayoutObject& object) {
    if (const auto [table, field] = FieldReferenceOf(object, sourceFormTable); field > 0) {
      for (VQzObject* d : *fDependencies) {
        if (!d || !d->IsField() || static_cast<VQzField*>(d)->fTableNumber != table || d->fSourceID != field) continue;
        VString tableName, fieldName;
        if (!SplitFieldReference(d->fName, tableName, fieldName)) break;
        const sLONG now = TargetTableOf(target, table, sourceFormTable, tableName);
        VDBQzTableProxy* proxy = now > 0 ? GetDatabaseTableProxy(target, now) : nullptr;
        if (!proxy) break;
        auto* object_ = static_cast<FieldObject*>(&object);
        sLONG number = FindFieldNumber(proxy, fieldName);
        if (number <= 0) {
          // No field of that name: a number the table lacks becomes its last field, and the
          // developer is told which field the object now shows.
          const sLONG count = CountFields(proxy);
          number = object_->fieldNumber >= 1 && object_->fieldNumber <= count ? sLONG(object_->fieldNumber) : count;
          if (number <= 0) break;
          VString shown, targetTable;
          GetFieldName(proxy, number, shown);
          ::GetTableName(proxy, targetTable);
          missing.push_back("[" + tableName.ToUTF8() + "]" + fieldName.ToUTF8() + " (" + object.GetName().ToUTF8() +
                            " shows [" + targetTable.ToUTF8() + "]" + shown.ToUTF8() + ")");
        }
        if (object_->tableNumber != uWORD(now) || object_->fieldNumber != uWORD(number)) {
          object_->tableNumber = uWORD(now);
          object_->fieldNumber = uWORD(number);
          changed = true;
        }
        break;
      }
      return;
    }
    if (const sLONG table = TableReferenceOf(object); table > 0) {
      const sLONG now = TargetTableOf(target, table, sourceFormTable, VString());
      if (auto* subform = dynamic_cast<SubFormObject*>(&object))
        for (const VString* shown : {&subform->detailFormName, &subform->listFormName})
          if (!IsFormThere(target, now > 0 ? now : -1, *shown)) absent.push_back(shown->ToUTF8() + " (" + object.GetName().ToUTF8() + ")");
      if (now <= 0 || now == table) return;
      if (auto* subform = dynamic_cast<SubFormObject*>(&object)) subform->tableReference = sWORD(-now);
      else if (auto* box = dynamic_cast<VLayoutGrid*>(&object)) box->tableNumber = now;
      changed = true;
      return;
    }
    // A list box column shows "[table]field": a table copied under a new name is named so.
    if (auto* column = dynamic_cast<VGridSubObjectColumn*>(&object);
        column && column->GetListBox() && column->GetListBox()->dataKind == 1) {
      VString tableName, fieldName;
      if (!SplitFieldReference(column->variableName, tableName, fieldName)) return;
      for (VQzObject* d : *fDependencies)
        if (d && d->IsTable() && d->fImported && d->fSourceName.EqualToString(tableName, false) &&
            !d->fName.EqualToString(tableName, false)) {
          column->variableName = VString(("[" + d->fName.ToUTF8() + "]" + fieldName.ToUTF8()).c_str());
          changed = true;
          break;
        }
    }
  });
  if (properties.inheritedTable >= 0 && !properties.inheritedName.IsEmpty() &&
      !IsFormThere(target, properties.inheritedTable, properties.inheritedName))
    absent.push_back(properties.inheritedName.ToUTF8() + " (inherited)");
  for (auto& [list, intro] : {std::pair{&missing, " uses are not in the target:"},
                              std::pair{&absent, " shows are not in the target, nor pasted with it:"}}) {
    if (list->empty()) continue;
    std::string text = (list == &missing ? "Fields the form " : "Forms the form ") + fName.ToUTF8() + intro;
    for (const std::string& m : *list) text += " " + m;
    ReportMoverProblem(VString(text.c_str()));
  }
  std::vector<uBYTE> rewritten;
  if (changed && document->Save(rewritten, false)) layout = std::move(rewritten);
  else changed = false;
  document->Release();
  return changed;
}

VQzObject* VQzForm::GetMenuBarDependency(sLONG number) const {
  const sLONG source = number < 0 ? -number : number;
  if (fDependencies && source != 0)
    for (VQzObject* d : *fDependencies)
      if (d && d->IsMenuBar() && d->fSourceID == source) return d;
  return nullptr;
}

sLONG VQzForm::TargetMenuBar(VQzDatabase* target, sLONG number) {
  // Without dependencies nothing tells which bar the number names: it stays as it was.
  VQzObject* bar = GetMenuBarDependency(number);
  if (number == 0 || !bar) return number;
  if (bar->fAction != kMoverSkip) bar->Import(target, true, false);
  // A bar left out, or one the target lacks, leaves the form with none rather than another.
  if (bar->fAction == kMoverSkip) return 0;
  return number < 0 ? -bar->fID : bar->fID;
}

bool VQzForm::IsFormThere(VQzDatabase* target, sLONG table, const VString& name) const {
  if (name.IsEmpty()) return true;
  if (VFormList* list = FormListOf(target, table); list && list->FindFormByName(name) != 0) return true;
  // A form pasted with this one arrives in its own turn.
  if (const VQzObjectList* pasted = GetMoverSelection())
    for (VQzObject* o : *pasted)
      if (o && o != this && o->IsForm() && o->fName.EqualToString(name, false) && o->fAction != kMoverSkip) return true;
  return false;
}

VFormList* VQzForm::GetTargetFormList(VQzDatabase* database) const {
  sLONG table = 0;
  // A table this paste copied is known by its copy's number (its old name is the target's own).
  if (VQzObject* dependency = GetTableDependency()) {
    table = dependency->fImported && dependency->fDatabase == database ? dependency->fID
                                                                       : FindMoverTable(database, dependency->fName);
  } else if (fTableNumber > 0) {
    const VString name = GetTableName();
    table = name.IsEmpty() ? fTableNumber : FindMoverTable(database, name);
  } else {
    return FormListOf(database, 0);
  }
  return table > 0 ? FormListOf(database, table) : nullptr;
}

bool VQzForm::ExistsIn(VQzDatabase* database) {
  if (!database) database = fDatabase;
  if (VQzObject* table = GetTableDependency(); table && FindMoverTable(database, table->fName) == 0) return false;
  VFormList* list = GetTargetFormList(database);
  return list && list->FindFormByName(fName) != 0;
}

bool VQzForm::GetUniqueName(VString& outName, VQzDatabase* database) {
  if (!database) database = fDatabase;
  VFormList* list = GetTargetFormList(database);
  outName = MakeUniqueObjectName(fName, kMaxFormName, [list](const VString& candidate) {
    if (!list) return true;
    for (sLONG i = 1; i <= list->CountForms(); ++i) {
      VFormInfo* info = list->NewFormInfoByIndex(i);
      if (!info) continue;
      const bool taken = info->IsDescriptorFlagClear() && info->GetName().EqualToString(candidate, false);
      info->Release();
      if (taken) return false;
    }
    return true;
  });
  return !outName.IsEmpty();
}

bool VQzForm::HasDependencies() {
  if (GetMoverWithDependencies() && (fTableNumber > 0 || fMenuBar != 0)) return true;
  std::vector<uBYTE> bytes;
  VLayoutDocument* document = OpenLayout(fDatabase, fTableNumber, fID, bytes);
  if (!document) return false;
  bool found = GetMoverWithDependencies() && document->GetProperties().inheritedTable > 0 &&
               !document->GetProperties().inheritedName.IsEmpty();
  ForEachLayoutObject(*document, [&found](LayoutObject& object) {
    if (object.GetObjectMethodID() > 0) found = true;
    if (GetMoverWithDependencies() && (TableReferenceOf(object) > 0 || FieldReferenceOf(object, 1).second > 0))
      found = true;
    if (auto* editable = dynamic_cast<EditableObject*>(&object); editable && GetMoverWithDependencies() &&
                                                                  editable->GetChoiceListID() >= 1)
      found = true;
    if (GetMoverWithDependencies() && object.GetObjectType() == kObjectLibraryPicture)
      if (auto* image = dynamic_cast<LibraryImageObject*>(&object); image && (image->pictureNumber > 0 || image->isFileReference))
        found = true;
    if (auto* editable = dynamic_cast<EditableObject*>(&object); editable && GetMoverWithDependencies()) {
      VString filter;
      if (editable->GetEntryFilter(filter) && !filter.IsEmpty()) found = true;
      if (editable->GetHelpTip().GetTipNumber() > 0) found = true;
      if (editable->GetFontSpec()->styleSheet > 0) found = true;
      if (!editable->GetFormatString().IsEmpty()) found = true;
    }
  });
  document->Release();
  return found;
}

void VQzForm::CollectDependencies() {
  MakeDependencies(true);
  if (GetMoverWithDependencies() && fTableNumber > 0) AddCollected(new VQzTable(fDatabase, fTableNumber));
  std::vector<uBYTE> bytes;
  VLayoutDocument* document = OpenLayout(fDatabase, fTableNumber, fID, bytes);
  if (!document) return;
  // The menu bars of the form's entry and of its layout's properties (the one it shows).
  if (GetMoverWithDependencies())
    for (sLONG number : {fMenuBar < 0 ? -fMenuBar : fMenuBar, document->GetProperties().menuBarId}) {
      if (number <= 0 || GetMenuBarDependency(number)) continue;
      auto* bar = new VQzMBar(fDatabase, number);
      if (bar->fName.IsEmpty()) delete bar;  // no such bar: nothing to find in the target
      else AddCollected(bar);
    }
  // The tables and fields the layout names by number: the target's numbers differ.
  if (GetMoverWithDependencies())
    if (const VFormProperties& properties = document->GetProperties();
        properties.inheritedTable > 0 && !properties.inheritedName.IsEmpty())
      AddCollected(new VQzTable(fDatabase, properties.inheritedTable));
  ForEachLayoutObject(*document, [this](LayoutObject& object) {
    CollectObjectDependencies(object, fDatabase, fTableNumber, true, [&](VQzObject* dependency) {
      dependency->fParentName = object.GetName();
      AddCollected(dependency);
    });
  });
  document->Release();
}

std::unique_ptr<MoverData> VQzForm::ExportData() {
  CPseudoResManager* resources = fDatabase ? fDatabase->GetPseudoResourceManager() : nullptr;
  if (!resources) return nullptr;
  VDBQzTableProxy* table = nullptr;
  VFormList* list = fDatabase->FindFormById(fID, &table);
  const sLONG index = list ? list->FindFormByKey(fID) : 0;
  if (!index) return nullptr;
  const uBYTE* entry = list->GetBlock().data() + kFormListHeaderSize + kFormEntrySize * size_t(index - 1);
  std::vector<uBYTE> layout;
  if (!resources->GetResource(kResType_Form, fID, layout)) return nullptr;
  VPtrStream stream;
  stream.OpenWriting();
  stream.PutLong(sLONG(kMoverTagForm));
  stream.PutLong(fTableNumber);
  if (fTableNumber > 0) {
    uBYTE name[32] = {};
    WriteMoverName(GetTableName(), name);
    stream.PutData(name, 32);
  }
  stream.PutData(entry, kFormEntrySize);
  stream.PutLong(sLONG(layout.size()));
  stream.PutData(layout.data(), layout.size());
  stream.PutLong(sLONG(kMoverTagCode));
  stream.PutLong(fFormMethodID);
  std::unique_ptr<MoverData> method;
  if (fFormMethodID != 0) method = VQzMethod(fDatabase, fFormMethodID).ExportData();
  const sLONG size = method ? sLONG(method->size()) : 0;
  stream.PutLong(size);
  if (size > 0) {
    stream.PutLong(size);  // the handle's own length word
    stream.PutData(method->data(), method->size());
  }
  WriteComment(kResType_FormHelp, fID, stream);
  stream.CloseWriting();
  const auto* p = static_cast<const uBYTE*>(stream.GetDataPtr());
  return std::make_unique<MoverData>(p, p + stream.GetDataSize());
}

namespace {

// The 'FOQZ' content read within its length: the source's table (number and name), the list
// entry, the layout, the form method's code and where the comment begins.
struct FormContent {
  sLONG table = 0;
  VString tableName;
  uBYTE entry[kFormEntrySize] = {};
  std::vector<uBYTE> layout;
  bool hasMethod = false;
  sLONG formMethodID = 0;
  std::unique_ptr<MoverData> method;
  sLONG8 rest = 0;
};

bool ReadFormContent(const MoverData& data, FormContent& out) {
  VConstPtrStream stream(data.data(), data.size());
  stream.OpenReading();
  if (stream.GetRemaining() < 8 || uLONG(stream.GetLong()) != kMoverTagForm) return false;
  out.table = stream.GetLong();
  if (out.table > 0) {
    uBYTE name[32] = {};
    if (stream.GetData(name, 32) != VE_OK) return false;
    out.tableName = ReadMoverName(name);
  }
  if (stream.GetData(out.entry, kFormEntrySize) != VE_OK) return false;
  const sLONG size = stream.GetLong();
  if (stream.GetLastError() != VE_OK || size < 0 || size > stream.GetRemaining()) return false;
  out.layout.resize(size_t(size));
  if (size > 0 && stream.GetData(out.layout.data(), VSize(size)) != VE_OK) return false;
  if (stream.GetRemaining() >= 12 && uLONG(stream.GetLong()) == kMoverTagCode) {
    out.hasMethod = true;
    out.formMethodID = stream.GetLong();
    const sLONG methodSize = stream.GetLong();
    if (methodSize > 0) {
      const sLONG length = stream.GetLong();
      if (length != methodSize || methodSize > stream.GetRemaining()) return false;
      out.method = std::make_unique<MoverData>(size_t(methodSize));
      if (stream.GetData(out.method->data(), VSize(methodSize)) != VE_OK) return false;
    }
  }
  out.rest = stream.GetPos();
  return true;
}

}  // namespace

bool VQzForm::IsDataReadable() const {
  FormContent content;
  return !fData || ReadFormContent(*fData, content);
}

bool VQzForm::Withdraw(VQzDatabase* target) {
  if (!target || !fImported || fID <= 0) return false;
  CPseudoResManager* resources = target->GetPseudoResourceManager();
  VFormList* list = FormListOf(target, fTableNumber);
  if (!resources || !list) return false;
  // A form still listed keeps its layout: removing that alone would leave an entry without one.
  if (!list->RemoveForm(fID)) return false;
  bool removed = resources->RemoveResource(kResType_Form, fID) == 0;
  if (fFormMethodID != 0) removed = target->DeleteMethodResources(fFormMethodID) && removed;
  return removed;
}

bool VQzForm::Import(VQzDatabase* target, bool withDependencies, bool /*sameDatabase*/) {
  if (fAction == kMoverSkip) return false;
  if (!target) target = fDatabase;
  if (!fData || !target) return fImported;
  if (fAction == kMoverUseExisting || fAction == kMoverUseOther) {
    // The target's form of that name in the target's table of that name: the numbers differ.
    VFormList* list = GetTargetFormList(target);
    const sLONG key = list ? list->GetEntryValueByName(fName) : 0;
    fID = key > 0 ? key : 0;
    return fImported;
  }
  if (!fImported) {
    CPseudoResManager* resources = target->GetPseudoResourceManager();
    if (!resources) return fImported;
    FormContent content;
    if (!ReadFormContent(*fData, content)) return fImported;
    const sLONG sourceTable = content.table;
    const VString& tableName = content.tableName;
    sLONG table = sourceTable;
    if (fOwner) {
      table = fOwner->fID;
    } else if (table > 0) {
      VQzObject* dependency = GetTableDependency();
      if (dependency && dependency->fImported && dependency->fDatabase == target) {
        // Copied by the table pass, perhaps under a new name: the form goes to the copy.
        table = dependency->fID;
      } else if (dependency && dependency->fAction == kMoverCopy && !dependency->ExistsIn(dependency->fDatabase)) {
        dependency->Import(target, true, false);
        table = dependency->fID;
      } else {
        table = FindMoverTable(target, tableName);
      }
    }
    if (sourceTable > 0 && table <= 0) {
      ReportMoverProblem(VString(("The form " + fName.ToUTF8() + " is not pasted: its table " + tableName.ToUTF8() +
                                  " is not in the target.").c_str()));
      return fImported;
    }
    fTableNumber = table;
    VFormList* list = FormListOf(target, table);
    if (!list) return fImported;
    uBYTE (&entry)[kFormEntrySize] = content.entry;
    std::vector<uBYTE>& layout = content.layout;
    std::unique_ptr<MoverData> method = std::move(content.method);
    if (content.hasMethod) fFormMethodID = content.formMethodID;
    VConstPtrStream stream(fData->data(), fData->size());
    stream.OpenReading();
    stream.SetPos(content.rest);
    RewriteTableReferences(target, sourceTable, layout);
    // The replaced form goes only once the copy is stored.
    const sLONG replaced = fAction == kMoverReplace ? list->GetEntryValueByName(fName) : 0;
    // The copy's name first: its layout resource is stored under it.
    VString name = fName;
    if (replaced <= 0) GetUniqueName(name, target);
    CPseudoResContainer* container = resources->GetMainContainer();
    const sLONG key = container ? container->UniqueID(kResType_Form) : 0;
    if (key <= 0 || resources->WriteResource(kResType_Form, key, layout.data(), layout.size(), &name) != 0)
      return fImported;
    sLONG formMethod = 0;
    if (fFormMethodID != 0 && method) {
      VQzMethod copy(target, 0);
      copy.fData = std::move(method);
      copy.Import(target, true, false);
      formMethod = copy.fImported ? copy.fID : 0;
    }
    WriteMoverName(name, entry);
    WriteBig(entry + kFormEntryKey, key);
    WriteBig(entry + kFormEntryMethod, formMethod);
    WriteBig(entry + 40, TargetMenuBar(target, fMenuBar));
    sWORD trailing = 0;
    std::memcpy(&trailing, entry + kFormDescriptorBytes, 2);
    // The replaced form leaves its list only once the copy is in it; a copy the list refuses
    // leaves nothing of its own behind.
    if (!list->AddForm(key, entry, trailing)) {
      resources->RemoveResource(kResType_Form, key);
      if (formMethod != 0) target->DeleteMethodResources(formMethod);
      return fImported;
    }
    fDatabase = target;
    fID = key;
    fName = name;
    fFormMethodID = formMethod;
    ReadComment(stream, kResType_FormHelp, fID);
    if (replaced > 0)
      RemoveReplacedAfterPaste(*this, [target, table, replaced] {
        VFormList* forms = FormListOf(target, table);
        CPseudoResManager* stored = target->GetPseudoResourceManager();
        if (!forms || !stored || !forms->RemoveForm(replaced)) return false;
        stored->RemoveResource(kResType_Form, replaced);
        return true;
      });
    fImported = true;
    FileIntoMovedFolder(target, *this, kExplorerForm);
  }
  if (withDependencies && fDependencies) ImportDependencies(target);
  return fImported;
}

void VQzForm::ImportDependencies(VQzDatabase* target) {
  std::vector<uBYTE> bytes;
  VLayoutDocument* document = OpenLayout(target, fTableNumber, fID, bytes);
  if (!document) return;
  bool changed = false;
  std::vector<VQzObject*> moved;
  for (VQzObject* dependency : *fDependencies) {
    if (!dependency || dependency->fAction == kMoverSkip) continue;
    const sLONG source = dependency->fSourceID;
    dependency->fDatabase = target;
    dependency->Import(target, true, false);
    if (IsMoveLogOpen() && dependency->IsList()) WriteMoveLogLine(*dependency, &source, nullptr);
    if (dependency->fID != source || dependency->fName != dependency->fSourceName) moved.push_back(dependency);
  }
  // Each reference is rewritten once, from what the source had: one copy's new number can be
  // another's number in the source.
  ForEachLayoutObject(*document, [&](LayoutObject& object) {
    if (RewriteObjectReferences(object, moved)) changed = true;
  });
  std::vector<uBYTE> layout;
  if (changed && document->Save(layout, false))
    if (CPseudoResManager* resources = target->GetPseudoResourceManager())
      resources->WriteResource(kResType_Form, fID, layout.data(), layout.size(), &fName);
  document->Release();
}
