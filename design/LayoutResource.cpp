// The form layout resource 'FOQZ' of a layout document: the chunked 'FORM' of type 'LAYO' (in
// the writer's byte order, read in either), and the two legacy record layouts, read only.
#include <cstring>
#include <functional>

#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/FieldObject.h"
#include "design/GroupObject.h"
#include "design/LayoutObjectIterator.h"
#include "design/LayoutChunkIO.h"
#include "design/LegacyRecord.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutFrame.h"
#include "design/VLayoutPageList.h"
#include "design/VLayoutStreamContext.h"
#include "design/VarObject.h"
#include "forms/records/VFormList.h"
#include "resources/CPseudoResContainer.h"
#include "resources/QzResourceTypes.h"

using namespace nexa;

namespace {

constexpr sLONG kLayoutVersion = 4;
constexpr sLONG kMinPageChunk = 10;  // the 'PAGE' chunk every page ends with

void DeleteChain(LayoutObject* o) {
  while (o) {
    LayoutObject* following = o->next;
    delete o;
    o = following;
  }
}

bool EndsWithScrollAreaMark(const VString& name) {
  return name.GetLength() >= 3 && name.View().substr(size_t(name.GetLength() - 3)) == u"sa#";
}

std::vector<uBYTE> HandleBytes(VHandle handle) {
  auto* p = static_cast<uBYTE*>(VMemory::LockHandle(handle));
  std::vector<uBYTE> out(p, p + VMemory::GetHandleSize(handle));
  VMemory::UnlockHandle(handle);
  return out;
}

}  // namespace

// The reader of a chunked layout: the callbacks of the chunk engine over a parsing context.
class VLayoutResourceReader : public VLayoutReadContext {
 public:
  explicit VLayoutResourceReader(VLayoutDocument* d) : VLayoutReadContext(d) {
    list = [](IFFGroupContext* c) { return IFFReadList(c, c->frame); };
    prop = IFFIgnoreGroup;
    cat = IFFIgnoreGroup;
    form = [](IFFGroupContext* c) { return static_cast<VLayoutResourceReader*>(c->frame)->ReadForm(c); };
  }
  ~VLayoutResourceReader() override { Discard(); }

  // The objects of a form without pages (the clipboard's), handed to the caller.
  LayoutObject* TakeChain() {
    LayoutObject* first = chainFirst;
    chainFirst = chainLast = lastObject = attachTarget = nullptr;
    return first;
  }
  // The code resources the reader stored for the objects' methods.
  std::vector<sLONG> storedMethods;

  // What was read, handed to the document.
  std::unique_ptr<VLayoutPageList> TakePages() {
    DeleteChain(chainFirst);
    chainFirst = chainLast = nullptr;
    return std::move(pages);
  }
  void Discard();

 private:
  sLONG ReadForm(IFFGroupContext* context);
  sLONG ReadChunks(IFFGroupContext* group);
  sLONG ReadObject(IFFGroupContext* group, sLONG tag);
  sLONG ReadMethodCode(LayoutChunkReader& chunk, sLONG tag);
  void Append(LayoutObject* object);

  LayoutObject* attachTarget = nullptr;  // the object the chunks after an object chunk belong to
};

void VLayoutResourceReader::Discard() {
  DeleteChain(chainFirst);
  chainFirst = chainLast = lastObject = attachTarget = nullptr;
  if (pages)
    for (sLONG p = 0; p <= pages->GetPageCount(); ++p) DeleteChain(pages->GetEntry(p).first);
  pages.reset();
}

void VLayoutResourceReader::Append(LayoutObject* object) {
  object->previous = chainLast;
  object->next = nullptr;
  if (chainLast)
    chainLast->next = object;
  else
    chainFirst = object;
  chainLast = object;
}

