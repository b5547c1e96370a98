#!/bin/sh
# The plug-in library needs system libraries only and exports QuazPack alone.
lib="$1"
status=0
for needed in $(readelf -d "$lib" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
  case "$needed" in
    libcairo.so*|libfreetype.so*|libstdc++.so*|libm.so*|libgcc_s.so*|libc.so*|ld-linux*.so*|libasan.so*|libubsan.so*) ;;
    *) echo "unexpected dependency: $needed"; status=1 ;;
  esac
done
exports=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBRW]$/ {print $3}' | grep -v -e '^_init$' -e '^_fini$' -e '^_edata$' -e '^_end$' -e '^__bss_start$' | sort | tr '\n' ' ')
if [ "$exports" != "QuazPack " ]; then
  echo "unexpected exports: $exports"
  status=1
fi
[ $status -eq 0 ] && echo "links checked"
exit $status
