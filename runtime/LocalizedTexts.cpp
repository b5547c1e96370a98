#include "runtime/LocalizedTexts.h"

#include "app/base/VQzLocalizationManager.h"
#include "runtime/QzStringLists.h"

using nexa::sLONG;
using nexa::VString;

namespace {

// Installed at start-up before any process runs; read without a lock afterwards.
CommandNameProvider sCommandNames = nullptr;

struct BuiltInString {
  sLONG list;
  sLONG index;
  const char* text;
};

const BuiltInString kBuiltInStrings[] = {
    {kTimeWordsList, 1, " hour "},    {kTimeWordsList, 2, " minute "},   {kTimeWordsList, 3, " second "},
    {kTimeWordsList, 4, " hours "},   {kTimeWordsList, 5, " minutes "},  {kTimeWordsList, 6, " seconds "},
    {kTimeWordsList, 7, ":"},         {kTimeWordsList, 8, " AM"},        {kTimeWordsList, 9, " PM"},
    {kTimeWordsList, 10, "PM"},       {kBooleanWordsList, 7, "True"},    {kBooleanWordsList, 8, "False"},
    {kSizeFormatsList, 12, "###,###,##0 bytes"},                          {kSizeFormatsList, 13, "###,###,##0 KB"},
};

struct BuiltInCommandName {
  sLONG entry;
  const char* text;
};

const BuiltInCommandName kBuiltInCommandNames[] = {{kTrueCommandName, "True"}, {kFalseCommandName, "False"}};

}  // namespace

void SetCommandNameProvider(CommandNameProvider provider) { sCommandNames = provider; }

bool GetLocalizedListString(sLONG listId, sLONG index, VString& out) {
  out.Clear();
  if (LookupIndexedString(out, listId, index) && !out.IsEmpty()) return true;
  for (const BuiltInString& s : kBuiltInStrings) {
    if (s.list == listId && s.index == index) {
      out = s.text;
      return true;
    }
  }
  out.Clear();
  return false;
}

bool GetLocalizedKeyString(const VString& key, VString& out) {
  out.Clear();
  VQzLocalizationManager* manager = VQzLocalizationManager::GetApplicationManager();
  if (manager && manager->LocalizeKey(key, out) && !out.IsEmpty()) return true;
  out.Clear();
  return false;
}

bool GetCommandNameString(sLONG entry, VString& out) {
  out.Clear();
  if (sCommandNames && sCommandNames(entry, out) && !out.IsEmpty()) return true;
  for (const BuiltInCommandName& n : kBuiltInCommandNames) {
    if (n.entry == entry) {
      out = n.text;
      return true;
    }
  }
  out.Clear();
  return false;
}