sLONG VLayoutResourceReader::ReadForm(IFFGroupContext* context) {
  sLONG type = context->subtype;
  // 'Tmpl': the kind defaults, a chain as the clipboard's.
  if (type != LayoutTag("LAYO") && type != LayoutTag("OBJS") && type != LayoutTag("OBJG") && type != LayoutTag("Tmpl"))
    return 0;
  // The layout's own form counts as a level: a group kMaxLayoutNesting deep is read at that.
  if (nesting > kMaxLayoutNesting) return kIFFBadIFF;
  IFFGroupContext group;
  sLONG err = IFFOpenReadGroup(context, &group);
  if (err != 0) return err;
  if (type != LayoutTag("OBJG")) {
    ++nesting;
    err = ReadChunks(&group);
    --nesting;
    IFFCloseReadGroup(&group);
    return err;
  }
  // The members of the group read just before: a chain of their own.
  auto* owner = lastObject && lastObject->IsGroup() ? static_cast<GroupObject*>(lastObject) : nullptr;
  LayoutObject* keptFirst = chainFirst;
  LayoutObject* keptLast = chainLast;
  chainFirst = chainLast = nullptr;
  ++nesting;
  err = ReadChunks(&group);
  --nesting;
  IFFCloseReadGroup(&group);
  LayoutObject* members = chainFirst;
  LayoutObject* membersLast = chainLast;
  chainFirst = keptFirst;
  chainLast = keptLast;
  // Members without their group, or a second set for a group that has its own, are dropped:
  // nothing read after them may still point to one.
  if (!owner || owner->GetFirstChild()) {
    lastObject = attachTarget = nullptr;
    DeleteChain(members);
    return err;
  }
  if (members) {
    owner->AdoptMembers(members, membersLast);
  } else if (err == 0) {
    // A group without members is dropped.
    if (owner->previous) owner->previous->next = nullptr;
    if (chainFirst == owner) chainFirst = nullptr;
    chainLast = owner->previous;
    delete owner;
    owner = nullptr;
  }
  lastObject = attachTarget = owner;
  return err;
}

sLONG VLayoutResourceReader::ReadChunks(IFFGroupContext* group) {
  for (;;) {
    sLONG tag = IFFGetFormChunkHeader(group);
    if (tag == kIFFEndMark) return 0;
    if (tag < 0) return tag;
    if (tag == 0) continue;  // a nested form read by its callback
    LayoutChunkReader chunk(group);
    sLONG err = 0;
    if (tag == LayoutTag("Vers")) {
      chunk.Word(version);
      properties.protectionStamp = 0;
      if (chunk.More()) chunk.Long(properties.protectionStamp);
    } else if (tag == LayoutTag("KhPr")) {
      chunk.Word(properties.printHRes);
      chunk.Word(properties.printVRes);
      chunk.Rect(properties.printPageRect);
    } else if (tag == LayoutTag("Layr")) {
      properties.ReadLayers(chunk);
    } else if (tag == LayoutTag("Rfor")) {
      // A record this reader does not know leaves the form to its descriptor.
      propertiesFilled = properties.ReadFormRecord(chunk) == 0;
      if (!propertiesFilled) properties.version = 0;
      chunk = LayoutChunkReader(group);
    } else if (tag == LayoutTag("Nam#")) {
      for (sLONG& counter : nameCounters)
        if (chunk.BytesLeft() >= 4) chunk.Long(counter);
    } else if (tag == LayoutTag("FLAG")) {
      properties.ReadFlags(chunk, version, false);
    } else if (tag == LayoutTag("Finf")) {
      properties.ReadFormInfo(chunk);
    } else if (ReadSpecChunk(tag, chunk)) {
    } else if (tag == LayoutTag("PAG#")) {
      sWORD last = 0;
      chunk.Word(last);
      // Every page ends with its chunk: a count the layout cannot hold is refused before the
      // list is made.
      if (chunk.Error() == 0 && (last < 0 || sLONG8(last + 1) * kMinPageChunk > group->bound - group->position))
        return kIFFBadForm;
      if (chunk.Error() == 0) {
        if (pages)
          for (sLONG p = 0; p <= pages->GetPageCount(); ++p) DeleteChain(pages->GetEntry(p).first);
        pages = std::make_unique<VLayoutPageList>(last);
        pageCounter = 0;
      }
    } else if (tag == LayoutTag("PAGE")) {
      if (!pages || pageCounter > pages->GetPageCount() || nesting > 1) return kIFFBadForm;
      pages->GetEntry(pageCounter) = {chainFirst, chainLast};
      ++pageCounter;
      chainFirst = chainLast = lastObject = attachTarget = nullptr;
    } else if (tag == LayoutTag("Thm#")) {
      if (!attachTarget) return kIFFNotIFF;
      attachTarget->themesEditable.ReadFromStream(chunk);
    } else if (tag == LayoutTag("GCOL") || tag == LayoutTag("GHDR") || tag == LayoutTag("GFTR")) {
      if (lastObject && lastObject->IsListBox())
        attachTarget = static_cast<VLayoutGrid*>(lastObject)->FindPartForChunk(chunk, tag);
    } else if (tag == LayoutTag("CCQZ") || tag == LayoutTag("CCOM")) {
      err = ReadMethodCode(chunk, tag);
    } else if (tag == LayoutTag("Calc") || tag == LayoutTag("DfPr") || tag == LayoutTag("DfSt")) {
      if (attachTarget && attachTarget->IsVariable()) {
        auto* variable = static_cast<VarObject*>(attachTarget);
        std::vector<uBYTE> data(size_t(chunk.BytesLeft()));
        chunk.Bytes(data.data(), sLONG(data.size()));
        if (chunk.Error() == 0) {
          if (tag == LayoutTag("Calc"))
            variable->calculationTokens = std::move(data);
          else if (variable->IsPluginArea())
            variable->defaultValuesData = std::move(data);
          else if (tag == LayoutTag("DfSt"))
            variable->SetDefaultValuesFromBytes(data, chunk.IsSwapped());
        }
      }
    } else if (IsObjectChunkTag(tag)) {
      err = ReadObject(group, tag);
    }
    if (err == 0) err = chunk.Error();
    if (err != 0) return err;
  }
}

