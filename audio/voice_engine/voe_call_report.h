// The call report sub-interface: echo metric summaries and a text report of the call. Reached
// through the engine object only; called from the call engine's threads.
#ifndef AUDIO_VOICE_ENGINE_VOE_CALL_REPORT_H_
#define AUDIO_VOICE_ENGINE_VOE_CALL_REPORT_H_

#include <cstdint>

namespace webrtc {

// One echo measure in dB.
struct StatVal {
  int32_t min = 0;
  int32_t max = 0;
  int32_t average = 0;
};

struct EchoStatistics {
  StatVal erl;
  StatVal erle;
  StatVal rerl;
  StatVal a_nlp;
};

class VoECallReport {
public:
  virtual int Release() = 0;
  // Restarts the echo metrics; `channel` is not used.
  virtual int ResetCallReportStatistics(int channel) = 0;
  // Every value is -100 while the echo metrics are off or cannot be read.
  virtual int GetEchoMetricSummary(EchoStatistics &summary) = 0;
  virtual int WriteReportToFile(const char *file_name) = 0;

protected:
  virtual ~VoECallReport() = default;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOE_CALL_REPORT_H_
