// The tracker parameters page: its layout, the fields and their places.
#include "ui/pages/PageSets.h"

#include "core/CplData.h"
#include "devicelink/ParamBlock.h"
#include "ui/skin/DigitControl.h"
#include "ui/skin/Skin.h"
#include "ui/skin/SkinWidgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <array>

namespace {

// kEditHeight is also the height of the labels in the common rows, so their vertically centred
// text lines up with the 21 px fields.
constexpr int kEditHeight = 21;
constexpr int kComboHeight = 23;
// The two axis rows are 25 px apart. Their row labels sit 3 px lower than the row top (kRowX + 3,
// kRowY + 3).
constexpr int kRowX = 148; // the row labelled "Ось Х:"
constexpr int kRowY = 173; // the row labelled "Ось Y:"
// The grid's labels: the row labels sit 3 pixels below their row's top, the column titles above
// the X row; each is one line of the 11-pixel font high.
constexpr int kLabelHeight = 16;
// Column titles span y 129 to 145, leaving 3 px above the X row at 148.
constexpr int kColumnTitleY = 129;

// One numeric field of the page: where it sits and what its tooltip says.
struct EditDef {
    const char* name;
    // A pointer to member, so the one table both creates each field (this->*member = edit) and
    // later reads the fields back in Edits and Inputs, always in the same order.
    QLineEdit* TfmnoxQuivraCplSets::*member;
    QPoint at;
    int width;
    // Marked with QT_TRANSLATE_NOOP only for extraction; the constructor translates it with tr,
    // which looks it up in the class's context "TfmnoxQuivraCplSets".
    const char* tooltip;
    // "DBX", "DBY" and "Ratio" are unmarked literals; tr returns them unchanged unless a
    // translation for them exists.
    const char* accessible; // what assistive technology announces: the field's row and column
};

using Page = TfmnoxQuivraCplSets;
// These three tooltips are shared by two or four fields each, so each text is translated once.
const char* const kSensitivity =
    QT_TRANSLATE_NOOP("TfmnoxQuivraCplSets", "коэффициент чувствительности");
const char* const kDeadCentre =
    QT_TRANSLATE_NOOP("TfmnoxQuivraCplSets", "МЗ в центре (для оси с центром)");
const char* const kDeadEdge =
    QT_TRANSLATE_NOOP("TfmnoxQuivraCplSets", "МЗ на краях ( или сверху, если ось без центра)");

// In tab order (the selectors come first and last).
const std::array<EditDef, 16> kEdits{{
    {"YNQ_CMN_rotate",
     &Page::YNQ_CMN_rotate,
     {670, 36},
     41,
     QT_TRANSLATE_NOOP("TfmnoxQuivraCplSets", "поворот системы координат"),
     QT_TRANSLATE_NOOP("TfmnoxQuivraCplSets", "Поворот системы координат")},
    {"YNQ_CMN_dbx",
     &Page::YNQ_CMN_dbx,
     {503, 63},
     41,
     QT_TRANSLATE_NOOP("TfmnoxQuivraCplSets", "динамическая МЗ по X"),
     "DBX"},
    {"YNQ_CMN_dby",
     &Page::YNQ_CMN_dby,
     {583, 63},
     41,
     QT_TRANSLATE_NOOP("TfmnoxQuivraCplSets", "динамическая МЗ по Y"),
     "DBY"},
    {"YNQ_CMN_ratio",
     &Page::YNQ_CMN_ratio,
     {671, 63},
     41,
     QT_TRANSLATE_NOOP("TfmnoxQuivraCplSets",
                       "коэффициент сжатия DBX/DBY к краю (100 - не уменьшается, 50 - пополам)"),
     "Ratio"},
    {"YNQ_PA1_flt",
     &Page::YNQ_PA1_flt,
     {360, kRowX},
     51,
     QT_TRANSLATE_NOOP("TfmnoxQuivraCplSets", "уровень фильтра"),
     QT_TRANSLATE_NOOP("TfmnoxQuivraCplSets", "Ось Х: Фильтр")},
    {"YNQ_PA2_flt",
     &Page::YNQ_PA2_flt,
     {360, kRowY},
     51,
     QT_TRANSLATE_NOOP("TfmnoxQuivraCplSets", "уровень фильтра"),
     QT_TRANSLATE_NOOP("TfmnoxQuivraCplSets", "Ось Y: Фильтр")},
    {"YNQ_PA1_kdh",
     &Page::YNQ_PA1_kdh,
     {474, kRowX},
     51,
     kSensitivity,
     QT_TRANSLATE_NOOP("TfmnoxQuivraCplSets", "Ось Х: Kd H")},
    {"YNQ_PA2_kdh",
     &Page::YNQ_PA2_kdh,
     {474, kRowY},
     51,
     kSensitivity,
     QT_TRANSLATE_NOOP("TfmnoxQuivraCplSets", "Ось Y: Kd H")},
    {"YNQ_PA1_kdl",
     &Page::YNQ_PA1_kdl,
     {417, kRowX},
     51,
     kSensitivity,
     QT_TRANSLATE_NOOP("TfmnoxQuivraCplSets", "Ось Х: KD L")},
    {"YNQ_PA2_kdl",
     &Page::YNQ_PA2_kdl,
     {417, kRowY},
     51,
     kSensitivity,
     QT_TRANSLATE_NOOP("TfmnoxQuivraCplSets", "Ось Y: KD L")},
    {"YNQ_LA1_dzl",
     &Page::YNQ_LA1_dzl,
     {531, kRowX},
     51,
     kDeadCentre,
     QT_TRANSLATE_NOOP("TfmnoxQuivraCplSets", "Ось Х: DZ L")},
    {"YNQ_LA2_dzl",
     &Page::YNQ_LA2_dzl,
     {531, kRowY},
     51,
     kDeadCentre,
     QT_TRANSLATE_NOOP("TfmnoxQuivraCplSets", "Ось Y: DZ L")},
    {"YNQ_LA1_dzh",
     &Page::YNQ_LA1_dzh,
     {588, kRowX},
     51,
     kDeadEdge,
     QT_TRANSLATE_NOOP("TfmnoxQuivraCplSets", "Ось Х: DZ H")},
    {"YNQ_LA2_dzh",
     &Page::YNQ_LA2_dzh,
     {588, kRowY},
     51,
     kDeadEdge,
     QT_TRANSLATE_NOOP("TfmnoxQuivraCplSets", "Ось Y: DZ H")},
    {"YNQ_LA1_prcs",
     &Page::YNQ_LA1_prcs,
     {645, kRowX},
     51,
     QT_TRANSLATE_NOOP("TfmnoxQuivraCplSets", "Разрядность оси"),
     QT_TRANSLATE_NOOP("TfmnoxQuivraCplSets", "Ось Х: Prcs")},
    {"YNQ_LA2_prcs",
     &Page::YNQ_LA2_prcs,
     {645, kRowY},
     51,
     QT_TRANSLATE_NOOP("TfmnoxQuivraCplSets", "Разрядность оси"),
     QT_TRANSLATE_NOOP("TfmnoxQuivraCplSets", "Ось Y: Prcs")},
}};

// Longest text a field needs ("-360"); keeps every entry inside the integer range.
constexpr int kMaxDigits = 4;

// Unlike text-sized labels, the box is fixed and the text is aligned inside it. The defaults of 11
// px, not bold, match the page's font. The parent owns the label, so callers may drop the returned
// pointer.
QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, QRect box,
                 Qt::Alignment align, int px = 11, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(Skin::FormFont(px, bold));
    label->setGeometry(box);
    label->setAlignment(align);
    return label;
}

} // namespace

