// Linked into the test programs that draw through the host's EGL: Mesa's software driver is not
// built for ThreadSanitizer, so its own locking is invisible to it.
extern "C" __attribute__((visibility("default"))) const char *__tsan_default_suppressions() {
  return "called_from_lib:swrast_dri.so\ncalled_from_lib:libEGL_mesa.so.0\nrace:swrast_dri.so\n"
         "race:libEGL_mesa.so.0\n";
}
