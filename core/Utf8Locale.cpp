#include "Utf8Locale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace core {
namespace {

constexpr const char* kUtf8C = "C.UTF-8";

bool IsPlainC(const char* name) {
    return name != nullptr && (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0);
}

} // namespace

void PreferUtf8CLocale() {
    const char* all = std::getenv("LC_ALL");
    const bool allSet = all != nullptr && *all != '\0';
    // LC_ALL overrides everything; one naming another locale is the user's explicit choice (its
    // language included) and stays.
    if (allSet && !IsPlainC(all))
        return;
    // The character set the environment gives: a locale that is not installed counts as C, as
    // the C library then falls back to it.
    const char* ctype = std::setlocale(LC_CTYPE, "");
    const bool plain = ctype == nullptr || IsPlainC(ctype);
    const bool utf8CExists = std::setlocale(LC_CTYPE, kUtf8C) != nullptr;
    std::setlocale(LC_CTYPE, "C"); // as at the program's start; Qt sets it from the environment
    if (!plain || !utf8CExists)
        return;
    setenv(allSet ? "LC_ALL" : "LC_CTYPE", kUtf8C, 1);
}

} // namespace core
