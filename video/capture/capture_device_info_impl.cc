#include "video/capture/capture_device_info_impl.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace webrtc {
namespace {

constexpr double kWideAspect = 16.0 / 9.0;

// A size difference d against the best's b.
bool SizeAcceptable(int32_t d, int32_t b) {
  return (d >= 0 && d <= std::abs(b)) || (b < 0 && d >= b);
}

bool RateAcceptable(int32_t d, int32_t b) { return (d >= 0 && d <= b) || (b < 0 && d >= b); }

bool ScoredRawType(int32_t raw_type) {
  return raw_type != kRawUnknown && raw_type != kRawRGB565 && raw_type != kRawARGB4444 &&
         raw_type != kRawARGB1555 && raw_type != kRawMJPEG;
}

} // namespace

CaptureDeviceInfoImpl::CaptureDeviceInfoImpl(int32_t id)
    : id_(id), lock_(RWLockWrapper::CreateRWLock()) {}

CaptureDeviceInfoImpl::~CaptureDeviceInfoImpl() {
  WriteLockScoped hold(*lock_);
  capabilities_.clear();
  remembered_id_.clear();
}

bool CaptureDeviceInfoImpl::GetFlashModes(const char *, VideoCaptureFlashModes *modes) {
  if (modes != nullptr)
    *modes = 0;
  return true;
}

bool CaptureDeviceInfoImpl::GetDeviceLocation(const char *, VideoCaptureDeviceLocation *location) {
  if (location != nullptr)
    *location = 0;
  return true;
}

bool CaptureDeviceInfoImpl::IsRememberedDevice(const char *unique_id) const {
  return !remembered_id_.empty() && remembered_id_.size() == std::strlen(unique_id) &&
         strncasecmp(remembered_id_.c_str(), unique_id, remembered_id_.size()) == 0;
}

int32_t CaptureDeviceInfoImpl::RefreshCapabilities(const char *unique_id) {
  capabilities_.clear();
  remembered_id_.clear();
  if (ReadDeviceCapabilities(unique_id, &capabilities_) < 0)
    return -1;
  remembered_id_ = unique_id;
  return 0;
}

bool CaptureDeviceInfoImpl::HoldCapabilitiesOf(const char *unique_id) {
  if (unique_id == nullptr)
    return false;
  WriteLockScoped hold(*lock_);
  return IsRememberedDevice(unique_id) || RefreshCapabilities(unique_id) == 0;
}

int32_t CaptureDeviceInfoImpl::CapabilityCount(const char *unique_id) {
  if (unique_id == nullptr)
    return -1;
  {
    ReadLockScoped hold(*lock_);
    if (IsRememberedDevice(unique_id))
      return static_cast<int32_t>(capabilities_.size());
  }
  WriteLockScoped hold(*lock_);
  if (RefreshCapabilities(unique_id) != 0)
    return -1;
  return static_cast<int32_t>(capabilities_.size());
}

int32_t CaptureDeviceInfoImpl::GetCapability(const char *unique_id, uint32_t index,
                                             VideoCaptureCapability &out) {
  if (!HoldCapabilitiesOf(unique_id))
    return -1;
  ReadLockScoped hold(*lock_);
  if (index >= capabilities_.size())
    return -1;
  out.VideoCaptureCapability::CopyFrom(*capabilities_[index]);
  return 0;
}

int32_t CaptureDeviceInfoImpl::ChooseCapability(const char *unique_id,
                                                const VideoCaptureCapability &requested,
                                                VideoCaptureCapability &resulting, uint32_t mode) {
  if (!HoldCapabilitiesOf(unique_id))
    return -1;
  ReadLockScoped hold(*lock_);
  int32_t index = -1;
  if (mode == kChooseByComparison)
    index = ChooseByComparison(requested);
  else if (mode == kChooseByRequestedAspect || mode == kChooseByLargestAspect)
    index = ChooseByScore(requested, mode);
  if (index >= 0)
    resulting.CopyFrom(*capabilities_[static_cast<size_t>(index)]);
  return index;
}

int32_t CaptureDeviceInfoImpl::ChooseByComparison(const VideoCaptureCapability &r) const {
  int32_t best_width = 0, best_height = 0, best_fps = 0, best_raw_type = kRawUnknown;
  int32_t best_index = -1;
  for (size_t i = 0; i < capabilities_.size(); ++i) {
    const VideoCaptureCapability &c = *capabilities_[i];
    const int32_t dH = c.height - r.height, bH = best_height - r.height;
    const int32_t dW = c.width - r.width, bW = best_width - r.width;
    const int32_t dF = c.maxFPS - r.maxFPS, bF = best_fps - r.maxFPS;
    bool take = false;
    if (!SizeAcceptable(dH, bH))
      continue;
    if (dH != bH) {
      take = true;
    } else {
      if (!SizeAcceptable(dW, bW))
        continue;
      if (dW != bW) {
        take = true;
      } else {
        if (!RateAcceptable(dF, bF))
          continue;
        if (dF != bF && bF < 0) {
          take = true;
        } else if (best_raw_type != kRawI420 && (c.rawType == kRawI420 || c.rawType == kRawYV12 ||
                                                 c.rawType == kRawYUY2 || c.rawType == kRawMJPEG)) {
          best_index = static_cast<int32_t>(i);
          best_raw_type = c.rawType;
        }
      }
    }
    if (take) {
      best_width = c.width;
      best_height = c.height;
      best_fps = c.maxFPS;
      best_raw_type = c.rawType;
      best_index = static_cast<int32_t>(i);
    }
  }
  return best_index;
}

int32_t CaptureDeviceInfoImpl::ChooseByScore(const VideoCaptureCapability &r, uint32_t mode) const {
  const double requested_area = static_cast<double>(r.width) * r.height;
  const double requested_fps = r.maxFPS != 0 ? r.maxFPS : 30;
  double target_aspect = kWideAspect;
  if (mode == kChooseByRequestedAspect) {
    if (r.height != 0)
      target_aspect = static_cast<double>(r.width) / r.height;
  } else {
    double largest = 0;
    for (const auto &c : capabilities_) {
      const double area = static_cast<double>(c->width) * c->height;
      if (area > largest && c->height != 0) {
        largest = area;
        target_aspect = static_cast<double>(c->width) / c->height;
      }
    }
  }
  double best_score = 1e10;
  int32_t best_index = -1;
  for (size_t i = 0; i < capabilities_.size(); ++i) {
    const VideoCaptureCapability &c = *capabilities_[i];
    if (c.height == 0 || !ScoredRawType(c.rawType))
      continue;
    const double area = static_cast<double>(c.width) * c.height;
    const double area_term =
        area >= requested_area ? area / requested_area : (requested_area / area) * 0.5;
    const double aspect = static_cast<double>(c.width) / c.height;
    const double aspect_term = aspect / target_aspect > target_aspect / aspect
                                   ? aspect / target_aspect
                                   : target_aspect / aspect;
    const double fps = c.maxFPS != 0 ? c.maxFPS : 30;
    const double fps_term =
        fps >= requested_fps ? fps / requested_fps : (requested_fps / fps) / 1.5;
    const double score = (area_term + 10) * aspect_term * (fps_term + 10);
    if (score < best_score) {
      best_score = score;
      best_index = static_cast<int32_t>(i);
    }
  }
  return best_index;
}

} // namespace webrtc
