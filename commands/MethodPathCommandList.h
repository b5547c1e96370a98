#pragma once
// Methods by path: listing the paths, taking a path apart, exporting and importing method text;
// method and form names, method attributes and comments, the running method's path, the
// explorer's folders; the search of the design into a list.
#define QZ_METHOD_PATH_COMMANDS                                                                      \
  QZ_BUILT_COMMAND(Command_1163) QZ_BUILT_COMMAND(Command_1165) QZ_BUILT_COMMAND(Command_1190)       \
  QZ_BUILT_COMMAND(Command_1194) QZ_BUILT_COMMAND(Command_1166) QZ_BUILT_COMMAND(Command_1167)       \
  QZ_BUILT_COMMAND(Command_1168) QZ_BUILT_COMMAND(Command_1169) QZ_BUILT_COMMAND(Command_1192)       \
  QZ_BUILT_COMMAND(Command_1201) QZ_BUILT_COMMAND(Command_1206) QZ_BUILT_COMMAND(Command_1213)       \
  QZ_BUILT_COMMAND(Command_1170) QZ_BUILT_COMMAND(Command_1189) QZ_BUILT_COMMAND(Command_1193)       \
  QZ_BUILT_COMMAND(SearchDesignIntoListCommand)
