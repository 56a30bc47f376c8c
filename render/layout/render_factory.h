// What one call window makes its render items with: it owns the window's render module for the
// window's whole life, and every item it creates is bound to that module. Called under the
// window's API lock.
#ifndef RENDER_LAYOUT_RENDER_FACTORY_H_
#define RENDER_LAYOUT_RENDER_FACTORY_H_

#include <memory>
#include <string>

#include "render/layout/button_render.h"
#include "render/layout/channel_render.h"
#include "render/layout/mouse_event_handler.h"
#include "render/layout/overlay_renders.h"
#include "render/layout/visual_effect_render.h"
#include "render/module/video_render_interfaces.h"

namespace webrtc {

class CriticalSectionWrapper;

// Makes the render module of a view; null when the view gives none.
using RenderModuleMaker = VideoRenderModule *(*)(void *view, void *mouse_handler, void *reserved,
                                                 CriticalSectionWrapper *shared_lock);

// The maker of this process's render modules: set by the plugin build that brings the page's
// render view; without one no view gets a window.
void SetProcessRenderModuleMaker(RenderModuleMaker make_module);
RenderModuleMaker ProcessRenderModuleMaker();

class RenderFactory {
public:
  // Null when the maker gives no module or the module does not start.
  static std::unique_ptr<RenderFactory> Create(void *view, MouseEventHandler *mouse_handler,
                                               RenderModuleMaker make_module);
  virtual ~RenderFactory();
  RenderFactory(const RenderFactory &) = delete;
  RenderFactory &operator=(const RenderFactory &) = delete;

  // Not started; null when it cannot be allocated.
  ChannelRender *CreateChannelRender(const std::string &name,
                                     const layout::WindowSettings *settings,
                                     ChannelRenderObserver *observer);
  ButtonRender *CreateButtonRender(ButtonRenderObserver *observer,
                                   const layout::WindowSettings *settings);
  HighliteRender *CreateHighliteRender(const std::string &name,
                                       const layout::WindowSettings *settings,
                                       HighliteRenderObserver *observer);
  LogoRender *CreateLogoRender(const layout::WindowSettings *settings,
                               LogoRenderObserver *observer);
  FocusRender *CreateFocusRender(const layout::WindowSettings *settings,
                                 FocusRenderObserver *observer);
  VisualEffectRender *CreateVisualEffectRender(int32_t effect_index,
                                               const layout::WindowSettings *settings,
                                               VisualEffectRenderObserver *observer);
  // Null does nothing.
  void DestroyChannelRender(ChannelRender *channel);
  void DestroyRender(VideoRenderFeedback *item);
  void SetRenderParams(const std::string &text);

private:
  explicit RenderFactory(std::unique_ptr<VideoRenderModule> module);

  std::unique_ptr<VideoRenderModule> module_;
};

} // namespace webrtc

#endif // RENDER_LAYOUT_RENDER_FACTORY_H_
