#pragma once
// Counts the QObjects alive in this process, for the soak benchmark and for tests that check
// that repeated work leaves no objects behind. Nothing counts until Install() is called: the
// program itself never calls it, so it costs nothing there.
//
// The count rides on QtCore's object hooks (the ones debuggers such as GammaRay use): every
// QObject constructor and destructor calls them once installed. Objects made before Install()
// are not counted, so compare counts taken after it rather than reading the number alone.

#include <QtGlobal>

namespace platform::debug {

// Starts counting (idempotent). Any hooks installed before are still called.
void InstallLiveObjectCounter();
// True once InstallLiveObjectCounter() ran.
bool LiveObjectCounterInstalled();
// QObjects constructed minus QObjects destroyed since InstallLiveObjectCounter(); 0 before it.
// Safe from any thread.
qint64 LiveObjectCount();

} // namespace platform::debug
