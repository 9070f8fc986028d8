#include "ui/pages/PageAbout.h"

#include "core/CplData.h"
#include "ui/app/CplMain.h"
#include "ui/skin/LangPatch.h"
#include "ui/skin/PictureButton.h"
#include "ui/skin/Skin.h"
#include "version/Version.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextBlock>
#include <QThread>
#include <QUrl>

namespace {

// Creates a 163x30 picture button with a white, bold 11 px caption, reachable by both Tab and
// click.
TPictureButton* AddButton(QWidget* parent, const char* name, const QString& caption, QPoint at) {
    auto* button = new TPictureButton(QString::fromLatin1(name), caption,
                                      Skin::Picture(QStringLiteral("button_163x30_normal")),
                                      Skin::Picture(QStringLiteral("button_163x30_down")), parent);
    button->move(at);
    button->setFont(Skin::FormFont(11, true));
    button->SetTextColour(Qt::white);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// Creates a link sized to its text. The address is kept only as the tooltip, which JvLabel3Click
// and JvLabel4Click read back.
TLinkLabel* AddLink(QWidget* parent, const char* name, const QString& text, const char* address,
                    QPoint at) {
    auto* link = new TLinkLabel(QString::fromLatin1(name), text, parent);
    link->setFont(Skin::FormFont(12, true));
    link->setToolTip(QString::fromLatin1(address)); // the hint holds the address
    link->move(at);
    link->resize(link->sizeHint());
    return link;
}

} // namespace

TfmnoxAbout::TfmnoxAbout(TDmTrackCpl& core, QWidget* parent)
    : QWidget(parent), core_(core), coreAlive_(&core) {
    setObjectName(QStringLiteral("fmnoxAbout"));
    setFixedSize(763, 317);
    Skin::ApplyFormLook(*this);

    JvLabel1 = new QLabel(tr("СЕРВИС"), this);
    JvLabel1->setObjectName(QStringLiteral("JvLabel1"));
    JvLabel1->setGeometry(54, 24, 403, 33);
    JvLabel1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    JvLabel1->setFont(Skin::FormFont(19, true));

    JvLabel2 = new QLabel(this);
    JvLabel2->setObjectName(QStringLiteral("JvLabel2"));
    JvLabel2->setGeometry(54, 63, 403, 82);
    JvLabel2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    JvLabel2->setWordWrap(true);

    JvMemo1 = new QPlainTextEdit(this);
    JvMemo1->setObjectName(QStringLiteral("JvMemo1"));
    JvMemo1->move(584, 280);
    JvMemo1->setReadOnly(true);
    JvMemo1->setPlainText(tr(kCopyRight));
    JvMemo1->hide();

    JvLabel3 = AddLink(this, "JvLabel3", tr("Сайт Korvalis"), kMakerSite, {600, 31});
    JvLabel4 =
        AddLink(this, "JvLabel4", tr("Программное обеспечение"), kMakerSoftwarePage, {505, 56});

    JvBtn_YNQ_CLR_PARAM =
        AddButton(this, "JvBtn_YNQ_CLR_PARAM", tr("Настройки по умолчанию"), {54, 95});
    JvBtn_YNQ_TrackerGoBoot = AddButton(this, "JvBtn_YNQ_TrackerGoBoot",
                                        tr("Трекер обновление микропрограммы"), {54, 131});
    JvBtn_YNQ_RavadOroraGoBoot = AddButton(this, "JvBtn_YNQ_RavadOroraGoBoot",
                                           tr("Индикатор обновление микропрограммы"), {223, 131});
    JvBtn_YNQ_TrackerGoBoot->SetWordWrap(true);
    JvBtn_YNQ_RavadOroraGoBoot->SetWordWrap(true);

    LogMemo = new QPlainTextEdit(this);
    LogMemo->setObjectName(QStringLiteral("LogMemo"));
    LogMemo->setGeometry(54, 160, 658, 129);
    LogMemo->setReadOnly(true);
    LogMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    LogMemo->setFont(Skin::FormFont(11));
    LogMemo->setMaximumBlockCount(kLogLines); // the oldest line goes when one more comes
    LogMemo->setAccessibleName(tr("Журнал"));
    // LogMemo stays hidden unless LocalizeAboutPage finds a nonzero debug level.
    LogMemo->hide();

    connect(JvLabel3, &TLinkLabel::clicked, this, [this] { JvLabel3Click(); });
    connect(JvLabel4, &TLinkLabel::clicked, this, [this] { JvLabel4Click(); });
    connect(JvBtn_YNQ_CLR_PARAM, &TPictureButton::clicked, this,
            [this] { JvBtn_YNQ_CLR_PARAMClick(); });
    connect(JvBtn_YNQ_TrackerGoBoot, &TPictureButton::clicked, this,
            [this] { JvBtn_YNQ_TrackerGoBootClick(); });
    connect(JvBtn_YNQ_RavadOroraGoBoot, &TPictureButton::clicked, this,
            [this] { JvBtn_YNQ_RavadOroraGoBootClick(); });

    // FormCreate must run after every widget exists, because it reads JvMemo1 and writes the
    // labels.
    FormCreate();
    core_.Forms().RegisterServicePage(this);
    core_.Forms().RegisterLog(this);
}

TfmnoxAbout::~TfmnoxAbout() {
    // Once coreAlive_ no longer holds the core, nothing is unregistered.
    if (!coreAlive_)
        return;
    // A registration is cleared only while it still names this page, so a page registered after
    // this one is kept.
    if (core_.Forms().ServicePage() == this)
        core_.Forms().RegisterServicePage(nullptr);
    if (core_.Forms().Log() == this)
        core_.Forms().RegisterLog(nullptr);
}

void TfmnoxAbout::FormCreate() {
    LocalizeAboutPage();
    JvLabel2->setText(JvMemo1->toPlainText());
    JvLabel1->setText(VersionLine(versionWord_));
}

void TfmnoxAbout::LocalizeAboutPage() {
    versionWord_ = core_.Language.MsgLang(QStringLiteral("mslVersion"), tr("Версия"));
    JvMemo1->setPlainText(
        core_.Language.MsgLang(QStringLiteral("mslCopyRight"), JvMemo1->toPlainText()));
    // The labels, the two links among them, take the language file's colour lines.
    for (QWidget* label : std::initializer_list<QWidget*>{JvLabel1, JvLabel2, JvLabel3, JvLabel4})
        ui::SetDesignedKind(*label, ui::DesignedKind::Label);
    // This runs after SetDesignedKind, so the language file's parameters apply to labels already
    // marked.
    ui::ApplyLangParams(*this, core_.Language); // section fmnoxAbout
    if (core_.DebugLevel != 0)
        LogMemo->show();
}

QString TfmnoxAbout::VersionLine(const QString& word) {
    // A word of "Version" gives "Version " followed by version::kVersion.
    return word + QLatin1Char(' ') + QLatin1String(version::kVersion);
}

void TfmnoxAbout::HideRavadOroraGoBootButton() {
    JvBtn_YNQ_RavadOroraGoBoot->hide();
}

void TfmnoxAbout::HideTrackerGoBootButton() {
    JvBtn_YNQ_TrackerGoBoot->hide();
}

QString TfmnoxAbout::LogStamp(const QDateTime& when, const QLocale& locale) {
    // The long time format names the time zone ("t"); a log line needs only the clock time.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // Every whole-word run of "t" and the spaces around it becomes one space, and the result is
    // trimmed: "HH:mm:ss t" becomes "HH:mm:ss".
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    timeFormat = timeFormat.replace(zone, QStringLiteral(" ")).trimmed();
    // The stamp is the short date, one space, then the clock time in the trimmed format.
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), timeFormat);
}

