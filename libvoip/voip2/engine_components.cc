/*
 * Binds each engine seam to its concrete implementation and hands the whole set out as one
 * process-wide object. The creators capture nothing and run only when the engine calls them, so
 * the settings are read at that moment and not when the set is built. The statistics sink has a
 * life of its own: its first use passes it the settings, and its destruction arms that step again
 * for the next sink.
 */
#include "libvoip/voip2/engine_components.h"

#include <atomic>

#include "audio/processing/resampler.h"
#include "audio/voice_engine/built_in_media_modules.h"
#include "libvoip/src/call_stat/call_stat_impl.h"
#include "libvoip/transport_manager/transport_mgr_impl.h"
#include "libvoip/voip2/camera_mgr_impl.h"
#include "libvoip/voip2/codec_mgr_impl.h"
#include "libvoip/voip2/config.h"
#include "libvoip/voip2/os_monitor_dummy.h"
#include "libvoip/voip2/sound_mgr_impl.h"
#include "libvoip/voip2/video_frame_histogram.h"
#include "libvoip/voip2/vie_wrap_impl.h"
#include "libvoip/voip2/voe_wrap_impl.h"
#include "libvoip/voip2/voip2.h"
#include "libvoip/voip2/work_directory.h"
#include "recorder/mp4_async_writer.h"
#include "render/layout/layout_manager_impl.h"
#include "render/layout/render_window.h"
#include "transport/zrtp_session.h"
#include "video/coding/bitmap_frame.h"
#include "video/coding/round_mask.h"

