#include "design/RuntimeFormDefinition.h"

#include <algorithm>
#include <cstring>

#include "design/LayoutChunkIO.h"
#include "design/LayoutObject.h"
#include "design/LayoutObjectIterator.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutPageList.h"
#include "design/VLayoutStreamContext.h"
#include "forms/records/VFormRecords.h"

using namespace nexa;

namespace {

constexpr sLONG kRuntimeFormMinPageChunk = 10;

void DisposeChain(VObjectRecord* r) {
  while (r) {
    VObjectRecord* next = r->next;
    DisposeObjectRecord(r);
    r = next;
  }
}

class RuntimeReader : public VLayoutReadContext {
 public:
  explicit RuntimeReader(VLayoutDocument* d) : VLayoutReadContext(d) {
    list = [](IFFGroupContext* c) { return IFFReadList(c, c->frame); };
    prop = IFFIgnoreGroup;
    cat = IFFIgnoreGroup;
    form = [](IFFGroupContext* c) { return static_cast<RuntimeReader*>(c->frame)->ReadForm(c); };
    properties.styleIndex = 0;
  }
  ~RuntimeReader() override {
    DisposeChain(first);
    if (definition) DisposeFormDefinition(definition, true);
  }

  VFormRecord* definition = nullptr;
  VObjectRecord* first = nullptr;  // the chain of the page being read
  VObjectRecord* last = nullptr;

 private:
  sLONG ReadForm(IFFGroupContext* context);
  sLONG ReadChunks(IFFGroupContext* group);
  void LinkGroup(VObjectRecord* groupRecord);
  void Append(VObjectRecord* r) {
    r->next = nullptr;
    if (last)
      last->next = r;
    else
      first = r;
    last = r;
  }
};

sLONG RuntimeReader::ReadForm(IFFGroupContext* context) {
  bool objectGroup = context->subtype == LayoutTag("OBJG");
  if (context->subtype != LayoutTag("LAYO") && !objectGroup) return 0;
  // As the design reader: the layout's form counts as a level.
  if (nesting > kMaxLayoutNesting) return kIFFBadIFF;
  IFFGroupContext group;
  sLONG err = IFFOpenReadGroup(context, &group);
  if (err != 0) return err;
  VObjectRecord* before = last;
  ++nesting;
  err = ReadChunks(&group);
  --nesting;
  IFFCloseReadGroup(&group);
  // The group's record is the one read just before its members.
  if (objectGroup && before && before->kind == kRecordGroup) LinkGroup(before);
  return err;
}

// Radio buttons of a group point to the group; grouped list boxes share one scroll bar, shown by
// the right-most, which ends the group.
void RuntimeReader::LinkGroup(VObjectRecord* groupRecord) {
  ++document->listBoxGroupCounter;
  VListBoxRecord* previous = nullptr;
  VListBoxRecord* rightmost = nullptr;
  VObjectRecord* beforeRightmost = groupRecord;
  for (VObjectRecord* r = groupRecord->next, *prior = groupRecord; r; prior = r, r = r->next) {
    if (r->kind == kRecordActive) {
      auto* active = static_cast<VActiveObjectRecord*>(r);
      if (active->controlKind == 3 || active->controlKind == 9 || active->controlKind == 20)
        active->groupRecord = groupRecord;
    } else if (r->kind == kRecordListBox && static_cast<VListBoxRecord*>(r)->grouped) {
      auto* box = static_cast<VListBoxRecord*>(r);
      box->groupNumber = document->listBoxGroupCounter;
      box->scrollBar = false;
      box->scrollLink = previous;
      previous = box;
      if (!rightmost || box->bounds.right > rightmost->bounds.right) {
        rightmost = box;
        beforeRightmost = prior;
      }
    }
  }
  if (!rightmost) return;
  if (rightmost != last) {
    beforeRightmost->next = rightmost->next;
    Append(rightmost);
  }
  previous = nullptr;
  for (VObjectRecord* r = groupRecord->next; r; r = r->next) {
    if (r->kind != kRecordListBox || !static_cast<VListBoxRecord*>(r)->grouped) continue;
    static_cast<VListBoxRecord*>(r)->scrollLink = previous;
    previous = static_cast<VListBoxRecord*>(r);
  }
  rightmost->scrollBar = true;
}

sLONG RuntimeReader::ReadChunks(IFFGroupContext* group) {
  for (;;) {
    sLONG tag = IFFGetFormChunkHeader(group);
    if (tag == kIFFEndMark) return 0;
    if (tag < 0) return tag;
    if (tag == 0) continue;
    LayoutChunkReader chunk(group);
    sLONG err = 0;
    if (tag == LayoutTag("Vers")) {
      chunk.Word(version);
    } else if (tag == LayoutTag("FLAG")) {
      properties.ReadFlags(chunk, version, true);
      if (document->fromResourceChain) properties.styleIndex = 6;
    } else if (tag == LayoutTag("Rfor")) {
      // Only the menu bar of the form record matters at run time.
      VFormProperties record;
      if (record.ReadFormRecord(chunk) == 0) properties.menuBarId = record.menuBarId;
      chunk = LayoutChunkReader(group);
    } else if (tag == LayoutTag("PAG#")) {
      sWORD lastPage = 0;
      chunk.Word(lastPage);
      if (chunk.Error() == 0 && (lastPage < 0 || sLONG8(lastPage + 1) * kRuntimeFormMinPageChunk > group->bound - group->position))
        return kIFFBadForm;
      if (chunk.Error() == 0) {
        if (definition) DisposeFormDefinition(definition, true);
        DisposeChain(first);
        first = last = nullptr;
        definition = NewFormRecord();
        definition->pages.resize(size_t(lastPage) + 1);
        definition->eventMask = properties.eventMask;
        for (int i = 1; i <= 9; ++i) definition->options[i - 1] = properties.option[i] ? 1 : 0;
        definition->modificationCount = properties.modificationCount;
        pageCounter = 0;
      }
    } else if (tag == LayoutTag("PAGE")) {
      if (!definition || pageCounter >= sLONG(definition->pages.size()) || nesting > 1) return kIFFBadForm;
      definition->pages[size_t(pageCounter)] = {first, first ? last : nullptr};
      ++pageCounter;
      first = last = nullptr;
    } else if (ReadSpecChunk(tag, chunk)) {
    } else if (tag == LayoutTag("Calc") || tag == LayoutTag("DfPr") || tag == LayoutTag("DfSt")) {
      if (last && last->kind == kRecordActive) {
        auto* active = static_cast<VActiveObjectRecord*>(last);
        std::vector<uBYTE> data(size_t(chunk.BytesLeft()));
        chunk.Bytes(data.data(), sLONG(data.size()));
        if (chunk.Error() == 0) {
          if (tag == LayoutTag("Calc"))
            active->calculationTokens = std::move(data);
          else if (active->controlKind == 11)
            active->defaultValuesData = std::move(data);
        }
      }
    } else if (IsObjectChunkTag(tag)) {
      sLONG kind = 0;
      LayoutObject* object = NewLayoutObjectForTag(tag, document, &kind);
      err = object->ReadFromStream(*this, chunk);
      if (err == 0) {
        object->UpgradeFromVersion(version);
        if (properties.styleIndex != 0 && object->rendererKind == 0) object->SetRendererKind(properties.styleIndex);
        VObjectRecord* record = object->NewObjectRecord();
        if (record)
          Append(record);
        else
          err = -36;
      }
      delete object;
    }
    if (err == 0) err = chunk.Error();
    if (err != 0) return err;
  }
}

// Completes the form record from the form's properties.
void FillFormRecord(VFormRecord& r, const VFormProperties& p) {
  r.eventMask = p.eventMask;
  r.minWidth = p.sizeLimits[0];
  r.maxWidth = std::max(p.sizeLimits[1], p.sizeLimits[0]);
  r.minHeight = p.sizeLimits[2];
  r.maxHeight = std::max(p.sizeLimits[3], p.sizeLimits[2]);
  r.widthProperty = p.formHorizontalSize;
  r.heightProperty = p.formVerticalSize;
  r.sizeAnchorName = p.sizeStringName;
  r.secondText = p.secondText;
  r.styleIndex = p.styleIndex;
  r.inheritedTable = p.inheritedTable;
  r.inheritedName = p.inheritedName;
  r.menuBar = p.menuBarId;
  // The layout keeps them as its fourth, second and third options.
  r.resizable = p.option[4] ? 1 : 0;
  r.fixedWidth = p.option[2] ? 1 : 0;
  r.fixedHeight = p.option[3] ? 1 : 0;
  r.geometryStamp = nexa::uLONG(p.modificationCount);
  if (r.inheritedName.GetLength() > 31) r.inheritedName.Truncate(31);
}

// A legacy layout: the objects of the design document's pages become the records.
bool ConvertLegacyLayout(VLayoutDocument& document, const std::vector<uBYTE>& data, VFormRecord*& out, sLONG* outError) {
  sLONG err = document.LoadFromBytes(data, -1);
  if (err != 0 || !document.pageList) {
    if (outError) *outError = err ? err : kIFFBadForm;
    return false;
  }
  VFormRecord* definition = NewFormRecord();
  definition->pages.resize(size_t(document.CountPages()) + 1);
  for (sLONG page = 0; page <= document.CountPages(); ++page) {
    for (LayoutObjectIterator it(document.GetPageFirstObject(page), false, true, false); LayoutObject* o = it.GetCurrent();
         it.Advance())
      if (VObjectRecord* record = o->NewObjectRecord()) AppendRecordToPage(*definition, page, record);
  }
  FillFormRecord(*definition, document.properties);
  for (int i = 1; i <= 9; ++i) definition->options[i - 1] = document.properties.option[i] ? 1 : 0;
  out = definition;
  return true;
}

}  // namespace

