#!/bin/sh
# The plug-in library needs system libraries only, exports QuazPackex alone, and holds no
# thread-local object with a destructor: the host opens it with dlopen, and such an object,
# once a thread has made it, makes the leak checker's tracer crash at exit in the sanitizer
# build (and would have plug-in code run as the thread ends). Per-thread state in the libraries
# a plug-in links stays trivially destructible.
lib="$1"
status=0
for needed in $(readelf -d "$lib" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
  case "$needed" in
    libcairo.so*|libfreetype.so*|libstdc++.so*|libm.so*|libgcc_s.so*|libc.so*|ld-linux*.so*|libasan.so*|libubsan.so*) ;;
    *) echo "unexpected dependency: $needed"; status=1 ;;
  esac
done
exports=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBRW]$/ {print $3}' | grep -v -e '^_init$' -e '^_fini$' -e '^_edata$' -e '^_end$' -e '^__bss_start$' | sort | tr '\n' ' ')
if [ "$exports" != "QuazPackex " ]; then
  echo "unexpected exports: $exports"
  status=1
fi
if nm -D --undefined-only "$lib" | grep -q '__cxa_thread_atexit'; then
  echo "a thread-local object with a destructor: $(nm -C "$lib" | grep -i 'TLS init function\|thread_local' | head -3 | tr '\n' ' ')"
  status=1
fi
[ $status -eq 0 ] && echo "links checked"
exit $status
