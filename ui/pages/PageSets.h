#pragma once
// TfmnoxQuivraCplSets, the tracker parameters page: the fields of the tracker's parameter block,
// read from its EEPROM (by itself every 2.5 s while the block is stale, or on request) and
// written back.

#include "devicelink/ParamBlock.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class TDmTrackCpl;
class TJvImgBtn;

class TfmnoxQuivraCplSets : public QWidget {
    Q_OBJECT
public:
    // The core is not owned and must outlive the page. JvTimer1 runs while the page is on
    // screen (a tick could change nothing anybody sees otherwise) and ticks once as soon as the
    // page comes on screen; it stops for good when the core begins its shutdown.
    explicit TfmnoxQuivraCplSets(TDmTrackCpl& core, QWidget* parent = nullptr);

    // JvTimer1's tick: with a device missing, disable everything; else read when the block is
    // marked stale (Track_Need_Read).
    void JvTimer1Timer();
    // "Считать параметры": read the block and show it, then enable the fields. While the read
    // is queued or running both buttons are disabled and lbStatus says so; a second request
    // meanwhile does nothing. A read that fails or is cut short by an unplug leaves the fields
    // showing the last block read intact (or empty and disabled when there is none) and the
    // write refused until a read succeeds.
    void JvBtn_YNQ_Get_EEPROMClick();
    // "Записать параметры": refused, with a message that says why, unless the fields show a
    // block read intact from the tracker attached now (the last read succeeded and the tracker
    // has not been found again since). Otherwise clamp the texts, read the block afresh, merge
    // the fields into it and write it. When the fresh read fails, its error has been shown and
    // nothing is written: the device keeps its parameters and the page keeps the entries.
    void JvBtn_YNQ_Set_EEPROMClick();
    // Clamps every numeric field's text to its range (a text that is not an integer counts as 0).
    void InputControl();

    // The eighteen inputs in tab order, and the buttons.
    QComboBox* YNQ_CMN_mode = nullptr;
    QLineEdit* YNQ_CMN_rotate = nullptr;
    QLineEdit* YNQ_CMN_dbx = nullptr;
    QLineEdit* YNQ_CMN_dby = nullptr;
    QLineEdit* YNQ_CMN_ratio = nullptr;
    QLineEdit* YNQ_PA1_flt = nullptr;
    QLineEdit* YNQ_PA2_flt = nullptr;
    QLineEdit* YNQ_PA1_kdh = nullptr;
    QLineEdit* YNQ_PA2_kdh = nullptr;
    QLineEdit* YNQ_PA1_kdl = nullptr;
    QLineEdit* YNQ_PA2_kdl = nullptr;
    QLineEdit* YNQ_LA1_dzl = nullptr;
    QLineEdit* YNQ_LA2_dzl = nullptr;
    QLineEdit* YNQ_LA1_dzh = nullptr;
    QLineEdit* YNQ_LA2_dzh = nullptr;
    QLineEdit* YNQ_LA1_prcs = nullptr;
    QLineEdit* YNQ_LA2_prcs = nullptr;
    QComboBox* YNQ_CMN_ddz = nullptr;
    TJvImgBtn* JvBtn_YNQ_Get_EEPROM = nullptr;
    TJvImgBtn* JvBtn_YNQ_Set_EEPROM = nullptr;
    // Under the buttons: what the page's read or write is doing, or how it ended.
    QLabel* lbStatus = nullptr;
    QTimer JvTimer1;

    // All eighteen inputs in tab order.
    std::vector<QWidget*> Inputs() const;

    // A read or write of this page is queued or running.
    bool ExchangeUnderWay() const { return busy_; }
    // The fields show a block read intact from the tracker attached now: a write may go out.
    bool WriteAllowed() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // What the fields hold.
    enum class Block {
        Unread, // nothing read yet: the fields are empty
        Read,   // the block of the last read, which succeeded
        Failed, // the last read failed or was cut short; the fields show the last good block
        Stale,  // the tracker has been found again since the block was read
    };

    void FormCreate();
    void SetControlsEnabled(bool enabled);
    // The state after a read or write ended: inputs enabled when they show a block, both
    // buttons while the tracker can be used, everything disabled without it.
    void EnableAfterExchange();
    void BeginExchange(const QString& status);
    void EndExchange(const QString& status);
    void ReadAndShow();
    void ShowBlock(const std::array<uint8_t, ynq::kParamBlockSize>& block);
    void ShowUnread();
    void WriteSequence();
    void EncodeAndWrite();
    void RefuseWrite();
    void BuildLabels();
    // The sixteen numeric fields in tab order.
    std::vector<QLineEdit*> Edits() const;

    TDmTrackCpl& core_;
    bool coreEnding_ = false;
    bool busy_ = false;
    Block block_ = Block::Unread;
    // The last block a read brought in intact.
    std::optional<std::array<uint8_t, ynq::kParamBlockSize>> lastGood_;
    // A write went out; the read that follows the tracker's restart confirms it.
    bool written_ = false;
    // The page's focused control when its exchange began.
    QPointer<QWidget> focusBeforeExchange_;
};
