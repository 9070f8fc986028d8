#pragma once
// Qt reads text through the C library's locale, and newer Qt (6.8; 6.4 was silent) complains
// on stderr, in four lines, when that locale's character set is not UTF-8: the C or POSIX locale
// of cron jobs, systemd units and "LANG=C" scripts. The UTF-8 variant of the C locale (C.UTF-8)
// behaves as C in every other respect, so choosing it there changes only the character set.

namespace core {

// Called first thing in main, before Qt starts (Qt takes the locale from the environment):
// where the environment's character set is that of the C or POSIX locale, it is made C.UTF-8 —
// LC_ALL=C or POSIX becomes LC_ALL=C.UTF-8; otherwise LC_CTYPE=C.UTF-8 is set, which leaves the
// language (LANG, LC_MESSAGES) as it was. A UTF-8 or other locale, and a C library without
// C.UTF-8, are left alone.
void PreferUtf8CLocale();

} // namespace core
