/*
 * Models the bottleneck as a queue measured in milliseconds: every packet adds its transmission
 * time and every frame drains its own duration. In adaptive mode IsacRate_MinBytes picks a minimum
 * rate from the startup or burst counter, turns it into bytes, then updates the quiet time and the
 * queue that shape later bursts. IsacRate_Update keeps only the queue. Both need IsacRate_Init
 * first and one call per packet, in order.
 */
#include "audio/codecs/isac/rate_model.h"

namespace webrtc {
namespace {

bool ValidFrame(int16_t frame_samples) { return frame_samples == 480 || frame_samples == 960; }

int16_t Clamp16(int32_t value, int32_t low, int32_t high) {
  return static_cast<int16_t>(value < low ? low : value > high ? high : value);
}

// The burst's rate (Q9 bit/s) from the delay budget and what is still queued.
int32_t BurstRate(const IsacRateModel &model, int32_t frame, int32_t bottleneck, int32_t delay) {
  const int32_t buffered = model.still_buffered;
  if (buffered < (342 * delay) >> 9) {
    // In Q9, 512 stands for the bottleneck itself. With frame 480 and delay 20 the factor is 512 +
    // 16 * (40 >> 3) = 592, about 1.16 times the bottleneck.
    return (512 + 16 * ((delay * (4096 / (3 * frame))) >> 3)) * bottleneck;
  }
  const int32_t inverse = 4096 / frame;
  int32_t rate;
  if (delay > buffered) {
    rate = (512 + 16 * (((delay - buffered) * inverse) >> 3)) * bottleneck;
  } else if (16 * (buffered - delay) >= frame) {
    rate = 0;
  } else {
    rate = (512 - ((16 * (buffered - delay) * inverse) >> 3)) * bottleneck;
  }
  return rate < 532 * bottleneck ? rate + 22 * bottleneck : rate;
}

} // namespace

void IsacRate_Init(IsacRateModel *model) {
  model->previous_exceeded = 0;
  model->exceeded_ago = 0;
  model->burst_counter = 0;
  model->init_counter = 15;
  model->still_buffered = 1;
}

int16_t IsacRate_MinBytes(IsacRateModel *model, int16_t stream_bytes, int16_t frame_samples,
                          int16_t bottleneck, int16_t delay_ms) {
  if (!ValidFrame(frame_samples) || bottleneck < 1) {
    return -1;
  }
  const int32_t frame = frame_samples;
  const int32_t rate_bottleneck = bottleneck;
  int32_t min_rate = 0; // Q9 bit/s
  if (model->init_counter > 0) {
    // The comparison sees the counter before its decrement: 15 down to 6 give no minimum, 5 down
    // to 1 give 20000 bit/s. A burst earned meanwhile waits until startup is over.
    min_rate = model->init_counter-- <= 5 ? 20000 * 512 : 0;
  } else if (model->burst_counter != 0) {
    min_rate = BurstRate(*model, frame, rate_bottleneck, delay_ms);
    --model->burst_counter;
  }
  const int32_t min_bytes =
      static_cast<int32_t>(static_cast<uint32_t>(frame * ((min_rate + 256) >> 9)) / 128000u);
  const int32_t size = stream_bytes > min_bytes ? stream_bytes : min_bytes;

  // 517 / 512 allows about 1% over the bottleneck: 20195 bit/s for 20000.
  if ((rate_bottleneck * 517) >> 9 >= size * 128000 / frame) {
    model->previous_exceeded = 0;
    model->exceeded_ago = static_cast<int16_t>(model->exceeded_ago + (frame >> 4));
  } else if (model->previous_exceeded) {
    // A first excess still counts as quiet time; each one directly after it costs 400 ms.
    model->exceeded_ago = Clamp16(model->exceeded_ago - 400, 0, INT16_MAX);
  } else {
    model->exceeded_ago = static_cast<int16_t>(model->exceeded_ago + (frame >> 4));
    model->previous_exceeded = 1;
  }
  if (model->exceeded_ago > 800 && model->burst_counter == 0) {
    model->burst_counter = model->previous_exceeded ? 2 : 3;
  }
  model->still_buffered =
      Clamp16(model->still_buffered + size * 8000 / rate_bottleneck - (frame >> 4), 0, 2000);
  return static_cast<int16_t>(min_bytes);
}

void IsacRate_Update(IsacRateModel *model, int16_t stream_bytes, int16_t frame_samples,
                     int16_t bottleneck) {
  if (!ValidFrame(frame_samples) || bottleneck < 1) {
    return;
  }
  // Ends startup, so a later IsacRate_MinBytes call goes straight to the burst logic.
  model->init_counter = 0;
  // No upper bound in this mode; the 16-bit field saturates instead of wrapping.
  model->still_buffered = Clamp16(
      model->still_buffered + int32_t{stream_bytes} * 8000 / bottleneck - (frame_samples >> 4), 0,
      INT16_MAX);
}

int16_t IsacRate_NextFrameLength(int16_t bottleneck, int16_t frame_samples) {
  if (frame_samples == 480) {
    return bottleneck >= 18000 ? 480 : 960;
  }
  if (frame_samples == 960) {
    return bottleneck < 27000 ? 960 : 480;
  }
  return -1;
}

int32_t IsacRate_SnrTarget(int16_t scaled_bottleneck, int16_t frame_samples) {
  if (!ValidFrame(frame_samples)) {
    // Cannot be mistaken for a target: the largest 16-bit input gives -6501.
    return -1;
  }
  return ((int32_t{scaled_bottleneck} * 500) >> 10) - 22500;
}

} // namespace webrtc
