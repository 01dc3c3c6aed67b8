// One network probe's wall time beside its floor, the wait it cannot avoid: the bare 2 s gateway
// search (the same search call, with nothing else). Rounds alternate, both in this process, so
// neither side pays a program start. Run by tools/bench/network_probe/run inside the client of a
// namespace home network where every STUN server and the gateway answer.
//   brisel-bench-network-probe ROUNDS   (settings from the BRISEL_STUN_SERVERS environment)
#include "native/network/network_probe.hpp"

#include <miniupnpc/miniupnpc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  auto settings = brisel::network::probeSettingsFrom(brisel::platform::processEnv);
  std::vector<double> probe, floor;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    int error = 0;
    UPNPDev* devices = upnpDiscoverDevice("urn:schemas-upnp-org:device:InternetGatewayDevice:1", 2000, nullptr, nullptr,
                                          UPNP_LOCAL_PORT_ANY, 0, 2, &error);
    floor.push_back(secondsOf(Clock::now() - start));
    bool found = devices != nullptr;
    freeUPNPDevlist(devices);

    start = Clock::now();
    brisel::network::NetworkReport report = brisel::network::runNetworkProbe(settings);
    probe.push_back(secondsOf(Clock::now() - start));
    if (!found || !report.online || !report.upnp) {
      std::fprintf(stderr, "round %d: the simulated network did not answer (gateway %d, online %d, upnp %d)\n", i, found,
                   report.online, report.upnp);
      return 1;
    }
  }
  double p = median(probe), f = median(floor);
  std::printf("network probe  median %.3f s over %d rounds (min %.3f, max %.3f)\n", p, rounds,
              *std::min_element(probe.begin(), probe.end()), *std::max_element(probe.begin(), probe.end()));
  std::printf("floor (search) median %.3f s (min %.3f, max %.3f)\n", f, *std::min_element(floor.begin(), floor.end()),
              *std::max_element(floor.begin(), floor.end()));
  std::printf("ratio probe/floor %.3f (goal <= 1.10)\n", p / f);
  return 0;
}
