#pragma once
// The language's display formats for numbers: placeholders and literal characters applied to
// the text of a number ("###,##0.00"), sections for positive, negative and zero values, named
// formats of the database ("|name"), special formats ("&xml", "&/2", "&$####", "&x", "&3"), and
// the built-in one-character format codes of dates, times and pictures. The decimal point of
// formats and texts is the system decimal separator (NumberText).
#include "platform/fundus/VString.h"

class VDBLanguageContext;

// Format characters.
constexpr nexa::UniChar kBlankDigitPlaceholder = u'#';  // nothing when unused
constexpr nexa::UniChar kZeroDigitPlaceholder = u'0';   // a zero when unused
constexpr nexa::UniChar kSpaceDigitPlaceholder = u'^';  // the fill character when unused
constexpr nexa::UniChar kStarDigitPlaceholder = u'*';   // an asterisk when unused
constexpr nexa::UniChar kFormatSectionSeparator = u';';
constexpr nexa::UniChar kFormatFillChar = 0x00A0;
constexpr nexa::UniChar kSpecialFormatMarker = u'&';
constexpr nexa::UniChar kNamedFormatMarker = u'|';
constexpr nexa::UniChar kFormatOverflowChar = u'<';

// Kinds of the built-in format record: a length-prefixed string of 4 bytes, 0, 0, index, kind.
constexpr uint8_t kPictureFormatKind = 3;
constexpr uint8_t kDateFormatKind = 4;
constexpr uint8_t kTimeFormatKind = 11;

// A "|name" format becomes the database's named format (empty when unknown); the form runtime
// adapts it to the context; for numeric value types, when the database asks for it, the
// format's '.' and ',' become the system's separators.
void ResolveDisplayFormat(VDBLanguageContext* context, nexa::VString& format, nexa::sLONG valueType);
// Rewrites a legacy one-character code as the built-in record and gives a built-in record the
// wanted kind (3, 4 or 11). True for built-in formats. The buffer holds at least 5 bytes.
bool NormalizeBuiltInFormat(uint8_t* format, nexa::sLONG kind);
// Alphanumeric formats: each placeholder, from the end, takes the value's next character from
// its end; unused '#' go.
void ApplyTextFormat(nexa::VString& value, const nexa::VString& format);
// Formats the text of a number. The value, when given, is the number the special formats use;
// otherwise they read it from the text.
void ApplyDisplayFormat(const nexa::VString& format, nexa::VString& text, VDBLanguageContext* context,
                        const double* value = nullptr);
// The same with the current process's language context.
void ApplyDisplayFormatInContext(nexa::VString& text, const nexa::VString& format, const double* value = nullptr);
void ApplyDisplayFormatInContext(VDBLanguageContext* context, nexa::VString& text, const nexa::VString& format,
                                 const double* value = nullptr);
// A 256-byte length-prefixed legacy text formatted in place.
void ApplyFormatToPString(uint8_t* text256, const uint8_t* format);

// The format resolved with the current context when the open database has named formats, else
// an empty text.
void ResolveFormatPString(uint8_t* out256, const uint8_t* format);
void ResolveFormatText(nexa::VString& out, const nexa::VString& format);
// An 81-byte length-prefixed format resolved in place when its first character is 32 or more.
void ResolveFormatInPlace(VDBLanguageContext* context, uint8_t* format81, nexa::sLONG valueType);
// The string list of predefined numeric formats to offer: 82 with the system's separators, 74
// without.
nexa::sLONG GetNumericFormatListId();
