/*
 * Supplies the jitter buffer with decoders whose behaviour a test scripts. The maker returned at
 * the end looks a codec up by name and gives it a scripted decoder, a refusal or, when the test
 * does not name it, the real wrapper. A scripted decoder hands out static functions with itself as
 * their instance, and these count their calls in the log shared with the test.
 */
#include "audio/coding/webrtc_neteq_test_support.h"

#include <strings.h>

#include <algorithm>

#include "audio/coding/audio_codec_table.h"
#include "audio/coding/make_codec_wrapper.h"

namespace webrtc {
namespace {

class TestCodecWrapper : public ACMGenericCodec {
public:
  TestCodecWrapper(const TestDecoderBehaviour &behaviour, std::shared_ptr<TestDecoderLog> log)
      : ACMGenericCodec(kL16Row), behaviour_(behaviour), log_(std::move(log)) {}

protected:
  int16_t FillDecoderDef(ACMDecoderDef &def, const CodecDescription &codec) override {
    def.payload_type = codec.pltype;
    def.decode = &TestCodecWrapper::Decode;
    def.decoded_samples = &TestCodecWrapper::DecodedSamples;
    // 0 still installs the function, which then yields nothing; only a negative value leaves the
    // decoder without one.
    def.conceal = behaviour_.concealed_samples >= 0 ? &TestCodecWrapper::Conceal : nullptr;
    def.init = &TestCodecWrapper::Init;
    // Of() casts this pointer back to the same type, and the wrapper must outlive every use of the
    // definition.
    def.instance = this;
    def.sampling_rate_hz = static_cast<int16_t>(codec.plfreq);
    return 0;
  }
  void FreeEncoderInstance() override {}
  void FreeDecoderInstance() override {}
  int16_t EncodeFrame(const int16_t *, uint32_t, uint32_t *, uint8_t *, int16_t *) override {
    return -1;
  }
  int16_t InitEncoderInstance(const CodecDescription &) override { return -1; }
  int16_t InitDecoderInstance(const CodecDescription &) override { return 0; }
  int16_t NewEncoderInstance() override { return -1; }
  int16_t NewDecoderInstance() override { return 0; }

private:
  static TestCodecWrapper &Of(void *instance) { return *static_cast<TestCodecWrapper *>(instance); }

  static int16_t DecodedSamples(void *instance, const uint8_t *, int16_t length) {
    // Only the claim is raised; Decode still writes length / 2 samples.
    return static_cast<int16_t>(length / 2 + Of(instance).behaviour_.extra_claimed_samples);
  }
  static int16_t Decode(void *, const uint8_t *payload, int16_t length, int16_t *samples,
                        int16_t *speech_type) {
    *speech_type = 1;
    // High byte first: 0x12 0x34 becomes 0x1234. An odd last byte is ignored.
    for (int n = 0; n < length / 2; ++n)
      samples[n] = static_cast<int16_t>((payload[2 * n] << 8) | payload[2 * n + 1]);
    return static_cast<int16_t>(length / 2);
  }
  static int16_t Conceal(void *instance, int16_t *samples, int16_t) {
    TestCodecWrapper &self = Of(instance);
    ++self.log_->conceal_calls;
    // Writes the scripted number of zero samples, whatever number the caller asks for.
    std::fill(samples, samples + self.behaviour_.concealed_samples, 0);
    return static_cast<int16_t>(self.behaviour_.concealed_samples);
  }
  static int16_t Init(void *instance) {
    ++Of(instance).log_->inits;
    return 0;
  }

  const TestDecoderBehaviour behaviour_;
  const std::shared_ptr<TestDecoderLog> log_;
};

} // namespace

CodecWrapperMaker TestCodecWrappers(std::map<std::string, TestDecoderBehaviour> behaviours,
                                    std::shared_ptr<TestDecoderLog> log) {
  return [behaviours = std::move(behaviours), log = std::move(log)](
             const CodecDescription &codec, int owner_id) -> std::unique_ptr<ACMGenericCodec> {
    for (const auto &[name, behaviour] : behaviours) {
      // Letter case is ignored, so "opus" matches however the codec's description spells it.
      if (strcasecmp(name.c_str(), codec.plname) != 0)
        continue;
      // Returns before the count, so a refused decoder does not appear in wrappers_made.
      if (behaviour.cannot_make)
        return nullptr;
      ++log->wrappers_made;
      return std::make_unique<TestCodecWrapper>(behaviour, log);
    }
    ++log->wrappers_made;
    return MakeCodecWrapper(codec, owner_id);
  };
}

} // namespace webrtc
