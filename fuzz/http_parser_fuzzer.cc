// Arbitrary bytes as an HTTP response arriving in pieces: the transfer engine ends with exactly
// one completion, and the body it delivers never exceeds the bytes that arrived.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/http_base.h"
#include "base/memory_stream.h"
#include "testing/scripted_stream.h"

namespace {

class CountingNotify : public talk_base::IHttpNotify {
public:
  talk_base::HttpError OnHeaderComplete(bool, size_t &) override { return talk_base::HE_NONE; }
  void OnComplete(talk_base::HttpMode, talk_base::HttpError) override { ++completions; }
  void OnClosed(talk_base::HttpError) override {}
  int completions = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0)
    return 0;
  // The first byte picks the size of the pieces the input arrives in.
  const size_t piece = data[0] % 64 + 1;
  const std::string input(reinterpret_cast<const char *>(data + 1), size - 1);

  talk_base::ScriptedStream stream;
  for (size_t pos = 0; pos < input.size(); pos += piece)
    stream.QueueInput(input.substr(pos, piece));
  stream.set_end_after_input(true);

  CountingNotify notify;
  talk_base::HttpBase base;
  base.notify(&notify);
  talk_base::HttpResponseData response;
  response.document.reset(new talk_base::MemoryStream());
  if (!base.attach(&stream))
    abort();
  base.recv(&response);
  for (size_t i = 0; i <= input.size() && notify.completions == 0; ++i)
    stream.SignalEvent(&stream, talk_base::SE_READ, 0);
  if (notify.completions != 1)
    abort();
  size_t body = 0;
  response.document->GetSize(&body);
  if (body > input.size())
    abort();
  return 0;
}
