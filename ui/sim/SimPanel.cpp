/*
 * Builds a separate top-level window that shows and drives a device simulator through a
 * sim::SimHidController: the indicator's LEDs, the tracker's state and axes, a draggable head pad,
 * gamepad buttons and armed fault counters. User input writes straight into the controller's
 * models or calls its plug and press methods. The controller's modelChanged signal starts a 50 ms
 * single-shot timer, and Refresh then reads every model back into the widgets without those
 * widgets writing back. While another modal window blocks it, the panel takes that window as its
 * transient parent and drops it when that window hides. PlaceBeside only calculates a rectangle
 * beside the main window.
 */
#include "ui/sim/SimPanel.h"

#include "sim/SimHid.h"
#include "ui/skin/Skin.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

// The indicator's LEDs, each lit in its colour at its brightness.
class TSimLeds : public QWidget {
public:
    // Three 68-pixel slots fill the 204-pixel width: LED centres at x 34, 102 and 170, labels in
    // the band from y 58 to 80.
    explicit TSimLeds(QWidget* parent) : QWidget(parent) { setFixedSize(204, 84); }

    // Repaints only when some LED's on flag or level differs from the last state, so repeated
    // refreshes with nothing new cost no paint.
    void SetState(const sim::IndicatorModel& m) {
        const State now{{{m.blueOn, m.blueLevel}, {m.redOn, m.redLevel}, {m.irOn, m.irLevel}}};
        if (now != state_) {
            state_ = now;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(0x24, 0x2A, 0x10));
        p.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 14, 14);
        const QColor colours[] = {QColor(0x2A, 0x7B, 0xFF), QColor(0xF0, 0x33, 0x2A),
                                  QColor(0xB0, 0x30, 0x8A)};
        const char* names[] = {QT_TRANSLATE_NOOP("TSimPanel", "синий"),
                               QT_TRANSLATE_NOOP("TSimPanel", "красный"),
                               QT_TRANSLATE_NOOP("TSimPanel", "ИК")};
        for (int i = 0; i < 3; ++i) {
            const QPointF c(34 + i * 68, 34);
            const auto [on, level] = state_[i];
            // Brightness factor: 0 when off; when on, it runs from 0.25 at level 0 to 1.0 at level
            // 255, so a lit LED never looks dark. Level 128 gives 0.25 + 0.75 × 0.502 ≈ 0.63.
            const double k = on ? 0.25 + 0.75 * level / 255.0 : 0.0;
            QColor body = on ? colours[i] : QColor(0x50, 0x55, 0x40);
            if (on) {
                QRadialGradient halo(c, 30);
                QColor inner = colours[i];
                // The halo's inner alpha grows with brightness up to 0.8 and fades to fully
                // transparent at radius 30.
                inner.setAlphaF(static_cast<float>(0.8 * k));
                QColor outer = colours[i];
                outer.setAlpha(0);
                halo.setColorAt(0.3, inner);
                halo.setColorAt(1.0, outer);
                p.setPen(Qt::NoPen);
                p.setBrush(halo);
                p.drawEllipse(c, 30, 30);
                // lighter() takes a percentage: k = 1 gives 160, k = 0.25 gives 115.
                body = colours[i].lighter(100 + int(60 * k));
            }
            p.setPen(QPen(body.darker(200), 1));
            p.setBrush(body);
            p.drawEllipse(c, 13, 13);
            p.setPen(QColor(0xE8, 0xF0, 0xC8));
            p.setFont(Skin::FormFont(10));
            // The level is printed for an LED that is off too.
            p.drawText(QRectF(c.x() - 34, 58, 68, 22), Qt::AlignCenter,
                       QStringLiteral("%1 %2").arg(TSimPanel::tr(names[i])).arg(level));
        }
    }

private:
    using State = std::array<std::pair<bool, int>, 3>;
    // Starts as all off at level 0, so a first SetState with that same state does not repaint.
    State state_{};
};

// A square pad: the dot is the simulated head, yaw left-right (-180 .. 180), pitch up-down
// (-90 .. 90). Dragging moves it, through the controller so that the simulated joystick hears.
class TSimHeadPad : public QWidget {
public:
    // tracker_ refers to the controller's tracker model, so the pad reads the live head angles on
    // every paint.
    TSimHeadPad(sim::SimHidController& sim, QWidget* parent)
        : QWidget(parent), sim_(sim), tracker_(sim.tracker()) {
        setFixedSize(150, 150);
        setCursor(Qt::CrossCursor);
        setToolTip(TSimPanel::tr("Перетащите точку: поворот головы (влево-вправо, вверх-вниз)"));
    }

