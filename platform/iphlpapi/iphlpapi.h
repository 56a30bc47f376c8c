// The machine's network adapters in the system's order, as the adapter listing of the target
// platform gives them: description, first IPv4 address and mask, first gateway (dotted texts)
// and the interface type. Read from getifaddrs, sysfs and the kernel's routing table. Any thread.
#ifndef PLATFORM_IPHLPAPI_IPHLPAPI_H_
#define PLATFORM_IPHLPAPI_IPHLPAPI_H_

#include <string>
#include <vector>

// Interface types of the adapter listing.
constexpr int kIfTypeOther = 1;
constexpr int kIfTypeEthernet = 6;
constexpr int kIfTypeSoftwareLoopback = 24;
constexpr int kIfTypeIeee80211 = 71;
constexpr int kIfTypeWwanPp = 243;

struct AdapterInfo {
  std::string description;
  std::string ip_address;
  std::string ip_mask;
  std::string gateway;
  int type = kIfTypeOther;
};

// False when the system's list cannot be read.
bool GetAdaptersInfo(std::vector<AdapterInfo> *adapters);

#endif // PLATFORM_IPHLPAPI_IPHLPAPI_H_
