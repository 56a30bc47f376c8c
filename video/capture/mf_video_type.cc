#include "video/capture/mf_video_type.h"

#include "video/capture/mf_platform.h"
#include "video/capture/video_capture_module.h"

namespace webrtc {
namespace {

struct SubtypeRow {
  GUID subtype;
  int32_t raw_type;
};
const SubtypeRow kSubtypes[] = {
    {MFVideoFormat_NV12, kRawNV12}, {MFVideoFormat_I420, kRawI420},
    {MFVideoFormat_YUY2, kRawYUY2}, {MFVideoFormat_RGB24, kRawRGB24},
    {MFVideoFormat_IYUV, kRawIYUV}, {MFVideoFormat_MJPG, kRawMJPEG},
};
constexpr DWORD kSubtypeCount = sizeof(kSubtypes) / sizeof(kSubtypes[0]);

} // namespace

GUID SubtypeOfRawType(int32_t raw_type) {
  for (const SubtypeRow &row : kSubtypes)
    if (row.raw_type == raw_type)
      return row.subtype;
  return kSubtypes[0].subtype;
}

int32_t RawTypeOfSubtype(const GUID &subtype) {
  for (const SubtypeRow &row : kSubtypes)
    if (row.subtype == subtype)
      return row.raw_type;
  return -1;
}

IMFMediaType *CreateVideoType(const GUID &subtype, int32_t width, int32_t height, int32_t fps) {
  IMFMediaType *type = nullptr;
  if (MFPlatform::MFCreateMediaType == nullptr || FAILED(MFPlatform::MFCreateMediaType(&type)))
    return nullptr;
  type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
  type->SetGUID(MF_MT_SUBTYPE, subtype);
  type->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, 1);
  MFSetAttributeRatio(type, MF_MT_FRAME_RATE, static_cast<UINT32>(fps), 1);
  MFSetAttributeSize(type, MF_MT_FRAME_SIZE, static_cast<UINT32>(width),
                     static_cast<UINT32>(height));
  return type;
}

DWORD VideoSubtypeCount() { return kSubtypeCount; }

GUID VideoSubtypeAt(DWORD index) { return kSubtypes[index].subtype; }

} // namespace webrtc
