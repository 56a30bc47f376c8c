// Outside input into one receiving channel of a shipped video engine: RTP and RTCP of any shape
// through the engine's packet entry reach the channel's RTP module, stream decoder, jitter buffer
// and decoder; the module's timers run between packets. No input may crash or grow memory
// without bound. Each input is a call of its own: a fresh engine and channel on a test clock take
// its records in turn (control byte: the milliseconds since the last packet).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/thread.h"
#include "fuzz/fuzz_records.h"
#include "testing/fake_clock.h"
#include "video/engine/video_channel_observer.h"
#include "video/engine/video_engine.h"
#include "video/engine/vie_base.h"
#include "video/engine/vie_rtp_rtcp.h"

namespace {

class NullSink : public webrtc::VideoChannelObserver {
public:
  void SendVideoRtp(const unsigned char *, int) override {}
  void SendVideoRtcp(const unsigned char *, int) override {}
};

struct ReceivingChannel {
  ReceivingChannel() {
    engine = webrtc::VideoEngine::Create(nullptr, &network);
    base = webrtc::ViEBase::GetInterface(engine);
    rtp = webrtc::ViERTP_RTCP::GetInterface(engine);
    channel = base->CreateChannel(&sink, nullptr);
    if (channel < 0)
      abort();
  }
  ~ReceivingChannel() {
    base->DeleteChannel(channel);
    rtp->Release();
    base->Release();
    webrtc::VideoEngine::Delete(engine);
  }
  talk_base::AutoThread network;
  NullSink sink;
  webrtc::VideoEngine *engine = nullptr;
  webrtc::ViEBase *base = nullptr;
  webrtc::ViERTP_RTCP *rtp = nullptr;
  int channel = -1;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  talk_base::ScopedFakeClock process_clock;
  ReceivingChannel receiving;
  FuzzRecords records(data, size);
  uint8_t control = 0;
  const uint8_t *packet = nullptr;
  size_t length = 0;
  while (records.Next(&control, &packet, &length)) {
    process_clock.AdvanceTimeMillis(control);
    receiving.rtp->ReceivedRTPPacket(receiving.channel, packet, static_cast<unsigned>(length));
    receiving.network.ProcessMessages(0);
  }
  return 0;
}