    // Repaints when the head has moved since the last paint.
    void Follow() {
        // Compares with the values recorded at the last paint, not the last call.
        if (tracker_.headYaw != paintedYaw_ || tracker_.headPitch != paintedPitch_) {
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Recorded here so that Follow compares against what is actually on screen.
        paintedYaw_ = tracker_.headYaw;
        paintedPitch_ = tracker_.headPitch;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x7E, 0x97, 0x20), 1));
        p.setBrush(QColor(0xF4, 0xF9, 0xDC));
        p.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 8, 8);
        p.drawLine(width() / 2, 6, width() / 2, height() - 6);
        p.drawLine(6, height() / 2, width() - 6, height() / 2);
        // Yaw −180 maps to x 0 and 180 to width − 1 (149); pitch 90 maps to the top, −90 to the
        // bottom. Yaw 90 gives x = 1.5 × 149 / 2 = 111.75.
        const QPointF dot((tracker_.headYaw / 180.0 + 1.0) * (width() - 1) / 2.0,
                          (1.0 - tracker_.headPitch / 90.0) * (height() - 1) / 2.0);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(QColor(0xF0, 0x33, 0x2A));
        p.drawEllipse(dot, 7, 7);
    }
    // A press moves the head at once, before any drag.
    void mousePressEvent(QMouseEvent* e) override { MoveTo(e->position()); }
    void mouseMoveEvent(QMouseEvent* e) override {
        // Only a drag with the left button held moves the head.
        if (e->buttons() & Qt::LeftButton) {
            MoveTo(e->position());
        }
    }
    void mouseDoubleClickEvent(QMouseEvent*) override {
        // A double-click recentres the head at yaw 0, pitch 0 through the controller.
        sim_.setHead(0.0, 0.0);
        update();
    }

private:
    void MoveTo(QPointF at) {
        // Clamped, so a drag past the pad's edge pins the head at the extreme instead of going
        // beyond ±180 or ±90.
        const double x = std::clamp(at.x() / (width() - 1), 0.0, 1.0);
        const double y = std::clamp(at.y() / (height() - 1), 0.0, 1.0);
        // The inverse of the paint mapping: x 0.5 gives yaw 0; y 0 (top) gives pitch 90, y 1 gives
        // −90.
        sim_.setHead(x * 360.0 - 180.0, 90.0 - y * 180.0);
        update();
    }
    sim::SimHidController& sim_;
    const sim::TrackerModel& tracker_;
    double paintedYaw_ = 0.0, paintedPitch_ = 0.0;
};

// Qt::Window makes the panel its own top-level window even with a parent. The four group boxes are
// built in order into one column inside a scroll area.
TSimPanel::TSimPanel(sim::SimHidController& controller, QWidget* parent)
    : QWidget(parent, Qt::Window), sim_(controller) {
    setObjectName(QStringLiteral("SimPanel"));
    setWindowTitle(tr("Симулятор устройств — Quivra Control Center"));
    setWindowIcon(Skin::ProgramIcon());
    Skin::ApplyFormLook(*this, 12);
    setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid #7E9720; border-radius: 6px; margin-top: 10px;"
        " background: #E6F1A8; font-weight: bold; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; }"
        "QPushButton { background: #3A93B8; color: white; border: 1px solid #143F55;"
        " border-radius: 5px; padding: 4px 10px; font-weight: bold; }"
        "QPushButton:hover { background: #4AA3C8; }"));

    // One narrow column, so that the panel fits beside the centred main window; it scrolls
    // where the screen is too low for all of it.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("SimScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("SimContent"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);
    notice_ = new QLabel(content);
    notice_->setObjectName(QStringLiteral("SimNotice"));
    notice_->setWordWrap(true);
    notice_->setStyleSheet(QStringLiteral("color: #B01010; font-weight: bold;"));
    notice_->hide();
    layout->addWidget(notice_);
    layout->addWidget(BuildDevices());
    layout->addWidget(BuildHead());
    layout->addWidget(BuildGamepad());
    layout->addWidget(BuildFaults());
    layout->addStretch();
    scroll->setWidget(content);
    // As wide as the column needs: the scroll bar, when it shows, comes on top of that.
    scroll->setMinimumWidth(content->sizeHint().width() +
                            scroll->verticalScrollBar()->sizeHint().width());

    // A change shows within 50 ms; a burst of changes (every report of an exchange is one) is
    // read once.
    refresh_.setInterval(50);
    refresh_.setSingleShot(true);
    connect(&refresh_, &QTimer::timeout, this, [this] { Refresh(); });
    // Changes arriving while the panel is hidden are ignored; showEvent catches up with one
    // Refresh. A running timer is not restarted, so the first change of a burst sets when the read
    // happens.
    connect(&sim_, &sim::SimHidController::modelChanged, this, [this] {
        if (isVisible() && !refresh_.isActive()) {
            refresh_.start();
        }
    });
    // Fills every widget from the models before the first show.
    Refresh();
}

