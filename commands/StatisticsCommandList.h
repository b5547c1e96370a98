#pragma once
// Commands of statistics, queries by formula, query destination, relation and trigger information.
#define QZ_STATISTICS_COMMANDS
