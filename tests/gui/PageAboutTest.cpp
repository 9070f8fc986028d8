// The service page: its layout and texts, the language's texts, the links, the factory
// settings and the bootloader buttons against the simulated devices, and the log.
#include "ui/pages/PageAbout.h"
#include "GuiTestSupport.h"
#include "core/CplData.h"
#include "sim/Firmware.h"
#include "sim/SimHid.h"
#include "ui/app/CplMain.h"
#include "ui/app/GuiView.h"
#include "ui/skin/PictureButton.h"
#include "version/Version.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

namespace {

using guitest::WaitFor;

// Receives the addresses the page asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Registers this object for the https and http schemes, so that QDesktopServices::openUrl
    // calls Open on it instead of starting a browser. Any other scheme still goes to the desktop.
    UrlCatcher() {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open");
    }
    // Unregisters both schemes so that no later test reaches a destroyed handler. The catcher must
    // stay alive until the last click it is meant to see.
    ~UrlCatcher() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    // Holds the addresses in the order they were asked for; the link test compares this order
    // exactly.
    QList<QUrl> opened;
public slots:
    // setUrlHandler finds this slot by the name "Open", so the name and the single QUrl parameter
    // must stay as they are.
    void Open(const QUrl& url) { opened.append(url); }
};

// The configuration of the simulated devices with the two boot-button settings.
QString ConfigWithBootButtons(int tracker, int indicator) {
    // The [Dest] section takes the tracker's value and [Source] the indicator's. For example,
    // ConfigWithBootButtons(0, 1) writes BootButton=0 under Dest and BootButton=1 under Source,
    // which hides only the tracker's button.
    return QStringLiteral("[Dest]\nVID=0x1209\nPID=0xA7B1\nFmwVer=01.02\nBootButton=%1\n"
                          "[Source]\nVID=0x1209\nPID=0xA7B2\nFmwVer=01.02\nBootButton=%2\n")
        .arg(tracker)
        .arg(indicator);
}

// Every test that uses page, core or sim must call Start first; until then they are null.
class ServicePage : public ::testing::Test {
protected:
    // Assigning to running replaces any app started before; the arguments and the configuration
    // text go to guitest::StartApp as given.
    void Start(const QStringList& arguments = {}, const QString& config = {}) {
        TStartOptions options;
        options.Arguments = arguments;
        running = guitest::StartApp(std::move(options), config);
        // page, core and sim point into the app that running holds. After running is reset they
        // must not be used until Start runs again.
        page = running.app->View()->About();
        core = running.app->Core();
        sim = running.app->Simulator();
        ASSERT_NE(page, nullptr);
    }

    // Answers the bootloader question with `answer` once it shows, and notes what it asked.
    void AnswerBootQuestion(QMessageBox::StandardButton answer) {
        // Engaged before the button is clicked, so that it is already in place when the question's
        // box opens.
        expectModals.emplace();
        // The click blocks inside the message box's own event loop. A zero-delay timer is the only
        // way to run code while the box is open: this lambda starts from that nested loop. Without
        // the timer, everything after click() would run only after the box had closed.
        QTimer::singleShot(0, [this, answer] {
            // Polls until the active modal widget is a QMessageBox, because the timer may fire
            // before the box is shown.
            ASSERT_TRUE(WaitFor([] {
                return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
            }));
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Text, title, icon, buttons and parent are all copied before answering; once the box
            // closes they are gone.
            asked = box->text();
            askedTitle = box->windowTitle();
            askedIcon = box->icon();
            askedButtons = box->standardButtons();
            askedParent = box->parentWidget();
            // Pressing the answer button closes the box and lets the page's click handler go on
            // with that answer.
            box->button(answer)->click();
        });
    }

    std::optional<guitest::ExpectModals> expectModals; // the test answers the question itself
    guitest::RunningApp running;
    TfmnoxAbout* page = nullptr;
    TDmTrackCpl* core = nullptr;
    sim::SimHidController* sim = nullptr;
    // These stay empty or default until the timer lambda has run, so a button that asks nothing
    // leaves them unset.
    QString asked, askedTitle;
    QMessageBox::Icon askedIcon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons askedButtons;
    QWidget* askedParent = nullptr;
};

