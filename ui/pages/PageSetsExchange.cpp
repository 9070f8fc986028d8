// The tracker parameters page: reading the block and showing it, writing it back, and the
// state of the controls and the status line while that goes on.
#include "ui/pages/PageSets.h"

#include "core/CplData.h"
#include "devicelink/ParamBlock.h"
#include "devicelink/Utils.h"
#include "ui/skin/SkinWidgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <array>

namespace {

// A field's value: its text as an integer, 0 when it is none.
int IntegerOf(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : 0;
}

} // namespace

void TfmnoxQuivraCplSets::SetControlsEnabled(bool enabled) {
    for (QWidget* input : Inputs()) {
        input->setEnabled(enabled);
    }
    JvBtn_YNQ_Get_EEPROM->setEnabled(enabled);
    JvBtn_YNQ_Set_EEPROM->setEnabled(enabled);
}

void TfmnoxQuivraCplSets::EnableAfterExchange() {
    const bool ready = core_.Devices.TrackerReady();
    for (QWidget* input : Inputs()) {
        input->setEnabled(ready && lastGood_.has_value());
    }
    // Write stays enabled after a failed read, so that pressing it says why nothing is written.
    JvBtn_YNQ_Get_EEPROM->setEnabled(ready);
    JvBtn_YNQ_Set_EEPROM->setEnabled(ready);
    // A keyboard user who pressed a button finds the focus on it again.
    if (focusBeforeExchange_ && focusBeforeExchange_->isEnabled() && isVisible()) {
        focusBeforeExchange_->setFocus();
    }
    focusBeforeExchange_ = nullptr;
}

void TfmnoxQuivraCplSets::BeginExchange(const QString& status) {
    busy_ = true;
    // Disabling the focused button moves the focus on; it comes back when the exchange ends.
    focusBeforeExchange_ = focusWidget();
    JvBtn_YNQ_Get_EEPROM->setEnabled(false);
    JvBtn_YNQ_Set_EEPROM->setEnabled(false);
    lbStatus->setText(status);
    setCursor(Qt::BusyCursor);
}

void TfmnoxQuivraCplSets::EndExchange(const QString& status) {
    busy_ = false;
    lbStatus->setText(status);
    unsetCursor();
}

bool TfmnoxQuivraCplSets::WriteAllowed() const {
    return block_ == Block::Read && !core_.Track_Need_Read;
}

void TfmnoxQuivraCplSets::JvTimer1Timer() {
    JvTimer1.stop();
    if (!core_.Devices.TrackerReady()) {
        SetControlsEnabled(false);
    } else if (core_.Track_Need_Read) {
        JvBtn_YNQ_Get_EEPROMClick();
    }
    if (isVisible() && !coreEnding_) {
        JvTimer1.start();
    }
}

void TfmnoxQuivraCplSets::JvBtn_YNQ_Get_EEPROMClick() {
    if (busy_) {
        return; // this page's read or write is already queued or running
    }
    BeginExchange(tr("Чтение параметров…"));
    // The whole sequence waits for the tracker's channel, so that the block shown is the one
    // this read brought in.
    core_.WhenChannelFree(core::Channel::Tracker, [this] { ReadAndShow(); });
}

void TfmnoxQuivraCplSets::ReadAndShow() {
    core_.TrackerGetEEPROM();
    const bool ok = core_.Commands.LastEEPROMReadOk();
    const bool ready = core_.Devices.TrackerReady();
    QString status;
    if (ok) {
        std::array<uint8_t, ynq::kParamBlockSize> block{};
        std::copy_n(core_.Raw.begin(), block.size(), block.begin());
        lastGood_ = block;
        block_ = Block::Read;
        ShowBlock(block);
        status = written_ ? tr("Параметры записаны.") : tr("Параметры считаны.");
    } else {
        // The image now holds zeros or a partial block: the fields never show it, so that
        // nothing the page did not read can be written back.
        block_ = Block::Failed;
        if (lastGood_) {
            ShowBlock(*lastGood_);
        } else {
            ShowUnread();
        }
        if (!ready) {
            status = tr("Чтение прервано: трекер отключен.");
        } else if (lastGood_) {
            status = tr("Параметры не считаны. Показаны последние считанные.");
        } else {
            status = tr("Параметры не считаны.");
        }
    }
    written_ = false;
    EndExchange(status);
    EnableAfterExchange();
}

