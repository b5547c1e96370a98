#include "design/formwizard/AButtonFamily.h"

#include <cstring>
#include <memory>

#include "design/LegacyRecord.h"
#include "design/formwizard/WizardResources.h"
#include "resources/VResourceChain.h"

using namespace nexa;

namespace {

constexpr OsType kBFActionsType = MakeOsType('F', 'G', 'a', '#');
constexpr OsType kBFFamilyType = MakeOsType('F', 'G', 'b', '#');
constexpr sLONG kBFActionListID = 851;

struct BFActionList {
  sLONG uses = 0;
  std::vector<AActionEntry> entries;
};
BFActionList gBFActions;

// A length-prefixed string at `at`, moving it past; false when it runs past the record.
bool BFReadString(const LegacyRecord& record, sLONG& at, VString& out) {
  sLONG end = 0;
  if (!record.PString(at, out, &end)) return false;
  at = end;
  return true;
}

}  // namespace

// --- actions --------------------------------------------------------------------------------------

bool ParseActionList(const std::vector<uBYTE>& data, std::vector<AActionEntry>& out) {
  out.clear();
  const LegacyRecord record(data.data(), sLONG(data.size()));
  if (record.Length() < 6) return false;
  const sWORD count = record.Word(4);
  if (count < 0) return false;
  sLONG at = 6;
  for (sWORD i = 0; i < count; ++i) {
    if (at + 14 > record.Length()) return false;
    AActionEntry e;
    e.action = record.Word(at);
    e.code = record.Word(at + 2);
    e.methodCode = record.Word(at + 4);
    e.flags = uWORD(record.Word(at + 6));
    e.shortcut = record.Byte(at + 8);
    e.keyCode = record.Byte(at + 9);
    e.modifiers = uWORD(record.Word(at + 10));
    const sLONG length = uWORD(record.Word(at + 12));
    at += 14;
    if (at + length > record.Length() || !MacStringToVString(record.Data() + at, length, e.source)) return false;
    at += length;
    if (!BFReadString(record, at, e.objectName) || !BFReadString(record, at, e.title) || !BFReadString(record, at, e.tip))
      return false;
    out.push_back(std::move(e));
  }
  return true;
}

void AcquireActionList() {
  if (gBFActions.uses++ > 0) return;
  std::vector<uBYTE> data;
  // A damaged list offers no action: buttons are then made without one.
  if (!GetBuiltInResource(kBFActionsType, kBFActionListID, data) || !ParseActionList(data, gBFActions.entries))
    gBFActions.entries.clear();
}

const std::vector<AActionEntry>& GetAcquiredActions() {
  static const std::vector<AActionEntry> kNone;
  return gBFActions.uses > 0 ? gBFActions.entries : kNone;
}

void ReleaseActionList() {
  if (gBFActions.uses > 0 && --gBFActions.uses == 0) gBFActions.entries.clear();
}

const AActionEntry* FindAction(sWORD action) {
  if (gBFActions.uses == 0) return nullptr;
  for (const AActionEntry& e : gBFActions.entries)
    if (e.action == action) return &e;
  return nullptr;
}

VString GetActionTitle(sWORD action) {
  AcquireActionList();
  const AActionEntry* e = FindAction(action);
  VString title = e ? e->title : VString();
  ReleaseActionList();
  return title;
}

AButtonAction::AButtonAction(sWORD action) : fAction(action) {
  AcquireActionList();
  fEntry = FindAction(action);
}

AButtonAction::~AButtonAction() { ReleaseActionList(); }

// --- button layouts ---------------------------------------------------------------------------------

sWORD GetButtonLayoutFamily(const std::vector<uBYTE>& layout) { return GetRecordWord(layout, 0); }
sWORD GetButtonLayoutPlacement(const std::vector<uBYTE>& layout) { return GetRecordWord(layout, 2); }

std::vector<AButtonLayoutEntry> GetButtonLayoutEntries(const std::vector<uBYTE>& layout) {
  std::vector<AButtonLayoutEntry> entries;
  const sWORD count = GetRecordWord(layout, 4);
  for (sWORD i = 0; i < count; ++i) {
    const size_t at = kButtonLayoutHeader + size_t(i) * kButtonLayoutEntrySize;
    if (at + kButtonLayoutEntrySize > layout.size()) break;
    AButtonLayoutEntry e;
    e.action = GetRecordWord(layout, at);
    e.withTitle = GetRecordWord(layout, at + 2) != 0;
    GetRecordString(layout, at + 4, kButtonLayoutEntrySize - 4, e.title);
    entries.push_back(std::move(e));
  }
  return entries;
}

