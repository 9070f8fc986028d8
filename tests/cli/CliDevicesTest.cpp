// quivractl's commands run in this process on devices the test makes: simulated devices with
// hostile names, and a tracker the user may not open, as the hidraw backend reports it.
#include "CliCommands.h"
#include "CliOutput.h"

#include "platform/desktop/SingleInstance.h"
#include "platform/hid/linux/HidapiOpen.h"
#include "sim/SimHid.h"

#include "TerminalCheck.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <optional>

namespace {

struct Printed {
    int status = -1;
    QString out, err;
};

QString ReadBack(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    QByteArray bytes;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, static_cast<qsizetype>(n));
    std::fclose(f);
    return QString::fromUtf8(bytes);
}

using clitest::HasControl;

// The simulated devices, except that checking out the tracker fails as hidraw fails for a node
// the user may not open, or (`held`) for one another program holds.
template <bool held> class TrackerRefused : public sim::SimHidController {
public:
    using sim::SimHidController::SimHidController;
    platform::HidDevice* checkOutByIndex(int index) override {
        bool isTracker = false;
        QString path;
        int i = 0;
        enumerate([&](platform::HidDevice& device, int) {
            if (i++ == index) {
                isTracker = device.attributes().productId == config().tracker.productId;
                path = device.path();
                return false;
            }
            return true;
        });
        if (isTracker) {
            if (held)
                emit deviceBusy(QStringLiteral("Node (%1) is in use by another program").arg(path));
            else
                emit problem(platform::hidraw::openFailureMessage(path, EACCES));
            return nullptr;
        }
        return sim::SimHidController::checkOutByIndex(index);
    }
};
using NoAccessToTracker = TrackerRefused<false>;
using TrackerHeldElsewhere = TrackerRefused<true>;

class CliDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QFile f(dir.filePath("test.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Dest]\nVID=0x1209\nPID=0xA7B1\nFmwVer=01.02\nBootButton=1\n"
                "[Source]\nVID=0x1209\nPID=0xA7B2\nFmwVer=01.02\nBootButton=1\n"
                "[HID_Read]\nInterval=1\nCount=3\n");
    }
    void TearDown() override { cli::SetStreams(stdout, stderr); }

    // Runs `arguments` as quivractl would, on the devices `devices` makes.
    Printed Run(const QStringList& arguments, const cli::ControllerFactory& devices) {
        cli::Options options;
        QString error;
        Printed printed;
        if (!cli::ParseOptions(QStringList{"--config", dir.filePath("test.ini")} + arguments,
                               options, error) ||
            !cli::CheckCommand(options, error)) {
            ADD_FAILURE() << error.toStdString();
            return printed;
        }
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        if (!out || !err) {
            ADD_FAILURE() << "no temporary file";
            return printed;
        }
        cli::SetStreams(out, err);
        printed.status = cli::Run(options, devices);
        cli::SetStreams(stdout, stderr);
        printed.out = ReadBack(out);
        printed.err = ReadBack(err);
        return printed;
    }

    QTemporaryDir dir;
};

template <typename Controller> cli::ControllerFactory Devices(const sim::SimConfig& config = {}) {
    return [config] { return std::make_unique<Controller>(config); };
}

// A device's name is whatever it reports: escape sequences in it are shown, not obeyed, in every
// plain line that carries it; JSON carries the name as it is (escaped by JSON itself).
TEST_F(CliDevicesTest, HostileDeviceNamesAreShownEscaped) {
    const QString retitle = QStringLiteral("\x1b]0;owned\x07\x1b[2J");
    sim::SimConfig config;
    config.tracker.product = QStringLiteral("Tracker") + retitle;
    config.indicator.product = QStringLiteral("Ind\u009b31m\ticator\r\n");
    const struct {
        const char* name;
        QStringList args;
        const char* shown; // what the plain output shows of the names
    } cases[] = {
        {"list", {"list"}, "\"Tracker\\x1b]0;owned\\x07\\x1b[2J\""},
        {"list, indicator", {"list"}, "\"Ind\\x9b31m\\x09icator\\x0d\\x0a\""},
        {"status", {"status"}, "Tracker\\x1b]0;owned\\x07\\x1b[2J [Ver: 01.02]\n"},
        {"status, indicator", {"status"}, "Ind\\x9b31m\\x09icator\\x0d\\x0a [Ver: 01.02]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Printed p = Run(c.args, Devices<sim::SimHidController>(config));
        EXPECT_EQ(p.status, 0) << p.err.toStdString();
        EXPECT_FALSE(HasControl(p.out)) << p.out.toStdString();
        EXPECT_FALSE(HasControl(p.err)) << p.err.toStdString();
        EXPECT_TRUE(p.out.contains(QString::fromUtf8(c.shown))) << p.out.toStdString();
    }
    const Printed json = Run({"--json", "list"}, Devices<sim::SimHidController>(config));
    ASSERT_EQ(json.status, 0);
    const QJsonArray list = QJsonDocument::fromJson(json.out.toUtf8()).array();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].toObject()["product"].toString(), config.tracker.product);
    EXPECT_EQ(list[1].toObject()["product"].toString(), config.indicator.product);
}