sLONG VLayoutResourceReader::ReadObject(IFFGroupContext* group, sLONG tag) {
  sLONG kind = 0;
  LayoutObject* object = NewLayoutObjectForTag(tag, document, &kind);
  if (!object) return -36;
  LayoutChunkReader chunk(group);
  sLONG err = object->ReadFromStream(*this, chunk);
  if (err != 0) {
    delete object;
    return err;
  }
  // A scrollable area of a legacy layout is a list box now.
  if (object->IsVariable() && static_cast<VarObject*>(object)->displayType == 6 && !EndsWithScrollAreaMark(object->name)) {
    auto* grid = new VLayoutGrid(*static_cast<VarObject*>(object));
    grid->objectMethodId = object->GetObjectMethodID();
    delete object;
    object = grid;
    kind = kKindListBox;
    if (document) document->convertedObjects.push_back(grid);
  }
  object->UpgradeFromVersion(version);
  Append(object);
  lastObject = attachTarget = object;
  object->AssignDefaultName(kind);
  return 0;
}

sLONG VLayoutResourceReader::ReadMethodCode(LayoutChunkReader& chunk, sLONG tag) {
  std::vector<uBYTE> code(size_t(chunk.BytesLeft()));
  chunk.Bytes(code.data(), sLONG(code.size()));
  if (chunk.Error() != 0 || !attachTarget) return chunk.Error();
  CPseudoResContainer* store = document ? document->formStore : nullptr;
  if (!store || store->IsReadOnly()) return 0;
  OsType type = tag == LayoutTag("CCQZ") ? kResType_MethodCode : OsType(tag);
  sLONG id = store->UniqueID(type);
  if (type == kResType_MethodCode) {
    sLONG other = store->UniqueID(OsType(LayoutTag("CCOM")));
    if (other > id) id = other;
  }
  if (store->WriteResource(type, id, code.data(), code.size()) != 0) return -36;
  if (type == kResType_MethodCode) storedMethods.push_back(id);
  attachTarget->SetObjectMethodID(id);
  return 0;
}

// --- the document's loading ------------------------------------------------------------------------

sLONG VLayoutDocument::ParseChunked(const std::vector<uBYTE>& data) {
  VHandle handle = VMemory::NewHandleFromData(data.data(), data.size());
  if (!handle) return -108;
  IFFFile* file = IFFOpenMemoryFile(handle, 0);
  VLayoutResourceReader reader(this);
  reader.properties = properties;
  // A layout without them has a new form's (reloading one must not keep the last values).
  reader.properties.ResetFormInfo();
  sLONG result = IFFReadFile(file, &reader);
  IFFCloseFile(file);
  VMemory::DisposeHandle(handle);
  if (result == kIFFDone || result == kIFFEndMark) result = 0;
  properties = reader.properties;
  if (userMode)
    for (int i = 0; i < 10; ++i) properties.layerVisible[i] = properties.layerPickable[i] = 1;
  if (result == 0 && !reader.propertiesFilled) {
    if (VFormInfo* info = GetFormInfo()) {
      properties.ApplyDescriptor(info->GetDescriptor(), info->GetTrailingWord());
      info->Release();
    }
  }
  if (result == 0) {
    pageList = reader.TakePages();
    std::memcpy(nameCounters, reader.nameCounters, sizeof nameCounters);
  } else {
    convertedObjects.clear();
  }
  return result;
}