std::vector<uBYTE> BuildButtonLayout(sLONG kind, const std::vector<uBYTE>& source, bool projectForm) {
  std::vector<uBYTE> layout(kButtonLayoutHeader, 0);
  SetRecordWord(layout, 0, GetButtonLayoutFamily(source));
  SetRecordWord(layout, 2, GetButtonLayoutPlacement(source));
  AcquireActionList();
  sWORD copied = 0;
  const sWORD count = GetRecordWord(source, 4);
  for (sWORD i = 0; i < count; ++i) {
    const size_t at = kButtonLayoutHeader + size_t(i) * kButtonLayoutEntrySize;
    if (at + kButtonLayoutEntrySize > source.size()) break;
    const AActionEntry* action = FindAction(GetRecordWord(source, at));
    if (!action || !action->OfferedFor(kind, projectForm)) continue;
    layout.insert(layout.end(), source.begin() + long(at), source.begin() + long(at + kButtonLayoutEntrySize));
    ++copied;
  }
  ReleaseActionList();
  SetRecordWord(layout, 4, copied);
  return layout;
}

// --- families ---------------------------------------------------------------------------------------

bool ParseButtonFamily(const std::vector<uBYTE>& data, std::vector<AFamilyButton>& out) {
  out.clear();
  const LegacyRecord record(data.data(), sLONG(data.size()));
  const sLONG header = sLONG(kFamilyHeaderWords) * 2;
  if (record.Length() < header) return false;
  const sWORD count = record.Word(sLONG(kFamilyCount) * 2);
  if (count < 0) return false;
  sLONG at = header;
  for (sWORD i = 0; i < count; ++i) {
    if (at + 8 > record.Length()) return false;
    AFamilyButton b;
    b.action = record.Word(at);
    b.kind = record.Word(at + 2);
    b.number = record.Long(at + 4);
    at += 8;
    if (!BFReadString(record, at, b.title) || !BFReadString(record, at, b.format)) return false;
    out.push_back(std::move(b));
  }
  return true;
}

AButtonFamily::AButtonFamily(std::vector<uBYTE> record, const VString& name, std::vector<AFamilyButton> buttons)
    : fRecord(std::move(record)), fName(name), fButtons(std::move(buttons)) {}

sWORD AButtonFamily::GetWord(AFamilyWord word) const { return GetRecordWord(fRecord, size_t(word) * 2); }

const AFamilyButton* AButtonFamily::FindButton(sWORD action) const {
  for (const AFamilyButton& b : fButtons)
    if (b.action == action) return &b;
  return nullptr;
}

sWORD AButtonFamily::NextAction(sWORD action) const {
  for (size_t i = 0; i + 1 < fButtons.size(); ++i)
    if (fButtons[i].action == action) return fButtons[i + 1].action;
  return action;
}

sWORD AButtonFamily::PreviousAction(sWORD action) const {
  for (size_t i = 0; i < fButtons.size(); ++i)
    if (fButtons[i].action == action) return i == 0 ? action : fButtons[i - 1].action;
  return fButtons.empty() ? action : fButtons.back().action;
}

void AButtonFamily::ValidateAction(sWORD& action) const {
  if (FindButton(action)) return;
  sWORD below = 0;
  for (const AFamilyButton& b : fButtons)
    if (b.action < action && b.action > below) below = b.action;
  action = below;
}

AButtonFamily* NewButtonFamily(sWORD id) {
  std::vector<uBYTE> data;
  VString name;
  std::vector<AFamilyButton> buttons;
  if (!GetBuiltInResource(kBFFamilyType, id, data, &name) || !ParseButtonFamily(data, buttons)) return nullptr;
  return new AButtonFamily(std::move(data), name, std::move(buttons));
}

std::vector<sWORD> ListButtonFamilies() {
  std::vector<sWORD> ids;
  VResourceChain* chain = GetBuiltInResources();
  if (!chain) return ids;
  const sWORD count = chain->CountResources(kBFFamilyType);
  for (sWORD i = 1; i <= count; ++i) {
    std::vector<uBYTE> data;
    sWORD id = 0;
    if (chain->GetIndexedResource(kBFFamilyType, i, data, &id)) ids.push_back(id);
  }
  return ids;
}

sLONG FindFamilyResourceId(const VString& name) {
  VResourceChain* chain = GetBuiltInResources();
  std::vector<uBYTE> data;
  sWORD id = 0;
  if (!chain || !chain->GetNamedResource(kBFFamilyType, name, data, &id)) return -192;
  return uWORD(id);
}
