// brisel: the desktop app. Opens the one main window whose whole interface is the embedded web
// content, with the command bridge beneath it.
//   brisel                 the app
//   brisel --automation    for tests: WebDriver (WebKitWebDriver) may drive the window; no
//                          single-instance hand-over
#include "native/bridge/command_runner.hpp"
#include "native/capture/process_screen_relay.hpp"
#include "native/shell/gtk/app_config.hpp"
#include "native/shell/gtk/app_context.hpp"
#include "native/shell/gtk/bridge_host.hpp"
#include "native/shell/gtk/drag_drop.hpp"
#include "native/shell/gtk/file_chooser.hpp"
#include "native/shell/gtk/handles.hpp"
#include "native/shell/gtk/main_window.hpp"
#include "native/shell/gtk/platform_facilities.hpp"
#include "native/shell/gtk/single_instance.hpp"
#include "native/shell/gtk/stack_thread.hpp"
#include "native/shell/gtk/web_engine.hpp"
#include "native/shell/gtk/web_view_policies.hpp"
#include "native/update/check.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtk/gtk.h>
#include <string>
#include <vector>

using namespace brisel;
using namespace brisel::shell;

namespace {

[[noreturn]] void fatal(const std::string& text) {
  std::fprintf(stderr, "[startup] %s\n", text.c_str());
  std::exit(1);
}

MainWindow* gMainWindow = nullptr;

void quitApp() { gtk_main_quit(); }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool automation = argc == 2 && std::strcmp(argv[1], "--automation") == 0;
  // Without the test flag no inspector port may open, whatever the environment says.
  if (!automation) {
    g_unsetenv("WEBKIT_INSPECTOR_SERVER");
    g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  }

  // 1. Single instance: a second start hands over and exits at once.
  SingleInstance instance;
  bool primary = false;
  if (!automation) {
    switch (instance.acquire(args)) {
      case SingleInstance::Role::HandedOver:
        return 0;
      case SingleInstance::Role::Failed:
        // Better a second window than none: start, but without the hand-over.
        std::fprintf(stderr, "[startup] single instance unavailable: %s\n", instance.error().c_str());
        break;
      case SingleInstance::Role::Primary:
        primary = true;
        break;
    }
  }
  if (!gtk_init_check(&argc, &argv))
    fatal("cannot open a display: start Brisel inside a graphical session (DISPLAY is not usable)");

  // 2-4. Opener, clipboard and start at login are facilities the bridge offers (platform_facilities).
  // 5. The command bridge: commands run on workers, never on this thread. Lives for the process.
  auto* runner = new CommandRunner(defaultServices());

  // The application context, built on a thread with an 8 MiB stack while this one waits.
  AppContext* app = nullptr;
  std::string contextError;
  bool started = runOnThreadWithStack(kContextStackBytes, [&] {
    try {
      app = new AppContext(buildAppContext(automation));
    } catch (const std::exception& e) {
      contextError = e.what();
    }
  });
  if (!started) fatal("unable to create thread with 8MiB stack");
  if (!app) fatal("cannot build the application context: " + contextError);

  // Run: the main window, then the setup step, then the event loop.
  WebKitWebContext* web = createWebContext(*app);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  auto* window = new MainWindow(web, content, automation);
  exemptServerFromCors(window->view());
  gMainWindow = window;
  auto* windowHandle = new WindowHandle{window->window()};
  auto* appHandle = new AppHandle{window->window(), quitApp};

  auto* bridge = new BridgeHost(
      *app, *runner,
      [window](const std::string& facility, const std::string& facilityArgs, std::function<void(Answer)> done) {
        runPlatformFacility(*window, facility, facilityArgs, std::move(done));
      },
      Injected{windowHandle, appHandle});
  bridge->attach(content, window->view());
  // Commands that outlive their call (a screen share, a voice call) reach the page through here.
  defaultServices().events = [bridge](std::string event, std::string payload) {
    bridge->emitFromAnyThread(std::move(event), std::move(payload));
  };
  defaultServices().pickFiles = pickFilesFromWorker;
  // The update hand-over asks from its own thread; the event loop ends on this one.
  defaultServices().requestExit = [] {
    g_idle_add(
        [](gpointer) -> gboolean {
          quitApp();
          return G_SOURCE_REMOVE;
        },
        nullptr);
  };
  auto* drops = new DragDropEvents(
      [bridge](const std::string& event, const std::string& payload) { bridge->emit(event, payload); });
  drops->attach(window->view());
  applyWebViewPolicies(window->view(), window->window(), *app);
  if (automation) allowAutomation(web, window->view());

  webkit_web_view_load_uri(window->view(), std::string(kEntryUrl).c_str());
  window->show();

  // Setup step, once the main window exists.
  window->runSetupStep();
  // Setup step 4: the background update watcher, a thread of its own that reaches the page only
  // through the event channel.
  brisel::update::startUpdateWatcher([bridge](std::string payload) {
    bridge->emitFromAnyThread("update-available", std::move(payload));
  });
  if (primary) instance.listen([] {
      if (gMainWindow) gMainWindow->bringForward();
    });

  gtk_main();
  // The window is gone: a screen share must not go on posting pictures of a closed app.
  brisel::capture::stopProcessScreenRelay();
  return 0;
}
