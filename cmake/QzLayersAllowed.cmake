# The calls that still go up a layer (cmake/QzLayers.cmake), one pair a line: lower, upper. Turn
# one around or move its code, then drop its line; never add one. None is left.