void VLayoutDocument::ParseLegacy(const std::vector<uBYTE>& data, bool withPages) {
  sLONG size = sLONG(data.size());
  sLONG at = 0;
  sLONG count = 1;
  if (withPages) {
    properties.ResetFormInfo();
    properties.eventMask = 0x1EBD3FFF;
    std::memset(properties.option, 0, sizeof properties.option);
    properties.modificationCount = 0;
    count = size >= 4 ? LegacyRecord(data.data(), size).Word(2) : 0;
    // Each chain ends with a 2-byte header at least.
    if (count < 0 || count > (size - 4) / 2 + 1) count = 0;
    at = 4;
  }
  pageList = std::make_unique<VLayoutPageList>(count);
  bool failed = false;
  bool missingField = false;
  // Reads one chain from at; false when a record could not be read.
  std::function<bool(LayoutObject*&, LayoutObject*&, sLONG)> readChain = [&](LayoutObject*& first, LayoutObject*& last,
                                                                             sLONG depth) -> bool {
    first = last = nullptr;
    while (at + 2 <= size) {
      uBYTE kind = data[size_t(at)];
      at += 2;
      static const std::pair<uBYTE, const char*> kTags[] = {{1, "FILD"}, {2, "RECT"},  {3, "RRCT"}, {4, "OVAL"},
                                                            {5, "TEXT"}, {6, "LINE"},  {9, "VAR "}, {10, "PICT"},
                                                            {11, "MULT"}, {18, "GRUP"}, {19, "GRID"}, {20, "GRPB"}};
      const char* tag = nullptr;
      for (const auto& t : kTags)
        if (t.first == kind) tag = t.second;
      if (!tag) return true;
      LayoutObject* object = NewLayoutObjectForTag(IFFTag(tag[0], tag[1], tag[2], tag[3]), this, nullptr);
      sLONG used = object->ReadLegacyRecord(data.data() + at, size - at);
      if (used < 0) {
        delete object;
        return false;
      }
      if (kind == 1 && database) {
        auto* field = static_cast<FieldObject*>(object);
        if (!field->IsValidField()) {
          missingField = true;
          delete object;
          at += used;
          if (at > size) return true;
          continue;
        }
      }
      object->AssignDefaultName(kind);
      object->previous = last;
      if (last)
        last->next = object;
      else
        first = object;
      last = object;
      at += used;
      if (at > size) return true;
      if (kind == 18) {
        if (depth >= kMaxLayoutNesting) return false;
        LayoutObject *members = nullptr, *membersLast = nullptr;
        bool ok = readChain(members, membersLast, depth + 1);
        static_cast<GroupObject*>(object)->AdoptMembers(members, membersLast);
        if (!ok) return false;
      }
    }
    return true;
  };
  for (sLONG page = withPages ? 1 : 1; page <= count && at < size && !failed; ++page) {
    VLayoutPageList::Entry& entry = pageList->GetEntry(page);
    failed = !readChain(entry.first, entry.last, 0);
  }
  (void)missingField;
  if (failed) {
    DeleteAllObjects();
    pageList = std::make_unique<VLayoutPageList>(1);
    loadError = kIFFBadForm;
  }
  if (formStore) {
    std::vector<uBYTE> table;
    if (formStore->GetResource(OsType(LayoutTag("FON#")), formKey, table) == 0) {
      LegacyFontTable fonts;
      if (fonts.LoadFromBytes(table.data(), table.size(), false)) {
        for (sLONG p = 0; p <= pageList->GetPageCount(); ++p)
          for (LayoutObjectIterator it(pageList->GetEntry(p).first, false, true, true); LayoutObject* o = it.GetCurrent();
               it.Advance())
            if (VLayoutObjectFontSpec* spec = o->GetFontSpec()) fonts.ApplyTo(*spec);
      }
    }
  }
}

sLONG VLayoutDocument::LoadFromBytes(const std::vector<uBYTE>& data, sLONG target) {
  editTarget = target;
  // The history refers to the objects about to go.
  DropHistory();
  DeleteAllObjects();
  convertedObjects.clear();
  loadError = 0;
  properties.eventMask |= 0x1800;
  if (data.size() >= 4 && (std::memcmp(data.data(), "FORM", 4) == 0 || std::memcmp(data.data(), "MROF", 4) == 0)) {
    loadError = ParseChunked(data);
  } else {
    ParseLegacy(data, !data.empty() && data[0] == 13);
  }
  if (pageList) {
    currentPage = pageList->GetPageCount() >= 1 ? 1 : 0;
    LoadCurrentChain();
  }
  unprotected = properties.protectionStamp == 0 || userMode;
  editable = lockOk && unprotected;
  return loadError;
}

