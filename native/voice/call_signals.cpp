#include "native/voice/call_signals.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace brisel::voice {

using nlohmann::json;

RemoteCandidate parseRemoteCandidate(std::string_view text, const std::vector<std::string>& mids) {
  json value = json::parse(text, nullptr, false);
  if (value.is_discarded() || !value.is_object())
    throw std::invalid_argument("The candidate is not a JSON object.");
  auto candidate = value.find("candidate");
  if (candidate == value.end() || !candidate->is_string())
    throw std::invalid_argument("The candidate has no \"candidate\" text.");
  RemoteCandidate out{candidate->get<std::string>(), 0};
  auto index = value.find("sdpMLineIndex");
  if (index != value.end() && index->is_number_unsigned()) {
    out.mlineIndex = index->get<unsigned>();
    return out;
  }
  auto mid = value.find("sdpMid");
  if (mid != value.end() && mid->is_string()) {
    auto found = std::find(mids.begin(), mids.end(), mid->get<std::string>());
    if (found != mids.end()) {
      out.mlineIndex = static_cast<unsigned>(found - mids.begin());
      return out;
    }
    throw std::invalid_argument("The candidate names an unknown sdpMid \"" + mid->get<std::string>() + "\".");
  }
  throw std::invalid_argument("The candidate has neither sdpMLineIndex nor sdpMid.");
}

std::vector<std::string> mediaIds(std::string_view sdp) {
  std::vector<std::string> mids;
  std::size_t start = 0;
  while (start < sdp.size()) {
    std::size_t end = sdp.find('\n', start);
    if (end == std::string_view::npos) end = sdp.size();
    std::string_view line = sdp.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with("m=")) {
      mids.emplace_back();
    } else if (line.starts_with("a=mid:") && !mids.empty()) {
      mids.back() = std::string(line.substr(6));
    }
    start = end + 1;
  }
  return mids;
}

std::string candidatePayload(const std::string& candidate, unsigned mlineIndex, const std::vector<std::string>& mids) {
  json inner = {{"candidate", candidate}, {"sdpMLineIndex", mlineIndex}};
  inner["sdpMid"] = mlineIndex < mids.size() && !mids[mlineIndex].empty() ? json(mids[mlineIndex]) : json(nullptr);
  return json{{"candidate", inner}}.dump();
}

std::string sdpPayload(std::string_view type, const std::string& sdp) {
  return json{{"type", type}, {"sdp", sdp}}.dump();
}

std::string statePayload(std::string_view state) { return json{{"state", state}}.dump(); }

std::string levelPayload(double mic, double incoming) {
  // Two decimals are all a meter shows; shorter events every 100 ms.
  auto round2 = [](double v) { return std::round(v * 100.0) / 100.0; };
  return json{{"mic", round2(mic)}, {"incoming", round2(incoming)}}.dump();
}

double meterLevel(double rmsDb) {
  if (!std::isfinite(rmsDb)) return 0.0;
  double rms = std::pow(10.0, rmsDb / 20.0);
  return std::min(1.0, std::sqrt(std::max(0.0, rms - 0.01)) * 4.2);
}

std::vector<std::string> stunServers(const char* setting) {
  std::string text = setting ? setting : "stun:stun.l.google.com:19302,stun:stun1.l.google.com:19302";
  std::vector<std::string> servers;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    item.erase(0, item.find_first_not_of(" \t"));
    item.erase(item.find_last_not_of(" \t") + 1);
    if (item.starts_with("stun://")) item.erase(0, 7);
    else if (item.starts_with("stun:")) item.erase(0, 5);
    if (!item.empty()) servers.push_back("stun://" + item);
    start = end + 1;
  }
  return servers;
}

}  // namespace brisel::voice