TfmnoxQuivraCplSets::TfmnoxQuivraCplSets(TDmTrackCpl& core, QWidget* parent)
    : QWidget(parent), core_(core) {
    setObjectName(QStringLiteral("fmnoxQuivraCplSets"));
    // All geometry on this page is absolute within 750 x 317.
    resize(750, 317);
    // 11 is the page's font pixel size; FitItemsFont below uses it as the upper limit.
    Skin::ApplyFormLook(*this, 11);

    // The pictures are created before the labels and inputs, so every later sibling is stacked
    // above them.
    auto* background = new QLabel(this);
    background->setObjectName(QStringLiteral("JvImageBackground"));
    background->setPixmap(Skin::Picture(QStringLiteral("sets_background")));
    background->setGeometry(0, 0, 750, 317);
    auto* common = new QLabel(this);
    common->setObjectName(QStringLiteral("JvImageCommon"));
    common->setPixmap(Skin::Picture(QStringLiteral("frame_common")));
    common->setGeometry(298, 6, 436, 90);
    auto* axes = new QLabel(this);
    axes->setObjectName(QStringLiteral("JvImageAxes"));
    axes->setPixmap(Skin::Picture(QStringLiteral("frame_axes")));
    axes->setGeometry(298, 100, 436, 106);
    BuildLabels();

    // One validator parented to the page serves all sixteen fields, and the page deletes it.
    auto* digits = new TDigitControl(this);
    YNQ_CMN_mode = new QComboBox(this);
    YNQ_CMN_mode->setObjectName(QStringLiteral("YNQ_CMN_mode"));
    YNQ_CMN_mode->addItems({tr("Джойстик"), tr("Хатка")});
    // Index -1 shows no selection until a block is shown. EncodeAndWrite turns -1 into an empty
    // mode, and ShowBlock passes no previous mode in that case.
    YNQ_CMN_mode->setCurrentIndex(-1);
    YNQ_CMN_mode->setGeometry(366, 36, 88, kComboHeight);
    YNQ_CMN_mode->setAccessibleName(tr("Режим"));
    // The tab chain starts at the mode selector, runs through kEdits in table order and ends at
    // YNQ_CMN_ddz, matching Inputs().
    QWidget* previous = YNQ_CMN_mode;
    for (const EditDef& def : kEdits) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(def.name));
        edit->setGeometry(QRect(def.at, QSize(def.width, kEditHeight)));
        edit->setToolTip(tr(def.tooltip));
        edit->setAccessibleName(tr(def.accessible));
        edit->setValidator(digits);
        // Four characters fit the longest value, "-360", while keeping the text inside int range
        // when IntegerOf parses it.
        edit->setMaxLength(kMaxDigits);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        this->*def.member = edit;
        // Chains each field after the previous one, so the tab order is the table's order, not the
        // order on screen.
        setTabOrder(previous, edit);
        previous = edit;
    }
    YNQ_CMN_ddz = new QComboBox(this);
    YNQ_CMN_ddz->setObjectName(QStringLiteral("YNQ_CMN_ddz"));
    YNQ_CMN_ddz->addItems({tr("Динамическая МЗ выключена"), tr("Динамическая МЗ включена.")});
    // Empty until a block is shown; it is left unchanged when a decoded block carries no ddz
    // value.
    YNQ_CMN_ddz->setCurrentIndex(-1);
    YNQ_CMN_ddz->setGeometry(310, 61, 153, kComboHeight);
    YNQ_CMN_ddz->setToolTip(tr("Мертвая зона"));
    YNQ_CMN_ddz->setAccessibleName(tr("Динамическая мертвая зона"));
    // Its items are long for its 153 pixels: its drop-down button is trimmed to the arrow (see
    // the style sheet) and its font is the page's face at the largest size up to the page's
    // 11 pixels at which both items can be read in full (Tahoma: 10).
    Skin::FitItemsFont(*YNQ_CMN_ddz, 11);
    setTabOrder(previous, YNQ_CMN_ddz);

    const QString face = QStringLiteral("button_177x30");
    JvBtn_YNQ_Get_EEPROM =
        new TJvImgBtn(QStringLiteral("JvBtn_YNQ_Get_EEPROM"), tr("Считать параметры"), face, this);
    JvBtn_YNQ_Get_EEPROM->move(361, 215);
    JvBtn_YNQ_Set_EEPROM =
        new TJvImgBtn(QStringLiteral("JvBtn_YNQ_Set_EEPROM"), tr("Записать параметры"), face, this);
    JvBtn_YNQ_Set_EEPROM->move(544, 215);
    // lbStatus spans y 252 to 286 under the buttons. Word wrap lets a long status such as
    // "Параметры не считаны. Показаны последние считанные." take a second line instead of being
    // cut off.
    lbStatus = AddLabel(this, QStringLiteral("lbStatus"), QString(), {361, 252, 360, 34},
                        Qt::AlignLeft | Qt::AlignTop);
    lbStatus->setWordWrap(true);
    setTabOrder(YNQ_CMN_ddz, JvBtn_YNQ_Get_EEPROM);
    setTabOrder(JvBtn_YNQ_Get_EEPROM, JvBtn_YNQ_Set_EEPROM);
    connect(JvBtn_YNQ_Get_EEPROM, &TJvImgBtn::clicked, this,
            [this] { JvBtn_YNQ_Get_EEPROMClick(); });
    connect(JvBtn_YNQ_Set_EEPROM, &TJvImgBtn::clicked, this,
            [this] { JvBtn_YNQ_Set_EEPROMClick(); });

    // The timer is not started here; showEvent's first tick starts it, and each tick restarts it
    // only while the page is visible.
    JvTimer1.setObjectName(QStringLiteral("JvTimer1"));
    JvTimer1.setInterval(2500);
    connect(&JvTimer1, &QTimer::timeout, this, [this] { JvTimer1Timer(); });
    connect(&core_, &TDmTrackCpl::shutdownStarted, this, [this] {
        // Setting coreEnding_ keeps a running tick and showEvent from ever starting the timer
        // again.
        coreEnding_ = true;
        JvTimer1.stop();
    });
    // A scan that found the tracker (again) makes the block shown stale: the tracker attached
    // now may hold other parameters.
    connect(&core_, &TDmTrackCpl::statusLinesChanged, this, [this] {
        // Only a successfully read block becomes Stale. Unread and Failed already make
        // WriteAllowed false.
        if (core_.Track_Need_Read && block_ == Block::Read) {
            block_ = Block::Stale;
        }
    });
    FormCreate();
}

