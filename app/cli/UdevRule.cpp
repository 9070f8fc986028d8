#include "UdevRule.h"

#include "core/Configuration.h"
#include "core/IniDocument.h"

#include <QFileInfo>

#include <set>
#include <utility>

namespace cli {

namespace {

struct Device {
    const char* section;
    const char* role;
};
constexpr Device kDevices[] = {{"Dest", "the tracker"}, {"Source", "the indicator"}};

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

QString RuleHex(uint16_t value) {
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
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
        lines += QStringLiteral("# %1\n"
                                "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"%2\", "
                                "ATTRS{idProduct}==\"%3\", TAG+=\"uaccess\"\n")
                     .arg(QString::fromLatin1(device.role), RuleHex(*vid), RuleHex(*pid));
    }
    const QString name = QString::fromLatin1(kUdevRuleFileName);
    return QStringLiteral(
               "# Quivra Control Center: the logged-in user may open the hidraw nodes of the\n"
               "# tracker and the indicator. To install it, save it as %1, then:\n"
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

} // namespace cli
