#pragma once
// Another program that takes the program's bus name first, for the tests of who the command
// tools trust: it answers every method of the interface as done and writes "called NAME" for
// each call on its standard output. Run as `<bus test binary> --impostor [RUNTIME_FOLDER]`: with
// a folder, it also claims the program's instance lock there and answers the instance channel's
// commands as done, as a running instance would. It writes "ready" once it holds the name.

namespace bustest {

inline constexpr char kImpostorOption[] = "--impostor";

// The helper's whole run; returns the process's exit status.
int RunImpostor(int argc, char** argv);

} // namespace bustest
