#include "platform/iphlpapi/iphlpapi.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

std::string Dotted(const sockaddr *address) {
  // Entries may lack an address or a netmask, so null is accepted like a non-IPv4 address.
  if (!address || address->sa_family != AF_INET)
    return "0.0.0.0";
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(address)->sin_addr, text, sizeof(text));
  return text;
}

bool Exists(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

int InterfaceType(const std::string &name, unsigned flags) {
  if (flags & IFF_LOOPBACK)
    return kIfTypeSoftwareLoopback;
  const std::string sys = "/sys/class/net/" + name;
  // Checked before the ARP type because Wi-Fi interfaces usually report themselves as Ethernet
  // there.
  if (Exists(sys + "/wireless") || Exists(sys + "/phy80211"))
    return kIfTypeIeee80211;
  std::ifstream type_file(sys + "/type");
  // Stays -1 if the file cannot be opened, which matches no type below.
  int arp_type = -1;
  type_file >> arp_type;
  if (arp_type == ARPHRD_ETHER)
    return kIfTypeEthernet;
#ifdef ARPHRD_RAWIP
  if (arp_type == ARPHRD_RAWIP)
    return kIfTypeWwanPp;
#endif
  return kIfTypeOther;
}

// Default gateways by interface name, from the kernel's IPv4 routing table.
std::map<std::string, std::string> DefaultGateways() {
  std::map<std::string, std::string> gateways;
  std::ifstream routes("/proc/net/route");
  std::string line;
  // The first line holds the column titles.
  std::getline(routes, line);
  while (std::getline(routes, line)) {
    std::istringstream fields(line);
    std::string name;
    unsigned destination = 0, gateway = 0;
    fields >> name >> std::hex >> destination >> gateway;
    // Destination 0 is taken as a default route and gateway 0 as a route without a gateway. The
    // first match for an interface wins.
    if (!fields || destination != 0 || gateway == 0 || gateways.count(name))
      continue;
    in_addr address;
    address.s_addr = gateway; // the table holds it in network order
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof(text));
    gateways[name] = text;
  }
  return gateways;
}

} // namespace

bool GetAdaptersInfo(std::vector<AdapterInfo> *adapters) {
  adapters->clear();
  ifaddrs *list = nullptr;
  if (getifaddrs(&list) != 0)
    return false;
  const std::map<std::string, std::string> gateways = DefaultGateways();
  std::map<std::string, size_t> index_of;
  for (ifaddrs *entry = list; entry; entry = entry->ifa_next) {
    const std::string name = entry->ifa_name;
    const bool ipv4 = entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET;
    auto known = index_of.find(name);
    // getifaddrs lists an interface once per address, often with a non-IPv4 entry first; that one
    // creates the record and a later IPv4 entry fills it in.
    if (known != index_of.end()) {
      // Only the first IPv4 address of an adapter counts.
      AdapterInfo &adapter = adapters->at(known->second);
      if (ipv4 && adapter.ip_address == "0.0.0.0") {
        adapter.ip_address = Dotted(entry->ifa_addr);
        adapter.ip_mask = Dotted(entry->ifa_netmask);
      }
      continue;
    }
    AdapterInfo adapter;
    adapter.description = name;
    adapter.ip_address = ipv4 ? Dotted(entry->ifa_addr) : "0.0.0.0";
    adapter.ip_mask = ipv4 ? Dotted(entry->ifa_netmask) : "0.0.0.0";
    auto gateway = gateways.find(name);
    adapter.gateway = gateway != gateways.end() ? gateway->second : "0.0.0.0";
    adapter.type = InterfaceType(name, entry->ifa_flags);
    // Positions are stored, not pointers, because push_back may move the records.
    index_of[name] = adapters->size();
    adapters->push_back(adapter);
  }
  freeifaddrs(list);
  return true;
}
