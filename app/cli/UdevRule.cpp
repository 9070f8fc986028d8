#include "UdevRule.h"

#include "CliOutput.h"

#include "core/Configuration.h"
#include "core/IniDocument.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <set>
#include <utility>

namespace cli {

namespace {

struct Device {
    const char* section;
    const char* role;
    bool joystick; // its input reports are the game controller the program reads
};
constexpr Device kDevices[] = {{"Dest", "the tracker", true}, {"Source", "the indicator", false}};

std::optional<uint16_t> ReadIdentifier(const core::IniDocument& config, const Device& device,
                                       const char* key, QString& error) {
    const QString section = QString::fromLatin1(device.section);
    const QString name = QString::fromLatin1(key);
    if (!config.SectionExists(section)) {
        error = QStringLiteral("section [%1] (%2) is missing").arg(section, device.role);
        return std::nullopt;
    }
    if (!config.ValueExists(section, name)) {
        error = QStringLiteral("[%1] %2 (%3) is missing").arg(section, name, device.role);
        return std::nullopt;
    }
    const QString text = config.ReadString(section, name, QString());
    const std::optional<int> value = core::ParseIniInteger(text);
    if (!value || *value < 1 || *value > 0xFFFF) {
        error = QStringLiteral("[%1] %2=%3 is not a USB identifier (1 to 0xFFFF, decimal or "
                               "0x/$ hexadecimal)")
                    .arg(section, name, text);
        return std::nullopt;
    }
    return static_cast<uint16_t>(*value);
}

// Identifiers as the kernel writes them in a HID device's name, bus:vendor:product.number
// ("0003:1209:A7B1.0004"): four upper-case hexadecimal digits.
QString KernelHex(uint16_t value) {
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

std::optional<QString> UdevRuleText(const core::IniDocument& config, QString& error) {
    std::set<std::pair<uint16_t, uint16_t>> seen;
    QString lines;
    for (const Device& device : kDevices) {
        const std::optional<uint16_t> vid = ReadIdentifier(config, device, "VID", error);
        if (!vid)
            return std::nullopt;
        const std::optional<uint16_t> pid = ReadIdentifier(config, device, "PID", error);
        if (!pid)
            return std::nullopt;
        if (!seen.insert({*vid, *pid}).second)
            continue; // both roles on one device: one line is enough
        // Matched by the HID device's name rather than by ATTRS{idVendor}: that attribute
        // exists only where a USB device is the parent, not for the same device over
        // Bluetooth or uhid, while the name carries the identifiers on every bus.
        const QString kernels = QStringLiteral("*:%1:%2.*").arg(KernelHex(*vid), KernelHex(*pid));
        lines += QStringLiteral("# %1\n"
                                "SUBSYSTEM==\"hidraw\", KERNELS==\"%2\", TAG+=\"uaccess\"\n")
                     .arg(QString::fromLatin1(device.role), kernels);
        if (device.joystick) {
            // udev counts only devices with joystick buttons or more axes as joysticks; the
            // tracker has two axes and no button, so its event node is marked here (before
            // 70-uaccess.rules, which then also hands it to the seat's user).
            lines += QStringLiteral("SUBSYSTEM==\"input\", KERNEL==\"event*\", KERNELS==\"%1\", "
                                    "ENV{ID_INPUT_JOYSTICK}=\"1\", TAG+=\"uaccess\"\n")
                         .arg(kernels);
        }
    }
    const QString name = QString::fromLatin1(kUdevRuleFileName);
    return QStringLiteral(
               "# Quivra Control Center: the logged-in user may open the hidraw nodes of the\n"
               "# tracker and the indicator, and the tracker's joystick. To install it, save it\n"
               "# as %1, then:\n"
               "#   sudo cp %1 /etc/udev/rules.d/ && sudo udevadm control --reload && "
               "sudo udevadm trigger\n")
               .arg(name) +
           lines;
}

QString UdevRuleConfigPath(const QString& executablePath, const QString& configArgument) {
    const QStringList arguments =
        configArgument.isEmpty() ? QStringList() : QStringList{configArgument};
    const core::TFileLayout layout =
        core::ChooseFileLayout(executablePath, arguments, core::TLayoutEnvironment::FromProcess());
    if (!layout.SampleConfig.isEmpty() && !core::FileExists(layout.ConfigPath))
        return layout.SampleConfig;
    return layout.ConfigPath;
}

// Needs no device: reads the configuration and prints the rule.
int PrintUdevRule(const Options& o) {
    const QString path = UdevRuleConfigPath(QCoreApplication::applicationFilePath(), o.config);
    if (!core::FileExists(path))
        return Fail(CliText::tr("%1: файл конфигурации не найден").arg(path));
    core::IniDocument config;
    QString error;
    if (!config.LoadFile(path, &error))
        return Fail(error);
    const std::optional<QString> rule = UdevRuleText(config, error);
    if (!rule)
        return Fail(QStringLiteral("%1: %2").arg(path, error));
    Out(*rule);
    return kExitOk;
}

} // namespace cli
