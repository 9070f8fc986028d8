/*
 * Builds the indicator page and keeps its readouts current. It has three LED brightness sliders,
 * each with a live value label and a test button, plus the tracker's axis and histogram labels.
 * When the user moves a slider, BrightnessChanged writes the value into the core's profile and
 * saves it. The display setters only change label texts and colours, and may hand angles to
 * OrientationView. On construction the page resets the core's indicator test mode and registers
 * itself as the indicator page. Show, hide and destruction report to the core's monitor only while
 * coreAlive_ is non-null.
 */
#include "ui/pages/PageRavadOrora.h"

#include "core/CplData.h"
#include "devicelink/Utils.h"
#include "ui/skin/Skin.h"
#include "ui/skin/SkinWidgets.h"

#include <QLabel>

#include <cstdlib>
#include <utility>

namespace {

// The sliders end this much short of the designed 557 pixels, to leave room for their values
// (three digits) before the test buttons at x = 631.
constexpr int kSliderWidth = 525;
// Each value label starts 6 px after its slider ends and is 40 px wide: 52 + 525 + 6 = 583, ending
// at 623, which leaves 8 px before the test buttons at x = 631.
constexpr int kValueGap = 6;
constexpr int kValueWidth = 40;

// Only the position is fixed here; the size comes from the text, so a translation of another
// length still fits. px is the font's pixel size. Callers that need room for later text widen the
// label afterwards, as the constructor does for lbX, lbY and lbHis.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QPoint at, int px,
                  bool bold) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(Skin::FormFont(px, bold));
    label->move(at);
    // Sized to its text, with two pixels more below for the descenders (д, р), which reach a
    // pixel further down at 1.5x and 2x than the 1x font height; the text keeps its place.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->adjustSize();
    label->resize(label->width(), label->height() + 2);
    return label;
}

// Changes only the WindowText role of the label's palette, so only the text colour follows the
// rule; the background stays as the skin set it. bgr is a form colour value, converted by
// Skin::FormColour.
void SetColour(QLabel* label, unsigned bgr) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Skin::FormColour(bgr));
    label->setPalette(pal);
}

} // namespace

