#pragma once
// Text that reaches a terminal as plain output: a device's name, a file name or a reply from
// another program may carry control characters, and a terminal obeys them (an escape sequence
// can retitle the window, clear the screen or move the cursor). Shown escaped, they are seen
// instead of obeyed.

#include <QString>

namespace core {

// `text` with every control character written out: C0 controls, DEL and C1 controls as "\xHH"
// (ESC as "\x1b", a line break as "\x0a"), the line and paragraph separators and the
// bidirectional marks, embeddings, overrides and isolates (which reorder what follows them on
// the screen) as "\uHHHH". Everything else, Cyrillic included, stays as it is; a lone surrogate
// becomes U+FFFD.
QString TerminalText(const QString& text);

// JSON text as a JSON writer made it (C0 controls already escaped), with DEL, the C1 controls,
// the line and paragraph separators and the bidirectional marks written as "\u00HH"/"\uHHHH":
// outside strings JSON holds none of them, and inside one the escape stands for the same
// character, so the document reads back the same while a terminal shows them as text.
QString TerminalJson(const QString& json);

} // namespace core
