#include "native/shell/gtk/file_chooser.hpp"

#include "native/shell/gtk/handles.hpp"

#include <future>

namespace brisel::shell {
namespace {

struct PendingPick {
  GtkWindow* owner = nullptr;
  std::promise<artifacts::PickOutcome> answer;
  GtkFileChooserNative* dialog = nullptr;
};

std::vector<std::string> chosenPaths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GSList* files = gtk_file_chooser_get_files(chooser);
  for (GSList* item = files; item; item = item->next) {
    // Files of the portal come as local paths; a file with none (a remote location) is left out.
    if (char* path = g_file_get_path(G_FILE(item->data))) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  g_slist_free_full(files, g_object_unref);
  return paths;
}

void onResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingPick*>(data);
  std::vector<std::string> paths;
  if (response == GTK_RESPONSE_ACCEPT) paths = chosenPaths(GTK_FILE_CHOOSER(dialog));
  pending->answer.set_value(artifacts::PickOutcome{std::move(paths), {}});
  g_object_unref(pending->dialog);
  delete pending;
}

gboolean showOnUiThread(gpointer data) {
  auto* pending = static_cast<PendingPick*>(data);
  pending->dialog = gtk_file_chooser_native_new(artifacts::kPickerTitle, pending->owner,
                                                GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(pending->dialog), TRUE);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(pending->dialog), TRUE);
  g_signal_connect(pending->dialog, "response", G_CALLBACK(onResponse), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(pending->dialog));
  return G_SOURCE_REMOVE;
}

}  // namespace

artifacts::PickOutcome pickFilesFromWorker(WindowHandle* owner) {
  auto* pending = new PendingPick;
  pending->owner = owner ? owner->window : nullptr;
  std::future<artifacts::PickOutcome> answer = pending->answer.get_future();
  // The dialog lives on the UI thread; this worker only waits for its answer.
  g_main_context_invoke(nullptr, showOnUiThread, pending);
  return answer.get();
}

}  // namespace brisel::shell
