#pragma once
// The command-line tool's side of the core: message boxes become lines on stderr, questions are
// answered "cancel", and the diagnostic log is kept (and printed with --verbose); there are no
// windows or pages.

#include "core/Forms.h"

#include <QString>

#include <cstdio>

namespace cli {

// One plain line: line breaks inside a text become blanks.
inline QString OneLine(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

class CliView : public core::DialogView, public core::LogView {
public:
    explicit CliView(bool verbose) : verbose_(verbose) {}

    void ShowMessage(const QString& text) override {
        std::fprintf(stderr, "quivractl: %s\n", OneLine(text).toUtf8().constData());
        ++messages;
    }
    // Nobody can answer at a command line: cancel.
    int AskYesNoCancel(const QString& text) override {
        (void)text;
        return 2;
    }
    QString AskFileName(const QString& prompt) override {
        (void)prompt;
        return QString();
    }
    void LogMessage(const QString& line) override {
        lastLog = line;
        if (verbose_)
            std::fprintf(stderr, "log: %s\n", OneLine(line).toUtf8().constData());
    }

    int messages = 0;
    QString lastLog; // the last diagnostic line (the reason of a failed set centre)

private:
    bool verbose_;
};

} // namespace cli
