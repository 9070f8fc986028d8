#pragma once
// The command of quivractl on the profiles folder: `profiles list`. It reads files only and needs
// no device.

namespace cli {

class Session;

int Profiles(Session& s);

} // namespace cli
