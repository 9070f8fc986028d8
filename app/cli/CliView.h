#pragma once
// The command-line tool's side of the core: message boxes become lines on stderr (the core's
// fixed texts in the interface's language), questions are answered "cancel", and the diagnostic
// log is kept (and printed with --verbose); there are no windows or pages.

#include "CliOutput.h"

#include "core/Forms.h"
#include "lang/CoreTexts.h"

#include <QString>

namespace cli {

class CliView : public core::DialogView, public core::LogView {
public:
    explicit CliView(bool verbose) : verbose_(verbose) {}

    void ShowMessage(const QString& text) override {
        Tell(lang::CoreMessageText(text));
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
            TellLog(line);
    }

    int messages = 0;
    QString lastLog; // the last diagnostic line (the reason of a failed set centre)

private:
    bool verbose_;
};

} // namespace cli
