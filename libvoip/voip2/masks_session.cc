/*
 * Keeps snap_id_ in step with the mask channel and turns each outcome into one status for the
 * page. The id is set only once the channel has started, and stop, cancel and session end each
 * clear it.
 */
#include "libvoip/voip2/masks_session.h"

#include <utility>

#include "libvoip/voip2/lumo_channel.h"

namespace voip2 {

MasksSession::MasksSession(Environment environment) : env_(std::move(environment)) {}

void MasksSession::StartSnap(const std::string &snap_id, bool thumbnail, voip::VoipSnapMode mode,
                             int duration_s) {
  thread_checker_.Check(__func__);
  LumoChannel *mask = env_.mask_channel();
  if (!mask)
    return Report(snap_id, kSnapNoMasksSession);
  // A repeated start is silent. An empty id with no snap running also ends here, as both are
  // empty.
  if (snap_id == snap_id_)
    return;
  env_.set_capture_mode(kSnapCaptureMode);
  // A snap that did not start keeps no id, so the page may try it again.
  if (!mask->StartSnap(snap_id, thumbnail, mode, duration_s))
    return Report(snap_id, kSnapNotStarted);
  // A different id while a snap runs is refused by the channel above, so the running id is not
  // overwritten.
  snap_id_ = snap_id;
  Report(snap_id, kSnapStarted);
}

void MasksSession::StopSnap(const std::string &snap_id, bool cancel) {
  thread_checker_.Check(__func__);
  LumoChannel *mask = env_.mask_channel();
  if (!mask)
    return;
  // Stays empty when nothing runs, which the next check catches.
  const std::string id = snap_id.empty() ? snap_id_ : snap_id;
  if (id.empty() || id != snap_id_)
    return;
  if (cancel)
    return CancelRunning(*mask, kSnapCancelled);
  snap_id_.clear();
  unsigned value_a = 0;
  unsigned value_b = 0;
  if (mask->StopSnap(&value_a, &value_b))
    Report(id, kSnapWritten, value_a, value_b);
  else
    Report(id, kSnapNothingWritten);
}

void MasksSession::OnSessionEnding(LumoChannel &mask) {
  thread_checker_.Check(__func__);
  if (mask.recording()) {
    unsigned value_a = 0;
    unsigned value_b = 0;
    mask.StopSnap(&value_a, &value_b);
    // Reported before the id is cleared, and without the counters.
    Report(snap_id_, kSnapSessionEnded);
  }
  snap_id_.clear();
}

void MasksSession::CancelForCameraChange() {
  thread_checker_.Check(__func__);
  LumoChannel *mask = env_.mask_channel();
  if (mask && !snap_id_.empty())
    CancelRunning(*mask, kSnapCameraChanged);
}

void MasksSession::CancelRunning(LumoChannel &mask, int status) {
  // Copied because the member is cleared before the report.
  const std::string id = snap_id_;
  snap_id_.clear();
  mask.CancelSnap(0);
  Report(id, status);
}

void MasksSession::Report(const std::string &snap_id, int status, unsigned value_a,
                          unsigned value_b) {
  env_.report(snap_id, status, value_a, value_b);
}

} // namespace voip2
