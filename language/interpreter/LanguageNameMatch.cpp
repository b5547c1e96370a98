#include "language/interpreter/LanguageNameMatch.h"

#include "platform/fundus/VIntlMgr.h"

using namespace nexa;

bool HasLanguageWildcard(const VString& text) {
  return text.View().find(VIntlMgr::GetCurrentMgr()->GetWildChar()) != std::u16string_view::npos;
}
