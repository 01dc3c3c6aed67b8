#include "native/bridge/command_handlers.hpp"

#include "native/games/platform_key.hpp"
#include "native/update/check.hpp"
#include "native/update/install.hpp"

#include <iostream>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace brisel::handlers {

Answer checkBriselUpdate(const Arguments&, const CallContext&) {
  update::CheckResult result = update::checkForUpdate(update::processUpdateSource(), games::hostPlatformKey());
  if (!result.check) return Answer::error(result.error);
  return Answer::value(update::checkAnswer(*result.check));
}

Answer installBriselUpdate(const Arguments&, const CallContext& context) {
  if (!context.injected.app)
    return Answer::error("install_brisel_update needs the running app; brisel-cli has none.");
  update::InstallContext install{update::processUpdateSource(), games::hostPlatformKey(), update::defaultWorkFolder(),
                                 std::cerr};
#ifdef _WIN32
  install.processId = static_cast<long>(GetCurrentProcessId());
#else
  install.processId = static_cast<long>(getpid());
#endif
  install.requestExit = context.services.requestExit;
  update::InstallResult result = update::installUpdate(install);
  if (!result.error.empty()) return Answer::error(result.error);
  return Answer::text(result.answer);
}

}  // namespace brisel::handlers
