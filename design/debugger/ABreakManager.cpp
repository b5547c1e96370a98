#include "design/debugger/ABreakManager.h"

#include <algorithm>

#include "database/VQzDatabase.h"
#include "language/interpreter/DebugHooks.h"
#include "language/interpreter/VQzTokens.h"
#include "language/interpreter/calcblock.h"
#include "platform/fundus/VSystem.h"
#include "resources/CPseudoResManager.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uLONG;

namespace {

constexpr nexa::OsType kBreakListType = nexa::MakeOsType('b', 'r', 'k', 'p');
constexpr nexa::OsType kCatchListType = nexa::MakeOsType('a', 't', 'b', 'l');
constexpr sLONG kBreakListMarker = -3;
constexpr sLONG kCatchListMarker = -4;
constexpr sLONG kLargestMarker = 32767;
constexpr sLONG kLargestSkipCount = 1000;
constexpr uLONG kTicksPerMinute = 3600;

// The list's marker in either byte order: false when it is neither the one expected.
bool BreakManagerReadMarker(ATraceStreamReader& stream, sLONG expected) {
  const size_t start = stream.GetPosition();
  sLONG marker = 0;
  if (!stream.GetLong(marker)) return false;
  if (marker == expected) return true;
  stream.SetPosition(start);
  stream.SetOtherOrder(true);
  if (stream.GetLong(marker) && marker == expected) return true;
  return false;
}

CPseudoResManager* BreakManagerResources(IQzLanguageDatabase* database) {
  auto* qz = dynamic_cast<VQzDatabase*>(database);
  return qz && !qz->IsDialogDatabase() ? qz->GetPseudoResourceManager() : nullptr;
}

}  // namespace

ABreakManager::ABreakManager(IQzLanguageDatabase* database) : fDatabase(database) {}

ABreakManager::~ABreakManager() {
  for (auto& [code, entry] : fCode) code->Release();
  if (fCatchAttention) GiveBackDebugAttention();
}

AMethodIdentity ABreakManager::IdentityOf(const VCodeDescriptor& descriptor) const {
  return AMethodIdentity{descriptor.GetDatabase(), descriptor.GetIdentifier()};
}

bool ABreakManager::MethodExists(const VCodeDescriptor& descriptor) const {
  IQzLanguageDatabase* database = descriptor.GetDatabase();
  if (!database || descriptor.GetIdentifier() == 0) return false;
  return database->HasCodeResource(descriptor.GetIdentifier());
}

sLONG ABreakManager::AddBreakPoint(VCodeDescriptor* descriptor, sLONG line, bool permanent) {
  if (!descriptor) return 0;
  nexa::VRefPtr<VCodeDescriptor> held(descriptor);
  if (!MethodExists(*descriptor) || line < 1) return 0;
  const AMethodIdentity method = IdentityOf(*descriptor);
  for (auto it = fBreaks.rbegin(); it != fBreaks.rend(); ++it)
    if ((*it)->GetLine() == line && IdentityOf(*(*it)->GetCodeDescriptor()) == method) return 0;
  auto desc = std::make_unique<ABreakDesc>(descriptor, line, permanent);
  ABreakDesc& added = *desc;
  fBreaks.push_back(std::move(desc));
  const sLONG number = TakeBreakNumber(added);
  fMethodsWithBreaks.insert(method);
  if (permanent) {
    SetLineMarker(method, sWORD(number), line);
    NotifyBreakListChanged();
    SaveBreakPoints();
  }
  return number;
}

sLONG ABreakManager::TakeBreakNumber(ABreakDesc& desc) {
  // Once renumbered, the list hands out its own numbers, so that adds do not renumber it again
  // until those pass the largest marker too.
  if (fOwnNumbers) desc.SetNumber(++fLastNumber);
  if (desc.GetNumber() > kLargestMarker) RenumberBreakPoints();
  return desc.GetNumber();
}

void ABreakManager::RenumberBreakPoints() {
  std::map<sLONG, sLONG> renumbered;
  sLONG next = 0;
  for (auto& desc : fBreaks) {
    renumbered[desc->GetNumber()] = ++next;
    desc->SetNumber(next);
  }
  fLastNumber = next;
  fOwnNumbers = true;
  // Every marker follows its break point, temporary ones (a pending run to cursor) included.
  for (auto& [code, entry] : fCode)
    for (sLONG n = 1; n <= code->CountLines() + 1; ++n)
      if (const sLONG old = code->GetLineMarker(n); old > 0) {
        const auto found = renumbered.find(old);
        code->SetLineMarker(n, found == renumbered.end() ? 0 : sWORD(found->second));
      }
}