// A user without access to the tracker's node: list still marks it by its identifiers, status
// calls it missing (exit 1), and both say which node could not be opened, why, and what to do.
TEST_F(CliDevicesTest, ANodeTheUserMayNotOpenIsNamedWithTheWayOut) {
    const struct {
        const char* name;
        QStringList args;
        int status;
        const char* out;
    } cases[] = {
        {"list", {"list"}, 0, "\"Quivra Tracker\"  [трекер, недоступен]\n"},
        {"status", {"status"}, 1, "Трекер: Отключен\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Printed p = Run(c.args, Devices<NoAccessToTracker>());
        EXPECT_EQ(p.status, c.status) << p.err.toStdString();
        EXPECT_TRUE(p.out.contains(QString::fromUtf8(c.out))) << p.out.toStdString();
        EXPECT_TRUE(p.err.startsWith("quivractl: Cannot open ")) << p.err.toStdString();
        EXPECT_TRUE(p.err.contains("(Permission denied)")) << p.err.toStdString();
        EXPECT_TRUE(p.err.contains("quivractl udev-rule")) << p.err.toStdString();
    }
    const Printed list = Run({"list"}, Devices<NoAccessToTracker>());
    EXPECT_TRUE(list.out.contains("\"Quivra RavadOrora\"  [индикатор]\n"))
        << list.out.toStdString();

    const Printed json = Run({"--json", "list"}, Devices<NoAccessToTracker>());
    const QJsonArray devices = QJsonDocument::fromJson(json.out.toUtf8()).array();
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[0].toObject()["role"].toString(), "tracker");
    EXPECT_EQ(devices[0].toObject()["usable"], QJsonValue(false));
    EXPECT_EQ(devices[1].toObject()["role"].toString(), "indicator");
    EXPECT_EQ(devices[1].toObject()["usable"], QJsonValue(true));
}

// A tracker another program holds, while quivra-cc runs: the command that needs it says so and
// points to quivra-cc's --command. Neither half alone gives that hint: a node the user may not
// open is no program's doing, and without quivra-cc the holder is some other program.
TEST_F(CliDevicesTest, ATrackerHeldWhileTheGuiRunsPointsToTheGui) {
    const QString hint = QStringLiteral("запущен quivra-cc");
    const struct {
        const char* name;
        bool held; // another program holds the tracker; else the user may not open it
        bool guiRuns;
        bool hinted;
    } cases[] = {
        {"held, gui runs", true, true, true},
        {"held, no gui", true, false, false},
        {"no access, gui runs", false, true, false},
    };
    QTemporaryDir runtime; // the runtime folder where the GUI's instance listens
    ASSERT_TRUE(runtime.isValid());
    struct RuntimeFolder {
        const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
        ~RuntimeFolder() {
            if (before.isNull())
                qunsetenv("XDG_RUNTIME_DIR");
            else
                qputenv("XDG_RUNTIME_DIR", before);
        }
    } const restore;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<platform::SingleInstance> gui;
        if (c.guiRuns) {
            gui.emplace(platform::SingleInstance::InstanceNameFor(QStringLiteral("quivra-cc")),
                        runtime.path());
            ASSERT_EQ(gui->Claim(), platform::SingleInstance::Role::First)
                << gui->errorString().toStdString();
        }
        const Printed p =
            Run({"on"}, c.held ? Devices<TrackerHeldElsewhere>() : Devices<NoAccessToTracker>());
        EXPECT_EQ(p.status, 1) << p.err.toStdString();
        EXPECT_EQ(p.err.contains("is in use by another program"), c.held) << p.err.toStdString();
        EXPECT_EQ(p.err.contains(hint), c.hinted) << p.err.toStdString();
    }
}

} // namespace
