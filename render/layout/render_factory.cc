/*
 * Makes a window's render module with the given maker, starts it, and allocates tiles, buttons and
 * overlays bound to it. The items keep a plain pointer to the module, so they have to be destroyed
 * before the factory, whose destructor stops and frees the module. The process-wide maker is a
 * separate atomic pointer that Create does not read: the caller passes a maker in.
 */
#include "render/layout/render_factory.h"

#include <atomic>
#include <new>

#include "render/layout/render_ids.h"

namespace webrtc {
namespace {

// Null until a maker is set; atomic, so one thread can set it while another reads it.
std::atomic<RenderModuleMaker> process_module_maker{nullptr};

} // namespace

void SetProcessRenderModuleMaker(RenderModuleMaker make_module) {
  process_module_maker.store(make_module);
}

RenderModuleMaker ProcessRenderModuleMaker() { return process_module_maker.load(); }

std::unique_ptr<RenderFactory> RenderFactory::Create(void *view, MouseEventHandler *mouse_handler,
                                                     RenderModuleMaker make_module) {
  if (!make_module)
    return nullptr;
  // Every module gets the same lock, whichever window it belongs to.
  std::unique_ptr<VideoRenderModule> module(
      make_module(view, mouse_handler, nullptr, SharedRenderLock()));
  // A module that fails to start is freed here without StopRender. A factory therefore exists only
  // around a started module, and its destructor can stop it without asking.
  if (!module || !module->StartRender())
    return nullptr;
  return std::unique_ptr<RenderFactory>(new RenderFactory(std::move(module)));
}

RenderFactory::RenderFactory(std::unique_ptr<VideoRenderModule> module)
    : module_(std::move(module)) {}

RenderFactory::~RenderFactory() { module_->StopRender(); }

ChannelRender *RenderFactory::CreateChannelRender(const std::string &name,
                                                  const layout::WindowSettings *settings,
                                                  ChannelRenderObserver *observer) {
  // With nothrow, a failed allocation comes back as null, which callers must test before they
  // start the item.
  return new (std::nothrow) ChannelRender(module_.get(), name, settings, observer);
}

ButtonRender *RenderFactory::CreateButtonRender(ButtonRenderObserver *observer,
                                                const layout::WindowSettings *settings) {
  return new (std::nothrow) ButtonRender(module_.get(), observer, settings);
}

void RenderFactory::DestroyChannelRender(ChannelRender *channel) { delete channel; }

HighliteRender *RenderFactory::CreateHighliteRender(const std::string &name,
                                                    const layout::WindowSettings *settings,
                                                    HighliteRenderObserver *observer) {
  return new (std::nothrow) HighliteRender(module_.get(), name, settings, observer);
}

LogoRender *RenderFactory::CreateLogoRender(const layout::WindowSettings *settings,
                                            LogoRenderObserver *observer) {
  return new (std::nothrow) LogoRender(module_.get(), settings, observer);
}

FocusRender *RenderFactory::CreateFocusRender(const layout::WindowSettings *settings,
                                              FocusRenderObserver *observer) {
  return new (std::nothrow) FocusRender(module_.get(), settings, observer);
}

VisualEffectRender *
RenderFactory::CreateVisualEffectRender(int32_t effect_index, const layout::WindowSettings *settings,
                                        VisualEffectRenderObserver *observer) {
  return new (std::nothrow) VisualEffectRender(module_.get(), effect_index, settings, observer);
}

// The destructor is virtual, so deleting through the base runs the item's own one, which for the
// overlays stops a running stream first.
void RenderFactory::DestroyRender(VideoRenderFeedback *item) { delete item; }

void RenderFactory::SetRenderParams(const std::string &text) { module_->SetRenderParams(text); }

} // namespace webrtc