ABreakDesc* ABreakManager::FindBreakPoint(sLONG number) const {
  for (const auto& desc : fBreaks)
    if (desc->GetNumber() == number) return desc.get();
  return nullptr;
}

void ABreakManager::BreakPointsRemoved(const AMethodIdentity& method, sLONG line) {
  // The method keeps its place among those with break points while it has one.
  if (std::none_of(fBreaks.begin(), fBreaks.end(),
                   [&](const auto& d) { return IdentityOf(*d->GetCodeDescriptor()) == method; }))
    fMethodsWithBreaks.erase(method);
  ClearLineMarker(method, line);
  SaveBreakPoints();
  NotifyBreakListChanged();
}

void ABreakManager::RemoveBreakPoint(sLONG number) {
  auto it = std::find_if(fBreaks.begin(), fBreaks.end(), [&](const auto& d) { return d->GetNumber() == number; });
  if (it == fBreaks.end()) return;
  const AMethodIdentity method = IdentityOf(*(*it)->GetCodeDescriptor());
  const sLONG line = (*it)->GetLine();
  fBreaks.erase(it);
  BreakPointsRemoved(method, line);
}

void ABreakManager::RemoveBreakPointsAtLine(VCodeDescriptor* descriptor, sLONG line) {
  if (!descriptor || !MethodExists(*descriptor)) return;
  const AMethodIdentity method = IdentityOf(*descriptor);
  std::erase_if(fBreaks, [&](const auto& d) { return d->GetLine() == line && IdentityOf(*d->GetCodeDescriptor()) == method; });
  BreakPointsRemoved(method, line);
}

void ABreakManager::RemoveAllBreakPoints() {
  fBreaks.clear();
  fMethodsWithBreaks.clear();
  for (auto& [code, entry] : fCode)
    for (sLONG n = 1; n <= code->CountLines() + 1; ++n)
      if (code->GetLineMarker(n) > 0 || n == code->CountLines() + 1) code->SetLineMarker(n, 0);
  SaveBreakPoints();
  NotifyBreakListChanged();
}

void ABreakManager::RemoveIfTemporary(sLONG number) {
  if (ABreakDesc* desc = FindBreakPoint(number); desc && !desc->IsPermanent()) RemoveBreakPoint(number);
}

void ABreakManager::MoveBreakPoints(const std::vector<std::pair<sLONG, sLONG>>& moves) {
  std::map<ABreakDesc*, sLONG> moving;
  for (const auto& [number, line] : moves)
    if (ABreakDesc* desc = FindBreakPoint(number); desc && desc->IsPermanent() && line >= 1 && desc->GetLine() != line)
      moving[desc] = line;
  if (moving.empty()) return;
  // Where each break of the list ends, against which the moves are checked (two breaks may
  // swap lines, or one take the line another leaves).
  auto endLine = [&](ABreakDesc* desc) {
    const auto found = moving.find(desc);
    return found == moving.end() ? desc->GetLine() : found->second;
  };
  std::vector<std::pair<ABreakDesc*, sLONG>> accepted;
  for (const auto& entry : moving) {
    // Plain names: not every compiler lets a lambda capture a structured binding yet.
    ABreakDesc* const desc = entry.first;
    const sLONG line = entry.second;
    const AMethodIdentity method = IdentityOf(*desc->GetCodeDescriptor());
    const bool taken = std::any_of(fBreaks.begin(), fBreaks.end(), [&](const auto& d) {
      return d.get() != desc && endLine(d.get()) == line && IdentityOf(*d->GetCodeDescriptor()) == method;
    });
    if (!taken) accepted.emplace_back(desc, line);
  }
  if (accepted.empty()) return;
  // Every old marker goes before any new one is written.
  for (const auto& [desc, line] : accepted) ClearLineMarker(IdentityOf(*desc->GetCodeDescriptor()), desc->GetLine());
  for (const auto& [desc, line] : accepted) desc->SetLine(line);
  for (const auto& [desc, line] : accepted)
    SetLineMarker(IdentityOf(*desc->GetCodeDescriptor()), sWORD(desc->GetNumber()), line);
  SaveBreakPoints();
  NotifyBreakListChanged();
}

bool ABreakManager::ApplyBreakPointEdit(sLONG number, bool disabled, sLONG skipCount) {
  ABreakDesc* desc = FindBreakPoint(number);
  if (!desc) return false;
  if (desc->IsDisabled() != disabled) desc->ToggleDisabled();
  if (!desc->IsPermanent()) {
    desc->MakePermanent();
    const AMethodIdentity method = IdentityOf(*desc->GetCodeDescriptor());
    fMethodsWithBreaks.insert(method);
    SetLineMarker(method, sWORD(number), desc->GetLine());
  }
  desc->SetSkipCount(sWORD(std::clamp<sLONG>(skipCount, 0, kLargestSkipCount)));
  SaveBreakPoints();
  NotifyBreakListChanged();
  return true;
}