// coreAlive_ points at the same core as core_, but as a QPointer it becomes null when that object
// is destroyed, while the reference would dangle. Hence the show, hide and destructor paths test
// it before touching the core.
TfmnoxQuivraCplRavadOrora::TfmnoxQuivraCplRavadOrora(TDmTrackCpl& core, QWidget* parent)
    : QWidget(parent), core_(core), coreAlive_(&core) {
    setObjectName(QStringLiteral("fmnoxQuivraCplRavadOrora"));
    // Every geometry below is in absolute pixels within this 763 x 317 page; no layout manager
    // moves anything.
    resize(763, 317);
    Skin::ApplyFormLook(*this);

    auto* leds = new QLabel(this);
    leds->setObjectName(QStringLiteral("JvImageLedsFrame"));
    leds->setPixmap(Skin::Picture(QStringLiteral("frame_leds")));
    // The frames are created before everything else, so Qt stacks the sliders, labels and buttons
    // created later above them.
    leds->setGeometry(38, 41, 691, 130);
    auto* values = new QLabel(this);
    values->setObjectName(QStringLiteral("JvImageValuesFrame"));
    values->setPixmap(Skin::Picture(QStringLiteral("frame_values")));
    values->setGeometry(38, 208, 691, 83);

    JvLabel1 = MakeLabel(this, "JvLabel1", tr("Индикатор"), {52, 15}, 15, true);

    // Created in tab order: red, blue, infrared.
    JvxSliderRed = new TJvxSlider(QStringLiteral("JvxSliderRed"), QStringLiteral("thumb_red"),
                                  QColor(0xF0, 0x33, 0x2A), this);
    // On screen blue is at the top (y 55), red in the middle (94) and IR at the bottom (133), even
    // though creation and tab order start with red.
    JvxSliderRed->setGeometry(52, 94, kSliderWidth, 30);
    JvxSliderBlue = new TJvxSlider(QStringLiteral("JvxSliderBlue"), QStringLiteral("thumb_blue"),
                                   QColor(0x2A, 0x7B, 0xFF), this);
    JvxSliderBlue->setGeometry(52, 55, kSliderWidth, 30);
    JvxSliderIR = new TJvxSlider(QStringLiteral("JvxSliderIR"), QStringLiteral("thumb_ir"),
                                 QColor(0x8E, 0x1F, 0x6B), this);
    JvxSliderIR->setGeometry(52, 133, kSliderWidth, 30);
    setTabOrder(JvxSliderRed, JvxSliderBlue);
    setTabOrder(JvxSliderBlue, JvxSliderIR);
    // The sliders have no captions; their thumb pictures mark the LED, and the name tells a
    // screen reader which one it is.
    const std::pair<TJvxSlider*, QString> sliderNames[] = {
        {JvxSliderBlue, tr("Синий")}, {JvxSliderRed, tr("Красный")}, {JvxSliderIR, tr("ИК")}};
    // The same translated name serves as both tooltip and accessible name, so sighted and
    // screen-reader users hear the same LED name.
    for (const auto& [slider, name] : sliderNames) {
        slider->setToolTip(name);
        slider->setAccessibleName(name);
    }
    // Each slider's value beside it, in the room the sliders leave before the test buttons.
    const struct {
        TJvxSlider* slider;
        QLabel** label;
        const char* name;
    } valueLabels[] = {{JvxSliderBlue, &lbBlueValue, "lbBlueValue"},
                       {JvxSliderRed, &lbRedValue, "lbRedValue"},
                       {JvxSliderIR, &lbIRValue, "lbIRValue"}};
    for (const auto& v : valueLabels) {
        // Starts with the slider's current value, so the label is right before the first change
        // arrives.
        auto* label = new QLabel(QString::number(v.slider->value()), this);
        label->setObjectName(QString::fromLatin1(v.name));
        label->setFont(Skin::FormFont(13, true));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Placed from the slider's own position, so it stays in line with its slider; for blue the
        // label spans x 583–623 and y 55–85.
        label->setGeometry(v.slider->x() + kSliderWidth + kValueGap, v.slider->y(), kValueWidth,
                           v.slider->height());
        // Connected to valueChanged rather than userChanged, so the label follows every change of
        // the value, whoever makes it. The label is the lambda's context, so the connection ends
        // with the label.
        connect(v.slider, &QAbstractSlider::valueChanged, label,
                [label](int value) { label->setText(QString::number(value)); });
        *v.label = label;
    }

    const QString face = QStringLiteral("button_80x30");
    JvBtnTestBlue = new TJvImgBtn(QStringLiteral("JvBtnTestBlue"), tr("Тест"), face, this);
    // Test buttons are stacked blue, red, IR from the top, the same order as the sliders on
    // screen.
    JvBtnTestBlue->move(631, 55);
    JvBtnTestRed = new TJvImgBtn(QStringLiteral("JvBtnTestRed"), tr("Тест"), face, this);
    JvBtnTestRed->move(631, 91);
    JvBtnTestIR = new TJvImgBtn(QStringLiteral("JvBtnTestIR"), tr("Тест"), face, this);
    JvBtnTestIR->move(631, 127);
    // Three buttons read "Тест": the description says which LED each one tests.
    JvBtnTestBlue->setAccessibleDescription(tr("Синий"));
    JvBtnTestRed->setAccessibleDescription(tr("Красный"));
    JvBtnTestIR->setAccessibleDescription(tr("ИК"));
    // The tab chain runs from the last slider into the buttons: red, blue, IR sliders first, then
    // the blue, red, IR buttons.
    setTabOrder(JvxSliderIR, JvBtnTestBlue);
    setTabOrder(JvBtnTestBlue, JvBtnTestRed);
    setTabOrder(JvBtnTestRed, JvBtnTestIR);

    JvLabel2 = MakeLabel(this, "JvLabel2", tr("Трекер"), {52, 184}, 15, true);
    JvLabel3 = MakeLabel(this, "JvLabel3", tr("Ось Х:"), {52, 229}, 13, false);
    JvLabel4 = MakeLabel(this, "JvLabel4", tr("Ось Y:"), {52, 258}, 13, false);
    JvLabel5 = MakeLabel(this, "JvLabel5", tr("Хисто"), {185, 229}, 13, false);
    // These value labels are created empty, so their text-based width is tiny. The loop below
    // widens them to 70 px so that later numbers fit, while keeping the height MakeLabel gave
    // them.
    lbX = MakeLabel(this, "lbX", QString(), {101, 229}, 13, true);
    lbY = MakeLabel(this, "lbY", QString(), {101, 258}, 13, true);
    lbHis = MakeLabel(this, "lbHis", QString(), {231, 229}, 13, true);
    for (QLabel* value : {lbX, lbY, lbHis}) {
        value->resize(70, value->height());
    }

    // Only userChanged leads to a profile save. The third argument names the handler and ends up
    // in the save's reason text, for example "TfmnoxQuivraCplRavadOrora.JvxSliderBlueChanged".
    connect(JvxSliderBlue, &TJvxSlider::userChanged, this, [this](int v) {
        BrightnessChanged(TProfileStore::Led::Blue, v, "JvxSliderBlueChanged");
    });
    connect(JvxSliderRed, &TJvxSlider::userChanged, this, [this](int v) {
        BrightnessChanged(TProfileStore::Led::Red, v, "JvxSliderRedChanged");
    });
    connect(JvxSliderIR, &TJvxSlider::userChanged, this,
            [this](int v) { BrightnessChanged(TProfileStore::Led::IR, v, "JvxSliderIRChanged"); });
    connect(JvBtnTestBlue, &TJvImgBtn::clicked, this, [this] { JvBtnTestBlueClick(); });
    connect(JvBtnTestRed, &TJvImgBtn::clicked, this, [this] { JvBtnTestRedClick(); });
    connect(JvBtnTestIR, &TJvImgBtn::clicked, this, [this] { JvBtnTestIRClick(); });

    // Runs last, once every widget exists, so the page is complete before it registers itself with
    // the core.
    FormCreate();
}