TEST_F(ServicePage, ComponentsAtTheirPlacesWithTheDesignedTexts) {
    Start();
    EXPECT_EQ(page->objectName(), QStringLiteral("fmnoxAbout"));
    EXPECT_EQ(page->size(), QSize(763, 317));
    struct Place {
        QWidget* widget;
        QRect geometry;
    };
    // Each expected rectangle is x, y, width, height relative to the page. SCOPED_TRACE adds the
    // widget's object name to any failure.
    const Place places[] = {
        {page->JvLabel1, {54, 24, 403, 33}},
        {page->JvLabel2, {54, 63, 403, 82}},
        {page->JvBtn_YNQ_CLR_PARAM, {54, 95, 163, 30}},
        {page->JvBtn_YNQ_TrackerGoBoot, {54, 131, 163, 30}},
        {page->JvBtn_YNQ_RavadOroraGoBoot, {223, 131, 163, 30}},
        {page->LogMemo, {54, 160, 658, 129}},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.widget->objectName().toStdString());
        EXPECT_EQ(p.widget->geometry(), p.geometry);
    }
    // These three are checked only by position; their sizes are not fixed here.
    EXPECT_EQ(page->JvLabel3->pos(), QPoint(600, 31));
    EXPECT_EQ(page->JvLabel4->pos(), QPoint(505, 56));
    EXPECT_EQ(page->JvMemo1->pos(), QPoint(584, 280));
    // JvMemo1 is hidden and read-only, yet it carries the same notice text as JvLabel2.
    EXPECT_TRUE(page->JvMemo1->isHidden());
    EXPECT_TRUE(page->JvMemo1->isReadOnly());

    EXPECT_EQ(page->JvLabel3->text(), QStringLiteral("Сайт Korvalis"));
    EXPECT_EQ(page->JvLabel4->text(), QStringLiteral("Программное обеспечение"));
    EXPECT_EQ(page->JvBtn_YNQ_CLR_PARAM->text(), QStringLiteral("Настройки по умолчанию"));
    EXPECT_EQ(page->JvBtn_YNQ_TrackerGoBoot->text(),
              QStringLiteral("Трекер обновление микропрограммы"));
    EXPECT_EQ(page->JvBtn_YNQ_RavadOroraGoBoot->text(),
              QStringLiteral("Индикатор обновление микропрограммы"));
    EXPECT_EQ(page->JvMemo1->toPlainText(), TfmnoxAbout::kCopyRight);
    EXPECT_EQ(page->JvLabel2->text(), TfmnoxAbout::kCopyRight);
    // A non-empty path means the screenshot was written.
    EXPECT_FALSE(guitest::SaveScreenshot(*page, QStringLiteral("service_page")).isEmpty());
}

TEST_F(ServicePage, VersionLineIsTheWordASpaceAndTheDottedBuildVersion) {
    Start();
    const QString version = QString::fromLatin1(version::kVersion);
    // Requires digits in at least two dot-separated parts: "1.2.3" matches, while "1" or "1.2-rc"
    // fail.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+(\\.\\d+)+$")).match(version).hasMatch())
        << version.toStdString();
    // The label is the word, exactly one space, then the version.
    EXPECT_EQ(page->JvLabel1->text(), QStringLiteral("Версия ") + version);
    EXPECT_EQ(page->VersionWord(), QStringLiteral("Версия"));
}

