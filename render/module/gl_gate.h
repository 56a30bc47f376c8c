// The process-wide GL lock: every render view holds it around making its context current, its
// GL work and handing the frame over, so at most one view does GL work at a time. Any thread.
#ifndef RENDER_MODULE_GL_GATE_H_
#define RENDER_MODULE_GL_GATE_H_

#include <mutex>

namespace webrtc {

std::recursive_mutex &GlGate();

} // namespace webrtc

#endif // RENDER_MODULE_GL_GATE_H_
