/*
 * Translates the core's fixed texts for display through the catalogue under the TDmTrackCpl
 * context. Only the known fixed texts and prefixes are translated; the parts appended to them,
 * such as a device name, a file name or a system error text, pass through unchanged.
 */
#include "lang/CoreTexts.h"

#include "core/CplData.h"

#include <QCoreApplication>

namespace lang {

namespace {

QString Translated(const QString& coreText) {
    return QCoreApplication::translate("TDmTrackCpl", coreText.toUtf8().constData());
}

} // namespace

QString StatusLineText(const QString& coreLine) {
    if (coreLine == core::kDisconnected)
        return Translated(coreLine);
    // The device name and version before the hint stay as written, and only the trailing hint is
    // swapped for its translation.
    if (coreLine.endsWith(core::kUpdateHint))
        return coreLine.chopped(core::kUpdateHint.size()) + Translated(core::kUpdateHint);
    return coreLine;
}

QString CoreMessageText(const QString& coreMessage) {
    if (coreMessage.startsWith(core::kReadErrorPrefix)) {
        QString reason = coreMessage.mid(core::kReadErrorPrefix.size());
        reason.replace(core::kDeviceFaultText, Translated(core::kDeviceFaultText));
        return Translated(core::kReadErrorPrefix) + reason;
    }
    if (coreMessage.startsWith(core::kNoConfigMessage))
        return Translated(core::kNoConfigMessage) + coreMessage.mid(core::kNoConfigMessage.size());
    return Translated(coreMessage);
}

} // namespace lang
