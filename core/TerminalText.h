#pragma once
// Text that reaches a terminal as plain output: a device's name, a file name or a reply from
// another program may carry control characters, and a terminal obeys them (an escape sequence
// can retitle the window, clear the screen or move the cursor). Shown escaped, they are seen
// instead of obeyed.

#include <QString>

namespace core {

// `text` with every control character written out: C0 controls, DEL and C1 controls as "\xHH"
// (ESC as "\x1b", a line break as "\x0a"), the line and paragraph separators and the
// bidirectional embedding, override and isolate marks (which reorder what follows them on the
// screen) as "\uHHHH". Everything else, Cyrillic included, stays as it is; a lone surrogate
// becomes U+FFFD.
QString TerminalText(const QString& text);

} // namespace core
