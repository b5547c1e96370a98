#!/bin/sh
# The sample's structure edited between builds (lines swapped, a field removed, one added, the
# removed one back, ids given out of order), its data file opened after each build: every value
# stays in its field. A structure built afresh elsewhere, whose numbers name other fields, is
# refused naming the field, and the data file is left as it was.
#   renumbering.sh QZBUILD QZDESKRUN SOURCE_FOLDER
qzbuild=$1 qzdeskrun=$2 src=$3
rm -rf renumbering && mkdir renumbering && cd renumbering || exit 1
cp -r "$src" edited && rm -rf edited/tests
step() {  # WHAT: builds the edited sources and runs them on the data file
  echo "$1:"
  "$qzbuild" edited Library.QZB || exit 1
  "$qzdeskrun" Library.QZB --data Library.QZD 2>/dev/null
}
step "first build"
sed -i -e '/"title"/{h;d}' -e '/"author"/{G}' edited/structure.xml
step "title and author swapped"
cp -r edited swapped
sed -i -e '/"author"/d' -e 's|<field name="available" type="1"/>|&\n    <field name="isbn" type="10"/>|' edited/structure.xml
step "author removed, isbn added"
sed -i 's|<field name="isbn" type="10"/>|&\n    <field name="author" type="10"/>|' edited/structure.xml
step "author back"
sed -i -e 's|name="isbn"|& id="4"|' -e 's|name="title"|& id="1"|' edited/structure.xml
step "ids out of order"
echo "built afresh:"
mkdir afresh && "$qzbuild" swapped afresh/Library.QZB || exit 1
cp Library.QZD before.QZD
if "$qzdeskrun" afresh/Library.QZB --data Library.QZD 2>&1 | grep -v '^qzdeskrun:'; then :; fi
cmp -s Library.QZD before.QZD && echo "the data file is as it was"
