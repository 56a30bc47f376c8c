#include "video/engine/video_engine_impl.h"

#include <atomic>

#include "video/capture/mf_platform.h"

namespace webrtc {
namespace {

std::atomic<int> live_engines{0};

} // namespace

VideoEngineImpl::VideoEngineImpl(VideoEngineObserver *owner, talk_base::Thread *network,
                                 ViEEngineParts parts)
    : ViESharedData(owner, network, std::move(parts)), codec_(*this), capture_(*this),
      rtp_rtcp_(*this), base_(*this) {
  ++live_engines;
}

// Media Foundation is process-wide: the first engine deleted unloads it for every other engine,
// whose cameras then open through DirectShow. One engine lives per process in production.
VideoEngineImpl::~VideoEngineImpl() {
  --live_engines;
  MFPlatform::Unload();
}

int VideoEngineImpl::LiveCount() { return live_engines.load(); }

bool VideoEngineImpl::InterfacesHeld() {
  return base_.ref_count().GetCount() > 0 || codec_.ref_count().GetCount() > 0 ||
         capture_.ref_count().GetCount() > 0 || rtp_rtcp_.ref_count().GetCount() > 0;
}

VideoEngine *VideoEngine::Create(VideoEngineObserver *owner, talk_base::Thread *network) {
  // A platform that does not load only disables the Media Foundation cameras.
  MFPlatform::Load();
  return new VideoEngineImpl(owner, network, ViEEngineParts::BuiltIn());
}

bool VideoEngine::Delete(VideoEngine *&engine) {
  VideoEngineImpl *impl = static_cast<VideoEngineImpl *>(engine);
  if (impl == nullptr || impl->InterfacesHeld())
    return false;
  delete impl;
  engine = nullptr;
  return true;
}

namespace {

template <class Interface, class Part>
Interface *TakeInterface(VideoEngine *engine, Part &(VideoEngineImpl::*part)()) {
  if (engine == nullptr)
    return nullptr;
  Part &taken = (static_cast<VideoEngineImpl *>(engine)->*part)();
  taken.ref_count().Increment();
  return &taken;
}

} // namespace

ViEBase *ViEBase::GetInterface(VideoEngine *engine) {
  return TakeInterface<ViEBase>(engine, &VideoEngineImpl::base);
}

ViECodec *ViECodec::GetInterface(VideoEngine *engine) {
  return TakeInterface<ViECodec>(engine, &VideoEngineImpl::codec);
}

ViECapture *ViECapture::GetInterface(VideoEngine *engine) {
  return TakeInterface<ViECapture>(engine, &VideoEngineImpl::capture);
}

ViERTP_RTCP *ViERTP_RTCP::GetInterface(VideoEngine *engine) {
  return TakeInterface<ViERTP_RTCP>(engine, &VideoEngineImpl::rtp_rtcp);
}

} // namespace webrtc
