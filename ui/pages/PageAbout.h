#pragma once
// TfmnoxAbout: the service page. The version line and the rights notice, links to the maker's
// site and software page, the tracker's factory settings, the two bootloader buttons (which end
// the program) and, when the program was started with "DEBUG", the core's log with time stamps.

#include "core/Forms.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QDateTime;
class QLabel;
class QLocale;
class QPlainTextEdit;
class TDmTrackCpl;
class TLinkLabel;
class TPictureButton;

// The software page's address behind "Программное обеспечение". The maker's site is kMakerSite
// (CplMain.h), which the logo opens too.
inline constexpr const char* kMakerSoftwarePage = "https://quivra.example.org/software/";

class TfmnoxAbout : public QWidget, public core::ServicePageView, public core::LogView {
    Q_OBJECT
public:
    // The rights notice the page shows unless the language file gives another ("mslCopyRight").
    static constexpr const char* kCopyRight =
        QT_TR_NOOP("Программа настройки трекера и индикатора Quivra.\n"
                   "© 2026 Команда Quivra. Все права защищены.");
    // The bootloader question; its line breaks are CR LF.
    static constexpr const char* kBootQuestion =
        QT_TR_NOOP("Устройство будет переведено в режим обновления микропрограммы.\r\n"
                   "Панель управления будет закрыта.\r\nПродолжить?");
    static constexpr const char* kBootQuestionTitle = QT_TR_NOOP("Внимание");
    // The log keeps this many lines; the oldest go first.
    static constexpr int kLogLines = 500;

    // Registers itself with the core as the service page and the diagnostic log; the core must
    // outlive the page.
    explicit TfmnoxAbout(TDmTrackCpl& core, QWidget* parent = nullptr);
    ~TfmnoxAbout() override;

    void HideRavadOroraGoBootButton() override;
    void HideTrackerGoBootButton() override;
    // With DEBUG: one line in LogMemo, the local date and time before it. Without: nothing shows.
    void LogMessage(const QString& line) override;

    // Every line the core logged (the last kLogLines), as it came and whether or not the log is
    // on screen; kept for diagnostics and tests. The reference stays valid as lines arrive.
    const QStringList& LogLines() const { return log_; }
    // The lines LogMemo holds.
    QStringList LogMemoLines() const;

    // The log's time stamp: `locale`'s short date, a space and its long time without the time
    // zone name.
    static QString LogStamp(const QDateTime& when, const QLocale& locale);
    // The version line: `word`, a space and the program's dotted version.
    static QString VersionLine(const QString& word);

    void JvLabel3Click();
    void JvLabel4Click();
    void JvBtn_YNQ_CLR_PARAMClick();
    void JvBtn_YNQ_TrackerGoBootClick();
    void JvBtn_YNQ_RavadOroraGoBootClick();

    // The localised word before the version number ("mslVersion").
    const QString& VersionWord() const { return versionWord_; }

    QLabel* JvLabel1 = nullptr;
    QLabel* JvLabel2 = nullptr;
    QPlainTextEdit* JvMemo1 = nullptr;
    TLinkLabel* JvLabel3 = nullptr;
    TLinkLabel* JvLabel4 = nullptr;
    TPictureButton* JvBtn_YNQ_CLR_PARAM = nullptr;
    TPictureButton* JvBtn_YNQ_TrackerGoBoot = nullptr;
    TPictureButton* JvBtn_YNQ_RavadOroraGoBoot = nullptr;
    QPlainTextEdit* LogMemo = nullptr;

private:
    void FormCreate();
    void LocalizeAboutPage();
    // Asks the bootloader question; on "Yes" runs `gotoBoot`, then frees both channels and ends
    // the program.
    void GoBoot(void (TDmTrackCpl::*gotoBoot)());

    TDmTrackCpl& core_;
    QPointer<TDmTrackCpl> coreAlive_; // null once the core is gone
    QString versionWord_;
    QStringList log_;
};
