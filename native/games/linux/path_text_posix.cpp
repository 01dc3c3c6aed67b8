#include "native/games/game_paths.hpp"
#include "native/games/game_text.hpp"

namespace brisel::games {

// POSIX paths are bytes; they become text by replacing what is not UTF-8.
std::string pathText(const std::filesystem::path& path) { return lossyUtf8(path.native()); }

}  // namespace brisel::games