void ABreakManager::ToggleBreakPointEnabled(sLONG number) {
  ABreakDesc* desc = FindBreakPoint(number);
  if (!desc) return;
  desc->ToggleDisabled();
  SaveBreakPoints();
  NotifyBreakListChanged();
}

bool ABreakManager::SetBreakPointCondition(sLONG number, nexa::VString& ioText) {
  ABreakDesc* desc = FindBreakPoint(number);
  if (!desc) return false;
  desc->SetConditionText(ioText);
  SaveBreakPoints();
  return true;
}

bool ABreakManager::SetBreakPointSkipCount(sLONG number, sWORD count) {
  ABreakDesc* desc = FindBreakPoint(number);
  if (!desc) return false;
  desc->SetSkipCount(count);
  SaveBreakPoints();
  return true;
}

void ABreakManager::GetBreakPointsOfMethod(VCodeDescriptor* descriptor, std::vector<sLONG>& lines,
                                           std::vector<sWORD>& numbers, std::vector<bool>& disabled) const {
  lines.clear();
  numbers.clear();
  disabled.clear();
  if (!descriptor) return;
  const AMethodIdentity method = IdentityOf(*descriptor);
  for (auto it = fBreaks.rbegin(); it != fBreaks.rend(); ++it) {
    const ABreakDesc& desc = **it;
    if (!desc.IsPermanent() || IdentityOf(*desc.GetCodeDescriptor()) != method) continue;
    lines.push_back(desc.GetLine());
    numbers.push_back(sWORD(desc.GetNumber()));
    disabled.push_back(desc.IsDisabled());
  }
}

sLONG ABreakManager::GetBreakPointNumberAt(const AMethodIdentity& method, sLONG line) const {
  if (!fMethodsWithBreaks.contains(method)) return 0;
  for (const auto& desc : fBreaks)
    if (desc->GetLine() == line && IdentityOf(*desc->GetCodeDescriptor()) == method) return desc->GetNumber();
  return 0;
}

void ABreakManager::RegisterCode(const AMethodIdentity& method, VQzTokens* code) {
  if (!code) return;
  auto found = fCode.find(code);
  if (found != fCode.end()) {
    ++found->second.count;
    return;
  }
  code->Retain();
  fCode[code] = CodeEntry{method, 1};
  ApplyLineMarkers(method, code);
}

void ABreakManager::UnregisterCode(VQzTokens* code) {
  auto found = fCode.find(code);
  if (found == fCode.end()) return;
  if (--found->second.count > 0) return;
  const AMethodIdentity method = found->second.method;
  fCode.erase(found);
  code->Release();
  if (!fMethodsWithBreaks.contains(method)) return;
  std::vector<sLONG> temporary;
  for (const auto& desc : fBreaks)
    if (!desc->IsPermanent() && IdentityOf(*desc->GetCodeDescriptor()) == method) temporary.push_back(desc->GetNumber());
  for (sLONG number : temporary) RemoveBreakPoint(number);
}

void ABreakManager::ApplyLineMarkers(const AMethodIdentity& method, VQzTokens* code) const {
  if (!fMethodsWithBreaks.contains(method)) return;
  for (const auto& desc : fBreaks)
    if (desc->IsPermanent() && IdentityOf(*desc->GetCodeDescriptor()) == method)
      code->SetLineMarker(desc->GetLine(), sWORD(desc->GetNumber()));
}

void ABreakManager::SetLineMarker(const AMethodIdentity& method, sWORD value, sLONG line) {
  for (auto& [code, entry] : fCode)
    if (entry.method == method) code->SetLineMarker(line, value);
}

void ABreakManager::ClearLineMarker(const AMethodIdentity& method, sLONG line) {
  for (auto& [code, entry] : fCode) {
    if (entry.method != method) continue;
    if (line == code->CountLines() + 1 || code->GetLineMarker(line) > 0) code->SetLineMarker(line, 0);
  }
}

ACatchDesc* ABreakManager::AddCommandCatch(sLONG command) {
  auto desc = std::make_unique<ACatchCommand>(command);
  ACatchDesc* added = desc.get();
  AddCatch(std::move(desc));
  return added;
}

