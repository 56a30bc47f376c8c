// The call capability texts of the web-API transport.
#ifndef LIBVOIP_VOIP2_PROTOCOL_SEFA_CAPABILITY_H_
#define LIBVOIP_VOIP2_PROTOCOL_SEFA_CAPABILITY_H_

namespace voip2 {

constexpr char kSefaVideoCapability[] = "094613514c7f11d18222444553540000";
constexpr char kSefaAudioCapability[] = "094613504c7f11d18222444553540000";

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_SEFA_CAPABILITY_H_
