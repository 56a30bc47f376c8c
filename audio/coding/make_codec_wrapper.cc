/*
 * Matches the codec's name without regard to case to choose a wrapper class, then turns channel
 * count and rate into the row that class is built with. A negative row stands for a combination
 * with no row and ends as null instead of a wrapper. A wrapper that was built must also report
 * itself valid before it gets its owner id and passes to the caller.
 */
#include "audio/coding/make_codec_wrapper.h"

#include <strings.h>

#include "audio/coding/acm_cng.h"
#include "audio/coding/acm_dtmf_playout.h"
#include "audio/coding/acm_g722.h"
#include "audio/coding/acm_g729.h"
#include "audio/coding/acm_ilbc.h"
#include "audio/coding/acm_opus.h"
#include "audio/coding/acm_pcm16b.h"
#include "audio/coding/acm_pcma.h"
#include "audio/coding/acm_pcmu.h"
#include "audio/coding/acm_red.h"
#include "audio/coding/acm_speex.h"

namespace webrtc {
namespace {

// The whole name has to match, so "opus" does not accept "opus-uwb"; the size bound ends the
// comparison at the end of plname.
bool Named(const CodecDescription &codec, const char *name) {
  return strncasecmp(codec.plname, name, sizeof(codec.plname)) == 0;
}

// Row for 8000 / 16000 / 32000 Hz, or -1.
int RowByRate(int rate, int row_8k, int row_16k, int row_32k) {
  switch (rate) {
  case 8000:
    return row_8k;
  case 16000:
    return row_16k;
  case 32000:
    return row_32k;
  default:
    return -1;
  }
}

template <typename Wrapper> std::unique_ptr<ACMGenericCodec> Make(int row) {
  if (row < 0)
    return nullptr;
  return std::make_unique<Wrapper>(row);
}

std::unique_ptr<ACMGenericCodec> MakeForName(const CodecDescription &codec) {
  // Any count other than 1, even 0, takes the second row of a pair.
  const bool mono = codec.channels == 1;
  if (Named(codec, "PCMU"))
    return Make<ACMPCMU>(mono ? 7 : 9);
  if (Named(codec, "PCMA"))
    return Make<ACMPCMA>(mono ? 8 : 10);
  if (Named(codec, "G722"))
    return Make<ACMG722>(mono ? 12 : 13);
  if (Named(codec, "CN"))
    return Make<ACMCNG>(RowByRate(codec.plfreq, 19, 20, 21));
  if (Named(codec, "ILBC"))
    return Make<ACMILBC>(11);
  if (Named(codec, "G729"))
    return Make<ACMG729>(14);
  // Name and rate must agree: "opus" at 32000 Hz gives -1, hence null.
  if (Named(codec, "opus"))
    return Make<ACMOpus>(codec.plfreq == 16000 ? 15 : -1);
  if (Named(codec, "opus-uwb"))
    return Make<ACMOpus>(codec.plfreq == 32000 ? 16 : -1);
  if (Named(codec, "speex"))
    return Make<ACMSPEEX>(RowByRate(codec.plfreq, 17, 18, -1));
  // Two channels at 16000 Hz give row 5.
  if (Named(codec, "L16"))
    return Make<ACMPCM16B>(mono ? RowByRate(codec.plfreq, 1, 2, 3)
                                : RowByRate(codec.plfreq, 4, 5, 6));
  if (Named(codec, "telephone-event"))
    return Make<ACMDTMFPlayout>(22);
  if (Named(codec, "red"))
    return Make<ACMRED>(23);
  // "ISAC", "G7221" and any other name.
  return nullptr;
}

} // namespace

std::unique_ptr<ACMGenericCodec> MakeCodecWrapper(const CodecDescription &codec, int owner_id) {
  std::unique_ptr<ACMGenericCodec> wrapper = MakeForName(codec);
  if (!wrapper || !wrapper->valid())
    return nullptr;
  wrapper->set_owner_id(owner_id);
  return wrapper;
}

} // namespace webrtc
