// RTCP compounds from the network into the RTCP receiver: no input may crash or read past the
// compound; the NACK list stays within its 256 entries and APP data within the compound. Each
// input is a call of its own: a fresh receiver, with an RTCP sender for its round-trip times, on
// a test clock takes its records in turn (control byte: the milliseconds since the last compound).
#include <cstdint>
#include <cstdlib>

#include "base/real_time_clock.h"
#include "fuzz/fuzz_records.h"
#include "rtp_rtcp/rtcp_receiver.h"
#include "rtp_rtcp/rtcp_sender.h"
#include "testing/fake_clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  talk_base::ScopedFakeClock process_clock;
  webrtc::RealTimeClock clock(1700000000ll * 1000000);
  webrtc::RTCPSender sender(1, false, &clock, nullptr, nullptr);
  webrtc::RTCPReceiver receiver(&clock, &sender);
  receiver.SetSSRC(0xB0B0B0B0);
  receiver.SetRemoteSSRC(0xA0A0A0A0);

  FuzzRecords records(data, size);
  uint8_t control = 0;
  const uint8_t *compound = nullptr;
  size_t length = 0;
  uint32_t now_ms = 1000;
  while (records.Next(&control, &compound, &length)) {
    process_clock.AdvanceTimeMillis(control);
    now_ms += control;
    webrtc::RtcpPacketInformation information;
    if (receiver.IncomingRTCPPacket(compound, length, &information, now_ms) != 0)
      continue;
    if (information.nack_count > webrtc::RtcpPacketInformation::kMaxNackItems ||
        information.app_data.size() > length)
      abort();
  }
  return 0;
}
