#pragma once
// Text rules shared by detection, publishing and launching: invalid UTF-8 replaced, white space
// trimmed, and full Unicode lower-casing.
#include <string>
#include <string_view>

namespace brisel::games {

// The bytes as UTF-8 text: every maximal invalid sequence becomes one U+FFFD.
std::string lossyUtf8(std::string_view bytes);

bool isValidUtf8Text(std::string_view bytes);

// Leading and trailing Unicode white space removed (the input is UTF-8 text).
std::string_view trimWhiteSpace(std::string_view text);

// Full Unicode lower-casing of UTF-8 text (U+0130 becomes "i" and a combining dot above).
std::string toLowerUnicode(std::string_view text);

// ASCII-only lower-casing, for file name suffixes and extensions.
std::string toLowerAscii(std::string_view text);

}  // namespace brisel::games
