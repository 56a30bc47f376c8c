/*
 * Reads the echo canceller's metrics from the near-end processing module and either hands them to
 * the caller or prints them into a text file. The public calls here start at Processing(), which
 * yields the module or records an error, and they return -1 when there is none. Summarise() is the
 * one place where metrics are read, so a returned summary and a written report treat missing
 * values alike.
 */
#include "audio/voice_engine/voe_call_report_impl.h"

#include "audio/voice_engine/voe_errors.h"

namespace webrtc {

namespace {

// Stands for every value while no metrics are at hand.
constexpr int32_t kNoMetric = -100;

StatVal Summary(const EchoCancellation::Statistic &statistic) {
  StatVal value;
  value.min = statistic.minimum;
  value.max = statistic.maximum;
  value.average = statistic.average;
  return value;
}

} // namespace

VoECallReportImpl::VoECallReportImpl(voe::SharedData &shared)
    : shared_(shared), report_file_(FileWrapper::Create()) {}

// The module still belongs to the shared data; callers use the pointer for the current call and do
// not delete it.
AudioProcessing *VoECallReportImpl::Processing() {
  if (shared_.statistics.Initialized() && shared_.audio_processing)
    return shared_.audio_processing.get();
  shared_.statistics.SetLastError(VE_NOT_INITED, kTraceError, nullptr);
  return nullptr;
}

int VoECallReportImpl::ResetCallReportStatistics(int /*channel*/) {
  AudioProcessing *ap = Processing();
  if (ap == nullptr)
    return -1;
  EchoCancellation &aec = *ap->echo_cancellation();
  // The setting is saved because the restart has to switch metrics on. If they were off, the
  // sequence is enable_metrics(true), then enable_metrics(false), which leaves them off again.
  const bool metrics_on = aec.are_metrics_enabled();
  // Switching the metrics on restarts them.
  if (aec.enable_metrics(true) != 0) {
    shared_.statistics.SetLastError(
        VE_APM_ERROR, kTraceError,
        "ResetCallReportStatistics() unable to set the AudioProcessingModule echo metrics state");
    return -1;
  }
  aec.enable_metrics(metrics_on);
  return 0;
}

void VoECallReportImpl::Summarise(AudioProcessing &processing, EchoStatistics &summary) {
  EchoCancellation &aec = *processing.echo_cancellation();
  EchoCancellation::Metrics metrics;
  // GetMetrics() is tried only while metrics are on. If either test fails, all twelve values
  // become -100 and GetEchoMetricSummary() still returns 0, so a caller has to look at the values
  // to learn that nothing was measured.
  if (!aec.are_metrics_enabled() || aec.GetMetrics(&metrics) != 0) {
    const StatVal none{kNoMetric, kNoMetric, kNoMetric};
    summary = EchoStatistics{none, none, none, none};
    return;
  }
  summary.erl = Summary(metrics.echo_return_loss);
  summary.erle = Summary(metrics.echo_return_loss_enhancement);
  summary.rerl = Summary(metrics.residual_echo_return_loss);
  summary.a_nlp = Summary(metrics.a_nlp);
}

int VoECallReportImpl::GetEchoMetricSummary(EchoStatistics &summary) {
  AudioProcessing *ap = Processing();
  if (ap == nullptr)
    return -1;
  Summarise(*ap, summary);
  return 0;
}

void VoECallReportImpl::WriteEchoMetrics(AudioProcessing &processing) {
  EchoStatistics summary;
  Summarise(processing, summary);
  FileWrapper &file = *report_file_;
  file.WriteText("\nEcho Metrics\n");
  file.WriteText("------------\n\n");
  // The rows refer to values inside `summary`, which must outlive the loop.
  const struct {
    const char *heading;
    const StatVal &value;
  } measures[] = {{"erl:\n", summary.erl},
                  {"\nerle:\n", summary.erle},
                  {"rerl:\n", summary.rerl},
                  {"a_nlp:\n", summary.a_nlp}};
  for (const auto &measure : measures) {
    file.WriteText("%s", measure.heading);
    // The width of 5 lines the numbers up: -100 is printed after one space, 7 after four.
    file.WriteText("  min:%5d [dB]\n", measure.value.min);
    file.WriteText("  max:%5d [dB]\n", measure.value.max);
    file.WriteText("  avg:%5d [dB]\n", measure.value.average);
  }
  file.WriteText("\n<END>");
}

// The engine state is checked before the name, so a null name on an uninitialised engine gives
// VE_NOT_INITED. With no channels the file stops after the round-trip heading, without the END
// mark.
int VoECallReportImpl::WriteReportToFile(const char *file_name) {
  AudioProcessing *ap = Processing();
  if (ap == nullptr)
    return -1;
  if (file_name == nullptr) {
    shared_.statistics.SetLastError(VE_INVALID_ARGUMENT, kTraceError,
                                    "WriteReportToFile() invalid filename");
    return -1;
  }
  FileWrapper &file = *report_file_;
  // One file object serves successive reports, so a file it still holds open is closed before the
  // next is opened.
  if (file.Open())
    file.CloseFile();
  if (file.OpenFile(file_name, false, false, true) != 0) {
    shared_.statistics.SetLastError(VE_BAD_FILE, kTraceError,
                                    "WriteReportToFile() unable to open the file");
    return -1;
  }
  file.WriteText("WebRtc VoiceEngine Call Report\n");
  file.WriteText("==============================\n");
  file.WriteText("\nNetwork Packet Round Trip Time (RTT)\n");
  file.WriteText("------------------------------------\n\n");
  // The round-trip section has no content of its own.
  if (shared_.channel_manager.NumOfChannels() > 0)
    WriteEchoMetrics(*ap);
  file.Flush();
  file.CloseFile();
  return 0;
}

} // namespace webrtc
