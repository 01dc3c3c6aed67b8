#include "password.hpp"

#include <sodium.h>

namespace brisel {

bool password_init() { return sodium_init() >= 0; }

std::optional<std::string> hash_password(const std::string& password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;
    return std::string(out);
}

bool verify_password(const std::string& stored_hash, const std::string& password) {
    return crypto_pwhash_str_verify(stored_hash.c_str(), password.data(), password.size()) == 0;
}

void burn_verification(const std::string& password) {
    static const std::string dummy = hash_password("brisel-unknown-user").value_or("");
    if (!dummy.empty()) (void)verify_password(dummy, password);
}

}  // namespace brisel
