// Linked into the test programs that draw through the host's EGL: Mesa's software drivers and
// llvmpipe's LLVM JIT are not built for ThreadSanitizer: their own locking is invisible to it,
// and the order of their locks against the host's context lock is theirs.
extern "C" __attribute__((visibility("default"))) const char *__tsan_default_suppressions() {
  return "called_from_lib:swrast_dri.so\ncalled_from_lib:libEGL_mesa.so.0\n"
         "race:swrast_dri.so\nrace:libEGL_mesa.so.0\n"
         "race:libLLVM-15.so.1\ndeadlock:swrast_dri.so\ndeadlock:libLLVM-15.so.1\n";
}
