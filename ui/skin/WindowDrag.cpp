/*
 * Watches mouse events on chosen widgets to drag the top-level window. A left press first asks the
 * mover for a system move. Failing that, the press, the moves and the release drive a manual
 * follow through following_ and grabOffset_.
 */
#include "ui/skin/WindowDrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

// Parenting to the window ties this filter's lifetime to it. The default mover reports whether the
// window system took the move.
TWindowDrag::TWindowDrag(QWidget& window)
    : QObject(&window), window_(window), mover_([](QWindow& w) { return w.startSystemMove(); }) {}

void TWindowDrag::Watch(QWidget* widget) {
    watched_.insert(widget);
    widget->installEventFilter(this);
}

bool TWindowDrag::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton)
            return false;
        // A press a child ignored reaches its parent too: it is no drag unless the child is
        // watched.
        QWidget* hit = static_cast<QWidget*>(watched)->childAt(press->position().toPoint());
        if (hit && !watched_.contains(hit))
            return false;
        QWindow* handle = window_.windowHandle();
        if (handle && mover_(*handle))
            return true; // the window system moves it from here on
        following_ = true;
        // A press at global (500, 300) on a window at (400, 250) keeps offset (100, 50), so a move
        // to (600, 320) places the window at (500, 270).
        grabOffset_ = press->globalPosition().toPoint() - window_.pos();
        return true;
    }
    case QEvent::MouseMove: {
        auto* move = static_cast<QMouseEvent*>(event);
        if (!following_ || !(move->buttons() & Qt::LeftButton))
            return false;
        window_.move(move->globalPosition().toPoint() - grabOffset_);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!following_ || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        following_ = false;
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}
