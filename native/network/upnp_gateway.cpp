// The gateway search and external address request, the same on every platform: miniupnpc (a
// static MinGW build of it on Windows, tools/windows/build-deps).
#include "native/network/upnp_gateway.hpp"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

#ifdef _WIN32
#include <winsock2.h>
#endif

namespace brisel::network {
namespace {

// miniupnpc opens its sockets without starting Winsock itself.
struct SocketLibrary {
#ifdef _WIN32
  SocketLibrary() {
    WSADATA data{};
    ok = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~SocketLibrary() {
    if (ok) WSACleanup();
  }
  bool ok = false;
#else
  bool ok = true;
#endif
};

std::optional<std::string> externalAddress(const UPNPUrls& urls, const IGDdatas& data) {
  // A description naming no WAN connection service gives no control point to ask.
  if (!urls.controlURL || !*urls.controlURL || !*data.first.servicetype) return std::nullopt;
  char external[40] = {};
  if (UPNP_GetExternalIPAddress(urls.controlURL, data.first.servicetype, external) != UPNPCOMMAND_SUCCESS)
    return std::nullopt;
  if (!*external) return std::nullopt;  // a gateway without a WAN address of its own answers ""
  return std::string(external);
}

}  // namespace

GatewayAnswer searchGateway(const UpnpDiscovery& discovery) {
  GatewayAnswer answer;
  UPNPUrls urls{};
  IGDdatas data{};
  char lanAddress[64] = {};
  if (discovery.mode == UpnpDiscovery::Mode::Off) return answer;
  SocketLibrary sockets;
  if (!sockets.ok) return answer;
  if (discovery.mode == UpnpDiscovery::Mode::RootUrl) {
    if (UPNP_GetIGDFromUrl(discovery.rootUrl.c_str(), &urls, &data, lanAddress, sizeof lanAddress) != 1)
      return answer;
    answer.found = true;
    answer.externalIp = externalAddress(urls, data);
    FreeUPNPUrls(&urls);
    return answer;
  }
  int error = 0;
  const char* interfaceName = discovery.multicastInterface.empty() ? nullptr : discovery.multicastInterface.c_str();
  // One search for the gateway device type, so the whole search takes the 2 s once (the
  // library's general search would wait that long for each of several types in turn).
  UPNPDev* devices = upnpDiscoverDevice("urn:schemas-upnp-org:device:InternetGatewayDevice:1", 2000, interfaceName,
                                        nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error);
  if (!devices) return answer;
  answer.found = true;
  int igd = UPNP_GetValidIGD(devices, &urls, &data, lanAddress, sizeof lanAddress);
  if (igd == 1 || igd == 2) answer.externalIp = externalAddress(urls, data);
  if (igd != 0) FreeUPNPUrls(&urls);
  freeUPNPDevlist(devices);
  return answer;
}

}  // namespace brisel::network
