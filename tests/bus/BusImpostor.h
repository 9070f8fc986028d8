#pragma once
// Another program that takes the program's bus name first, for the tests of who the command
// tools trust: it answers every method of the interface as done (its status names the tracker
// kImpostorTracker) and writes "called NAME" for each call on its standard output. Run as
// `<bus test binary> --impostor [RUNTIME_FOLDER] [--errors]`: with a folder, it also claims the
// program's instance lock there and answers the instance channel's commands as done, as a running
// instance would; with --errors it answers every call on the bus, property reads included, with
// an error whose text is kImpostorErrorText. It writes "ready" once it holds the name.

namespace bustest {

inline constexpr char kImpostorOption[] = "--impostor";
inline constexpr char kImpostorErrorsOption[] = "--errors";
inline constexpr char kImpostorTracker[] = "FAKE TRACKER";
// Would retitle the terminal and clear it, and turn what follows around.
inline constexpr char kImpostorErrorText[] = "\x1b]0;owned\x07\x1b[2J\u202Eevil";

// The helper's whole run; returns the process's exit status.
int RunImpostor(int argc, char** argv);

} // namespace bustest
