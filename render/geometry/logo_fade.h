// The logo's fade in and out over 150 ms: whether the logo is drawn in a placement call, and the
// share of its alpha while a fade runs. A toggle during a fade reverses it from the alpha it had
// reached. Lives under the logo's lock; reads the low 32 bits of the millisecond tick.
#ifndef RENDER_GEOMETRY_LOGO_FADE_H_
#define RENDER_GEOMETRY_LOGO_FADE_H_

#include <cstdint>

namespace webrtc {

class LogoFade {
public:
  static constexpr int32_t kFadeMs = 150;

  // Takes whether the logo is wanted now and answers whether this call draws it.
  bool Update(bool wanted);
  // The logo has no area: no logo and no fade.
  void Reset();
  bool IsShown() const { return shown_; }
  bool IsFading() const { return fading_; }
  // Percent (0 to 100) of the picture's alpha while fading; 100 when no fade runs. The fade ends
  // with the call that reaches its full length.
  uint32_t AlphaPercent();

private:
  int32_t Elapsed() const;

  bool shown_ = false;
  bool fading_ = false;
  uint32_t fade_start_ = 0;
};

} // namespace webrtc

#endif // RENDER_GEOMETRY_LOGO_FADE_H_
