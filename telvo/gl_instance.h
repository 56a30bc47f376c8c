// An instance of the 3D build: owns a 3D context and the view it hands to the engine. Main
// thread, except the steps run on the view's drawing thread (noted below).
#ifndef TELVO_GL_INSTANCE_H_
#define TELVO_GL_INSTANCE_H_

#include <memory>
#include <string>

#include "libvoip/voip2/voip_types.h"
#include "platform/pepper/completion_callback.h"
#include "platform/pepper/graphics_3d.h"
#include "platform/pepper/graphics_3d_client.h"
#include "platform/pepper/message_loop.h"
#include "platform/pepper/rect.h"
#include "telvo/instance.h"
#include "telvo/view_handle.h"

class GlInstance : public MyInstance, public pp::Graphics3DClient {
public:
  explicit GlInstance(PP_Instance instance);
  ~GlInstance() override;

  bool Init(uint32_t argc, const char *argn[], const char *argv[]) override;
  using pp::Instance::DidChangeView;
  void DidChangeView(const pp::Rect &position, const pp::Rect &clip) override;

  // Main thread.
  virtual void SwapClearedPage(int32_t result);
  virtual void GLClearDone(int32_t result);
  // Drawing thread.
  virtual void ResizeBuffersInDrawingThreadContext(int32_t result);

  // pp::Graphics3DClient
  void Graphics3DContextLost() override;

  // MyInstance
  void addView() override;
  void removeView() override;
  bool IsGLAvailable() override;

private:
  void OnRoleSet() override;
  void ReleaseDrawing() override;
  void InitGL(int32_t result);
  // Lets go of the context once no view draws into it (a draw holds the GL gate throughout).
  void DropContext();

  pp::Size size_;
  // The size the context's buffers have, which the drawing side draws at: changed only on the
  // drawing thread while it draws (with the buffers), so no frame mixes two sizes.
  pp::Size drawSize_;
  pp::CompletionCallbackFactory<GlInstance> callbackFactory_;
  std::unique_ptr<pp::Graphics3D> context_;
  ViewHandle view_;
  std::unique_ptr<pp::MessageLoop> drawLoop_;
};

#endif // TELVO_GL_INSTANCE_H_