sLONG ABreakManager::AddCatch(std::unique_ptr<ACatchDesc> catchDesc) {
  if (!catchDesc) return 0;
  const sLONG number = catchDesc->GetNumber();
  fCatches.push_back(std::move(catchDesc));
  UpdateCatchAttention();
  SaveCatches();
  NotifyCatchListChanged();
  return number;
}

bool ABreakManager::SetCatchCondition(sLONG number, nexa::VString& ioText) {
  for (auto& desc : fCatches)
    if (desc->GetNumber() == number) {
      desc->SetConditionText(ioText);
      SaveCatches();
      NotifyCatchListChanged();
      return true;
    }
  return false;
}

void ABreakManager::ToggleCatchEnabled(sLONG number) {
  for (auto& desc : fCatches)
    if (desc->GetNumber() == number) {
      desc->ToggleDisabled();
      SaveCatches();
      NotifyCatchListChanged();
      return;
    }
}

void ABreakManager::RemoveCatch(sLONG number) {
  const size_t before = fCatches.size();
  std::erase_if(fCatches, [&](const auto& d) { return d->GetNumber() == number; });
  if (fCatches.size() == before) return;
  UpdateCatchAttention();
  SaveCatches();
  NotifyCatchListChanged();
}

void ABreakManager::RemoveAllCatches() {
  fCatches.clear();
  UpdateCatchAttention();
  SaveCatches();
  NotifyCatchListChanged();
}

void ABreakManager::ReplaceCatch(sLONG number, std::unique_ptr<ACatchDesc> catchDesc) {
  if (!catchDesc) return;
  for (auto& desc : fCatches)
    if (desc->GetNumber() == number) {
      catchDesc->SetNumber(number);
      desc = std::move(catchDesc);
      SaveCatches();
      NotifyCatchListChanged();
      return;
    }
}

ACatchDesc* ABreakManager::FindFiringCatch(const ATraceLevel& level) {
  if (fCatches.empty() || !level.state || level.state->currentLine > level.state->lineCount) return nullptr;
  for (auto it = fCatches.rbegin(); it != fCatches.rend(); ++it) {
    ACatchDesc& desc = **it;
    if (!desc.IsDisabled() && desc.Matches(level) && desc.ShouldStop(level)) return &desc;
  }
  return nullptr;
}

void ABreakManager::UpdateCatchAttention() {
  const bool wanted = !fCatches.empty();
  if (wanted == fCatchAttention) return;
  fCatchAttention = wanted;
  if (wanted) TakeDebugAttention(); else GiveBackDebugAttention();
}

void ABreakManager::NotifyBreakListChanged() {
  ++fBreakChanges;
  for (IBreakListener* listener : fListeners) listener->BreakListChanged(*this);
}

void ABreakManager::NotifyCatchListChanged() {
  ++fCatchChanges;
  for (IBreakListener* listener : fListeners) listener->CatchListChanged(*this);
}

void ABreakManager::WriteBreakList(ATraceStreamWriter& stream) const {
  stream.PutLong(kBreakListMarker);
  const auto permanent = std::count_if(fBreaks.begin(), fBreaks.end(), [](const auto& d) { return d->IsPermanent(); });
  stream.PutLong(sLONG(permanent));
  for (const auto& desc : fBreaks)
    if (desc->IsPermanent()) desc->WriteToStream(stream);
}

void ABreakManager::WriteCatchList(ATraceStreamWriter& stream) const {
  stream.PutLong(kCatchListMarker);
  stream.PutLong(sLONG(fCatches.size()));
  for (const auto& desc : fCatches) {
    stream.PutTag(desc->GetKindTag());
    desc->WriteToStream(stream);
  }
}

