// The separable Gaussian blur of the post-filter, generated for a sigma: two taps per varying
// through linear filtering, the taps beyond the varying limit computed in the fragment shader.
// Pure text, any thread.
#ifndef RENDER_GL_BLUR_SHADER_H_
#define RENDER_GL_BLUR_SHADER_H_

#include <cstdint>
#include <string>

namespace webrtc {

struct BlurShaderText {
  std::string vertex;
  std::string fragment;
};

// `max_varying_vectors` is the context's MAX_VARYING_VECTORS.
BlurShaderText MakeBlurShaders(int32_t sigma, int32_t max_varying_vectors);

} // namespace webrtc

#endif // RENDER_GL_BLUR_SHADER_H_
