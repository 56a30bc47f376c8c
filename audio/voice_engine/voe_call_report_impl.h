// The call report sub-interface over the near-end processing module's echo metrics, writing
// its report through a file object of its own.
#ifndef AUDIO_VOICE_ENGINE_VOE_CALL_REPORT_IMPL_H_
#define AUDIO_VOICE_ENGINE_VOE_CALL_REPORT_IMPL_H_

#include <memory>

#include "audio/voice_engine/shared_data.h"
#include "audio/voice_engine/voe_call_report.h"
#include "base/file_wrapper.h"
#include "base/voe_ref_count.h"

namespace webrtc {

class VoECallReportImpl : public VoECallReport {
public:
  explicit VoECallReportImpl(voe::SharedData &shared);
  ~VoECallReportImpl() override = default;

  voe::RefCount &References() { return references_; }

  int Release() override { return shared_.ReleaseInterface(references_); }
  int ResetCallReportStatistics(int channel) override;
  int GetEchoMetricSummary(EchoStatistics &summary) override;
  int WriteReportToFile(const char *file_name) override;

private:
  // The near-end module of an initialised engine, or null with 8026 recorded.
  AudioProcessing *Processing();
  void Summarise(AudioProcessing &processing, EchoStatistics &summary);
  void WriteEchoMetrics(AudioProcessing &processing);

  voe::SharedData &shared_;
  voe::RefCount references_;
  const std::unique_ptr<FileWrapper> report_file_;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOE_CALL_REPORT_IMPL_H_