void TfmnoxAbout::LogMessage(const QString& line) {
    // log_ collects every line, even when the memo is not written, and drops the oldest once it
    // holds more than kLogLines.
    log_.append(line);
    if (log_.size() > kLogLines)
        log_.removeFirst();
    // The memo is written only while the core is alive and the debug level is above zero.
    if (!coreAlive_ || core_.DebugLevel <= 0)
        return;
    LogMemo->appendPlainText(LogStamp(QDateTime::currentDateTime(), QLocale()) + QLatin1Char(' ') +
                             line);
}

QStringList TfmnoxAbout::LogMemoLines() const {
    QStringList lines;
    // Each text block of the document is one logged line.
    for (QTextBlock b = LogMemo->document()->begin(); b.isValid(); b = b.next())
        lines.append(b.text());
    if (lines.size() == 1 && lines.first().isEmpty())
        lines.clear(); // an empty memo holds one empty block
    return lines;
}

void TfmnoxAbout::JvLabel3Click() {
    QDesktopServices::openUrl(QUrl(JvLabel3->toolTip())); // not checked, as designed
}

void TfmnoxAbout::JvLabel4Click() {
    QDesktopServices::openUrl(QUrl(JvLabel4->toolTip()));
}

void TfmnoxAbout::JvBtn_YNQ_CLR_PARAMClick() {
    core_.TrackerClearParams(); // at once, without asking
}

void TfmnoxAbout::JvBtn_YNQ_TrackerGoBootClick() {
    GoBoot(&TDmTrackCpl::TrackerGotoBoot);
}

void TfmnoxAbout::JvBtn_YNQ_RavadOroraGoBootClick() {
    GoBoot(&TDmTrackCpl::RavadOroraGotoBoot);
}

// GoBoot takes the core member to call, so both boot buttons share the question and the shutdown.
void TfmnoxAbout::GoBoot(void (TDmTrackCpl::*gotoBoot)()) {
    QString question = tr(kBootQuestion);
    // CRLF pairs in the translated text become single newlines for the message box.
    question.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(QMessageBox::Question, tr(kBootQuestionTitle), question,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("BootQuestion"));
    // Any answer but Yes, closing the box included, leaves everything as it was.
    if (box.exec() != QMessageBox::Yes)
        return;
    (core_.*gotoBoot)();
    // The device leaves for its bootloader; a plain sleep, so that nothing else reaches it now.
    QThread::msleep(10);
    // The channels are freed only after the device was told to go to its bootloader and the pause
    // has passed.
    core_.Devices.FreeChannels();
    // The program ends through the main window's exit, without its close question.
    if (core::MainWindowView* main = core_.Forms().MainWindow())
        main->TrayExit();
    else
        QCoreApplication::quit();
}
