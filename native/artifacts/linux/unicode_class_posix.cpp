#include "native/artifacts/unicode_class.hpp"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace brisel::artifacts {

bool isLetterOrDigit(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  // The C.UTF-8 tables classify all of Unicode, whatever locale the process runs in.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (!utf8) return false;
  return iswalnum_l(static_cast<wint_t>(c), utf8) != 0;
}

}  // namespace brisel::artifacts
