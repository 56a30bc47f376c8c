// Lines read from arbitrary bytes rebuild the bytes exactly, and copying them through a small
// buffer into another stream (a tap copying along) loses or duplicates nothing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/memory_stream.h"
#include "base/stream_interface.h"
#include "base/stream_tap.h"

namespace {

std::string ContentsOf(talk_base::MemoryStream *stream) {
  size_t size = 0;
  stream->GetSize(&size);
  size_t length = 0;
  stream->Seek(0);
  const void *view = stream->ReadView(&length);
  return view != nullptr ? std::string(static_cast<const char *>(view), length) : std::string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0)
    return 0;
  // The first byte picks the copy buffer's size.
  const size_t buffer_length = data[0] % 17 + 1;
  const std::string input(reinterpret_cast<const char *>(data + 1), size - 1);

  talk_base::MemoryStream lines_source(input.data(), input.size());
  std::string rebuilt;
  std::string line;
  talk_base::StreamResult result;
  while ((result = lines_source.ReadLine(&line)) == talk_base::SR_SUCCESS) {
    rebuilt += line;
    rebuilt += '\n';
  }
  if (result != talk_base::SR_EOS || !line.empty())
    std::abort();
  if (!input.empty() && input.back() != '\n')
    rebuilt.pop_back();
  if (rebuilt != input)
    std::abort();

  auto *tap = new talk_base::MemoryStream();
  talk_base::StreamTap source(new talk_base::MemoryStream(input.data(), input.size()), tap);
  talk_base::MemoryStream sink;
  std::string buffer(buffer_length, '\0');
  size_t held = 0;
  if (talk_base::Flow(&source, &buffer[0], buffer_length, &sink, &held) != talk_base::SR_SUCCESS ||
      held != 0 || ContentsOf(&sink) != input || ContentsOf(tap) != input)
    std::abort();
  return 0;
}
