#pragma once
// The commands of quivractl that look at the devices or drive them without the parameter block:
// list, status, on, off, center, reset-center, clear-params, restart, boot, led and histogram.
// Each takes a started session and returns the exit status; its failures go to stderr.

namespace cli {

class Session;

int List(Session& s);
int Status(Session& s);
int On(Session& s);
int Off(Session& s);
int Center(Session& s);
int ResetCenter(Session& s);
int ClearParams(Session& s);
int Restart(Session& s);
int Boot(Session& s);
int Led(Session& s);
int Histogram(Session& s);

} // namespace cli