void TfmnoxQuivraCplRavadOrora::FormCreate() {
    // The value labels change up to a thousand times a second; Qt repaints only their own
    // rectangles, so they need no opaque flag of their own.
    core_.Monitor.RavadOroraTest.ResetTestMode();
    // The destructor undoes this registration, but only if the core still holds this page.
    core_.Forms().RegisterIndicatorPage(this);
}

TfmnoxQuivraCplRavadOrora::~TfmnoxQuivraCplRavadOrora() {
    // If another page has registered since, it is left registered. Otherwise the monitor is first
    // told the page is off screen, and then the registration is cleared.
    if (coreAlive_ && core_.Forms().IndicatorPage() == this) {
        core_.Monitor.IndicatorPageShown(false);
        core_.Forms().RegisterIndicatorPage(nullptr);
    }
}

bool TfmnoxQuivraCplRavadOrora::IndicatorPageShowing() const {
    // isVisible is true only while this widget and every ancestor are shown, so a page hosted in a
    // hidden window reports false.
    return isVisible();
}

void TfmnoxQuivraCplRavadOrora::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (coreAlive_) {
        // The base handler runs first; the monitor then learns the page is on screen.
        core_.Monitor.IndicatorPageShown(true);
    }
}

void TfmnoxQuivraCplRavadOrora::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (coreAlive_) { // the window side hides its pages after the core has gone
        core_.Monitor.IndicatorPageShown(false);
    }
}

