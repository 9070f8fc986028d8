// A stand-in program for the crash-safety test: opens profile NAME in FOLDER and saves it over
// and over through the profile store, alternating the blue brightness between 1 and 2, until
// it is killed. Prints "saving" once the first save is on disk.
#include "core/CplData.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3)
        return 2;
    TCoreOptions options;
    options.ExecutablePath = args[1] + QStringLiteral("/quivra-cc");
    TDmTrackCpl core(std::move(options));
    core.PathToProfiles = args[1] + QLatin1Char('/');
    core.LoadProfile(args[2]);
    for (int i = 0;; ++i) {
        core.Profile.BrightLedBlue = 1 + i % 2;
        core.SetProfileChanged(true);
        if (core.SaveProfile(false, QStringLiteral("ProfileSaveHelper")) != 6 ||
            core.ProfileChanged())
            return 1;
        if (i == 0) {
            std::puts("saving");
            std::fflush(stdout);
        }
    }
}
