// quivractl's lines on stderr: a message worded on several lines (either line end) comes out on
// one line, each break a single blank, and control characters left in it are written out.
#include "CliOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

// What `tell` wrote to stderr, read back from a temporary file standing in for it.
QString Told(const std::function<void()>& tell) {
    std::FILE* err = std::tmpfile();
    if (!err) {
        ADD_FAILURE() << "no temporary file";
        return {};
    }
    cli::SetStreams(stdout, err);
    tell();
    cli::SetStreams(stdout, stderr);
    std::fflush(err);
    std::rewind(err);
    QByteArray bytes;
    char buffer[1024];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, err)) > 0)
        bytes.append(buffer, static_cast<qsizetype>(n));
    std::fclose(err);
    return QString::fromUtf8(bytes);
}

TEST(CliOutput, MessagesComeOutOnOneLine) {
    const struct {
        const char* name;
        QString message;
        QString line; // after "quivractl: " or "log: "
    } cases[] = {
        {"plain", QStringLiteral("трекер не найден"), QStringLiteral("трекер не найден")},
        {"LF", QStringLiteral("first\nsecond"), QStringLiteral("first second")},
        {"CR LF", QStringLiteral("first\r\nsecond"), QStringLiteral("first second")},
        {"both", QStringLiteral("a\r\nb\nc"), QStringLiteral("a b c")},
        {"a lone CR stays visible", QStringLiteral("a\rb"), QStringLiteral("a\\x0db")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Told([&] { cli::Tell(c.message); }).toStdString(),
                  (QStringLiteral("quivractl: ") + c.line + QLatin1Char('\n')).toStdString());
        EXPECT_EQ(Told([&] { cli::TellLog(c.message); }).toStdString(),
                  (QStringLiteral("log: ") + c.line + QLatin1Char('\n')).toStdString());
    }
}

} // namespace