bool VLayoutDocument::LoadFromResource(sLONG target) {
  editTarget = target;
  if (layoutId == 0) return false;
  // A descriptor whose markers were lost is repaired in the form list first.
  if (VFormInfo* info = GetFormInfo()) {
    info->RepairDescriptor();
    info->Release();
  }
  if (!formStore) return false;
  std::vector<uBYTE> data;
  if (formStore->GetResource(kResType_Form, layoutId, data) != 0) {
    unprotected = properties.protectionStamp == 0 || userMode;
    editable = lockOk && unprotected;
    return false;
  }
  LoadFromBytes(data, target);
  return true;
}

sLONG VLayoutDocument::ReadProtectionStamp(CPseudoResContainer* store, sLONG id) {
  std::vector<uBYTE> data;
  if (!store || store->GetResource(kResType_Form, id, data) != 0) return 0;
  auto* document = new VLayoutDocument(nullptr, id, id, store, false);
  document->LoadFromBytes(data, 0);
  sLONG stamp = document->properties.protectionStamp;
  document->Release();
  return stamp;
}

// --- writing ---------------------------------------------------------------------------------------

namespace {

// A 'FORM' of the type written into memory by fill (which answers 0 or an error); the bytes only
// when every step succeeded.
template <class Fill>
bool WriteMemoryForm(std::vector<uBYTE>& out, sLONG type, bool otherByteOrder, Fill fill) {
  out.clear();
  VHandle handle = VMemory::NewHandle(0);
  if (!handle) return false;
  IFFFile* file = IFFOpenMemoryFile(handle, 0);
  IFFGroupContext top, form;
  sLONG err = IFFOpenWrite(file, &top, kIFFSizeUnknown);
  if (otherByteOrder) IFFSetOtherByteOrder(&top);
  if (err == 0) err = IFFStartWriteGroup(&top, kIFF_FORM, kIFFSizeUnknown, type, &form);
  if (err == 0) err = fill(form);
  if (err == 0) err = IFFEndWriteGroup(&form);
  IFFCloseFile(file);
  if (err == 0) out = HandleBytes(handle);
  VMemory::DisposeHandle(handle);
  return err == 0;
}

}  // namespace

bool WriteLayout(std::vector<uBYTE>& out, VLayoutDocument& document, bool otherByteOrder) {
  return WriteMemoryForm(out, LayoutTag("LAYO"), otherByteOrder, [&](IFFGroupContext& form) {
    sLONG err = 0;
    const VFormProperties& p = document.properties;
    VLayoutWriteContext context(&document, &form);
    auto chunk = [&](const char (&tag)[5], const auto& fill) {
      if (err != 0) return;
      LayoutChunkWriter writer(&form);
      writer.Begin(LayoutTag(tag));
      fill(writer);
      err = writer.End();
    };
    chunk("Vers", [&](LayoutChunkWriter& w) {
      w.Word(kLayoutVersion);
      w.Long(p.protectionStamp);
  });
  chunk("KhPr", [&](LayoutChunkWriter& w) {
    w.Word(p.printHRes);
    w.Word(p.printVRes);
    w.Rect(p.printPageRect);
  });
  chunk("Layr", [&](LayoutChunkWriter& w) { p.WriteLayers(w); });
  if (p.version >= 1) chunk("Rfor", [&](LayoutChunkWriter& w) { p.WriteFormRecord(w); });
  chunk("Nam#", [&](LayoutChunkWriter& w) {
    for (sLONG counter : document.nameCounters) w.Long(counter);
  });
  if (err == 0) err = context.WriteDrawingSpec(GetDefaultDrawingSpec(), true);
  if (err == 0) err = context.WriteFontSpec(GetDefaultFontSpec(), true);
  chunk("FLAG", [&](LayoutChunkWriter& w) { p.WriteFlags(w); });
  if (p.HasFormInfo()) chunk("Finf", [&](LayoutChunkWriter& w) { p.WriteFormInfo(w); });
  sLONG pages = document.CountPages();
  chunk("PAG#", [&](LayoutChunkWriter& w) { w.Word(sWORD(pages)); });
  for (sLONG page = 0; page <= pages && err == 0; ++page) {
    // An object that cannot be written ends its page's list; the page chunk is still written.
    sLONG objectError = 0;
    for (LayoutObject* o = document.GetPageFirstObject(page); o && objectError == 0; o = o->GetNext()) {
      objectError = o->WriteToStream(context);
      if (objectError == 0) objectError = o->themesEditable.WriteToStream(context);
    }
    if (objectError != 0 && form.chunkID != 0) {
      err = objectError;
      break;
    }
    chunk("PAGE", [&](LayoutChunkWriter& w) { w.Word(sWORD(page)); });
    if (objectError != 0 && err == 0) err = objectError;
  }
  return err;
  });
}

