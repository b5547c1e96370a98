#include "design/VComment.h"

#include <cstring>
#include <vector>

#include "database/VQzDatabase.h"
#include "platform/tagwork/VSpanTextParser.h"
#include "resources/CPseudoResManager.h"

using namespace nexa;

namespace {
constexpr char kSignature[4] = {'C', 'M', 'T', '2'};
}

VComment::VComment(VQzDatabase& database, OsType kind, sLONG id, bool readOnly)
    : fDatabase(database), fKind(kind), fID(id), fReadOnly(readOnly) {
  std::vector<uBYTE> bytes;
  CPseudoResManager* resources = database.GetPseudoResourceManager();
  if (resources && resources->GetResource(kind, id, bytes) && bytes.size() >= sizeof kSignature &&
      std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0) {
    const std::string text(reinterpret_cast<const char*>(bytes.data()) + sizeof kSignature, bytes.size() - sizeof kSignature);
    fText.FromUTF8(text);
  }
}

void VComment::GetText(VString& out, sLONG format) const {
  out = fText;
  if (format != kPlainText || fText.IsEmpty()) return;
  std::vector<VTextStyle> styles;
  std::vector<VTextReference> references;
  VString plain;
  if (VSpanTextParser::Get()->Parse(fText, plain, styles, references)) out = plain;
}

void VComment::SetText(const VString& text) { fText = text; }

bool VComment::Save() {
  CPseudoResManager* resources = fDatabase.GetPseudoResourceManager();
  if (fReadOnly || !resources) return false;
  const std::string text = fText.ToUTF8();
  std::vector<uBYTE> bytes(kSignature, kSignature + sizeof kSignature);
  bytes.insert(bytes.end(), text.begin(), text.end());
  return resources->WriteResource(fKind, fID, bytes.data(), bytes.size()) == 0;
}

VRefPtr<VComment> VCommentManager::CreateComment(VQzDatabase& database, OsType kind, sLONG id, bool readOnly) {
  if (id <= 0) return VRefPtr<VComment>();
  return VRefPtr<VComment>::Adopt(new VComment(database, kind, id, readOnly));
}
