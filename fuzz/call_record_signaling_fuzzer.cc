// A call record fed arbitrary signalling texts and relay descriptions: every operation that
// reads outside text runs without a crash, and the record stays within its limits. The record's
// event times come from a test clock, so that a run depends on its input alone.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/ref_count.h"
#include "base/scoped_refptr.h"
#include "libvoip/src/call_stat/call_record.h"
#include "libvoip/src/call_stat/ipv4_scan.h"
#include "testing/fake_clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  talk_base::ScopedFakeClock process_clock;
  const std::string text(reinterpret_cast<const char *>(data), size);
  talk_base::scoped_refptr<voip::call_stat::CallRecord> record(
      new talk_base::RefCountedObject<voip::call_stat::CallRecord>(nullptr, 1, "me", "peer"));
  record->OnMessage8(true, text, true);
  record->OnMessage7(false, text);
  record->OnAnswer10(size % 4, true, text);
  record->OnAnswer9(size % 3, false, text);
  record->OnMessage11(text);
  record->OnMessage12(text);
  record->OnIpAddress(text);
  record->OnCustomText(text);
  voip::call_stat::ScanIpv4(text);
  const auto &message = record->message();
  if (message.events_size() > voip::call_stat::CallRecord::kMaxEvents)
    std::abort();
  for (const auto &event : message.events())
    if (event.transport_msg().ua_version().size() > 64)
      std::abort();
  return 0;
}
