#pragma once
// Starting the program for the portal tests with a profile of the test's own, as a user's first
// start with that profile finds it.
#include "GuiTestSupport.h"

#include "ui/app/QuivraApp.h"

#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>

namespace bustest {

// As guitest::StartApp, with `profile` as the text of the profile "Default" when it is not empty.
inline guitest::RunningApp StartWithProfile(TStartOptions options, const QByteArray& profile) {
    if (profile.isEmpty())
        return guitest::StartApp(std::move(options));
    guitest::RunningApp running;
    running.folder = std::make_unique<guitest::InstallFolder>();
    QFile file(running.folder->Path() + QStringLiteral("/Profiles/Default.ini"));
    if (!file.open(QIODevice::WriteOnly) || file.write(profile) != profile.size()) {
        ADD_FAILURE() << "the profile cannot be written";
        return running;
    }
    file.close();
    options.ExecutablePath = running.folder->ExecutablePath();
    options.Simulate = true;
    options.SingleInstance = false;
    options.Waits = TCoreWaits::Short();
    running.app = std::make_unique<TQuivraApp>(std::move(options));
    running.app->Start();
    return running;
}

} // namespace bustest