void TfmnoxQuivraCplSets::ShowBlock(const std::array<uint8_t, ynq::kParamBlockSize>& block) {
    const int modeIndex = YNQ_CMN_mode->currentIndex();
    const std::optional<int> previousMode =
        modeIndex >= 0 ? std::optional<int>(modeIndex) : std::nullopt;
    const ynq::TrackerParams params = ynq::DecodeParams(block, previousMode);
    YNQ_CMN_mode->setCurrentIndex(params.mode.value_or(modeIndex));
    if (params.ddz) {
        YNQ_CMN_ddz->setCurrentIndex(*params.ddz);
    }
    for (const ynq::FieldInfo& field : ynq::EditableFields()) {
        if (!field.value) {
            continue;
        }
        const QString name = QString::fromLatin1(field.name.data(), qsizetype(field.name.size()));
        if (auto* edit = findChild<QLineEdit*>(name)) {
            edit->setText(QString::number(params.*field.value));
        }
    }
}

void TfmnoxQuivraCplSets::ShowUnread() {
    YNQ_CMN_mode->setCurrentIndex(-1);
    YNQ_CMN_ddz->setCurrentIndex(-1);
    for (QLineEdit* edit : Edits()) {
        edit->clear();
    }
}

void TfmnoxQuivraCplSets::InputControl() {
    for (const ynq::FieldInfo& field : ynq::EditableFields()) {
        if (!field.value) {
            continue;
        }
        const QString name = QString::fromLatin1(field.name.data(), qsizetype(field.name.size()));
        auto* edit = findChild<QLineEdit*>(name);
        if (!edit) {
            continue;
        }
        const int value = IntegerOf(edit->text());
        const int clamped = ynq::ClampField(field, value);
        if (clamped != value) {
            edit->setText(QString::number(clamped));
        }
    }
}

void TfmnoxQuivraCplSets::JvBtn_YNQ_Set_EEPROMClick() {
    if (busy_) {
        return;
    }
    if (!WriteAllowed()) {
        RefuseWrite();
        return;
    }
    InputControl();
    BeginExchange(tr("Запись параметров…"));
    core_.WhenChannelFree(core::Channel::Tracker, [this] { WriteSequence(); });
}

void TfmnoxQuivraCplSets::RefuseWrite() {
    const QString readButton = JvBtn_YNQ_Get_EEPROM->text();
    lbStatus->setText(tr("Параметры не записаны."));
    if (block_ == Block::Failed) {
        core_.ShowMessage(tr("Параметры не записаны: последнее чтение параметров не удалось. "
                             "Запись станет возможна после успешного чтения (\"%1\").")
                              .arg(readButton));
    } else {
        core_.ShowMessage(tr("Параметры не записаны: поля не содержат параметров, считанных с "
                             "подключенного трекера. Сначала считайте их (\"%1\").")
                              .arg(readButton));
    }
}

void TfmnoxQuivraCplSets::WriteSequence() {
    if (!core_.Devices.TrackerReady()) {
        // Nothing can go to the device; the page waits for the next device scan and read.
        SetControlsEnabled(false);
        EndExchange(tr("Параметры не записаны."));
        return;
    }
    // Read afresh so that every byte the page does not own goes back as the device holds it.
    core_.TrackerGetEEPROM();
    if (!core_.Commands.LastEEPROMReadOk() || !core_.Devices.TrackerReady()) {
        // The read's error has been shown. The block now holds zeros or a partial read, which
        // must never be written over the device's parameters: stop here and keep the entries.
        core_.LogMessage(QStringLiteral("TfmnoxQuivraCplSets: parameters not written, the "
                                        "fresh read before the write failed"));
        EndExchange(tr("Параметры не записаны."));
        EnableAfterExchange();
        return;
    }
    YnqUtils::Delay(100);
    // Another exchange may have taken the channel during the pause: the merge and the write
    // wait for it, so that they use the block as it is right before the write.
    core_.WhenChannelFree(core::Channel::Tracker, [this] { EncodeAndWrite(); });
}

void TfmnoxQuivraCplSets::EncodeAndWrite() {
    ynq::TrackerParams params;
    const int mode = YNQ_CMN_mode->currentIndex();
    params.mode = mode >= 0 ? std::optional<int>(mode) : std::nullopt;
    const int ddz = YNQ_CMN_ddz->currentIndex();
    params.ddz = ddz >= 0 ? std::optional<int>(ddz) : std::nullopt;
    for (const QLineEdit* edit : Edits()) {
        const ynq::FieldInfo* field = ynq::FindField(edit->objectName().toStdString());
        if (field && field->value) {
            params.*(field->value) = IntegerOf(edit->text());
        }
    }
    core_.EncodeParams(params);
    SetControlsEnabled(false);
    // The core sends nothing unless its image holds a block read intact from this tracker.
    core_.TrackerSetEEPROM();
    if (core_.Commands.LastEEPROMWriteOk()) {
        // The page stays disabled until the tracker has been found again and read.
        written_ = true;
        EndExchange(tr("Параметры записаны."));
    } else {
        EndExchange(tr("Параметры не записаны."));
        EnableAfterExchange();
    }
}
