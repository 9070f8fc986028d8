#pragma once
// The page whose content arrives with later work: the profiles page, an empty skinned 763 x 317
// form with its form name.

#include <QWidget>

// A skinned empty page.
class TPlaceholderPage : public QWidget {
    Q_OBJECT
public:
    TPlaceholderPage(const QString& objectName, QWidget* parent);
};

class TfmnoxQuivraCplProfiles : public TPlaceholderPage {
    Q_OBJECT
public:
    explicit TfmnoxQuivraCplProfiles(QWidget* parent = nullptr);
};