sLONG ABreakManager::ReadBreakList(const uint8_t* data, size_t size) {
  for (auto& [code, entry] : fCode)
    for (sLONG n = 1; n <= code->CountLines() + 1; ++n)
      if (code->GetLineMarker(n) > 0) code->SetLineMarker(n, 0);
  fBreaks.clear();
  fMethodsWithBreaks.clear();
  ATraceStreamReader stream(data, size);
  sLONG error = 0;
  sLONG count = 0;
  if (!BreakManagerReadMarker(stream, kBreakListMarker)) {
    error = kTraceListBadMarker;
  } else if (!stream.GetLong(count) || count < 0) {
    error = kTraceListBadData;
  }
  for (sLONG i = 0; error == 0 && i < count; ++i) {
    auto desc = std::make_unique<ABreakDesc>();
    bool readError = false;
    if (!desc->ReadFromStream(stream)) {
      error = kTraceListBadData;
      break;
    }
    nexa::VRefPtr<VCodeDescriptor> descriptor =
        nexa::VRefPtr<VCodeDescriptor>::Adopt(NewCodeDescriptorFromStream(stream, fDatabase, &readError));
    if (readError) {
      error = kTraceListBadData;
      break;
    }
    // A break point of a method that is gone, or of a kind of code not known, is dropped.
    if (!descriptor || !MethodExists(*descriptor)) continue;
    auto made = std::make_unique<ABreakDesc>(descriptor.Get(), desc->GetLine(), true);
    // The common part (condition, skips, state) goes over as it was read.
    ATraceStreamWriter copy;
    desc->ATraceDesc::WriteToStream(copy);
    ATraceStreamReader again(copy.GetBytes().data(), copy.GetBytes().size());
    made->ATraceDesc::ReadFromStream(again);
    ABreakDesc& added = *made;
    fBreaks.push_back(std::move(made));
    TakeBreakNumber(added);
    fMethodsWithBreaks.insert(IdentityOf(*added.GetCodeDescriptor()));
  }
  if (error != 0) {
    fBreaks.clear();
    fMethodsWithBreaks.clear();
  }
  for (auto& [code, entry] : fCode) ApplyLineMarkers(entry.method, code);
  NotifyBreakListChanged();
  return error;
}

sLONG ABreakManager::ReadCatchList(const uint8_t* data, size_t size) {
  fCatches.clear();
  ATraceStreamReader stream(data, size);
  sLONG error = 0;
  sLONG count = 0;
  if (!BreakManagerReadMarker(stream, kCatchListMarker)) {
    error = kTraceListBadMarker;
  } else if (!stream.GetLong(count) || count < 0) {
    error = kTraceListBadData;
  }
  for (sLONG i = 0; error == 0 && i < count; ++i) {
    uint32_t tag = 0;
    std::unique_ptr<ACatchDesc> desc;
    if (!stream.GetTag(tag) || !(desc = NewCatchDescByTag(tag))) {
      error = kTraceListBadData;
      break;
    }
    if (!desc->ReadFromStream(stream)) {
      // An expression of length 0 is dropped; any other failure ends the load.
      if (tag == kCatchTagExpression) continue;
      error = kTraceListBadData;
      break;
    }
    fCatches.push_back(std::move(desc));
  }
  if (error != 0) fCatches.clear();
  UpdateCatchAttention();
  NotifyCatchListChanged();
  return error;
}

sLONG ABreakManager::UserResourceID() const { return 1; }

CPseudoResManager* ABreakManager::GetUserResources() const { return BreakManagerResources(fDatabase); }

void ABreakManager::SaveList(nexa::OsType type, void (ABreakManager::*write)(ATraceStreamWriter&) const) {
  CPseudoResManager* resources = fLoading ? nullptr : BreakManagerResources(fDatabase);
  if (!resources) return;
  ATraceStreamWriter stream;
  (this->*write)(stream);
  resources->WriteResource(type, UserResourceID(), stream.GetBytes().data(), stream.GetBytes().size());
}

sLONG ABreakManager::LoadList(nexa::OsType type, sLONG (ABreakManager::*read)(const uint8_t*, size_t)) {
  CPseudoResManager* resources = BreakManagerResources(fDatabase);
  std::vector<nexa::uBYTE> data;
  fLoading = true;
  // No list stored reads as an empty one.
  const bool stored = resources && resources->GetResource(type, UserResourceID(), data);
  const sLONG error = (this->*read)(stored ? data.data() : nullptr, stored ? data.size() : 0);
  fLoading = false;
  return stored ? error : 0;
}

void ABreakManager::SaveBreakPoints() { SaveList(kBreakListType, &ABreakManager::WriteBreakList); }
void ABreakManager::SaveCatches() { SaveList(kCatchListType, &ABreakManager::WriteCatchList); }
sLONG ABreakManager::LoadBreakPoints() { return LoadList(kBreakListType, &ABreakManager::ReadBreakList); }
sLONG ABreakManager::LoadCatches() { return LoadList(kCatchListType, &ABreakManager::ReadCatchList); }

void ABreakManager::Reset() {
  fBreaks.clear();
  fMethodsWithBreaks.clear();
  for (auto& [code, entry] : fCode) code->Release();
  fCode.clear();
  fListeners.clear();
}

void ABreakManager::CountStatement() {
  ++fStatements;
  const uLONG now = nexa::VSystem::GetCurrentTicks();
  if (now - fMinuteStart > kTicksPerMinute) {
    fStatementsLastMinute = fStatements;
    fStatements = 0;
    fMinuteStart = now;
  }
}
