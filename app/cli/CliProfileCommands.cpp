#include "CliProfileCommands.h"

#include "CliOutput.h"
#include "CliSession.h"

#include "core/CplData.h"

#include <QJsonArray>
#include <QJsonObject>

namespace cli {

// The profiles of the profiles folder: name, whether it is the current one (the profile the
// program opens at start), the bound application and its auto-activation.
int Profiles(Session& s) {
    TDmTrackCpl& core = s.core();
    QJsonArray array;
    for (const TProfileListEntry& p : TProfileStore::ListProfiles(core.PathToProfiles)) {
        const bool isCurrent = core.Profile.IsCurrentProfileFile(p.FilePath);
        if (s.options().json) {
            array.append(QJsonObject{{QStringLiteral("name"), p.Name},
                                     {QStringLiteral("current"), isCurrent},
                                     {QStringLiteral("application"), p.Application},
                                     {QStringLiteral("autoActivation"), p.AutoPower}});
        } else {
            OutLine(QStringLiteral("%1%2\t%3\t%4")
                        .arg(isCurrent ? QStringLiteral("* ") : QStringLiteral("  "), Shown(p.Name),
                             p.Application.isEmpty() ? QStringLiteral("-") : Shown(p.Application),
                             p.AutoPower ? CliText::tr("авто") : CliText::tr("вручную")));
        }
    }
    if (s.options().json)
        OutJson(array);
    return kExitOk;
}

} // namespace cli
