// Binds the plugin's GL calls to the host's "PPB_OpenGLES2;1.0": initialise once with the
// host's get-interface function, make a context current per thread, release at the end.
#ifndef PLATFORM_PEPPER_GLES2_BINDING_H_
#define PLATFORM_PEPPER_GLES2_BINDING_H_

#include "platform/pepper/c_interfaces.h"

extern "C" {
// PP_TRUE (1) when the host offers the GL interface.
int32_t glInitializePPAPI(PPB_GetInterface get_browser_interface);
int32_t glTerminatePPAPI(void);
void glSetCurrentContextPPAPI(PP_Resource context);
PP_Resource glGetCurrentContextPPAPI(void);
}

namespace pp {
// The bound GL table, null before glInitializePPAPI succeeded.
const PPB_OpenGLES2 *GLES2Interface();
} // namespace pp

#endif // PLATFORM_PEPPER_GLES2_BINDING_H_