TEST_F(ServicePage, TheLanguageFileGivesTheVersionWordTheNoticeAndMovesComponents) {
    Start();
    // The temporary folder stands as the images root: the English United States locale reads
    // <root>/ENU/Lang.Msg.
    QTemporaryDir images;
    ASSERT_TRUE(QDir(images.path()).mkpath(QStringLiteral("ENU")));
    QFile file(images.filePath(QStringLiteral("ENU/Lang.Msg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // [ENU] gives keyed texts (mslVersion, mslCopyRight). [fmnoxAbout] gives component property
    // lines of the form name.PROPERTY=value: here it moves JvLabel4 to x 480 and hides the
    // factory-settings button.
    file.write("[ENU]\nmslVersion=Version\nmslCopyRight=Our own notice\n"
               "[fmnoxAbout]\nJvLabel4.LEFT=480\nJvBtn_YNQ_CLR_PARAM.VISIBLE=0\n");
    file.close();
    core->Language.SetLanguage(images.path() + QLatin1Char('/'),
                               QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_NE(core->Language.LangIni, nullptr);

    // A second page is built after SetLanguage; the page that Start created keeps its designed
    // texts and is not checked here.
    TfmnoxAbout english(*core);
    EXPECT_EQ(english.JvLabel1->text(),
              QStringLiteral("Version ") + QString::fromLatin1(version::kVersion));
    EXPECT_EQ(english.JvLabel2->text(), QStringLiteral("Our own notice"));
    EXPECT_EQ(english.JvLabel4->x(), 480);
    EXPECT_TRUE(english.JvBtn_YNQ_CLR_PARAM->isHidden());
    // The log is registered again as well, so the core's messages reach the program's page after
    // the local one is destroyed.
    core->Forms().RegisterServicePage(page); // the program's page again
    core->Forms().RegisterLog(page);
}

// The links are labels in the design: they take COLOR and FONTCOLOR like the other labels, while
// the memos and the image buttons take neither.
TEST_F(ServicePage, ColourLinesReachTheLabelsIncludingTheLinksAndNothingElse) {
    Start();
    struct Case {
        const char* component;
        bool takes;
    };
    const Case cases[] = {{"JvLabel1", true},
                          {"JvLabel2", true},
                          {"JvLabel3", true},
                          {"JvLabel4", true},
                          {"JvMemo1", false},
                          {"LogMemo", false},
                          {"JvBtn_YNQ_CLR_PARAM", false},
                          {"JvBtn_YNQ_TrackerGoBoot", false}};
    // Colour values put red in the low byte. COLOR=255 is therefore red (255, 0, 0), and
    // FONTCOLOR=$FF0000 is blue (0, 0, 255), which is how the checks below read them.
    QByteArray lines = "[ENU]\n[fmnoxAbout]\n";
    for (const Case& c : cases)
        lines += QByteArray(c.component) + ".COLOR=255\n" + c.component + ".FONTCOLOR=$FF0000\n";
    QTemporaryDir images;
    ASSERT_TRUE(QDir(images.path()).mkpath(QStringLiteral("ENU")));
    QFile file(images.filePath(QStringLiteral("ENU/Lang.Msg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(lines);
    file.close();
    core->Language.SetLanguage(images.path() + QLatin1Char('/'),
                               QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_NE(core->Language.LangIni, nullptr);

    TfmnoxAbout english(*core);
    const QColor red(255, 0, 0), blue(0, 0, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        const QWidget* w = english.findChild<QWidget*>(QString::fromLatin1(c.component));
        ASSERT_NE(w, nullptr);
        // The comparison with c.takes also fails if a component that should take nothing still
        // shows the colour.
        EXPECT_EQ(w->palette().color(QPalette::Window) == red, c.takes);
        EXPECT_EQ(w->palette().color(QPalette::WindowText) == blue, c.takes);
    }
    // Drawn as a person sees it: the link's text in the language's colour on its background.
    const QImage link = english.JvLabel3->grab().toImage();
    EXPECT_EQ(link.pixelColor(0, 0), red);
    bool blueText = false;
    // Both loops stop at the first blue pixel.
    for (int y = 0; y < link.height() && !blueText; ++y)
        for (int x = 0; x < link.width() && !blueText; ++x)
            blueText = link.pixelColor(x, y) == blue;
    EXPECT_TRUE(blueText);
    core->Forms().RegisterServicePage(page); // the program's page again
    core->Forms().RegisterLog(page);
}

// The folder the program ships: English texts for an English locale; a Russian locale, which has
// no file there, keeps the designed Russian ones.
TEST_F(ServicePage, TheShippedLanguageFolderGivesEnglishAndLeavesRussianAlone) {
    Start();
    // The shipped folder is found from the sample configuration's location: its directory plus
    // "../data/Images", with the ".." resolved by cleanPath.
    const QString images = QDir::cleanPath(QFileInfo(QStringLiteral(QCC_SAMPLE_CONFIG))
                                               .dir()
                                               .filePath(QStringLiteral("../data/Images")));
    const QString version = QString::fromLatin1(version::kVersion);
    struct Case {
        QLocale locale;
        QString versionLine;
        bool englishNotice;
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("Version ") + version,
         true},
        {QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("Версия ") + version, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // Each locale is set before its page is built. For the Russian locale no file is found, so
        // the designed texts remain.
        core->Language.SetLanguage(images + QLatin1Char('/'), c.locale);
        TfmnoxAbout shown(*core);
        EXPECT_EQ(shown.JvLabel1->text(), c.versionLine);
        // Only the start of the notice is compared; that is enough to tell the English notice from
        // the designed one.
        EXPECT_EQ(shown.JvLabel2->text().startsWith(QStringLiteral("Quivra Control Center, the")),
                  c.englishNotice)
            << shown.JvLabel2->text().toStdString();
    }
    core->Forms().RegisterServicePage(page); // the program's page again
    core->Forms().RegisterLog(page);
}

TEST_F(ServicePage, LinksHoldTheirAddressesAndOpenThemOnAClick) {
    Start();
    EXPECT_EQ(page->JvLabel3->toolTip(), QString::fromLatin1(kMakerSite));
    EXPECT_EQ(page->JvLabel4->toolTip(), QString::fromLatin1(kMakerSoftwarePage));
    EXPECT_EQ(page->JvLabel3->cursor().shape(), Qt::PointingHandCursor);
    // Created before the clicks. mouseClick runs the handler at once, so opened is already filled
    // when checked.
    UrlCatcher catcher;
    QTest::mouseClick(page->JvLabel3, Qt::LeftButton);
    QTest::mouseClick(page->JvLabel4, Qt::LeftButton);
    EXPECT_EQ(catcher.opened, (QList<QUrl>{QUrl(QString::fromLatin1(kMakerSite)),
                                           QUrl(QString::fromLatin1(kMakerSoftwarePage))}));
}

TEST_F(ServicePage, FactorySettingsClearTheParametersAtOnceWithoutAsking) {
    Start();
    // Counted relative to the value before the click, so clears done during startup do not matter.
    const int before = sim->tracker().clearedParams;
    // The answerer records the text of any modal dialog; an empty list proves nothing was asked.
    guitest::ModalAnswerer answerer;
    page->JvBtn_YNQ_CLR_PARAM->click();
    EXPECT_EQ(sim->tracker().clearedParams, before + 1);
    EXPECT_TRUE(answerer.texts.isEmpty()) << "no question";
}

struct BootCase {
    const char* name;
    bool tracker;       // the tracker's button, else the indicator's
    bool unplugPartner; // the other device is unplugged first
    bool yes;           // the answer
    int trackerEntries; // bootloader entries the simulator saw
    int indicatorEntries;
    bool ends; // the program ends
};

class BootButtons : public ServicePage, public ::testing::WithParamInterface<BootCase> {};

TEST_P(BootButtons, AskThenSendTheDeviceToItsBootloaderAndEnd) {
    const BootCase& c = GetParam();
    Start();
    if (c.unplugPartner) {
        // Unplugs the other device. The tracker case then waits for the core's SrcHid to become
        // null, and the indicator case waits for DestHid.
        c.tracker ? sim->plugIndicator(false) : sim->plugTracker(false);
        ASSERT_TRUE(
            WaitFor([&] { return c.tracker ? !core->Devices.SrcHid : !core->Devices.DestHid; }));
    }
    // Drops earlier traffic so that only what follows the click is examined.
    sim->clearWire();
    // Must be armed before the click, because the click blocks until the box is answered.
    AnswerBootQuestion(c.yes ? QMessageBox::Yes : QMessageBox::No);
    (c.tracker ? page->JvBtn_YNQ_TrackerGoBoot : page->JvBtn_YNQ_RavadOroraGoBoot)->click();

    // replace changes the copy in place: every CRLF in the designed question becomes LF before it
    // is compared with the box's text.
    QString designed = TfmnoxAbout::kBootQuestion;
    EXPECT_EQ(asked, designed.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(askedTitle, QStringLiteral("Внимание"));
    EXPECT_EQ(askedIcon, QMessageBox::Question);
    EXPECT_EQ(askedButtons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(askedParent, page) << "owned by the page";

    EXPECT_EQ(sim->tracker().bootEntries, c.trackerEntries);
    EXPECT_EQ(sim->indicator().bootEntries, c.indicatorEntries);
    const QString device = QString::fromLatin1(c.tracker ? "tracker" : "indicator");
    // The indicator page's histogram poll goes on while the question is open (a loaded machine
    // lets its 50 ms timer fire), so its requests are left out.
    std::vector<uint8_t> commands;
    // Keeps only Set records to the pressed device that have at least four bytes, takes byte 3 as
    // the command, and leaves out the histogram poll.
    for (const sim::WireRecord& r : sim->wire()) {
        if (r.kind == sim::WireRecord::Kind::Set && r.device == device && r.bytes.size() > 3 &&
            static_cast<uint8_t>(r.bytes[3]) != sim::proto::kHistogram)
            commands.push_back(static_cast<uint8_t>(r.bytes[3]));
    }
    // When the simulator saw an entry, exactly these two commands must appear in this order;
    // otherwise none at all may appear.
    if (c.trackerEntries + c.indicatorEntries > 0) {
        EXPECT_EQ(commands, (std::vector<uint8_t>{0x3B, 0x55})) << "bootloader entry, in order";
    } else {
        EXPECT_TRUE(commands.empty()) << testing::PrintToString(commands);
    }
    // The program ends after a yes even when nothing was entered, as in the cases with the partner
    // unplugged.
    EXPECT_EQ(running.app->MainWindow()->Closed(), c.ends);
    EXPECT_EQ(core->Devices.TrackYnqHid == nullptr && core->Devices.RavadOroraYnqHid == nullptr,
              c.ends)
        << "both channels are freed when the program ends this way";
}

// The lambda turns each case's name into the test name. For example, TrackerWithoutIndicator
// presses the tracker's button with the indicator unplugged and answers yes: no bootloader entry
// is expected, yet the program ends.
INSTANTIATE_TEST_SUITE_P(
    ServicePage, BootButtons,
    ::testing::Values(BootCase{"TrackerYes", true, false, true, 1, 0, true},
                      BootCase{"IndicatorYes", false, false, true, 0, 1, true},
                      BootCase{"TrackerNo", true, false, false, 0, 0, false},
                      BootCase{"IndicatorNo", false, false, false, 0, 0, false},
                      BootCase{"TrackerWithoutIndicator", true, true, true, 0, 0, true},
                      BootCase{"IndicatorWithoutTracker", false, true, true, 0, 0, true}),
    [](const ::testing::TestParamInfo<BootCase>& param) { return std::string(param.param.name); });

TEST_F(ServicePage, BootButtonsFollowTheBootButtonSettings) {
    struct Case {
        int tracker, indicator;
    };
    // All four on/off combinations. The factory-settings button stays visible in every one of
    // them.
    for (const Case c : {Case{1, 1}, Case{0, 1}, Case{1, 0}, Case{0, 0}}) {
        SCOPED_TRACE(testing::Message() << "tracker " << c.tracker << " indicator " << c.indicator);
        Start({}, ConfigWithBootButtons(c.tracker, c.indicator));
        EXPECT_EQ(page->JvBtn_YNQ_TrackerGoBoot->isHidden(), c.tracker == 0);
        EXPECT_EQ(page->JvBtn_YNQ_RavadOroraGoBoot->isHidden(), c.indicator == 0);
        EXPECT_FALSE(page->JvBtn_YNQ_CLR_PARAM->isHidden());
        // Closes this app before the next iteration's Start; page, core and sim are not used after
        // this point.
        running = {};
    }
}

TEST_F(ServicePage, WithoutDebugTheLogIsHiddenAndTakesNothing) {
    Start();
    EXPECT_TRUE(page->LogMemo->isHidden());
    // Without debug the message still reaches LogLines, while the hidden memo gets no line.
    core->LogMessage(QStringLiteral("Не найден трекер"));
    EXPECT_TRUE(page->LogMemoLines().isEmpty());
    EXPECT_EQ(page->LogLines().last(), QStringLiteral("Не найден трекер"))
        << "kept for diagnostics";
}

// "DEBUG" after the autostart's option, so that the default configuration is used ("DEBUG" alone
// names the configuration file).
TEST_F(ServicePage, WithDebugEachCoreMessageAddsOneStampedLine) {
    Start({QStringLiteral("-TRAY"), QStringLiteral("debug")});
    EXPECT_FALSE(page->LogMemo->isHidden());
    EXPECT_TRUE(page->LogMemo->isReadOnly());
    const qsizetype before = page->LogMemoLines().size();
    // Stamps are taken before and after the message, because the clock may tick between them. The
    // line may carry either stamp, for example the seconds 04 or 05.
    const QString stampBefore = TfmnoxAbout::LogStamp(QDateTime::currentDateTime(), QLocale());
    core->LogMessage(QStringLiteral("Не найден индикатор"));
    const QString stampAfter = TfmnoxAbout::LogStamp(QDateTime::currentDateTime(), QLocale());
    const QStringList lines = page->LogMemoLines();
    // Exactly one line is added, with the stamp, a space and the message.
    ASSERT_EQ(lines.size(), before + 1);
    const QString& line = lines.last();
    EXPECT_TRUE(line == stampBefore + QStringLiteral(" Не найден индикатор") ||
                line == stampAfter + QStringLiteral(" Не найден индикатор"))
        << line.toStdString();
}

// The command line as a user types it, with the simulator's options around "DEBUG" and a
// configuration path: the log shows and the configuration is the one named (or the default).
TEST_F(ServicePage, DebugWithOurOptionsInAnyOrderShowsTheLog) {
    // This file differs from the default only in the Source PID (0x4242). SrcPid therefore tells
    // which file was loaded: 0x4242 means the named file, 0xA7B2 the default.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString otherConfig = other.filePath(QStringLiteral("other.ini"));
    {
        QFile f(otherConfig);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Dest]\nVID=0x1209\nPID=0xA7B1\nFmwVer=01.02\nBootButton=1\n"
                "[Source]\nVID=0x1209\nPID=0x4242\nFmwVer=01.02\nBootButton=1\n");
    }
    const QString state = other.filePath(QStringLiteral("state.json"));
    // The cases cover "DEBUG" in upper or lower case, before or after --simulate, with --sim-state
    // and its value, and the configuration path in any position.
    const struct {
        QStringList typed;
        bool otherConfig;
    } cases[] = {
        {{"--simulate", "DEBUG"}, false},
        {{"DEBUG", "--simulate"}, false},
        {{"--simulate", "--sim-state", state, "debug"}, false},
        {{"--simulate", otherConfig, "DEBUG"}, true},
        {{"--simulate", "DEBUG", otherConfig}, true},
        {{otherConfig, "--simulate", "DEBUG"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.join(' ').toStdString());
        // Parses the typed words as a real command line whose program path comes first.
        TStartOptions options =
            TStartOptions::FromArguments(QStringLiteral("/x/quivra-cc"), c.typed);
        running = guitest::StartApp(std::move(options));
        page = running.app->View()->About();
        core = running.app->Core();
        ASSERT_NE(page, nullptr);
        // An empty ErrMsg shows that neither the arguments nor the configuration raised an error.
        EXPECT_EQ(core->ErrMsg.toStdString(), "");
        EXPECT_EQ(core->DebugLevel, 1);
        EXPECT_FALSE(page->LogMemo->isHidden());
        EXPECT_EQ(core->Config.SrcPid, c.otherConfig ? 0x4242 : 0xA7B2);
        running = {};
    }
}

TEST_F(ServicePage, TheLogKeepsTheLast500Lines) {
    Start({QStringLiteral("-TRAY"), QStringLiteral("DEBUG")});
    for (int i = 1; i <= 501; ++i)
        core->LogMessage(QStringLiteral("line %1").arg(i));
    const QStringList lines = page->LogMemoLines();
    ASSERT_EQ(lines.size(), 500);
    // Memo lines begin with the stamp, so only their ends are compared; LogLines holds the bare
    // texts.
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral(" line 2"))) << lines.first().toStdString();
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" line 501")));
    EXPECT_EQ(page->LogLines().size(), 500);
    EXPECT_EQ(page->LogLines().first(), QStringLiteral("line 2"));
}

TEST(ServicePageLogStamp, ShortDateAndLongTimeOfTheLocaleWithoutTheZone) {
    const QDateTime when(QDate(2026, 3, 7), QTime(9, 5, 4));
    struct Case {
        QLocale locale;
        const char* stamp;
    };
    // Each locale's short date and long time format: the Russian one is day.month.four-digit-year
    // with a 24-hour clock, while the US one is month/day/two-digit-year with a 12-hour clock and
    // AM.
    const Case cases[] = {
        {QLocale(QLocale::Russian, QLocale::Russia), "07.03.2026 09:05:04"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "3/7/26 9:05:04 AM"},
        {QLocale(QLocale::German, QLocale::Germany), "07.03.26 09:05:04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // Newer locale data (Qt 6.8's) puts a narrow no-break space before "AM", older data
        // (Qt 6.4's) a plain space: both are the locale's own format.
        QString stamp = TfmnoxAbout::LogStamp(when, c.locale);
        stamp.replace(QChar(0x202F), QLatin1Char(' '));
        EXPECT_EQ(stamp, QString::fromUtf8(c.stamp));
    }
}

} // namespace

#include "PageAboutTest.moc"
