#pragma once
// The Linux file dialog of pick_artifact_paths: GTK's native file chooser (the desktop portal's
// when there is one) owned by the calling window, multiple selection. Runs on the UI thread.
#include "native/artifacts/file_picker.hpp"

namespace brisel::shell {

// Called on a command worker: shows the dialog on the GTK main thread and waits until it closes.
// A cancelled dialog answers an empty list.
artifacts::PickOutcome pickFilesFromWorker(WindowHandle* owner);

}  // namespace brisel::shell
