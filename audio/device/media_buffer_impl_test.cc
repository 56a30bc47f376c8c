#include "audio/device/media_buffer_impl.h"

#include "gtest/gtest.h"

namespace webrtc {
namespace {

TEST(MediaBufferImplTest, LengthStaysWithinTheCapacity) {
  MediaBufferImpl *buffer = new MediaBufferImpl(320);
  struct Case {
    uint32_t length;
    HRESULT result;
    uint32_t kept;
  } cases[] = {{320, S_OK, 320}, {321, E_INVALIDARG, 320}, {0, S_OK, 0}, {160, S_OK, 160}};
  for (const Case &c : cases) {
    EXPECT_EQ(c.result, buffer->SetLength(c.length)) << c.length;
    uint8_t *data = nullptr;
    uint32_t length = 99;
    ASSERT_EQ(S_OK, buffer->GetBufferAndLength(&data, &length));
    EXPECT_EQ(c.kept, length) << c.length;
    EXPECT_NE(nullptr, data);
  }
  uint32_t capacity = 0;
  EXPECT_EQ(S_OK, buffer->GetMaxLength(&capacity));
  EXPECT_EQ(320u, capacity);
  EXPECT_EQ(E_POINTER, buffer->GetMaxLength(nullptr));
  uint8_t *data = nullptr;
  EXPECT_EQ(E_POINTER, buffer->GetBufferAndLength(&data, nullptr));
  EXPECT_EQ(0u, buffer->Release());
}

TEST(MediaBufferImplTest, InterfacesAndReferences) {
  MediaBufferImpl *buffer = new MediaBufferImpl(16);
  void *out = nullptr;
  EXPECT_EQ(E_POINTER, buffer->QueryInterface(IMediaBuffer::kIid, nullptr));
  EXPECT_EQ(E_NOINTERFACE, buffer->QueryInterface(IMediaObject::kIid, &out));
  ASSERT_EQ(S_OK, buffer->QueryInterface(IID_IUnknown, &out));
  EXPECT_EQ(static_cast<IMediaBuffer *>(buffer), out);
  EXPECT_EQ(3u, buffer->AddRef());
  EXPECT_EQ(2u, buffer->Release());
  EXPECT_EQ(1u, buffer->Release());
  EXPECT_EQ(0u, buffer->Release());
}

} // namespace
} // namespace webrtc
