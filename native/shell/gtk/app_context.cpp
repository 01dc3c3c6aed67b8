#include "native/shell/gtk/app_context.hpp"

#include "native/platform/env.hpp"

#include <stdexcept>

namespace brisel::shell {

AppContext buildAppContext(bool automation) {
  AppContext context;
  context.automation = automation;
  for (const EmbeddedFile& file : embeddedWebFiles()) {
    if (!context.webFiles.emplace(std::string(file.path), file).second)
      throw std::runtime_error("the embedded web content holds " + std::string(file.path) + " twice");
  }
  if (automation) {
    if (auto dir = platform::processEnv("BRISEL_AUTOMATION_WEB_DIR"); dir && !dir->empty())
      context.webFolderOverride = std::filesystem::path(*dir);
    if (auto delay = platform::processEnv("BRISEL_AUTOMATION_ANSWER_DELAY_MS"); delay && !delay->empty()) {
      try {
        context.answerDelayMs = static_cast<unsigned>(std::stoul(*delay));
      } catch (const std::exception&) {
        throw std::runtime_error("BRISEL_AUTOMATION_ANSWER_DELAY_MS is not a number");
      }
    }
  }
  return context;
}

}  // namespace brisel::shell
