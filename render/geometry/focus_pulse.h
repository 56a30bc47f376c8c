// The focus marker's pulse: its scale runs through the settings' pulse table at 50 entries a
// second, repeating, from the first time the marker is drawn after it was shown. Lives under the
// marker's lock; reads the low 32 bits of the millisecond tick.
#ifndef RENDER_GEOMETRY_FOCUS_PULSE_H_
#define RENDER_GEOMETRY_FOCUS_PULSE_H_

#include <cstdint>
#include <vector>

namespace webrtc {

class FocusPulse {
public:
  static constexpr uint32_t kEntriesPerSecond = 50;

  // The scale for a drawing now; the first call after a restart begins the table. An empty
  // table gives 1.
  float Scale(const std::vector<float> &table);
  // Hiding the marker: the next drawing begins the table again.
  void Restart() { started_ = false; }

private:
  bool started_ = false;
  uint32_t start_ = 0;
};

} // namespace webrtc

#endif // RENDER_GEOMETRY_FOCUS_PULSE_H_
