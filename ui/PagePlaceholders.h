#pragma once
// The pages whose content arrives with later work: the profiles page and the service page. Each
// is an empty skinned 763 x 317 form with its form name.

#include "core/Forms.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class TDmTrackCpl;

// The skinned empty page both share.
class TPlaceholderPage : public QWidget {
    Q_OBJECT
public:
    TPlaceholderPage(const QString& objectName, QWidget* parent);
};

class TfmnoxAbout : public TPlaceholderPage, public core::ServicePageView, public core::LogView {
    Q_OBJECT
public:
    // Registers itself with the core as the service page and the diagnostic log; the core must
    // outlive the page.
    explicit TfmnoxAbout(TDmTrackCpl& core, QWidget* parent = nullptr);
    ~TfmnoxAbout() override;

    // The bootloader buttons arrive with the page's content.
    void HideRavadOroraGoBootButton() override {}
    void HideTrackerGoBootButton() override {}
    // Keeps the last 500 lines until the page's log view shows them.
    void LogMessage(const QString& line) override;
    const QStringList& LogLines() const { return log_; }

private:
    TDmTrackCpl& core_;
    QPointer<TDmTrackCpl> coreAlive_; // null once the core is gone
    QStringList log_;
};
