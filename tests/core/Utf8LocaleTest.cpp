// The choice of the UTF-8 C locale before Qt starts: which variable is set for each kind of
// environment, that the language variables stay, and that the C library then reads a UTF-8
// character set from the environment, as Qt does when it starts.
#include "core/Utf8Locale.h"

#include <gtest/gtest.h>

#include <langinfo.h>

#include <array>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr std::array<const char*, 4> kVariables = {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANG"};

std::optional<std::string> Get(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void Put(const char* name, const std::optional<std::string>& value) {
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

// Each case sets its own environment; the process's environment and character set come back.
class PreferUtf8CLocale : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::size_t i = 0; i < kVariables.size(); ++i)
            saved_[i] = Get(kVariables[i]);
        savedCtype_ = std::setlocale(LC_CTYPE, nullptr);
    }
    void TearDown() override {
        for (std::size_t i = 0; i < kVariables.size(); ++i)
            Put(kVariables[i], saved_[i]);
        std::setlocale(LC_CTYPE, savedCtype_.c_str());
    }

private:
    std::array<std::optional<std::string>, kVariables.size()> saved_;
    std::string savedCtype_;
};

struct Case {
    const char* what;
    // Before: LC_ALL, LC_CTYPE, LC_MESSAGES, LANG (nullptr: unset).
    std::array<const char*, 4> before;
    // After, the same four.
    std::array<const char*, 4> after;
};

TEST_F(PreferUtf8CLocale, MakesOnlyThePlainCCharacterSetUtf8) {
    const Case cases[] = {
        {"nothing set",
         {nullptr, nullptr, nullptr, nullptr},
         {nullptr, "C.UTF-8", nullptr, nullptr}},
        {"LANG=C", {nullptr, nullptr, nullptr, "C"}, {nullptr, "C.UTF-8", nullptr, "C"}},
        {"LANG=POSIX",
         {nullptr, nullptr, nullptr, "POSIX"},
         {nullptr, "C.UTF-8", nullptr, "POSIX"}},
        {"empty LC_ALL", {"", nullptr, nullptr, "C"}, {"", "C.UTF-8", nullptr, "C"}},
        {"LC_ALL=C over a Russian LANG",
         {"C", nullptr, nullptr, "ru_RU.UTF-8"},
         {"C.UTF-8", nullptr, nullptr, "ru_RU.UTF-8"}},
        {"LC_ALL=POSIX",
         {"POSIX", nullptr, nullptr, nullptr},
         {"C.UTF-8", nullptr, nullptr, nullptr}},
        // Only the character set changes: the language the program reads stays Russian.
        {"LC_CTYPE=C beside Russian messages",
         {nullptr, "C", "ru_RU.UTF-8", "ru_RU.UTF-8"},
         {nullptr, "C.UTF-8", "ru_RU.UTF-8", "ru_RU.UTF-8"}},
        // A locale that is not installed leaves the C library in C.
        {"a locale that is not installed",
         {nullptr, nullptr, nullptr, "xx_XX.UTF-8"},
         {nullptr, "C.UTF-8", nullptr, "xx_XX.UTF-8"}},
        {"already UTF-8",
         {nullptr, nullptr, nullptr, "C.UTF-8"},
         {nullptr, nullptr, nullptr, "C.UTF-8"}},
        {"LC_CTYPE already UTF-8",
         {nullptr, "C.utf8", nullptr, "C"},
         {nullptr, "C.utf8", nullptr, "C"}},
        // LC_ALL naming another locale is the user's explicit choice, installed or not.
        {"LC_ALL naming a locale",
         {"xx_XX.UTF-8", nullptr, nullptr, "C"},
         {"xx_XX.UTF-8", nullptr, nullptr, "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t i = 0; i < kVariables.size(); ++i)
            Put(kVariables[i],
                c.before[i] ? std::optional<std::string>(c.before[i]) : std::nullopt);
        core::PreferUtf8CLocale();
        for (std::size_t i = 0; i < kVariables.size(); ++i) {
            EXPECT_EQ(Get(kVariables[i]),
                      c.after[i] ? std::optional<std::string>(c.after[i]) : std::nullopt)
                << kVariables[i];
        }
        // Where the environment now names installed locales, the character set is UTF-8.
        if (std::setlocale(LC_ALL, "") != nullptr) {
            EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
        }
        std::setlocale(LC_ALL, "C");
    }
}

} // namespace
