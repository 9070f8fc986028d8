// quivractl udev-rule: the rule for the configured identifiers, and the one the build made from
// the shipped configuration.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Exit code plus both output streams, each decoded as UTF-8.
struct Output {
    int status = -1;
    QString out, err;
};

// Runs the quivractl binary whose path the build supplies. A run past 60 seconds fails the test,
// but its exit code and output are still returned.
Output RunQuivractl(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(QCC_QUIVRACTL), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The hidraw node of a device, matched by its HID device's name (USB, Bluetooth and uhid alike).
QString RuleLine(const char* vid, const char* pid) {
    // The test passes four uppercase hex digits, so quivractl must zero-pad and uppercase its
    // identifiers, e.g. $3EB becomes 03EB and PID=1 becomes 0001.
    return QStringLiteral("SUBSYSTEM==\"hidraw\", KERNELS==\"*:%1:%2.*\", TAG+=\"uaccess\"\n")
        .arg(QLatin1String(vid), QLatin1String(pid));
}

// The tracker's event node, made a joystick.
QString JoystickLine(const char* vid, const char* pid) {
    // Only the [Dest] identifiers get this line. [Source] gets just the hidraw line, as the
    // expected lists show.
    return QStringLiteral("SUBSYSTEM==\"input\", KERNEL==\"event*\", KERNELS==\"*:%1:%2.*\", "
                          "ENV{ID_INPUT_JOYSTICK}=\"1\", TAG+=\"uaccess\"\n")
        .arg(QLatin1String(vid), QLatin1String(pid));
}

// An empty lines list selects the error path. error is "" for the cases that succeed.
struct RuleCase {
    const char* name;
    const char* ini;
    QStringList lines; // expected rule lines (without comments); empty: an error
    const char* error; // part of the one-line error
};

class UdevRuleTest : public ::testing::TestWithParam<RuleCase> {};

// f.close() flushes the file before quivractl reads it. The temporary directory and the file are
// removed when dir goes out of scope.
TEST_P(UdevRuleTest, PrintsTheRuleOrOneClearError) {
    const RuleCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile f(dir.filePath("my.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.ini);
    f.close();

    const Output r = RunQuivractl({"udev-rule", "--config", f.fileName()});
    // A failure must set status 1, print nothing on stdout, and put exactly one line on stderr
    // holding the expected fragment.
    if (c.lines.isEmpty()) {
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.error))) << r.err.toStdString();
        return;
    }
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Blank lines and # comments are dropped, and each kept line gets its '\n' back. The result
    // must equal the expected lines in order.
    QString rules;
    for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts))
        if (!line.startsWith('#'))
            rules += line + '\n';
    EXPECT_EQ(rules, c.lines.join(QString()));
    // The install command must appear in the output. MODE may appear nowhere, comments included,
    // so access comes only from the uaccess tag.
    EXPECT_TRUE(r.out.contains("sudo cp 70-quivra-cc.rules /etc/udev/rules.d/ && "
                               "sudo udevadm control --reload && sudo udevadm trigger"));
    EXPECT_FALSE(r.out.contains("MODE"));
}

// Section and key names are matched regardless of case. 0x, 0X and $ mean hex, and bare digits are
// decimal: 4617 is 1209 and " 65535 " is trimmed to FFFF. Identical ids in both roles give one
// hidraw line. 12ab without a prefix, 0, 70000, -1 and an empty file (reported as [Dest] first)
// are errors.
INSTANTIATE_TEST_SUITE_P(
    Configurations, UdevRuleTest,
    ::testing::Values(
        RuleCase{"hex_upper",
                 "[Dest]\nVID=0x1209\nPID=0xA7B1\n[Source]\nVID=0X1209\nPID=0xa7b2\n",
                 {RuleLine("1209", "A7B1"), JoystickLine("1209", "A7B1"), RuleLine("1209", "A7B2")},
                 ""},
        RuleCase{"dollar_and_decimal",
                 "[dest]\nvid=$3EB\nPID=1\n[Source]\nVID=4617\nPID= 65535 \n",
                 {RuleLine("03EB", "0001"), JoystickLine("03EB", "0001"), RuleLine("1209", "FFFF")},
                 ""},
        RuleCase{"one_device_both_roles",
                 "[Dest]\nVID=0x1209\nPID=0xA7B1\n[Source]\nVID=4617\nPID=0xA7B1\n",
                 {RuleLine("1209", "A7B1"), JoystickLine("1209", "A7B1")},
                 ""},
        RuleCase{"section_missing", "[Dest]\nVID=1\nPID=2\n", {}, "section [Source]"},
        RuleCase{"key_missing", "[Dest]\nVID=1\n[Source]\nVID=1\nPID=2\n", {}, "[Dest] PID"},
        RuleCase{"not_a_number",
                 "[Dest]\nVID=12ab\nPID=2\n[Source]\nVID=1\nPID=2\n",
                 {},
                 "VID=12ab is not a USB identifier"},
        RuleCase{"zero", "[Dest]\nVID=1\nPID=2\n[Source]\nVID=0\nPID=2\n", {}, "[Source] VID=0"},
        RuleCase{
            "too_large", "[Dest]\nVID=70000\nPID=2\n[Source]\nVID=1\nPID=2\n", {}, "VID=70000"},
        RuleCase{"negative", "[Dest]\nVID=1\nPID=-1\n[Source]\nVID=1\nPID=2\n", {}, "PID=-1"},
        RuleCase{"empty_file", "", {}, "section [Dest]"}),
    [](const auto& instance) { return std::string(instance.param.name); });

// A missing file gives status 1 and names the path. An extra argument gives status 2, which keeps
// usage errors apart from configuration errors.
TEST(UdevRuleFile, MissingConfigurationFailsAndExtraArgumentsAreRefused) {
    const Output missing = RunQuivractl({"udev-rule", "--config", "/nonexistent/q.ini"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.contains("/nonexistent/q.ini: configuration file not found"))
        << missing.err.toStdString();
    const Output extra = RunQuivractl({"udev-rule", "now"});
    EXPECT_EQ(extra.status, 2);
}

// The rule the package installs is the one quivractl prints for the shipped configuration.
TEST(UdevRuleFile, TheBuiltRuleIsTheOneForTheShippedConfiguration) {
    // The built rule file must equal quivractl's whole stdout byte for byte, comments included.
    // The three line checks then pin the shipped configuration's identifiers.
    QFile built(QStringLiteral(QCC_UDEV_RULE));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly)) << QCC_UDEV_RULE;
    const Output r = RunQuivractl({"udev-rule", "--config", QStringLiteral(QCC_SAMPLE_CONFIG)});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(built.readAll()), r.out);
    EXPECT_TRUE(r.out.contains(RuleLine("1209", "A7B1")));
    EXPECT_TRUE(r.out.contains(JoystickLine("1209", "A7B1")));
    EXPECT_TRUE(r.out.contains(RuleLine("1209", "A7B2")));
}

} // namespace
