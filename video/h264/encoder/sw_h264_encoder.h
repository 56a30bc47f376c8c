// The software H.264 encoder's interface: plain functions over two caller-owned memory blocks
// (a persistent one kept between pictures and a scratch one), no allocation, no log. One encoder
// is used by one thread at a time; with several slices it hands them to the caller's worker pool
// (video/h264/encoder/sw_h264_thread_pool.h) and waits for them.
#ifndef VIDEO_H264_ENCODER_SW_H264_ENCODER_H_
#define VIDEO_H264_ENCODER_SW_H264_ENCODER_H_

#include <cstddef>
#include <cstdint>

// Called for every finished NAL unit: its bytes from the header byte on, escaped.
typedef void (*SwH264NalCallback)(const uint8_t *nal, int32_t size, void *context);
typedef void (*SwH264JobFunction)(void *job);
// Runs count jobs, one per worker, and returns when all are done.
typedef void (*SwH264RunJobs)(void *pool, SwH264JobFunction function, void **jobs, int32_t count);

struct SwH264EncoderConfig {
  int32_t width;        // even, 1 or more
  int32_t height;       // even, 1 or more
  int32_t key_interval; // stored pictures between automatic IDR pictures; 0 never
  int32_t buffer_bytes; // rate-control buffer; 0 switches buffer control off
  uint32_t buffer_overflow_allowed;
  uint32_t filler;
  uint32_t mb_rate_control;
  uint32_t copy_input;     // required when width or height is not a multiple of 16
  int32_t long_term_slots; // 0..8
  uint32_t denoise;
  int32_t sps_id;
  int32_t layer_count; // 1, or 2 for a half-size base layer under the configured size
  uint32_t inter_layer_prediction;
  int32_t thread_count; // 0 or 1: one slice on the calling thread; 2..4 slices on the pool
  void *pool;
  SwH264RunJobs run_jobs;
};

struct SwH264FrameParams {
  int32_t speed; // 0 (slowest) to 10
  int32_t frame_type;
  int32_t ref_slot;   // frame type 99: slot to predict from, 0 the last stored, negative intra
  int32_t store_slot; // frame type 99: slot that keeps the picture, -1 none
  int32_t target_bytes;
  int32_t qp_min;
  int32_t qp_max;
  int32_t max_slice_bytes;
  SwH264NalCallback nal_callback;
  void *nal_context;
};

// I420 planes; with copy_input 0 they receive the reconstructed picture.
struct SwH264Picture {
  uint8_t *planes[3];
  int32_t strides[3];
};

// Frame types.
enum SwH264FrameType : int32_t {
  kSwH264FrameAuto = 0,
  kSwH264FrameNonReference = 1,
  kSwH264FrameP = 2,
  kSwH264FrameRecover = 3,
  kSwH264FrameRefreshLongTerm = 4,
  kSwH264FrameIntra = 5,
  kSwH264FrameIdr = 6,
  kSwH264FrameExplicit = 99,
};

// Results.
enum SwH264EncoderResult : int32_t {
  kSwH264EncoderOk = 0,
  kSwH264EncoderMissingArgument = 1,
  kSwH264EncoderOutOfRange = 2,
  kSwH264EncoderCannotCode = 3,
  kSwH264EncoderNotMultipleOf16 = 4,
  kSwH264EncoderOddSize = 5,
};

// The two block sizes for a configuration: 0, or the first failed check's code.
int32_t SwH264EncoderQuerySizes(const SwH264EncoderConfig *config, size_t *persistent_size,
                                size_t *scratch_size);
// Sets the encoder up in a zero-filled persistent block of the reported size; the configuration
// must have been accepted by SwH264EncoderQuerySizes.
int32_t SwH264EncoderInit(void *persistent, const SwH264EncoderConfig *config);
// Codes one picture. The bytes (Annex-B NAL units) point into the scratch block and stay valid
// until the next call. Null params keep the previous ones. 3 (nothing written, nothing changed)
// when the picture cannot be coded: no IDR picture yet, a slot beyond the configuration, or an
// output that does not fit the scratch block.
int32_t SwH264EncodeFrame(void *persistent, void *scratch, const SwH264FrameParams *params,
                          const SwH264Picture *picture, const uint8_t **nal, int32_t *nal_length);

#endif // VIDEO_H264_ENCODER_SW_H264_ENCODER_H_
