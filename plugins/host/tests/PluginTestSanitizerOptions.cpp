// The test plug-ins are libraries opened after start-up. GCC 12's sanitizer runtime misreads the
// dynamic thread-local blocks of such libraries on this glibc, and the leak check at exit then
// crashes in its tracer (as for the browser engine's libraries, platform/webengine): this program
// does not link that engine, so it sets the same default itself. ASAN_OPTIONS still overrides it.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif
