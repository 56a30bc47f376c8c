// The seams through which the engine makes its components: one creator per media engine,
// manager and service. The engine calls them on "voip.w" during its start-up (the layout
// manager in its constructor). A creator that is not filled, or that answers null, means "not
// created": start-up then stops with false, a missing statistics sink only skips the
// statistics calls. The process-wide set is what the factory's engine uses; tests build
// engines with their own set.
#ifndef LIBVOIP_VOIP2_ENGINE_COMPONENTS_H_
#define LIBVOIP_VOIP2_ENGINE_COMPONENTS_H_

#include <functional>
#include <memory>

#include "audio/voice_engine/device_monitoring.h"
#include "audio/voice_engine/voice_engine.h"
#include "libvoip/src/call_stat/call_stat_int.h"
#include "libvoip/transport_manager/frame_histogram.h"
#include "libvoip/voip2/im_msg_queue.h"
#include "libvoip/voip2/managers.h"
#include "libvoip/voip2/protocol/codec_settings.h"
#include "libvoip/voip2/vie_wrap.h"
#include "libvoip/voip2/voe_wrap.h"
#include "recorder/mp4_async_writer.h"
#include "render/layout/layout_manager.h"
#include "transport/transport_mgr.h"
#include "video/engine/video_engine.h"

namespace talk_base {
class Thread;
} // namespace talk_base

namespace voip2 {

// The statistics sink an engine was built with (null: no statistics).
using CallStatGetter = std::function<voip::call_stat::CallStatInt *()>;

struct EngineComponents {
  // Voice engine with its network thread "voip.net" and worker thread "voip.w".
  std::function<std::unique_ptr<webrtc::VoiceEngine>(talk_base::Thread *network,
                                                     talk_base::Thread *worker)>
      create_voice_engine;
  std::function<std::unique_ptr<voip::VoEWrap>(webrtc::VoiceEngine *)> create_voe_wrap;
  std::function<std::unique_ptr<webrtc::VideoEngine>(webrtc::VideoEngineObserver *,
                                                     talk_base::Thread *network)>
      create_video_engine;
  std::function<std::unique_ptr<voip::ViEWrap>(webrtc::VideoEngine *)> create_vie_wrap;
  std::function<std::unique_ptr<SoundMgr>(SoundMgrObserver *, voip::VoEWrap *,
                                          talk_base::Thread *worker)>
      create_sound_mgr;
  std::function<std::unique_ptr<OsMonitor>(OsMonitorObserver *)> create_os_monitor;
  // The creator hands the camera manager the capture limits of the codec defaults.
  std::function<std::unique_ptr<CameraMgr>(webrtc::VideoEngine *, CameraMgrObserver *)>
      create_camera_mgr;
  // Both report to the engine's statistics sink, given as the last argument.
  std::function<std::unique_ptr<CodecMgr>(CodecMgrObserver *, voip::VoEWrap *, voip::ViEWrap *,
                                          CodecSettings *, const CallStatGetter &)>
      create_codec_mgr;
  std::function<std::unique_ptr<voip::TransportMgr>(voip::TransportMgrObserver *,
                                                    talk_base::Thread *worker, CodecSettings *,
                                                    const CallStatGetter &)>
      create_transport_mgr;
  std::function<std::unique_ptr<webrtc::DeviceMonitoring>()> create_device_monitoring;
  // Render-view context as given to the factory, and the outgoing-video flag.
  std::function<std::unique_ptr<layout::TLayoutManager>(
      layout::LayoutMgrObserver *, void *render_view_context, bool outgoing_video)>
      create_layout_manager;
  // The process-wide statistics sink (created on first use) and its destruction.
  CallStatGetter call_stat;
  std::function<void()> destroy_call_stat;
  // A peer's receive video histograms, reported to `sink` (not null); without it no frame is
  // counted.
  std::function<std::unique_ptr<voip::FrameHistogram>(
      voip::call_stat::CallStatInt *sink, const std::string &peer, int report_interval_s,
      int call_id, const char *delta_name, const char *size_name)>
      create_frame_histogram;
  // The video engine's picture helpers: a bitmap handle loaded into 32-bit pixels, and the
  // corners rounded through the alpha channel; both false on failure.
  std::function<bool(void *bitmap, Picture *picture)> load_frame_from_bitmap;
  std::function<bool(Picture *picture, int radius, int value, double soft_band)> apply_round_mask;
  // Empties the process-wide ZRTP identity cache.
  std::function<void()> destroy_zid_cache;
  // The call recorder's MP4 writer for the masks peer's snaps; without it no snap starts.
  Mp4AsyncWriterFactory create_mp4_writer;
};

// The set the factory's engine is built with: the components this build has; a subsystem that
// brings another one fills its creator here before the engine is created.
EngineComponents &ProcessEngineComponents();

} // namespace voip2

#endif // LIBVOIP_VOIP2_ENGINE_COMPONENTS_H_
