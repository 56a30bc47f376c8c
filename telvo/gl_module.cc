// The 3D build's module: its instances draw through the host's 3D contexts.
#include <new>

#include "telvo/gl_instance.h"
#include "telvo/module.h"

namespace {

MyInstance *NewGlInstance(PP_Instance instance) { return new (std::nothrow) GlInstance(instance); }

} // namespace

namespace pp {

Module *CreateModule() { return new (std::nothrow) MyModule(&NewGlInstance); }

} // namespace pp
