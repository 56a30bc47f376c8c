#include "video/capture/capture_sink_filter.h"

#include <gtest/gtest.h>

namespace webrtc {
namespace {

class NullReceiver : public VideoCaptureExternal {
public:
  int32_t IncomingFrame(const CaptureFrameDescription &, uint32_t) override { return 0; }
  int32_t IncomingForcedFrame(const CaptureFrameDescription &, uint32_t) override { return 0; }
};

CMediaType VideoType(const GUID &subtype, const GUID &format, DWORD fourcc, LONG height) {
  CMediaType type;
  type.SetType(&MEDIATYPE_Video);
  type.SetSubtype(&subtype);
  type.SetFormatType(&format);
  const bool second = format == FORMAT_VideoInfo2;
  BYTE *block = type.AllocFormatBuffer(second ? sizeof(VIDEOINFOHEADER2) : sizeof(VIDEOINFOHEADER));
  BITMAPINFOHEADER *bitmap = second ? &reinterpret_cast<VIDEOINFOHEADER2 *>(block)->bmiHeader
                                    : &reinterpret_cast<VIDEOINFOHEADER *>(block)->bmiHeader;
  bitmap->biWidth = 320;
  bitmap->biHeight = height;
  bitmap->biCompression = fourcc;
  return type;
}

class CaptureSinkFilterTest : public ::testing::Test {
protected:
  void SetUp() override {
    filter_ = new CaptureSinkFilter(&receiver_);
    filter_->AddRef();
    pin_ = static_cast<CaptureInputPin *>(filter_->GetPin(0));
  }
  void TearDown() override { filter_->Release(); }
  NullReceiver receiver_;
  CaptureSinkFilter *filter_ = nullptr;
  CaptureInputPin *pin_ = nullptr;
};

TEST_F(CaptureSinkFilterTest, AcceptsFourUncompressedFormsByTypeAndFourCC) {
  const DWORD i420 = MakeFourCC('I', '4', '2', '0');
  const DWORD yuy2 = MakeFourCC('Y', 'U', 'Y', '2');
  const DWORD uyvy = MakeFourCC('U', 'Y', 'V', 'Y');
  struct Case {
    const char *name;
    CMediaType type;
    bool accepted;
    int32_t raw_type;
  } cases[] = {
      {"I420", VideoType(MEDIASUBTYPE_I420, FORMAT_VideoInfo, i420, 240), true, kRawI420},
      {"YUY2 in a second-version block", VideoType(MEDIASUBTYPE_YUY2, FORMAT_VideoInfo2, yuy2, 240),
       true, kRawYUY2},
      {"UYVY", VideoType(MEDIASUBTYPE_UYVY, FORMAT_VideoInfo, uyvy, 240), true, kRawUYVY},
      {"HDYC with any FourCC", VideoType(MEDIASUBTYPE_HDYC, FORMAT_VideoInfo, 0x12345678, 240),
       true, kRawUYVY},
      {"RGB24 bottom-up", VideoType(MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, BI_RGB, 240), true,
       kRawRGB24},
      {"RGB24 top-down keeps the height",
       VideoType(MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, BI_RGB, -240), true, kRawRGB24},
      {"I420 with another FourCC", VideoType(MEDIASUBTYPE_I420, FORMAT_VideoInfo, yuy2, 240), false,
       0},
      {"RGB24 compressed", VideoType(MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, 3, 240), false, 0},
      {"MJPEG", VideoType(MEDIASUBTYPE_MJPG, FORMAT_VideoInfo, MakeFourCC('M', 'J', 'P', 'G'), 240),
       false, 0},
      {"NV12", VideoType(MEDIASUBTYPE_NV12, FORMAT_VideoInfo, MakeFourCC('N', 'V', '1', '2'), 240),
       false, 0},
  };
  for (Case &c : cases) {
    EXPECT_EQ(c.accepted ? S_OK : E_INVALIDARG, pin_->CheckMediaType(&c.type)) << c.name;
    if (c.accepted) {
      EXPECT_EQ(c.raw_type, pin_->description().rawType) << c.name;
      EXPECT_EQ(320, pin_->description().width) << c.name;
      EXPECT_EQ(240, pin_->description().height) << c.name;
    }
  }
  CMediaType no_block;
  no_block.SetType(&MEDIATYPE_Video);
  no_block.SetFormatType(&FORMAT_VideoInfo);
  EXPECT_EQ(E_INVALIDARG, pin_->CheckMediaType(&no_block));
}

TEST_F(CaptureSinkFilterTest, OffersFourTypesAtTheRequestedSizeAndRate) {
  struct Case {
    int32_t fps;
    REFERENCE_TIME frame_time;
  } rates[] = {{0, 400000}, {30, 333333}, {15, 666666}};
  const GUID subtypes[] = {MEDIASUBTYPE_I420, MEDIASUBTYPE_YUY2, MEDIASUBTYPE_UYVY,
                           MEDIASUBTYPE_RGB24};
  const uint16_t bits[] = {12, 16, 16, 24};
  for (const Case &rate : rates) {
    filter_->SetRequestedCapability(352, 288, rate.fps);
    for (int position = 0; position < 4; ++position) {
      CMediaType type;
      ASSERT_EQ(S_OK, pin_->GetMediaType(position, &type));
      EXPECT_TRUE(*type.Subtype() == subtypes[position]) << position;
      ASSERT_EQ(88u, type.FormatLength());
      const auto *info = reinterpret_cast<const VIDEOINFOHEADER *>(type.Format());
      EXPECT_EQ(352, info->bmiHeader.biWidth);
      EXPECT_EQ(288, info->bmiHeader.biHeight);
      EXPECT_EQ(bits[position], info->bmiHeader.biBitCount);
      EXPECT_EQ(static_cast<DWORD>((bits[position] * 352 + 31) / 32 * 4 * 288),
                info->bmiHeader.biSizeImage);
      EXPECT_EQ(rate.frame_time, info->AvgTimePerFrame) << rate.fps;
      EXPECT_EQ(info->bmiHeader.biSizeImage, type.lSampleSize);
    }
    CMediaType none;
    EXPECT_EQ(VFW_S_NO_MORE_ITEMS, pin_->GetMediaType(4, &none));
    EXPECT_EQ(E_INVALIDARG, pin_->GetMediaType(-1, &none));
  }
  // A new request forgets the negotiated description.
  EXPECT_EQ(kRawUnknown, pin_->description().rawType);
}

TEST_F(CaptureSinkFilterTest, PausingAnUnconnectedSinkRunsIt) {
  EXPECT_EQ(S_OK, filter_->Pause());
  EXPECT_TRUE(filter_->IsRunning());
  EXPECT_EQ(S_OK, filter_->Pause());
  EXPECT_FALSE(filter_->IsRunning());
  EXPECT_EQ(S_OK, filter_->Stop());
  EXPECT_EQ(nullptr, filter_->GetPin(1));
}

} // namespace
} // namespace webrtc
