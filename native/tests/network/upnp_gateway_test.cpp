// The gateway client against a loopback fixture gateway given by its root description URL: a
// well-formed gateway, one whose external address answer is garbage or empty, and one whose
// description is garbage (it answered, so `upnp` holds, but it yields no external address).
// The fixture is plain sockets on both platforms: under Wine the Windows build of the client
// talks to it over the machine's loopback.
#include "native/network/network_probe.hpp"
#include "native/network/upnp_gateway.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <string>
#include <thread>

namespace brisel::network {
namespace {

#ifdef _WIN32
using Socket = SOCKET;
int pollOne(Socket s, int timeoutMs) {
  WSAPOLLFD p{s, POLLRDNORM, 0};
  return WSAPoll(&p, 1, timeoutMs);
}
int readSome(Socket s, char* buffer, int size) { return ::recv(s, buffer, size, 0); }
void writeAll(Socket s, const std::string& text) { (void)::send(s, text.data(), static_cast<int>(text.size()), 0); }
void closeSocket(Socket s) { ::closesocket(s); }
struct SocketLibrary {
  SocketLibrary() {
    WSADATA data{};
    (void)WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~SocketLibrary() { WSACleanup(); }
};
#else
using Socket = int;
int pollOne(Socket s, int timeoutMs) {
  pollfd p{s, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs);
}
int readSome(Socket s, char* buffer, int size) { return static_cast<int>(::read(s, buffer, static_cast<std::size_t>(size))); }
void writeAll(Socket s, const std::string& text) { (void)::write(s, text.data(), text.size()); }
void closeSocket(Socket s) { ::close(s); }
struct SocketLibrary {};
#endif

const char* kDescription = R"(<?xml version="1.0"?>
<root xmlns="urn:schemas-upnp-org:device-1-0"><specVersion><major>1</major><minor>0</minor></specVersion>
<device><deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType><friendlyName>fixture</friendlyName>
<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>
<serviceList><service><serviceType>urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1</serviceType>
<serviceId>urn:upnp-org:serviceId:WANCommonIFC1</serviceId><controlURL>/ctl/CmnIfCfg</controlURL>
<eventSubURL>/evt/CmnIfCfg</eventSubURL><SCPDURL>/WANCfg.xml</SCPDURL></service></serviceList>
<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>
<serviceList><service><serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>
<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId><controlURL>/ctl/IPConn</controlURL>
<eventSubURL>/evt/IPConn</eventSubURL><SCPDURL>/WANIPCn.xml</SCPDURL></service></serviceList>
</device></deviceList></device></deviceList></device></root>)";

std::string soapAnswer(const std::string& address) {
  return R"(<?xml version="1.0"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" )"
         R"(s:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body>)"
         R"(<u:GetExternalIPAddressResponse xmlns:u="urn:schemas-upnp-org:service:WANIPConnection:1">)"
         "<NewExternalIPAddress>" + address + "</NewExternalIPAddress></u:GetExternalIPAddressResponse></s:Body></s:Envelope>";
}

// Answers GET of the description and POST of the control URL with the texts given, one
// connection at a time, "Connection: close".
class FixtureGateway {
 public:
  FixtureGateway(std::string description, std::string control)
      : description_(std::move(description)), control_(std::move(control)), fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    EXPECT_NE(fd_, static_cast<Socket>(-1)) << "the fixture gateway has no socket";
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 4);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~FixtureGateway() {
    stop_ = true;
    thread_.join();
    closeSocket(fd_);
  }
  std::string rootUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/rootDesc.xml"; }

 private:
  void serve() {
    while (!stop_) {
      if (pollOne(fd_, 20) <= 0) continue;
      Socket c = ::accept(fd_, nullptr, nullptr);
      if (c == static_cast<Socket>(-1)) continue;
      std::string request;
      char buf[4096];
      // The whole request: headers, then the body its Content-Length announces.
      while (true) {
        if (pollOne(c, 2000) <= 0) break;
        int n = readSome(c, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
        std::size_t end = request.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        std::size_t lengthAt = request.find("Content-Length:");
        if (lengthAt == std::string::npos) lengthAt = request.find("CONTENT-LENGTH:");
        std::size_t body = lengthAt == std::string::npos ? 0 : std::stoul(request.substr(lengthAt + 15));
        if (request.size() >= end + 4 + body) break;
      }
      const std::string& content = request.rfind("GET", 0) == 0 ? description_ : control_;
      std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                           std::to_string(content.size()) + "\r\nConnection: close\r\n\r\n" + content;
      writeAll(c, answer);
      closeSocket(c);
    }
  }
  SocketLibrary sockets_;  // started before the listening socket below is made
  std::string description_, control_;
  Socket fd_;
  unsigned port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

GatewayAnswer ask(const FixtureGateway& gateway) {
  UpnpDiscovery discovery;
  discovery.mode = UpnpDiscovery::Mode::RootUrl;
  discovery.rootUrl = gateway.rootUrl();
  return searchGateway(discovery);
}

TEST(UpnpGateway, ExternalAddressAndGarbageAnswers) {
  struct Case {
    const char* name;
    std::string description, control;
    bool found;
    std::optional<std::string> external;
  };
  const std::vector<Case> cases = {
      {"a gateway with a public address", kDescription, soapAnswer("11.22.33.2"), true, "11.22.33.2"},
      {"a gateway without a WAN address", kDescription, soapAnswer(""), true, std::nullopt},
      {"a control answer that is not SOAP", kDescription, "\x01\x02 not xml at all", true, std::nullopt},
      // It answered, so a gateway is there, but nothing it said can be trusted for an address.
      {"a description that is not XML", "<<<garbage", soapAnswer("11.22.33.2"), true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureGateway gateway(c.description, c.control);
    GatewayAnswer answer = ask(gateway);
    EXPECT_EQ(answer.found, c.found);
    EXPECT_EQ(answer.externalIp, c.external);
  }
}

// The `url:` setting leads the search to the fixture, and the report's `upnp` and double NAT come
// from what that gateway said (the public address is the one a STUN server would have seen).
TEST(UpnpGateway, ReportTakesUpnpAndDoubleNatFromTheConfiguredGateway) {
  struct Case {
    const char* name;
    std::string external;
    bool doubleNat, hostReady;
  };
  const std::vector<Case> cases = {
      {"the gateway holds the public address", "11.22.33.2", false, true},
      {"the gateway sits behind another NAT", "10.0.0.2", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureGateway gateway(kDescription, soapAnswer(c.external));
    std::string setting = "url:" + gateway.rootUrl();
    ProbeSettings settings = probeSettingsFrom([&](const char* name) -> std::optional<std::string> {
      if (std::string(name) == "BRISEL_UPNP_DISCOVERY") return setting;
      return std::nullopt;
    });
    NetworkReport report = reportFrom({"192.168.1.20"}, {{"11.22.33.2", 50000}},
                                      [&] { return searchGateway(settings.upnp); });
    EXPECT_TRUE(report.upnp);
    EXPECT_EQ(report.doubleNat, c.doubleNat);
    EXPECT_EQ(report.hostReady, c.hostReady);
  }
}

TEST(UpnpGateway, OffMakesNoRequest) {
  UpnpDiscovery off;
  off.mode = UpnpDiscovery::Mode::Off;
  GatewayAnswer answer = searchGateway(off);
  EXPECT_FALSE(answer.found);
  EXPECT_EQ(answer.externalIp, std::nullopt);
}

}  // namespace
}  // namespace brisel::network
