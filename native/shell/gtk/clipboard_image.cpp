#include "native/shell/gtk/clipboard_image.hpp"

#include <algorithm>
#include <gtk/gtk.h>
#include <memory>

namespace brisel::shell {

namespace {

using Done = std::function<void(Answer)>;

Answer pngAnswer(const guchar* data, gsize size) {
  gchar* base64 = g_base64_encode(data, size);
  Json answer = Json::object();
  answer["mime"] = "image/png";
  answer["base64"] = base64;
  g_free(base64);
  return Answer::value(std::move(answer));
}

// Other image formats (BMP, JPEG...) arrive as a pixbuf and are converted to PNG.
void onImage(GtkClipboard*, GdkPixbuf* pixbuf, gpointer data) {
  std::unique_ptr<Done> done(static_cast<Done*>(data));
  if (!pixbuf) return (*done)(Answer::value(nullptr));
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &error, nullptr)) {
    std::string text = std::string("Could not read the clipboard image: ") + error->message + ".";
    g_error_free(error);
    return (*done)(Answer::error(text));
  }
  (*done)(pngAnswer(reinterpret_cast<const guchar*>(buffer), size));
  g_free(buffer);
}

bool isPng(const guchar* data, gint length) {
  static const guchar kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return length >= 8 && std::equal(kSignature, kSignature + 8, data);
}

// PNG on the clipboard is passed on as it is; some owners answer every target with their text,
// so the bytes must really be a PNG.
void onPng(GtkClipboard* clipboard, GtkSelectionData* selection, gpointer data) {
  gint length = selection ? gtk_selection_data_get_length(selection) : -1;
  if (length > 0 && isPng(gtk_selection_data_get_data(selection), length)) {
    std::unique_ptr<Done> done(static_cast<Done*>(data));
    return (*done)(pngAnswer(gtk_selection_data_get_data(selection), static_cast<gsize>(length)));
  }
  gtk_clipboard_request_image(clipboard, onImage, data);
}

// Only an owner that offers an image format is asked for one.
void onTargets(GtkClipboard* clipboard, GdkAtom* targets, gint count, gpointer data) {
  const GdkAtom png = gdk_atom_intern_static_string("image/png");
  bool hasPng = false;
  for (gint i = 0; i < count; ++i) hasPng = hasPng || targets[i] == png;
  if (hasPng) return gtk_clipboard_request_contents(clipboard, png, onPng, data);
  if (targets && gtk_targets_include_image(targets, count, FALSE))
    return gtk_clipboard_request_image(clipboard, onImage, data);
  std::unique_ptr<Done> done(static_cast<Done*>(data));
  (*done)(Answer::value(nullptr));
}

}  // namespace

void readClipboardImage(std::function<void(Answer)> done) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_request_targets(clipboard, onTargets, new Done(std::move(done)));
}

}  // namespace brisel::shell
