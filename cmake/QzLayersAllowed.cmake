# The calls that still go up a layer (cmake/QzLayers.cmake), one pair a line: lower, upper. Turn
# one around or move its code, then drop its line; never add one.
qz_layers_allow(qz_forms qz_form_objects)
qz_layers_allow(qz_forms qz_form_input)
qz_layers_allow(qz_form_input qz_ui)
