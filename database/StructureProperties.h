#pragma once
// The application's properties kept beside tables, fields and relations (trigger switches,
// visibility, data-entry options, comments, tips), field attribute words, renaming with the
// engine's name checks, design locks and the names of field types.
#include "database/VDBQzTableProxy.h"
#include "database/VSettingKey.h"

class VQzDatabase;

// Table properties.
inline constexpr VBooleanSettingKey kKeyTriggerInsert{"trigger_insert", false};
inline constexpr VBooleanSettingKey kKeyTriggerUpdate{"trigger_update", false};
inline constexpr VBooleanSettingKey kKeyTriggerDelete{"trigger_delete", false};
inline constexpr VBooleanSettingKey kKeyTriggerLoad{"trigger_load", false};
inline constexpr VBooleanSettingKey kKeyTableVisible{"visible", true};
inline constexpr VBooleanSettingKey kKeyTableTrashed{"trashed", false};
// Field properties.
inline constexpr VBooleanSettingKey kKeyFieldEnterable{"enterable", true};
inline constexpr VBooleanSettingKey kKeyFieldModifiable{"modifiable", true};
inline constexpr VBooleanSettingKey kKeyFieldMandatory{"mandatory", false};
inline constexpr VBooleanSettingKey kKeyFieldVisible{"visible", true};
inline constexpr VLongSettingKey kKeyFieldEnumeration{"enumeration_id", -1};
inline constexpr VStringSettingKey kKeyFieldMultiLine{"multi_line", "default"};
inline constexpr VBooleanSettingKey kKeyEntryAutofill{"entry_autofill", false};
// Relation properties.
inline constexpr VBooleanSettingKey kKeyEntryWildchar{"entry_wildchar", false};
inline constexpr VBooleanSettingKey kKeyEntryCreate{"entry_create", false};
inline constexpr VLongSettingKey kKeyChoiceField{"choice_field", 0};
// The locked object's reference text in the lock alerts.
inline constexpr VStringSettingKey kKeyObjectName{"object_name", ""};

// Bag helpers: a null bag or a missing attribute reads as the key's default; writing the default
// removes the attribute.
bool GetBagBooleanWithDefault(const VBooleanSettingKey& key, const nexa::DBQzBag* bag);
nexa::sLONG GetBagLongWithDefault(const VLongSettingKey& key, const nexa::DBQzBag* bag);
bool GetBagStringWithDefault(const VStringSettingKey& key, const nexa::DBQzBag* bag, nexa::VString& out);
void SetBagBooleanWithDefault(const VBooleanSettingKey& key, nexa::DBQzBag* bag, bool value);
void SetBagStringWithDefault(const VStringSettingKey& key, nexa::DBQzBag* bag, const nexa::VString& value);

nexa::VRefPtr<nexa::DBQzBag> GetFieldExtraProperties(const VDBQzTableProxy* proxy, nexa::sLONG field);
nexa::VRefPtr<nexa::DBQzBag> RetainEngineFieldExtraProperties(const nexa::CDBQzField* field);
nexa::VRefPtr<nexa::DBQzBag> GetRelationExtraProperties(const VDBQzTableProxy* proxy, nexa::sLONG field);

bool IsFieldEnterable(const VDBQzTableProxy* proxy, nexa::sLONG field);
bool IsFieldModifiable(const VDBQzTableProxy* proxy, nexa::sLONG field);
bool IsFieldMandatory(const VDBQzTableProxy* proxy, nexa::sLONG field);
bool IsFieldVisible(const VDBQzTableProxy* proxy, nexa::sLONG field);
bool GetFieldEnumeration(const VDBQzTableProxy* proxy, nexa::sLONG field, nexa::sLONG* outId);
bool IsFieldMultiLine(const VDBQzTableProxy* proxy, nexa::sLONG field);
// Bits: 0 entry_autofill, 8 not visible, 10 enterable, 11 modifiable, 12 has a choice list,
// 13 mandatory, 14 unique, 15 indexed.
nexa::uWORD GetFieldAttributes(const VDBQzTableProxy* proxy, nexa::sLONG field);

bool IsRelationAutofill(const VDBQzTableProxy* proxy, nexa::sLONG field);
bool IsRelationWildcardEntry(const VDBQzTableProxy* proxy, nexa::sLONG field);
bool IsRelationEntryCreate(const VDBQzTableProxy* proxy, nexa::sLONG field);
bool GetRelationBoolean(const VDBQzTableProxy* proxy, nexa::sLONG field, const char* key, bool* outValue);
bool GetRelationLong(const VDBQzTableProxy* proxy, nexa::sLONG field, const char* key, nexa::sLONG* outValue);
bool IsRelationManyToOneAuto(const VDBQzTableProxy* proxy, nexa::sLONG field);
bool IsRelationOneToManyAuto(const VDBQzTableProxy* proxy, nexa::sLONG field);
bool GetRelationChoiceField(const nexa::CDBQzRelation* relation, VDBQzTableProxy** outProxy, nexa::sLONG* outField);
bool GetRelationChoiceField(const VDBQzTableProxy* proxy, nexa::sLONG field, VDBQzTableProxy** outProxy,
                            nexa::sLONG* outField);

bool GetFieldTip(const VDBQzTableProxy* proxy, nexa::sLONG field, nexa::VString& out);
bool GetTableComment(const VDBQzTableProxy* proxy, nexa::VString& out);
bool GetFieldComment(const VDBQzTableProxy* proxy, nexa::sLONG field, nexa::VString& out);
void SetTableComment(const VDBQzTableProxy* proxy, const nexa::VString& rtf, const nexa::VString& text,
                     nexa::CDBQzBaseContext* context);
void SetFieldComment(const VDBQzTableProxy* proxy, nexa::sLONG field, const nexa::VString& rtf,
                     const nexa::VString& text, nexa::CDBQzBaseContext* context);
// The picture-compression settings of a picture field, as the element the codec settings load
// from; false (and an emptied out bag) when there are none.
bool GetFieldSpatialSettings(const VDBQzTableProxy* proxy, nexa::sLONG field, nexa::DBQzBag& out);

bool TableHasVisibleField(const VDBQzTableProxy* proxy, bool checkFields);
nexa::sLONG FindFirstVisibleField(const VDBQzTableProxy* proxy);
// The localized name of a language type (group "FieldType"); the text is left as it is when
// the group is missing or the type has no name.
void GetFieldTypeName(nexa::sLONG valueType, nexa::VString& inOutText);

// Names, checked by the engine; with alerts, the refusals are shown (string list 550).
bool CheckTableName(const nexa::VString& name, bool showAlerts, const VDBQzTableProxy* proxy);
bool CheckFieldName(const nexa::VString& name, bool showAlerts, const VDBQzTableProxy* proxy, nexa::sLONG field);
nexa::VError SetTableName(const VDBQzTableProxy* proxy, const nexa::VString& name, VQzDatabase* database,
                          nexa::CDBQzBaseContext* context);
nexa::VError SetFieldName(const VDBQzTableProxy* proxy, nexa::sLONG field, const nexa::VString& name,
                          VQzDatabase* database, nexa::CDBQzBaseContext* context);

// Design locks. Mode 1: interactive (the lock dialog on refusal); 2: waiting; else a silent try.
// Non-zero when granted.
enum { kLockInteractive = 1, kLockWaiting = 2 };
int LockTableStructure(nexa::CDBQzBaseContext* context, const VDBQzTableProxy* proxy, int reserved, int mode,
                       void* window);
int LockFieldStructure(nexa::CDBQzBaseContext* context, const VDBQzTableProxy* proxy, nexa::sLONG field, int mode,
                       void* window);