void TfmnoxQuivraCplRavadOrora::BrightnessChanged(TProfileStore::Led led, int value,
                                                  const char* handler) {
    // The value is stored in the profile, the profile is marked changed, and then it is saved
    // under a reason built from the class name and the handler.
    core_.Profile.SetBrightLed(led, value);
    core_.SetProfileChanged(true);
    core_.SaveProfile(false,
                      QStringLiteral("TfmnoxQuivraCplRavadOrora.") + QString::fromLatin1(handler));
}

void TfmnoxQuivraCplRavadOrora::SetBrightnessSliders(int blue, int red, int ir) {
    // The argument order is blue, red, IR, which differs from the red-first tab order.
    JvxSliderBlue->SetPosition(blue);
    JvxSliderRed->SetPosition(red);
    JvxSliderIR->SetPosition(ir);
}

// Blue inside 2000 of the centre 32767, that is 30767..34767, and black outside it. For example,
// 33000 is 233 away and shows blue; 40000 is 7233 away and shows black.
unsigned TfmnoxQuivraCplRavadOrora::AxisColour(int value) {
    // In 64 bits, so that no int handed in can overflow the distance.
    return std::llabs(32767LL - value) <= 2000 ? Skin::kBlue : Skin::kBlack;
}

unsigned TfmnoxQuivraCplRavadOrora::HistoColour(int value) {
    // The threshold is 100: a value of 99 shows red, 100 shows blue.
    return value < 100 ? Skin::kRed : Skin::kBlue;
}

void TfmnoxQuivraCplRavadOrora::SetLbAxis(int X, int Y) {
    lbX->setText(QString::number(X));
    SetColour(lbX, AxisColour(X));
    lbY->setText(QString::number(Y));
    SetColour(lbY, AxisColour(Y));
    // Without an orientation view only the labels change.
    if (OrientationView) {
        const OrientationAngles a = AnglesFor(X, Y);
        OrientationView(a.AngleZ, a.AngleX);
    }
}

TfmnoxQuivraCplRavadOrora::OrientationAngles TfmnoxQuivraCplRavadOrora::AnglesFor(int X, int Y) {
    // Linear maps with no clamping. X 0 gives -180 and 65535 gives +180, while the centre 32767
    // gives about -0.003. Y 0 gives -90 and 65535 gives +90. Values outside 0..65535 extrapolate
    // past those ends.
    return {float(X) / 65535.0f * 360.0f - 180.0f, float(Y) / 65535.0f * 180.0f - 90.0f};
}

void TfmnoxQuivraCplRavadOrora::SetLbAxisOff() {
    // Only the texts change; the labels keep the colour their last value set.
    lbX->setText(QStringLiteral("--/--"));
    lbY->setText(QStringLiteral("--/--"));
}

void TfmnoxQuivraCplRavadOrora::SetLbHisto(int Value) {
    lbHis->setText(QString::number(Value));
    SetColour(lbHis, HistoColour(Value));
}

void TfmnoxQuivraCplRavadOrora::TrackerToTest(bool Force) {
    // The test mode state lives in the core's monitor; the page only forwards Force.
    core_.Monitor.RavadOroraTest.TrackerToTest(Force);
}

void TfmnoxQuivraCplRavadOrora::TrackerOffTest(bool Force) {
    core_.Monitor.RavadOroraTest.TrackerOffTest(Force);
}

void TfmnoxQuivraCplRavadOrora::JvBtnTestBlueClick() {
    // Switches the blue LED on, waits 1000 ms through YnqUtils::Delay, then calls
    // ReadyBlick(true). The red test follows the same steps.
    core_.SetLedBlue(true);
    YnqUtils::Delay(1000);
    core_.ReadyBlick(true);
}

void TfmnoxQuivraCplRavadOrora::JvBtnTestRedClick() {
    core_.SetLedRed(true);
    YnqUtils::Delay(1000);
    core_.ReadyBlick(true);
}

void TfmnoxQuivraCplRavadOrora::JvBtnTestIRClick() {
    // Unlike the blue and red tests, this only switches the IR LED on; no delay or ReadyBlick call
    // follows.
    core_.SetLedIr(true);
}