// Only WindowBlocked is acted on; every event still goes on to QWidget::event.
bool TSimPanel::event(QEvent* event) {
    if (event->type() == QEvent::WindowBlocked) {
        // Not inside the blocking's own bookkeeping: once the event loop runs again.
        QMetaObject::invokeMethod(
            this, [this] { FollowModalWindow(); }, Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

// Makes the application's current modal window the panel's transient parent and watches it so that
// the link is undone when it hides. Nothing changes when there is no modal window, when the panel
// has no native window yet, when the panel itself is modal, or when it already follows this
// window.
void TSimPanel::FollowModalWindow() {
    QWindow* modal = QGuiApplication::modalWindow();
    QWindow* own = windowHandle();
    if (!modal || !own || modal == own || modal_ == modal) {
        return;
    }
    if (modal_) {
        // Drops every connection from the previously followed window to the panel, so only one
        // visibleChanged handler stays active.
        modal_->disconnect(this);
    }
    modal_ = modal;
    own->setTransientParent(modal);
    connect(modal, &QWindow::visibleChanged, this, [this](bool visible) {
        // Reacts only to hiding, and only while a window is still followed.
        if (visible || !modal_) {
            return;
        }
        modal_->disconnect(this);
        modal_ = nullptr;
        // Another modal window still open blocks the panel again, and it follows that one.
        if (QWindow* window = windowHandle()) {
            window->setTransientParent(nullptr);
        }
    });
}

QString TSimPanel::Notice() const {
    // Empty while the notice is hidden, whatever text the label still holds.
    return notice_->isHidden() ? QString() : notice_->text();
}

QSize TSimPanel::sizeHint() const {
    // All of the column without scrolling (the scroll area's own hint stops far short of it).
    const auto* scroll = findChild<QScrollArea*>(QStringLiteral("SimScroll"));
    // The scroll area is found by the SimScroll object name the constructor gives it; its minimum
    // width already includes the scroll bar.
    return QSize(scroll->minimumWidth(), scroll->widget()->sizeHint().height());
}

void TSimPanel::ShowNotice(const QString& text) {
    // An empty text hides the notice label; any other text shows it.
    notice_->setText(text);
    notice_->setVisible(!text.isEmpty());
}

QRect TSimPanel::PlaceBeside(const QRect& screen, const QRect& mainWindow,
                             const QList<QRect>& avoid, const QSize& wanted) {
    // A band at the top and the bottom of the screen stays free: trays and panels sit there,
    // and not every desktop keeps them out of the screen's available area.
    const QRect usable = screen.adjusted(0, kEdgeBand, 0, -kEdgeBand);
    // The strips left and right of the main window, each without the parts the other windows
    // cover (the larger piece above or below each is kept).
    const auto area = [](const QRect& r) { return r.isValid() ? r.width() * r.height() : 0; };
    // When an avoided window overlaps the strip, the strip is split into the part above that
    // window and the part below it, and the larger area is kept. A window over the strip's top
    // rows leaves an invalid "above" part with area 0, so "below" survives. Once the strip is
    // invalid, later windows are skipped.
    const auto freeOf = [&](QRect strip) {
        for (const QRect& other : avoid) {
            if (!strip.isValid() || !strip.intersects(other)) {
                continue;
            }
            QRect above = strip, below = strip;
            above.setBottom(other.top() - 1);
            below.setTop(other.bottom() + 1);
            strip = area(above) >= area(below) ? above : below;
        }
        return strip;
    };
    QRect right = usable, left = usable;
    // The right strip starts just past the main window's right edge and the left strip ends just
    // before its left edge; both keep the usable band's height.
    right.setLeft(mainWindow.right() + 1);
    left.setRight(mainWindow.left() - 1);
    right = freeOf(right);
    left = freeOf(left);
    const auto width = [](const QRect& r) { return r.isValid() ? r.width() : 0; };
    // The wider free strip wins, with an invalid strip counting as width 0; on a tie the right
    // strip wins.
    const QRect strip = width(right) >= width(left) ? right : left;
    if (!strip.isValid()) {
        return QRect(usable.topLeft(), wanted); // no room anywhere: the screen's corner
    }
    // The panel never exceeds the strip; it keeps its wanted size where that fits.
    const QSize size = wanted.boundedTo(strip.size());
    // Against the strip's outer edge (right strip: the screen's right edge) and its top.
    const int x = strip == right ? strip.right() + 1 - size.width() : strip.left();
    return QRect(QPoint(x, strip.top()), size);
}

void TSimPanel::showEvent(QShowEvent* event) {
    Refresh(); // what changed while it was hidden
    QWidget::showEvent(event);
}

void TSimPanel::hideEvent(QHideEvent* event) {
    // While hidden no refresh runs, and the modelChanged handler starts the timer only while the
    // panel is visible.
    refresh_.stop();
    QWidget::hideEvent(event);
}

QWidget* TSimPanel::BuildDevices() {
    auto* box = new QGroupBox(tr("Устройства"), this);
    auto* v = new QVBoxLayout(box);
    leds_ = new TSimLeds(box);
    leds_->setObjectName(QStringLiteral("SimLeds"));
    v->addWidget(leds_, 0, Qt::AlignHCenter);
    trackerState_ = new QLabel(box);
    trackerState_->setObjectName(QStringLiteral("SimTrackerState"));
    axes_ = new QLabel(box);
    axes_->setObjectName(QStringLiteral("SimAxes"));
    v->addWidget(trackerState_);
    v->addWidget(axes_);
    // The histogram value the tracker answers (the indicator page shows it red under 100).
    auto* histogramRow = new QHBoxLayout;
    auto* histogramLabel = new QLabel(tr("Гистограмма"), box);
    histogram_ = new QSpinBox(box);
    histogram_->setObjectName(QStringLiteral("SimHistogram"));
    histogram_->setAccessibleName(tr("Значение гистограммы трекера"));
    // 0..65535 is the whole range of the uint16_t the value is stored as, so the cast in the
    // handler never truncates.
    histogram_->setRange(0, 65535);
    histogram_->setValue(sim_.tracker().histogram);
    histogramLabel->setBuddy(histogram_);
    // Writes into the tracker model directly; Refresh sets the box back under a signal blocker, so
    // this handler does not run again for that.
    connect(histogram_, &QSpinBox::valueChanged, this,
            [this](int value) { sim_.tracker().histogram = static_cast<uint16_t>(value); });
    histogramRow->addWidget(histogramLabel);
    histogramRow->addWidget(histogram_);
    v->addLayout(histogramRow);

    // Builds one check box per device whose clicked signal calls the given controller method with
    // the new checked state. clicked comes only from the user, so the setChecked calls in Refresh
    // do not plug or unplug a device again.
    auto plug = [this, box, v](const char* name, const QString& text, auto plugFn) {
        auto* check = new QCheckBox(text, box);
        check->setObjectName(QString::fromLatin1(name));
        connect(check, &QCheckBox::clicked, this, [this, plugFn](bool on) { (sim_.*plugFn)(on); });
        v->addWidget(check);
        return check;
    };
    trackerPlug_ =
        plug("SimPlugTracker", tr("Трекер подключён"), &sim::SimHidController::plugTracker);
    indicatorPlug_ =
        plug("SimPlugIndicator", tr("Индикатор подключён"), &sim::SimHidController::plugIndicator);
    unrelatedPlug_ = plug("SimPlugUnrelated", tr("Постороннее HID-устройство"),
                          &sim::SimHidController::plugUnrelated);
    bootPlug_ =
        plug("SimPlugBoot", tr("Устройство в загрузчике"), &sim::SimHidController::plugBootDevice);
    return box;
}

QWidget* TSimPanel::BuildHead() {
    auto* box = new QGroupBox(tr("Голова"), this);
    box->setToolTip(tr("Двойной щелчок возвращает голову в центр"));
    auto* v = new QVBoxLayout(box);
    head_ = new TSimHeadPad(sim_, box);
    head_->setObjectName(QStringLiteral("SimHeadPad"));
    head_->setAccessibleName(tr("Положение головы"));
    head_->setAccessibleDescription(head_->toolTip());
    v->addWidget(head_, 0, Qt::AlignHCenter);
    return box;
}

QWidget* TSimPanel::BuildGamepad() {
    auto* box = new QGroupBox(tr("Геймпад"), this);
    auto* v = new QVBoxLayout(box);
    gamepadPlug_ = new QCheckBox(tr("Геймпад подключён"), box);
    gamepadPlug_->setObjectName(QStringLiteral("SimPlugGamepad"));
    gamepadPlug_->setAccessibleName(gamepadPlug_->text());
    // Refreshes at once rather than after the 50 ms timer, so the buttons' enabled state follows
    // the plug immediately.
    connect(gamepadPlug_, &QCheckBox::clicked, this, [this](bool on) {
        sim_.plugGamepad(on);
        Refresh();
    });
    v->addWidget(gamepadPlug_);

    // A button stays pressed while the mouse (or the space key) holds it down, as a finger would.
    // Numbered by their index, as the bindings page shows a bound button ("Button 3").
    auto* row = new QGridLayout;
    row->setSpacing(2);
    constexpr int kPerRow = 6;
    // Button i sits at grid row i / 6, column i % 6: button 7 goes to row 1, column 1.
    for (int i = 0; i < sim::kGamepadButtons; ++i) {
        auto* button = new QPushButton(QString::number(i), box);
        button->setObjectName(QStringLiteral("SimGamepadButton%1").arg(i));
        button->setAccessibleName(tr("Кнопка геймпада %1").arg(i));
        button->setFixedWidth(28);
        button->setStyleSheet(QStringLiteral("QPushButton { padding: 4px 0; }"
                                             "QPushButton:pressed { background: #F0332A; }"
                                             "QPushButton:disabled { background: #A9C2CC; }"));
        // pressed and released bracket the hold, so the simulated button stays down exactly as
        // long as the widget is held.
        connect(button, &QPushButton::pressed, this,
                [this, i] { sim_.pressGamepadButton(i, true); });
        connect(button, &QPushButton::released, this,
                [this, i] { sim_.pressGamepadButton(i, false); });
        row->addWidget(button, i / kPerRow, i % kPerRow);
        gamepadButtons_.push_back(button);
    }
    v->addLayout(row);
    return box;
}

QWidget* TSimPanel::BuildFaults() {
    auto* box = new QGroupBox(tr("Сбои"), this);
    box->setToolTip(tr("Сколько ответов испортить; «всегда» — каждый ответ"));
    auto* form = new QFormLayout(box);
    form->setRowWrapPolicy(QFormLayout::WrapAllRows); // the column stays narrow
    sim::Faults& f = sim_.faults();
    // Each counter names its spin box, its label and the int member of sim::Faults it edits, so
    // one loop builds them all and Refresh can update them through faultCounters_.
    struct Counter {
        const char* name;
        const char* text;
        int sim::Faults::*field;
    };
    const Counter counters[] = {
        {"SimGetFails", QT_TR_NOOP("Нет ответа (чтение)"), &sim::Faults::getFails},
        {"SimSetFails", QT_TR_NOOP("Нет ответа (запись)"), &sim::Faults::setFails},
        {"SimWrongHeader", QT_TR_NOOP("Неверный заголовок"), &sim::Faults::wrongHeader},
        {"SimWrongCrc", QT_TR_NOOP("Неверная CRC"), &sim::Faults::wrongCrc},
        {"SimZeroChunk", QT_TR_NOOP("Блок длиной 0"), &sim::Faults::zeroChunk},
        {"SimFollowUpFails", QT_TR_NOOP("Сбой продолжения"), &sim::Faults::followUpFails},
        {"SimCenterBadStatus", QT_TR_NOOP("Центровка: плохой статус"),
         &sim::Faults::centerBadStatus},
        {"SimCenterBadEcho", QT_TR_NOOP("Центровка: плохое эхо"), &sim::Faults::centerBadEcho},
    };
    for (const Counter& c : counters) {
        auto* spin = new QSpinBox(box);
        spin->setObjectName(QString::fromLatin1(c.name));
        // −1, the minimum, shows the special "always" text; 0 to 99 are counts.
        spin->setRange(-1, 99);
        spin->setMaximumWidth(72);
        spin->setSpecialValueText(tr("всегда"));
        spin->setValue(f.*c.field);
        const auto field = c.field;
        connect(spin, &QSpinBox::valueChanged, this,
                [this, field](int v) { sim_.faults().*field = v; });
        form->addRow(tr(c.text), spin);
        faultCounters_.push_back({spin, field});
    }
    auto* chunk = new QSpinBox(box);
    chunkLimit_ = chunk;
    chunk->setObjectName(QStringLiteral("SimChunkLimit"));
    // 0, the minimum, shows the special "none" text.
    chunk->setRange(0, 124);
    chunk->setMaximumWidth(72);
    chunk->setSpecialValueText(tr("нет"));
    chunk->setValue(f.chunkLimit);
    connect(chunk, &QSpinBox::valueChanged, this, [this](int v) { sim_.faults().chunkLimit = v; });
    form->addRow(tr("Ответ частями по (байт)"), chunk);
    auto* zero = new QCheckBox(tr("Длина отчёта 0"), box);
    zeroReportLength_ = zero;
    zero->setObjectName(QStringLiteral("SimZeroReportLength"));
    zero->setChecked(f.zeroReportLength);
    connect(zero, &QCheckBox::clicked, this,
            [this](bool on) { sim_.faults().zeroReportLength = on; });
    form->addRow(zero);
    auto* clear = new QPushButton(tr("Сбросить сбои"), box);
    clear->setObjectName(QStringLiteral("SimClearFaults"));
    // Resets the model first, then the widgets. setValue(0) emits valueChanged wherever a box's
    // value changes, so each spin box handler writes 0 into the model after the reset. setChecked
    // emits no clicked, so zeroReportLength stays as the reset left it.
    connect(clear, &QPushButton::clicked, this, [this, box] {
        sim_.faults() = sim::Faults{};
        for (QSpinBox* spin : box->findChildren<QSpinBox*>()) {
            spin->setValue(0);
        }
        for (QCheckBox* check : box->findChildren<QCheckBox*>()) {
            check->setChecked(false);
        }
    });
    form->addRow(clear);
    return box;
}

// Reads every model into the widgets. Boxes whose valueChanged writes into a model are set under a
// QSignalBlocker and only when they differ. Check boxes are set plainly because their handlers
// listen to clicked, which setChecked does not emit.
void TSimPanel::Refresh() {
    leds_->SetState(sim_.indicator());
    const sim::TrackerModel& t = sim_.tracker();
    trackerState_->setText(sim_.trackerPlugged()
                               ? (t.on ? tr("Трекер: включён") : tr("Трекер: выключен"))
                               : tr("Трекер: отключён"));
    axes_->setText(tr("Джойстик: X = %1, Y = %2").arg(t.axisX).arg(t.axisY));
    if (histogram_->value() != t.histogram) {
        const QSignalBlocker quiet(histogram_);
        histogram_->setValue(t.histogram);
    }
    trackerPlug_->setChecked(sim_.trackerPlugged());
    indicatorPlug_->setChecked(sim_.indicatorPlugged());
    unrelatedPlug_->setChecked(sim_.unrelatedPlugged());
    bootPlug_->setChecked(sim_.bootDevicePlugged());
    // Repaints the head pad only if the head moved since its last paint.
    head_->Follow();

    // The gamepad: unplugged it has no buttons to press; a button pressed by someone else (a
    // test, the state of a held mouse button) shows down.
    const bool gamepad = sim_.gamepadPlugged();
    gamepadPlug_->setChecked(gamepad);
    for (std::size_t i = 0; i < gamepadButtons_.size(); ++i) {
        QPushButton* button = gamepadButtons_[i];
        button->setEnabled(gamepad);
        const bool down = sim_.gamepad().buttons[i] != 0;
        // Only buttons whose shown state differs from the model are changed.
        if (button->isDown() != down) {
            button->setDown(down);
        }
    }

    // The faults count down as exchanges use them: show what is still armed. The boxes write
    // into the model when the user changes them, so setting them here must not write back.
    const sim::Faults& f = sim_.faults();
    for (const FaultCounter& c : faultCounters_) {
        if (c.spin->value() != f.*c.field) {
            const QSignalBlocker quiet(c.spin);
            c.spin->setValue(f.*c.field);
        }
    }
    if (chunkLimit_->value() != f.chunkLimit) {
        const QSignalBlocker quiet(chunkLimit_);
        chunkLimit_->setValue(f.chunkLimit);
    }
    // setChecked emits no clicked, so this does not write back into the faults.
    zeroReportLength_->setChecked(f.zeroReportLength);
}