bool ConvertLayout(VLayoutDocument& document, const std::vector<uBYTE>& data, VFormRecord*& out, sLONG* outError) {
  out = nullptr;
  if (outError) *outError = 0;
  if (data.empty()) return false;
  bool chunked = data.size() >= 4 && (std::memcmp(data.data(), "FORM", 4) == 0 || std::memcmp(data.data(), "MROF", 4) == 0);
  if (!chunked) return ConvertLegacyLayout(document, data, out, outError);
  VHandle handle = VMemory::NewHandleFromData(data.data(), data.size());
  if (!handle) return false;
  IFFFile* file = IFFOpenMemoryFile(handle, 0);
  RuntimeReader reader(&document);
  sLONG result = IFFReadFile(file, &reader);
  IFFCloseFile(file);
  VMemory::DisposeHandle(handle);
  if (result == kIFFDone || result == kIFFEndMark) result = 0;
  if (result == 0 && !reader.definition) result = kIFFBadForm;
  if (outError) *outError = result;
  if (result != 0) return false;
  FillFormRecord(*reader.definition, reader.properties);
  out = reader.definition;
  reader.definition = nullptr;
  return true;
}

VFormRecord* BuildRuntimeFormDefinition(VQzDatabase* database, VDBQzTableProxy* table, sLONG formKey, sLONG layoutId,
                                        const std::vector<uBYTE>& data, sLONG* outError) {
  auto* document = new VLayoutDocument(table, formKey, layoutId, database);
  VFormRecord* definition = nullptr;
  ConvertLayout(*document, data, definition, outError);
  document->Release();
  return definition;
}
