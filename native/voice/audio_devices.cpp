#include "native/voice/audio_devices.hpp"

#include <gst/gst.h>

namespace brisel::voice {
namespace {

std::string deviceName(GstDevice* device) {
  // Pulse devices carry the server's own name; other providers only a display name.
  std::string name;
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name")) {
    gchar* internal = nullptr;
    g_object_get(device, "internal-name", &internal, nullptr);
    if (internal) name = internal;
    g_free(internal);
  }
  return name;
}

}  // namespace

std::optional<std::string> findAudioDevice(DeviceKind kind, const std::optional<std::string>& id,
                                           const std::optional<std::string>& label) {
  bool byId = id && !id->empty();
  bool byLabel = label && !label->empty();
  if (!byId && !byLabel) return std::nullopt;
  GstDeviceMonitor* monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(monitor, kind == DeviceKind::Microphone ? "Audio/Source" : "Audio/Sink", nullptr);
  GList* devices = gst_device_monitor_get_devices(monitor);
  std::optional<std::string> byIdMatch, byLabelMatch;
  for (GList* item = devices; item; item = item->next) {
    GstDevice* device = GST_DEVICE(item->data);
    std::string name = deviceName(device);
    gchar* display = gst_device_get_display_name(device);
    std::string shown = display ? display : "";
    g_free(display);
    if (name.empty()) continue;
    if (byId && name == *id && !byIdMatch) byIdMatch = name;
    if (byLabel && shown == *label && !byLabelMatch) byLabelMatch = name;
  }
  g_list_free_full(devices, gst_object_unref);
  gst_object_unref(monitor);
  return byIdMatch ? byIdMatch : byLabelMatch;
}

}  // namespace brisel::voice
