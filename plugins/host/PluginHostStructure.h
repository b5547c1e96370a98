#pragma once
// Changes of the application's structure that plug-ins ask for.
#include "platform/fundus/VString.h"
#include "plugins/sdk/QzPluginInterface.h"

class VDBQzTableProxy;
class VQzDatabase;

// Bytes of a field description of a new table: 66 each, after a 16-bit count.
constexpr size_t kPluginFieldDescriptionSize = 66;

// A new table of the database, named by the Unicode block's name (else the legacy name), with
// the fields the block's handle describes; its number in param1. The error is 0, -108 for a
// description that does not hold what its count says, -9980 when the engine refused the table
// or a field (nothing is created then). The database follows the new table before the answer,
// and the table gets its default forms from the templates the block names: the output form's in
// its text (the Unicode block's, else the legacy text handle), the input form's in its string,
// each at most 80 characters; an empty name means the remembered template.
void CreatePluginTable(VQzDatabase* database, QzHostCallBlock* block, const QzHostCallBlockUni* unicode);

// A relation from the field long2 of table long1 to the field long4 of table long3 (as 16-bit
// numbers), named "Link" and "Link_return". The error is 0, -50 for a table or field that does
// not exist (nothing is created), -9980 when the engine refused it.
void CreatePluginRelation(VQzDatabase* database, QzHostCallBlock* block);

// What makes a new table's default forms; the program installs it, without one a plug-in's table
// gets its forms when it is first shown.
using PluginTableFormsMaker = void (*)(VDBQzTableProxy* table, const nexa::VString& outputTemplate,
                                       const nexa::VString& inputTemplate);
PluginTableFormsMaker SetPluginTableFormsMaker(PluginTableFormsMaker maker);