void TfmnoxQuivraCplSets::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // After shutdown has begun, no read may start.
    if (coreEnding_) {
        return;
    }
    // The first tick right after the page is painted, not inside the show itself: a read runs
    // the event loop while it waits for the device.
    QTimer::singleShot(0, this, [this] {
        // Checks again, because the page may have been hidden, or shutdown may have begun, before
        // the queued call ran.
        if (isVisible() && !coreEnding_) {
            JvTimer1Timer();
        }
    });
}

void TfmnoxQuivraCplSets::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A tick that is already running will not restart the timer either, since it restarts only
    // while the page is visible.
    JvTimer1.stop();
}

void TfmnoxQuivraCplSets::BuildLabels() {
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    AddLabel(this, QStringLiteral("lbCommonTitle"), tr("Общие параметры"), {312, 10, 300, 20}, left,
             15, true);
    AddLabel(this, QStringLiteral("lbAxesTitle"), tr("Настройки осей"), {312, 104, 300, 20}, left,
             15, true);
    // The mode label ends at x 362, 4 px before the mode selector at 366.
    AddLabel(this, QStringLiteral("lbMode"), tr("Режим"), {312, 36, 50, kEditHeight}, left);
    // Right-aligned and ending at x 665, 5 px before the rotate field at 670. DBX ends at 500 and
    // DBY at 580, each 3 px before its field, and Ratio ends at 668, 3 px before 671.
    AddLabel(this, QStringLiteral("lbRotate"), tr("Поворот системы координат"),
             {458, 36, 207, kEditHeight}, right);
    AddLabel(this, QStringLiteral("lbDBX"), QStringLiteral("DBX"), {466, 63, 34, kEditHeight},
             right);
    AddLabel(this, QStringLiteral("lbDBY"), QStringLiteral("DBY"), {546, 63, 34, kEditHeight},
             right);
    AddLabel(this, QStringLiteral("lbRatio"), QStringLiteral("Ratio"), {627, 63, 41, kEditHeight},
             right);
    struct Column {
        const char* name;
        const char* text;
        int x;
    };
    // Each title's x and 51 px width equal its fields' x and width, so a title is centred over its
    // column; for example, Фильтр at 360 sits over YNQ_PA1_flt and YNQ_PA2_flt at 360.
    const Column columns[] = {{"lbFlt", QT_TR_NOOP("Фильтр"), 360},
                              {"lbKdl", "KD L", 417},
                              {"lbKdh", "Kd H", 474},
                              {"lbDzl", "DZ L", 531},
                              {"lbDzh", "DZ H", 588},
                              {"lbPrcs", "Prcs", 645}};
    for (const Column& c : columns) {
        AddLabel(this, QString::fromLatin1(c.name), tr(c.text),
                 {c.x, kColumnTitleY, 51, kLabelHeight}, Qt::AlignHCenter | Qt::AlignVCenter, 11,
                 true);
    }
    // The 48 px box ends at x 359, one pixel before the first column's fields at 360.
    AddLabel(this, QStringLiteral("lbAxisX"), tr("Ось Х:"), {311, kRowX + 3, 48, kLabelHeight},
             left);
    AddLabel(this, QStringLiteral("lbAxisY"), tr("Ось Y:"), {311, kRowY + 3, 48, kLabelHeight},
             left);
}

std::vector<QLineEdit*> TfmnoxQuivraCplSets::Edits() const {
    std::vector<QLineEdit*> edits;
    for (const EditDef& def : kEdits) {
        edits.push_back(this->*def.member);
    }
    return edits;
}

std::vector<QWidget*> TfmnoxQuivraCplSets::Inputs() const {
    // The mode selector comes first, the sixteen table fields follow in order, and ddz comes last,
    // which is the tab order built in the constructor.
    std::vector<QWidget*> inputs{YNQ_CMN_mode};
    for (const EditDef& def : kEdits) {
        inputs.push_back(this->*def.member);
    }
    inputs.push_back(YNQ_CMN_ddz);
    return inputs;
}

void TfmnoxQuivraCplSets::FormCreate() {
    // Everything starts disabled, buttons included. A read that a timer tick starts when
    // Track_Need_Read is set ends in EnableAfterExchange, which enables them again.
    SetControlsEnabled(false);
}
