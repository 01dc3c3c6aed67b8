#pragma once
// Argon2id password hashing (libsodium). Slow on purpose: call only off the I/O threads.
#include <optional>
#include <string>

namespace brisel {
bool password_init();
std::optional<std::string> hash_password(const std::string& password);
bool verify_password(const std::string& stored_hash, const std::string& password);
// Spends the time of one verification, so unknown names answer as slowly as wrong passwords.
void burn_verification(const std::string& password);
}