bool WriteObjectChain(std::vector<uBYTE>& out, VLayoutDocument& document, LayoutObject* first, bool selectedOnly) {
  return WriteMemoryForm(out, LayoutTag("OBJS"), false, [&](IFFGroupContext& form) {
    sLONG err = 0;
    VLayoutWriteContext context(&document, &form);
    context.methodCode = true;
    if (err == 0) {
      LayoutChunkWriter writer(&form);
      writer.Begin(LayoutTag("Vers"));
      writer.Word(4);
      err = writer.End();
    }
    if (err == 0) err = context.WriteDrawingSpec(document.defaultDrawing, true);
    if (err == 0) err = context.WriteFontSpec(document.defaultFont, true);
    for (LayoutObject* o = first; o && err == 0; o = o->GetNext()) {
      if (selectedOnly && !o->selected) continue;
      err = o->WriteWithMethod(context);
      if (err == 0) err = o->themesEditable.WriteToStream(context);
    }
    return err;
  });
}

bool WriteKindDefaultsChain(std::vector<uBYTE>& out, const std::vector<LayoutObject*>& objects) {
  return WriteMemoryForm(out, LayoutTag("Tmpl"), false, [&](IFFGroupContext& form) {
    VLayoutWriteContext context(nullptr, &form);
    LayoutChunkWriter writer(&form);
    writer.Begin(LayoutTag("Vers"));
    writer.Word(4);
    sLONG err = writer.End();
    for (LayoutObject* o : objects) {
      if (err == 0) err = o->WriteToStream(context);
      if (err == 0) err = o->themesEditable.WriteToStream(context);
    }
    return err;
  });
}

sLONG ReadObjectChain(VLayoutDocument& document, const std::vector<uBYTE>& data, LayoutObject*& first) {
  first = nullptr;
  VHandle handle = VMemory::NewHandleFromData(data.data(), data.size());
  if (!handle) return -108;
  IFFFile* file = IFFOpenMemoryFile(handle, 0);
  VLayoutResourceReader reader(&document);
  reader.version = 0;
  sLONG result = IFFReadFile(file, &reader);
  IFFCloseFile(file);
  VMemory::DisposeHandle(handle);
  if (result == kIFFDone || result == kIFFEndMark || result == -2) result = 0;
  if (result != 0) {
    // Nothing of a damaged form is kept, not even the method code stored for its objects.
    if (document.formStore && !document.formStore->IsReadOnly())
      for (sLONG id : reader.storedMethods) document.formStore->RemoveResource(kResType_MethodCode, id);
    return result;
  }
  first = reader.TakeChain();
  return 0;
}

bool VLayoutDocument::Save(std::vector<uBYTE>& out, bool sort, bool otherByteOrder) {
  StoreCurrentChain();
  if (sort && !properties.noSort) SortObjects(false);
  return WriteLayout(out, *this, otherByteOrder);
}

bool VLayoutDocument::SaveToStore() {
  // A form read-only here (another user edits it, or it is protected) keeps what is stored.
  if (!editable || !formStore || formStore->IsReadOnly()) return false;
  if (formKey == 0) {
    formKey = layoutId = formStore->UniqueID(kResType_Form);
    LockNewlyStoredForm();
  }
  std::vector<uBYTE> data;
  formStore->RemoveResource(kResType_FormLayout, formKey);
  formStore->RemoveResource(OsType(LayoutTag("POSW")), formKey);
  if (!Save(data, true)) return false;
  if (formStore->WriteResource(kResType_Form, layoutId, data.data(), data.size()) != 0) return false;
  if (sourceChangeCount > 0 && database) sourceChangeCount = 0;
  changeCount = 0;
  return true;
}
