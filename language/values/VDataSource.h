#pragma once
// Uniform read and write access to one language value wherever it lives (a variable or an
// element of one, a method parameter, a field, a formula's result, a cell held by the caller, a
// constant, nothing). A kind implements GetValue and SetValue; the typed accessors here are
// built on those two, so a kind overrides only what it does differently.
//
// The cell GetValue gives is borrowed: its blocks, pictures and objects still belong to the
// target (or to the data source, until its next read). Copy it before keeping or changing it.
//
// Results: 0, -1 no target, -2 wrong kind or refused, -3 out of memory, -4 no toolbox value,
// -5 request that makes no sense for the target, -6 not assignable, -7 position below 1.
#include "language/values/ValueCell.h"
#include "language/values/VariableReference.h"
#include "platform/fundus/VObject.h"

namespace nexa {
class VJSONObject;
class VJSONValue;
class VPicture;
class VString;
class VTime;
class VValue;
}  // namespace nexa
class VDBLanguageContext;

// Options word of a data source.
enum : nexa::sLONG {
  kDataSourceTake = 2,             // the target takes over the contents of the cell given to SetValue
  kDataSourceConvert = 4,          // a value of another kind is converted to the target's kind
  kDataSourceBooleanNumbers = 8,   // numeric getters accept booleans, GetBoolean accepts numbers
  kDataSourceLocalJSONDates = 32,  // JSON conversions read and write dates as local time
};
// SetValue options that force a new change stamp and hand the contents over.
constexpr nexa::sLONG kSetValueNewStampTake = 3;

class VDataSource : public nexa::VRefCountable {
 public:
  explicit VDataSource(nexa::sLONG options) : fOptions(options) {}

  nexa::sLONG GetOptions() const { return fOptions; }

  virtual nexa::sWORD GetLong(nexa::sLONG* out);
  virtual nexa::sWORD SetLong(nexa::sLONG value);
  virtual nexa::sWORD GetLong8(nexa::sLONG8* out);
  virtual nexa::sWORD SetLong8(nexa::sLONG8 value);
  virtual nexa::sWORD GetWord(nexa::sWORD* out);
  virtual nexa::sWORD SetWord(nexa::sWORD value);
  virtual nexa::sWORD GetReal(double* out);
  virtual nexa::sWORD SetReal(double value);
  virtual nexa::sWORD GetBoolean(bool* out);
  virtual nexa::sWORD SetBoolean(bool value);
  // A failed read leaves the string as it is; a value that is not text clears it.
  virtual nexa::sWORD GetString(nexa::VString& out);
  virtual nexa::sWORD SetString(const nexa::VString& value);
  virtual nexa::sWORD GetDate(DateRecord* out);
  virtual nexa::sWORD SetDate(const DateRecord& value);
  virtual nexa::sWORD GetDateAsTime(nexa::VTime& out);
  virtual nexa::sWORD SetDateFromTime(const nexa::VTime& value);
  virtual nexa::sWORD GetTime(nexa::sLONG* out);
  virtual nexa::sWORD SetTime(nexa::sLONG seconds);
  virtual nexa::sWORD GetPointer(VariableReference* out);
  virtual nexa::sWORD SetPointer(const VariableReference& reference);
  // The picture's legacy (PICT) bytes in a new handle; null for an empty picture or one that
  // has no legacy form.
  virtual nexa::sWORD GetPicHandle(Handle* out);
  virtual nexa::sWORD SetPicHandle(Handle picture);
  // The output takes the stored picture's data; left as it is on failure.
  virtual nexa::sWORD GetPicture(nexa::VPicture& out);
  virtual nexa::sWORD SetPicture(const nexa::VPicture& picture);
  virtual nexa::sWORD ClearPicture();
  virtual nexa::sWORD GetBlobHandleCopy(Handle* out);
  // Takes over the handle.
  virtual nexa::sWORD SetBlobHandle(Handle data);
  virtual nexa::sWORD SetBlobData(const void* bytes, nexa::sLONG count);
  virtual nexa::sWORD GetBlobSize(nexa::sLONG* out);
  virtual nexa::sWORD SetBlobSize(nexa::sLONG size, bool fill, uint8_t fillByte);
  virtual nexa::sWORD GetJSONValue(nexa::VJSONValue& out);
  virtual nexa::sWORD SetJSONValue(const nexa::VJSONValue& value, uint8_t type);
  // A toolbox value the caller owns; -4 when there is none.
  virtual nexa::sWORD GetVValueCopy(nexa::VValue** out);
  // The toolbox value; owned tells whether the caller must delete it.
  virtual nexa::sWORD GetVValue(nexa::VValue** out, bool* owned);
  // With take over in the options the value is deleted afterwards, whatever the result.
  virtual nexa::sWORD SetVValue(nexa::VValue* value, nexa::sLONG options);
  virtual nexa::sWORD GetTextLength(nexa::sLONG* out, bool unicode);
  // A new data source of the same kind on the same target with the same options.
  virtual VDataSource* Clone() const = 0;
  virtual nexa::sWORD GetValue(ValueCell* out);
  virtual nexa::sWORD SetValue(ValueCell* value, nexa::sLONG options);
  virtual bool GetVariableFlag();
  virtual void SetVariableFlag(bool flag);
  // The declared length goes with the string kinds (0 otherwise).
  virtual uint8_t GetValueType(nexa::sLONG* declaredLength);
  virtual bool CanChangeType();
  virtual bool GetReference(VariableReference* out);
  virtual VDBLanguageContext* GetLanguageContext() const;
  // A counter that changes when the value does; 0 when the target has none.
  virtual nexa::uLONG GetStamp();
  // The target's value was changed in place, through a borrowed cell.
  virtual void ValueChanged();
  virtual nexa::sWORD ClearValue();

  // The object, retained for the caller; null and -2 for another kind.
  nexa::sWORD GetObject(nexa::VJSONObject** out);
  nexa::sWORD SetObject(nexa::VJSONObject* object);
  // A text value's legacy bytes in a new handle.
  nexa::sWORD GetTextHandle(Handle* out);
  // Legacy text taking over the handle.
  nexa::sWORD SetLegacyTextHandle(Handle text);
  nexa::sWORD SetBytesAsString(const void* bytes, nexa::sLONG count);
  // Into a length-prefixed buffer of maxLength bytes (length byte included); empty on error.
  nexa::sWORD GetPString(uint8_t* buffer, nexa::sLONG maxLength);
  nexa::sWORD SetPString(const uint8_t* pstring);

 protected:
  ~VDataSource() override;

  // SetValue of a cell this data source built: the options word plus take over.
  nexa::sWORD SetBuiltValue(ValueCell* cell);

 private:
  nexa::sLONG fOptions;
};
