#pragma once
// Commands of queries, orders, relations and transfers between selections and arrays.
#define QZ_QUERY_COMMANDS
