#pragma once
// Unicode character classes the system knows and the standard library does not portably.
namespace brisel::artifacts {

// True for a letter or a digit of any script (the system's own character tables).
bool isLetterOrDigit(char32_t c);

}  // namespace brisel::artifacts