namespace voip2 {
namespace {

// The settings are read once per sink: the factory's first call comes after it parsed them.
std::atomic<bool> call_stat_configured{false};

// The exchange returns the old flag, so only the first call after start or after destroy_call_stat
// sees false and passes the settings on. That happens before GetCallStat, so the sink this call
// gets is made with them already in place.
voip::call_stat::CallStatInt *ProcessCallStat() {
  if (!call_stat_configured.exchange(true)) {
    const config::Config &settings = config::Config::Instance();
    voip::call_stat::CallStatSettings stat;
    stat.default_servers = settings.stat_default_servers;
    stat.fallback_upload_id = settings.stat_fallback_upload_id;
    voip::call_stat::SetCallStatSettings(stat);
  }
  return voip::call_stat::GetCallStat();
}

// Takes a snapshot of the configuration for one transport manager; unset entries go through as
// empty strings.
voip::TransportMgrSettings TransportSettings(const CallStatGetter &call_stat) {
  const config::Config &settings = config::Config::Instance();
  voip::TransportMgrSettings made;
  made.default_stun_host = settings.transport_stun_host;
  made.relay_password = settings.transport_relay_password;
  made.gateway.rtp_username = settings.transport_pstn_rtp_user;
  made.gateway.rtp_password = settings.transport_pstn_rtp_password;
  made.gateway.rtcp_username = settings.transport_pstn_rtcp_user;
  made.gateway.rtcp_password = settings.transport_pstn_rtcp_password;
  made.work_directory = GetWorkDirectory();
  made.library_build = GetLibraryBuildString();
  // The function itself is passed, not its result, so the client version is asked for when it is
  // needed. The build string and number are fixed here.
  made.client_version = GetClientVersion;
  made.library_build_number = GetLibraryBuildNumber();
  // The getter is captured by copy because this lambda outlives the call. An empty getter is
  // tested first, since calling an empty std::function throws; the transport then gets null,
  // meaning no statistics.
  made.call_stat = [call_stat] {
    return call_stat ? static_cast<voip::call_stat::MediaCallStat *>(call_stat()) : nullptr;
  };
  return made;
}

// A view's window draws through the process's render modules; without them it gets none.
std::unique_ptr<webrtc::CallWindow> MakeCallWindow(void *view,
                                                   webrtc::RenderWindowObserver *observer,
                                                   const layout::WindowSettings &settings, void *) {
  return webrtc::RenderWindow::Create(view, observer, settings, webrtc::ProcessRenderModuleMaker());
}

// The components this build has. The picture helpers come with their own subsystem; until
// then start-up stops at the first of them.
EngineComponents BuiltInComponents() {
  EngineComponents c;
  c.create_voice_engine = [](talk_base::Thread *network, talk_base::Thread *worker) {
    // The default modules are set first, so they are in place while Create builds the engine.
    webrtc::VoiceEngine::SetDefaultMediaModules(&webrtc::voe::BuiltInMediaModules::Process());
    return std::unique_ptr<webrtc::VoiceEngine>(webrtc::VoiceEngine::Create(network, worker));
  };
  c.create_voe_wrap = [](webrtc::VoiceEngine *engine) { return voip::VoEWrapImpl::Create(engine); };
  c.create_video_engine = [](webrtc::VideoEngineObserver *owner, talk_base::Thread *network) {
    return std::unique_ptr<webrtc::VideoEngine>(webrtc::VideoEngine::Create(owner, network));
  };
  // All four interfaces come from the engine, so a null engine gives no wrapper, which the
  // engine's start-up treats as not created.
  c.create_vie_wrap = [](webrtc::VideoEngine *engine) -> std::unique_ptr<voip::ViEWrap> {
    if (engine == nullptr)
      return nullptr;
    voip::ViEInterfaces interfaces;
    interfaces.base = webrtc::ViEBase::GetInterface(engine);
    interfaces.capture = webrtc::ViECapture::GetInterface(engine);
    interfaces.rtp = webrtc::ViERTP_RTCP::GetInterface(engine);
    interfaces.codec = webrtc::ViECodec::GetInterface(engine);
    return std::make_unique<voip::ViEWrapImpl>(interfaces);
  };
  c.create_camera_mgr = [](webrtc::VideoEngine *engine,
                           CameraMgrObserver *observer) -> std::unique_ptr<CameraMgr> {
    if (engine == nullptr)
      return nullptr;
    // This creator has no getter parameter, so it takes the sink getter from the process-wide set,
    // even for an engine built with another set. The lookup must stay inside the lambda: run
    // directly in BuiltInComponents, it would re-enter the static that is still being initialized.
    const CaptureFormat codec_format =
        GetDefaultCaptureFormat(CodecMgrEnv::FromSystem(ProcessEngineComponents().call_stat));
    // The last member is the picture area in pixels: 640 by 480 would give 307200.
    const CameraFormat format = {codec_format.width, codec_format.height, codec_format.fps,
                                 codec_format.width * codec_format.height};
    return std::make_unique<CameraMgrImpl>(webrtc::ViECapture::GetInterface(engine), observer,
                                           format);
  };
  c.create_sound_mgr = [](SoundMgrObserver *observer, voip::VoEWrap *voe,
                          talk_base::Thread *worker) {
    return std::unique_ptr<SoundMgr>(
        new SoundMgrImpl(observer, voe, worker, &webrtc::Resampler::Create));
  };
  c.create_os_monitor = [](OsMonitorObserver *observer) {
    return std::unique_ptr<OsMonitor>(new OsMonitorDummy(observer));
  };
  c.create_codec_mgr = [](CodecMgrObserver *observer, voip::VoEWrap *voe, voip::ViEWrap *vie,
                          CodecSettings *settings, const CallStatGetter &call_stat) {
    return std::unique_ptr<CodecMgr>(
        new CodecMgrImpl(observer, voe, vie, settings, CodecMgrEnv::FromSystem(call_stat)));
  };
  // The codec settings are dereferenced here, so the caller must pass a non-null pointer. Each
  // call reads the transport settings anew.
  c.create_transport_mgr = [](voip::TransportMgrObserver *observer, talk_base::Thread *worker,
                              CodecSettings *codecs, const CallStatGetter &call_stat) {
    return std::unique_ptr<voip::TransportMgr>(
        new voip::TransportMgrImpl(observer, worker, *codecs, TransportSettings(call_stat)));
  };
  c.create_device_monitoring = [] {
    return std::unique_ptr<webrtc::DeviceMonitoring>(webrtc::DeviceMonitoring::Create());
  };
  // MakeCallWindow is handed over as a function, so windows are made later, when the layout
  // manager has a view for them.
  c.create_layout_manager = [](layout::LayoutMgrObserver *observer, void *render_view_context,
                               bool outgoing_video) {
    return std::unique_ptr<layout::TLayoutManager>(new layout::TLayoutManagerImpl(
        observer, render_view_context, outgoing_video, &MakeCallWindow));
  };
  c.create_mp4_writer = [](Mp4AsyncWriterObserver *observer) {
    return Mp4AsyncWriter::Create(observer);
  };
  // Only the address is stored; no sink exists until someone calls it.
  c.call_stat = &ProcessCallStat;
  c.create_frame_histogram = [](voip::call_stat::CallStatInt *sink, const std::string &peer,
                                int report_interval_s, int call_id, const char *delta_name,
                                const char *size_name) {
    return std::unique_ptr<voip::FrameHistogram>(new VideoFrameHistogram(
        sink, peer, report_interval_s, call_id, delta_name, size_name));
  };
  // The flag is cleared so that the next ProcessCallStat passes the settings again; otherwise a
  // later sink would miss changes made to the configuration in between.
  c.destroy_call_stat = [] {
    voip::call_stat::DestroyCallStat();
    call_stat_configured = false;
  };
  c.destroy_zid_cache = [] { voip::ZrtpSession::DestroyZidCache(); };
  // On failure the picture keeps its old contents, because its members are written only after the
  // bitmap has loaded.
  c.load_frame_from_bitmap = [](void *bitmap, Picture *picture) {
    webrtc::VideoFrame frame;
    if (picture == nullptr || !webrtc::LoadFrameFromBitmap(static_cast<HBITMAP>(bitmap), &frame))
      return false;
    picture->width = static_cast<int>(frame.width);
    picture->height = static_cast<int>(frame.height);
    // Copies the pixels, so the picture does not depend on the local frame after the return.
    picture->rgba.assign(frame.buffer, frame.buffer + frame.length);
    return true;
  };
  // Rejects a buffer too small for its stated size at four bytes a pixel. For 100 by 50 pixels,
  // 20000 bytes give 20000 / 4 / 100 = 50 rows and pass, while 19999 give 49 and fail. Dividing
  // avoids the overflow that multiplying width by height could cause, and the checks for positive
  // sizes must come first to prevent a division by zero.
  c.apply_round_mask = [](Picture *picture, int radius, int soft, double falloff) {
    if (picture == nullptr || picture->width <= 0 || picture->height <= 0 ||
        picture->rgba.size() / 4 / static_cast<size_t>(picture->width) <
            static_cast<size_t>(picture->height))
      return false;
    return webrtc::ApplyRoundMask(picture->rgba.data(), picture->width, picture->height, radius,
                                  soft, falloff);
  };
  return c;
}

} // namespace

// The set is built on the first call, and the language guards that step against concurrent
// callers. Later writes through the reference have no lock, so a creator must be replaced before
// other threads use the set.
EngineComponents &ProcessEngineComponents() {
  static EngineComponents components = BuiltInComponents();
  return components;
}

} // namespace voip2
