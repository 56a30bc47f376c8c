// The snaps of the masks session: at most one snap records at a time in the session's mask
// channel; the page starts and stops it by id, a failed or lost camera cancels it, and the end of
// the session writes it as far as it got. Each step reports a status for the page. Lives on
// "voip.w".
#ifndef LIBVOIP_VOIP2_MASKS_SESSION_H_
#define LIBVOIP_VOIP2_MASKS_SESSION_H_

#include <functional>
#include <string>

#include "base/thread_checker.h"
#include "recorder/snap_mode.h"

namespace voip2 {

class LumoChannel;

class MasksSession {
public:
  // The snap statuses the page reads.
  enum SnapStatus : int {
    kSnapStarted = 0,
    kSnapWritten = 2,
    kSnapCancelled = 3,
    kSnapNoMasksSession = 4,
    kSnapSessionEnded = 5,
    kSnapNotStarted = 6,
    kSnapCameraChanged = 7,
    kSnapNothingWritten = 8,
  };
  // The capture path's mode while a snap records.
  static constexpr int kSnapCaptureMode = 2;

  struct Environment {
    // The masks session's channel, null without a masks session.
    std::function<LumoChannel *()> mask_channel;
    std::function<void(int mode)> set_capture_mode;
    // A snap's status with the writer's two counters (zero unless written).
    std::function<void(const std::string &snap_id, int status, unsigned value_a, unsigned value_b)>
        report;
  };

  explicit MasksSession(Environment environment);

  void StartSnap(const std::string &snap_id, bool thumbnail, voip::VoipSnapMode mode,
                 int duration_s);
  // An empty id stops the running snap; with `cancel` nothing is written.
  void StopSnap(const std::string &snap_id, bool cancel);
  // The session's channel is about to go: nobody will ask for the running snap's file, so it is
  // closed now and the voice engine leaves its recording mode.
  void OnSessionEnding(LumoChannel &mask);
  // A failed or lost camera leaves nothing to record.
  void CancelForCameraChange();

  const std::string &running_snap() const { return snap_id_; }

private:
  // Ends the running snap without writing it and reports `status` for it.
  void CancelRunning(LumoChannel &mask, int status);
  void Report(const std::string &snap_id, int status, unsigned value_a = 0, unsigned value_b = 0);

  const Environment env_;
  // The running snap's id, empty when none.
  std::string snap_id_;
  talk_base::ThreadChecker thread_checker_{"MasksSession"};
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_MASKS_SESSION_H_
