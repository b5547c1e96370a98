#pragma once
#include <map>
#include <utility>

#include "platform/fundus/VString.h"

// The application's texts: numbered string lists (list id, index from 1) and keyed texts. This
// is the in-memory start of the localization manager; the texts are added by whoever loads the
// localization files. The application may have none.
class VQzLocalizationManager : public nexa::VRefCountable {
 public:
  bool GetIndexedString(nexa::sLONG listID, nexa::sLONG index, nexa::VString& out) const;
  bool LocalizeKey(const nexa::VString& key, nexa::VString& out) const;
  void SetIndexedString(nexa::sLONG listID, nexa::sLONG index, const nexa::VString& text);
  void SetKeyedString(const nexa::VString& key, const nexa::VString& text);

  // The application's manager (retained; null: none).
  static VQzLocalizationManager* GetApplicationManager();
  static void SetApplicationManager(VQzLocalizationManager* manager);

 protected:
  ~VQzLocalizationManager() override = default;

 private:
  std::map<std::pair<nexa::sLONG, nexa::sLONG>, nexa::VString> fIndexed;
  std::map<std::u16string, nexa::VString> fKeyed;
};

// The text of list id, index; "STR# id,index" when there is none.
void GetIndexedStringOrRef(nexa::sLONG listID, nexa::sLONG index, nexa::VString& out);
// The text of a key; the key itself when there is none.
void GetLocalizedStringByKeyString(const nexa::VString& key, nexa::VString& out);
