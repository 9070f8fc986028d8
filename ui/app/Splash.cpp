/*
 * Builds the start-up window: two full-size pictures stacked one over the other, a percentage
 * label, a version line and a progress bar, all at fixed positions. The constructor makes the
 * widgets, then FormCreate centres the window and hides one of the pictures. ShowProgress sets the
 * label and the bar through SplashLogMessage and paints at once, running only non-input events, so
 * it can be called again and again during start-up before any event loop runs.
 */
#include "ui/app/Splash.h"

#include "ui/pages/PageAbout.h"
#include "ui/skin/Skin.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QScreen>

TfmnoxSplash::TfmnoxSplash(QWidget* parent, int pictureDraw)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("fmnoxSplash"));
    setWindowTitle(QStringLiteral("Quivra Control Center"));
    setFixedSize(683, 423);
    Skin::ApplyFormLook(*this);

    Splash_img1 = new QLabel(this);
    Splash_img1->setObjectName(QStringLiteral("Splash_img1"));
    Splash_img1->setPixmap(Skin::Picture(QStringLiteral("splash1")));
    Splash_img1->setGeometry(rect());
    Splash_img2 = new QLabel(this);
    Splash_img2->setObjectName(QStringLiteral("Splash_img2"));
    Splash_img2->setPixmap(Skin::Picture(QStringLiteral("splash2")));
    Splash_img2->setGeometry(rect()); // lies above the first

    JvLabel2 = new QLabel(this);
    JvLabel2->setObjectName(QStringLiteral("JvLabel2"));
    JvLabel2->setGeometry(272, 239, 217, 33);
    JvLabel2->setFont(Skin::FormFont(21, true));
    JvLabel2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    JvLabel2->setStyleSheet(QStringLiteral("color: #1F3A08;"));

    // The version under the pictures, in the interface's language: the service page's line.
    lbVersion = new QLabel(
        TfmnoxAbout::VersionLine(QCoreApplication::translate("TfmnoxAbout", "Версия")), this);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));
    lbVersion->setGeometry(0, 384, 683, 20);
    lbVersion->setFont(Skin::FormFont(11));
    lbVersion->setAlignment(Qt::AlignCenter);
    lbVersion->setStyleSheet(QStringLiteral("color: #5A6B16;"));

    JvXPProgressBar1 = new QProgressBar(this);
    JvXPProgressBar1->setObjectName(QStringLiteral("JvXPProgressBar1"));
    JvXPProgressBar1->setGeometry(224, 288, 265, 33);
    // The bar only takes values from 1 to 100; outside that range it keeps its last value while
    // the label still shows S.
    JvXPProgressBar1->setRange(1, 100);
    JvXPProgressBar1->setTextVisible(false);

    FormCreate(pictureDraw);
}

void TfmnoxSplash::FormCreate(int pictureDraw) {
    // With no primary screen the window stays where the toolkit put it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    // A negative pictureDraw means a random draw from 0 to 99. Draws 0 to 50 hide the second
    // picture, so the first one shows (51 of 100 cases); for example, 51 hides the first picture.
    const int draw = pictureDraw >= 0 ? pictureDraw : QRandomGenerator::global()->bounded(100);
    if (draw > 50) {
        Splash_img1->hide();
    } else {
        Splash_img2->hide();
    }
}

void TfmnoxSplash::SplashLogMessage(int S) {
    JvLabel2->setText(tr("Загрузка %1%").arg(S));
    JvXPProgressBar1->setValue(S);
}

void TfmnoxSplash::ShowProgress(int S) {
    SplashLogMessage(S);
    show();
    // The repaint comes before processEvents, so the new text and value are drawn now and not
    // after the next event loop pass.
    repaint();
    // Let the window system map and expose the window; input stays queued.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
