/*
 * Bodies of the scripted parts that the engine's tests run on. TestChannelParts::Parts() bundles
 * creators that pass ownership to their caller and keep a raw pointer, through which the test sets
 * answers and reads records. Packets get their parse result from TestRtpRtcp, payloads collect in
 * TestStreamDecoder, and pictures wait in TestRenderStream until the test calls Pull(). Locks
 * cover just the stored pictures and the encoder driver's records.
 */
#include "video/engine/test_channel_parts.h"



namespace webrtc {

int32_t TestStreamDecoder::IncomingPacket(const uint8_t *payload, size_t length,
                                          const WebRtcRTPHeader &header, int64_t,
                                          VideoStreamState *state) {
  payloads.push_back({std::vector<uint8_t>(payload, payload + length), header.sequence_number});
  // Written on every packet, so a request left in the state from before is cleared when the flag
  // is false.
  state->send_key_frame_request = request_key_frame;
  return header.sequence_number;
}

void TestStreamDecoder::GetStatistics(JitterAndLostStatistics *jitter_out,
                                      VideoDecoderStatistics *) const {
  *jitter_out = jitter;
}

void TestRenderStream::DeliverFrame(VideoFrame *frame) {
  std::lock_guard<std::mutex> guard(lock_);
  // Moves the picture out, so the caller's frame no longer holds its content.
  frames_.push_back(std::move(*frame));
}

int TestRenderStream::Pull() {
  std::vector<VideoFrame> due;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Swapping under the lock lets the callbacks run without it. A picture delivered during a
    // callback waits for the next Pull().
    due.swap(frames_);
  }
  int32_t offset = 0;
  callback_->GetRenderOffset(&offset);
  for (VideoFrame &frame : due)
    callback_->RenderFrame(&frame);
  return offset;
}

RtpRtcp *TestRtpRtcpMgr::CreateRtpRtcp(int channel_id, uint32_t start_kbps, uint32_t min_kbps,
                                       uint32_t max_kbps) {
  module_rates[channel_id] = {start_kbps, min_kbps, max_kbps};
  // A second call with the same id replaces, and so deletes, the earlier module without counting
  // it in `destroyed`.
  auto &module = modules[channel_id];
  module = std::make_unique<TestRtpRtcp>();
  return module.get();
}

void TestRtpRtcpMgr::DestroyRtpRtcp(int channel_id) {
  // erase returns 0 for an unknown id, so only modules that existed are counted.
  destroyed += static_cast<int>(modules.erase(channel_id));
}

bool TestEncoderDriver::WaitForEncoded(size_t count, int timeout_ms) {
  std::unique_lock<std::mutex> guard(lock);
  // Counts all frames since the driver was made, not just new ones; returns at once if there are
  // enough already, and false if the time runs out first.
  return arrived.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                          [&] { return encoded.size() >= count; });
}

ViEEngineParts TestChannelParts::Parts() {
  ViEEngineParts parts;
  // The creators capture `this`, so this object must outlive the returned parts.
  parts.create_rtp_manager = [this](talk_base::Thread *) {
    auto manager = std::make_unique<TestRtpRtcpMgr>();
    rtp_manager = manager.get();
    return std::unique_ptr<RtpRtcpMgr>(std::move(manager));
  };
  parts.create_encoder_driver = [this](GenericEncoderObserver *, talk_base::Thread *) {
    auto driver = std::make_unique<TestEncoderDriver>();
    encoder_driver = driver.get();
    return std::unique_ptr<ViEEncoderDriver>(std::move(driver));
  };
  parts.create_stream_decoder = [this](int, ViEDecodedFrameObserver *observer) {
    auto decoder = std::make_unique<TestStreamDecoder>(observer);
    decoders.push_back(decoder.get());
    return std::unique_ptr<ViEStreamDecoder>(std::move(decoder));
  };
  parts.create_render_stream = [this](IncomingVideoStreamBufCallback *callback) {
    auto stream = std::make_unique<TestRenderStream>(callback);
    // Copied at creation: a later change of render_start_result affects only streams made after
    // it.
    stream->start_result = render_start_result;
    render_streams.push_back(stream.get());
    return std::unique_ptr<IncomingVideoStreamBuf>(std::move(stream));
  };
  return parts;
}

void TestVoEVideoSync::SetChannelSyncValue(int channel, int value) {
  last_channel = channel;
  last_delay_ms = value;
}

void TestVoEVideoSync::GetChannelSyncInfo(int, RtcpTimingBlock &block, int &value) {
  block = timing;
  value = playout_delay_ms;
}

int32_t TestRtpRtcp::IncomingPacket(const uint8_t *packet, uint16_t length, uint32_t,
                                    bool *remote_changed, WebRtcRTPHeader *header,
                                    const uint8_t **payload, uint32_t *payload_length,
                                    NTPTimers *timing, bool *sender_report_received) {
  *remote_changed = next_remote_changed;
  *sender_report_received = next_sender_report;
  *timing = next_timing;
  // Four bytes are needed to read the big-endian sequence number: 0x12, 0x34 gives 0x1234. The
  // mask drops the marker bit, so 0xF8 gives type 120.
  if (length >= 4) {
    header->payload_type = packet[1] & 0x7F;
    header->sequence_number = static_cast<uint16_t>(packet[2] << 8 | packet[3]);
  }
  // With a header_length of 12, a 100-byte packet yields 88 payload bytes; one of 12 bytes or
  // fewer leaves both payload outputs untouched.
  if (header_length > 0 && length > header_length) {
    *payload = packet + header_length;
    *payload_length = length - header_length;
  }
  return 0;
}

} // namespace webrtc
