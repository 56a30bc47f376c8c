// The masks peer's channel and its snaps, on "voip.w".
#include "libvoip/voip2/voip2_impl.h"

#include "libvoip/voip2/peer_id.h"

namespace voip2 {
namespace {

// Snap statuses for the page.
constexpr int kSnapStarted = 0;
constexpr int kSnapWritten = 2;
constexpr int kSnapCancelled = 3;
constexpr int kSnapNoMasksSession = 4;
constexpr int kSnapSessionEnded = 5;
constexpr int kSnapNotStarted = 6;
constexpr int kSnapCameraChanged = 7;
constexpr int kSnapNothingWritten = 8;
// The capture path's mode while a snap records.
constexpr int kSnapCaptureMode = 2;

} // namespace

LumoChannel *Voip2Impl::MaskChannel() { return calls_ ? calls_->MaskChannel() : nullptr; }

void Voip2Impl::OnMaskSessionEnding(LumoChannel &mask) {
  worker_checker_.Check(__func__);
  if (mask.recording()) {
    // Nobody will ask for this snap's file: the writer is closed and the voice engine leaves its
    // recording mode before the channel goes.
    unsigned value_a = 0;
    unsigned value_b = 0;
    mask.StopSnap(&value_a, &value_b);
    ReportSnap(mask_snap_id_, kSnapSessionEnded);
  }
  mask_snap_id_.clear();
}

void Voip2Impl::ReportSnap(const std::string &snap_id, int status, unsigned value_a,
                           unsigned value_b) {
  worker_checker_.Check(__func__);
  OnSnapStatus(snap_id, static_cast<SnapRecordingStatus>(status), value_a, value_b, {});
}

void Voip2Impl::SnapStart(const std::string &snap_id, bool thumbnail, voip::VoipSnapMode mode,
                          int duration_s) {
  PostToWorker(kMsgSnapStart, [=] {
    LumoChannel *mask = MaskChannel();
    if (!mask)
      return ReportSnap(snap_id, kSnapNoMasksSession);
    if (snap_id == mask_snap_id_)
      return;
    if (camera_mgr_)
      camera_mgr_->SetCaptureMode(kSnapCaptureMode);
    // A snap that did not start keeps no id, so the page may try it again.
    if (!mask->StartSnap(snap_id, thumbnail, mode, duration_s))
      return ReportSnap(snap_id, kSnapNotStarted);
    mask_snap_id_ = snap_id;
    ReportSnap(snap_id, kSnapStarted);
  });
}

void Voip2Impl::SnapStop(const std::string &snap_id, bool cancel) {
  PostToWorker(kMsgSnapStop, [=] {
    LumoChannel *mask = MaskChannel();
    if (!mask)
      return;
    const std::string id = snap_id.empty() ? mask_snap_id_ : snap_id;
    if (id.empty() || id != mask_snap_id_)
      return;
    if (cancel)
      return CancelRunningSnap(*mask, kSnapCancelled);
    mask_snap_id_.clear();
    unsigned value_a = 0;
    unsigned value_b = 0;
    if (mask->StopSnap(&value_a, &value_b))
      ReportSnap(id, kSnapWritten, value_a, value_b);
    else
      ReportSnap(id, kSnapNothingWritten);
  });
}

void Voip2Impl::CancelRunningSnap(LumoChannel &mask, int status) {
  worker_checker_.Check(__func__);
  const std::string id = mask_snap_id_;
  mask_snap_id_.clear();
  mask.CancelSnap(0);
  ReportSnap(id, status);
}

void Voip2Impl::CancelSnapForCameraChange() {
  worker_checker_.Check(__func__);
  LumoChannel *mask = MaskChannel();
  if (mask && !mask_snap_id_.empty())
    CancelRunningSnap(*mask, kSnapCameraChanged);
}

// Only the masks session's capture device has a flag to refresh.
void Voip2Impl::RefreshCameraState() {
  PostToWorker(kMsgRefreshCameraState, [=] {
    if (MaskChannel() && camera_mgr_)
      camera_mgr_->Refresh(mask_capture_flag_);
  });
}

} // namespace voip2
