#include "legacy/toolbox/strings/VByteString.h"

#include <cstdio>
#include <cstring>

namespace oldbox {

namespace {

struct HtmlEntity {
  UniChar code;
  const char* name;
};

// The named character references of HTML 4.01, by code, and the end of the table.
constexpr HtmlEntity kHtmlEntities[] = {
    {34, "quot"}, {38, "amp"}, {60, "lt"}, {62, "gt"}, {160, "nbsp"}, {161, "iexcl"},
    {162, "cent"}, {163, "pound"}, {164, "curren"}, {165, "yen"}, {166, "brvbar"}, {167, "sect"},
    {168, "uml"}, {169, "copy"}, {170, "ordf"}, {171, "laquo"}, {172, "not"}, {173, "shy"},
    {174, "reg"}, {175, "macr"}, {176, "deg"}, {177, "plusmn"}, {178, "sup2"}, {179, "sup3"},
    {180, "acute"}, {181, "micro"}, {182, "para"}, {183, "middot"}, {184, "cedil"}, {185, "sup1"},
    {186, "ordm"}, {187, "raquo"}, {188, "frac14"}, {189, "frac12"}, {190, "frac34"}, {191, "iquest"},
    {192, "Agrave"}, {193, "Aacute"}, {194, "Acirc"}, {195, "Atilde"}, {196, "Auml"}, {197, "Aring"},
    {198, "AElig"}, {199, "Ccedil"}, {200, "Egrave"}, {201, "Eacute"}, {202, "Ecirc"}, {203, "Euml"},
    {204, "Igrave"}, {205, "Iacute"}, {206, "Icirc"}, {207, "Iuml"}, {208, "ETH"}, {209, "Ntilde"},
    {210, "Ograve"}, {211, "Oacute"}, {212, "Ocirc"}, {213, "Otilde"}, {214, "Ouml"}, {215, "times"},
    {216, "Oslash"}, {217, "Ugrave"}, {218, "Uacute"}, {219, "Ucirc"}, {220, "Uuml"}, {221, "Yacute"},
    {222, "THORN"}, {223, "szlig"}, {224, "agrave"}, {225, "aacute"}, {226, "acirc"}, {227, "atilde"},
    {228, "auml"}, {229, "aring"}, {230, "aelig"}, {231, "ccedil"}, {232, "egrave"}, {233, "eacute"},
    {234, "ecirc"}, {235, "euml"}, {236, "igrave"}, {237, "iacute"}, {238, "icirc"}, {239, "iuml"},
    {240, "eth"}, {241, "ntilde"}, {242, "ograve"}, {243, "oacute"}, {244, "ocirc"}, {245, "otilde"},
    {246, "ouml"}, {247, "divide"}, {248, "oslash"}, {249, "ugrave"}, {250, "uacute"}, {251, "ucirc"},
    {252, "uuml"}, {253, "yacute"}, {254, "thorn"}, {255, "yuml"}, {338, "OElig"}, {339, "oelig"},
    {352, "Scaron"}, {353, "scaron"}, {376, "Yuml"}, {402, "fnof"}, {710, "circ"}, {732, "tilde"},
    {913, "Alpha"}, {914, "Beta"}, {915, "Gamma"}, {916, "Delta"}, {917, "Epsilon"}, {918, "Zeta"},
    {919, "Eta"}, {920, "Theta"}, {921, "Iota"}, {922, "Kappa"}, {923, "Lambda"}, {924, "Mu"},
    {925, "Nu"}, {926, "Xi"}, {927, "Omicron"}, {928, "Pi"}, {929, "Rho"}, {931, "Sigma"},
    {932, "Tau"}, {933, "Upsilon"}, {934, "Phi"}, {935, "Chi"}, {936, "Psi"}, {937, "Omega"},
    {945, "alpha"}, {946, "beta"}, {947, "gamma"}, {948, "delta"}, {949, "epsilon"}, {950, "zeta"},
    {951, "eta"}, {952, "theta"}, {953, "iota"}, {954, "kappa"}, {955, "lambda"}, {956, "mu"},
    {957, "nu"}, {958, "xi"}, {959, "omicron"}, {960, "pi"}, {961, "rho"}, {962, "sigmaf"},
    {963, "sigma"}, {964, "tau"}, {965, "upsilon"}, {966, "phi"}, {967, "chi"}, {968, "psi"},
    {969, "omega"}, {977, "thetasym"}, {978, "upsih"}, {982, "piv"}, {8194, "ensp"}, {8195, "emsp"},
    {8201, "thinsp"}, {8204, "zwnj"}, {8205, "zwj"}, {8206, "lrm"}, {8207, "rlm"}, {8211, "ndash"},
    {8212, "mdash"}, {8216, "lsquo"}, {8217, "rsquo"}, {8218, "sbquo"}, {8220, "ldquo"}, {8221, "rdquo"},
    {8222, "bdquo"}, {8224, "dagger"}, {8225, "Dagger"}, {8226, "bull"}, {8230, "hellip"}, {8240, "permil"},
    {8242, "prime"}, {8243, "Prime"}, {8249, "lsaquo"}, {8250, "rsaquo"}, {8254, "oline"}, {8260, "frasl"},
    {8364, "euro"}, {8465, "image"}, {8472, "weierp"}, {8476, "real"}, {8482, "trade"}, {8501, "alefsym"},
    {8592, "larr"}, {8593, "uarr"}, {8594, "rarr"}, {8595, "darr"}, {8596, "harr"}, {8629, "crarr"},
    {8656, "lArr"}, {8657, "uArr"}, {8658, "rArr"}, {8659, "dArr"}, {8660, "hArr"}, {8704, "forall"},
    {8706, "part"}, {8707, "exist"}, {8709, "empty"}, {8711, "nabla"}, {8712, "isin"}, {8713, "notin"},
    {8715, "ni"}, {8719, "prod"}, {8721, "sum"}, {8722, "minus"}, {8727, "lowast"}, {8730, "radic"},
    {8733, "prop"}, {8734, "infin"}, {8736, "ang"}, {8743, "and"}, {8744, "or"}, {8745, "cap"},
    {8746, "cup"}, {8747, "int"}, {8756, "there4"}, {8764, "sim"}, {8773, "cong"}, {8776, "asymp"},
    {8800, "ne"}, {8801, "equiv"}, {8804, "le"}, {8805, "ge"}, {8834, "sub"}, {8835, "sup"},
    {8836, "nsub"}, {8838, "sube"}, {8839, "supe"}, {8853, "oplus"}, {8855, "otimes"}, {8869, "perp"},
    {8901, "sdot"}, {8968, "lceil"}, {8969, "rceil"}, {8970, "lfloor"}, {8971, "rfloor"}, {9001, "lang"},
    {9002, "rang"}, {9674, "loz"}, {9824, "spades"}, {9827, "clubs"}, {9829, "hearts"}, {9830, "diams"},
    {0, nullptr},
};
static_assert(sizeof(kHtmlEntities) / sizeof(kHtmlEntities[0]) == 253);

struct HtmlColor {
  const char* name;
  uBYTE red, green, blue;
};

// The colour keywords of HTML and CSS, in alphabetical order, and the end of the table.
constexpr HtmlColor kHtmlColors[] = {
    {"aliceblue", 0xF0, 0xF8, 0xFF}, {"antiquewhite", 0xFA, 0xEB, 0xD7}, {"aqua", 0x00, 0xFF, 0xFF},
    {"aquamarine", 0x7F, 0xFF, 0xD4}, {"azure", 0xF0, 0xFF, 0xFF}, {"beige", 0xF5, 0xF5, 0xDC},
    {"bisque", 0xFF, 0xE4, 0xC4}, {"black", 0x00, 0x00, 0x00}, {"blanchedalmond", 0xFF, 0xEB, 0xCD},
    {"blue", 0x00, 0x00, 0xFF}, {"blueviolet", 0x8A, 0x2B, 0xE2}, {"brown", 0xA5, 0x2A, 0x2A},
    {"burlywood", 0xDE, 0xB8, 0x87}, {"cadetblue", 0x5F, 0x9E, 0xA0}, {"chartreuse", 0x7F, 0xFF, 0x00},
    {"chocolate", 0xD2, 0x69, 0x1E}, {"coral", 0xFF, 0x7F, 0x50}, {"cornflowerblue", 0x64, 0x95, 0xED},
    {"cornsilk", 0xFF, 0xF8, 0xDC}, {"crimson", 0xDC, 0x14, 0x3C}, {"cyan", 0x00, 0xFF, 0xFF},
    {"darkblue", 0x00, 0x00, 0x8B}, {"darkcyan", 0x00, 0x8B, 0x8B}, {"darkgoldenrod", 0xB8, 0x86, 0x0B},
    {"darkgray", 0xA9, 0xA9, 0xA9}, {"darkgreen", 0x00, 0x64, 0x00}, {"darkkhaki", 0xBD, 0xB7, 0x6B},
    {"darkmagenta", 0x8B, 0x00, 0x8B}, {"darkolivegreen", 0x55, 0x6B, 0x2F}, {"darkorange", 0xFF, 0x8C, 0x00},
    {"darkorchid", 0x99, 0x32, 0xCC}, {"darkred", 0x8B, 0x00, 0x00}, {"darksalmon", 0xE9, 0x96, 0x7A},
    {"darkseagreen", 0x8F, 0xBC, 0x8F}, {"darkslateblue", 0x48, 0x3D, 0x8B}, {"darkslategray", 0x2F, 0x4F, 0x4F},
    {"darkturquoise", 0x00, 0xCE, 0xD1}, {"darkviolet", 0x94, 0x00, 0xD3}, {"deeppink", 0xFF, 0x14, 0x93},
    {"deepskyblue", 0x00, 0xBF, 0xFF}, {"dimgray", 0x69, 0x69, 0x69}, {"dodgerblue", 0x1E, 0x90, 0xFF},
    {"firebrick", 0xB2, 0x22, 0x22}, {"floralwhite", 0xFF, 0xFA, 0xF0}, {"forestgreen", 0x22, 0x8B, 0x22},
    {"fuchsia", 0xFF, 0x00, 0xFF}, {"gainsboro", 0xDC, 0xDC, 0xDC}, {"ghostwhite", 0xF8, 0xF8, 0xFF},
    {"gold", 0xFF, 0xD7, 0x00}, {"goldenrod", 0xDA, 0xA5, 0x20}, {"gray", 0x80, 0x80, 0x80},
    {"green", 0x00, 0x80, 0x00}, {"greenyellow", 0xAD, 0xFF, 0x2F}, {"honeydew", 0xF0, 0xFF, 0xF0},
    {"hotpink", 0xFF, 0x69, 0xB4}, {"indianred", 0xCD, 0x5C, 0x5C}, {"indigo", 0x4B, 0x00, 0x82},
    {"ivory", 0xFF, 0xFF, 0xF0}, {"khaki", 0xF0, 0xE6, 0x8C}, {"lavender", 0xE6, 0xE6, 0xFA},
    {"lavenderblush", 0xFF, 0xF0, 0xF5}, {"lawngreen", 0x7C, 0xFC, 0x00}, {"lemonchiffon", 0xFF, 0xFA, 0xCD},
    {"lightblue", 0xAD, 0xD8, 0xE6}, {"lightcoral", 0xF0, 0x80, 0x80}, {"lightcyan", 0xE0, 0xFF, 0xFF},
    {"lightgoldenrodyellow", 0xFA, 0xFA, 0xD2}, {"lightgreen", 0x90, 0xEE, 0x90}, {"lightgrey", 0xD3, 0xD3, 0xD3},
    {"lightpink", 0xFF, 0xB6, 0xC1}, {"lightsalmon", 0xFF, 0xA0, 0x7A}, {"lightseagreen", 0x20, 0xB2, 0xAA},
    {"lightskyblue", 0x87, 0xCE, 0xFA}, {"lightslategray", 0x77, 0x88, 0x99}, {"lightsteelblue", 0xB0, 0xC4, 0xDE},
    {"lightyellow", 0xFF, 0xFF, 0xE0}, {"lime", 0x00, 0xFF, 0x00}, {"limegreen", 0x32, 0xCD, 0x32},
    {"linen", 0xFA, 0xF0, 0xE6}, {"magenta", 0xFF, 0x00, 0xFF}, {"maroon", 0x80, 0x00, 0x00},
    {"mediumaquamarine", 0x66, 0xCD, 0xAA}, {"mediumblue", 0x00, 0x00, 0xCD}, {"mediumorchid", 0xBA, 0x55, 0xD3},
    {"mediumpurple", 0x93, 0x70, 0xDB}, {"mediumseagreen", 0x3C, 0xB3, 0x71}, {"mediumslateblue", 0x7B, 0x68, 0xEE},
    {"mediumspringgreen", 0x00, 0xFA, 0x9A}, {"mediumturquoise", 0x48, 0xD1, 0xCC}, {"mediumvioletred", 0xC7, 0x15, 0x85},
    {"midnightblue", 0x19, 0x19, 0x70}, {"mintcream", 0xF5, 0xFF, 0xFA}, {"mistyrose", 0xFF, 0xE4, 0xE1},
    {"moccasin", 0xFF, 0xE4, 0xB5}, {"navajowhite", 0xFF, 0xDE, 0xAD}, {"navy", 0x00, 0x00, 0x80},
    {"oldlace", 0xFD, 0xF5, 0xE6}, {"olive", 0x80, 0x80, 0x00}, {"olivedrab", 0x6B, 0x8E, 0x23},
    {"orange", 0xFF, 0xA5, 0x00}, {"orangered", 0xFF, 0x45, 0x00}, {"orchid", 0xDA, 0x70, 0xD6},
    {"palegoldenrod", 0xEE, 0xE8, 0xAA}, {"palegreen", 0x98, 0xFB, 0x98}, {"paleturquoise", 0xAF, 0xEE, 0xEE},
    {"palevioletred", 0xDB, 0x70, 0x93}, {"papayawhip", 0xFF, 0xEF, 0xD5}, {"peachpuff", 0xFF, 0xDA, 0xB9},
    {"peru", 0xCD, 0x85, 0x3F}, {"pink", 0xFF, 0xC0, 0xCB}, {"plum", 0xDD, 0xA0, 0xDD},
    {"powderblue", 0xB0, 0xE0, 0xE6}, {"purple", 0x80, 0x00, 0x80}, {"red", 0xFF, 0x00, 0x00},
    {"rosybrown", 0xBC, 0x8F, 0x8F}, {"royalblue", 0x41, 0x69, 0xE1}, {"saddlebrown", 0x8B, 0x45, 0x13},
    {"salmon", 0xFA, 0x80, 0x72}, {"sandybrown", 0xF4, 0xA4, 0x60}, {"seagreen", 0x2E, 0x8B, 0x57},
    {"seashell", 0xFF, 0xF5, 0xEE}, {"sienna", 0xA0, 0x52, 0x2D}, {"silver", 0xC0, 0xC0, 0xC0},
    {"skyblue", 0x87, 0xCE, 0xEB}, {"slateblue", 0x6A, 0x5A, 0xCD}, {"slategray", 0x70, 0x80, 0x90},
    {"snow", 0xFF, 0xFA, 0xFA}, {"springgreen", 0x00, 0xFF, 0x7F}, {"steelblue", 0x46, 0x82, 0xB4},
    {"tan", 0xD2, 0xB4, 0x8C}, {"teal", 0x00, 0x80, 0x80}, {"thistle", 0xD8, 0xBF, 0xD8},
    {"tomato", 0xFF, 0x63, 0x47}, {"turquoise", 0x40, 0xE0, 0xD0}, {"violet", 0xEE, 0x82, 0xEE},
    {"wheat", 0xF5, 0xDE, 0xB3}, {"white", 0xFF, 0xFF, 0xFF}, {"whitesmoke", 0xF5, 0xF5, 0xF5},
    {"yellow", 0xFF, 0xFF, 0x00}, {"yellowgreen", 0x9A, 0xCD, 0x32},
    {nullptr, 0, 0, 0},
};
static_assert(sizeof(kHtmlColors) / sizeof(kHtmlColors[0]) == 141);

uBYTE gHtmlBuffer[62];  // a length byte, at most 60 characters and a zero

const uBYTE* HtmlBufferWith(const char* text) {
  size_t length = std::strlen(text);
  if (length > 60) length = 60;
  gHtmlBuffer[0] = uBYTE(length);
  std::memcpy(gHtmlBuffer + 1, text, length);
  gHtmlBuffer[length + 1] = 0;
  return gHtmlBuffer;
}

}  // namespace

const uBYTE* CharToHtml(UniChar character) {
  sLONG low = 0, high = 252;
  while (low <= high) {
    sLONG middle = (low + high) / 2;
    UniChar code = kHtmlEntities[middle].code;
    if (code == character && kHtmlEntities[middle].name) {
      char text[16];
      std::snprintf(text, sizeof text, "&%s;", kHtmlEntities[middle].name);
      return HtmlBufferWith(text);
    }
    if (middle == 252 || code > character) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  char text[16];
  if (character >= 32 && character <= 127) {
    text[0] = char(character);
    text[1] = 0;
  } else if (character == 13) {
    std::strcpy(text, "<br>");
  } else {
    std::snprintf(text, sizeof text, "&#%u;", unsigned(character));
  }
  return HtmlBufferWith(text);
}

const VString& ColorToHtml(uLONG color, bool quote) {
  static VAnsiStrInMem text(gHtmlBuffer, 60, true);
  uBYTE red = uBYTE(color), green = uBYTE(color >> 8), blue = uBYTE(color >> 16);
  for (const HtmlColor* entry = kHtmlColors; entry->name; ++entry) {
    if (entry->red == red && entry->green == green && entry->blue == blue) {
      HtmlBufferWith(entry->name);
      return text;
    }
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, quote ? "\"#%02X%02X%02X\"" : "#%02X%02X%02X", red, green, blue);
  HtmlBufferWith(hex);
  return text;
}

}  // namespace oldbox
