#pragma once
// Moves a window when the user presses the left mouse button on one of the widgets it watches
// and drags, as if the window's title bar were dragged. The window system does the move
// (QWindow::startSystemMove, under X11 and Wayland alike); where it cannot, the window follows
// the mouse itself until the button is released. Other buttons do nothing.

#include <QObject>
#include <QPoint>
#include <QSet>

#include <functional>

class QWidget;
class QWindow;

class TWindowDrag : public QObject {
    Q_OBJECT
public:
    // Asks the window system to move `window`; false when it cannot.
    using Mover = std::function<bool(QWindow& window)>;

    // `window` is the top-level widget that moves; it owns this object.
    explicit TWindowDrag(QWidget& window);

    // A left press on `widget` starts a drag; a press on one of its children only when that
    // child is watched too (a press a clickable picture leaves unhandled is its click).
    void Watch(QWidget* widget);
    // Replaces the call of QWindow::startSystemMove (tests see the request through it).
    void SetMover(Mover mover) { mover_ = std::move(mover); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    Mover mover_;
    QSet<QObject*> watched_;
    bool following_ = false; // the window follows the mouse itself
    QPoint grabOffset_;      // the mouse's place in the window when the drag began
};
