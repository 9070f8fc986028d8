// Key codes: every key's virtual-key code, Qt key and X11 keysym lead to one another, the other
// keysyms and Qt keys of a key (right-hand modifiers, keypad with NumLock off, shifted symbols)
// lead to its code, and shortcut values read as the Windows shortcut text reads them. The
// keysyms come from the X11 protocol header, so a wrong value in the key table shows here.
#include "platform/keys/KeyCodes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// Protocol constants only; nothing here talks to an X server.
#include <X11/keysym.h>
#include <linux/input-event-codes.h>

namespace {

using namespace platform::keys;

// A key as a window and the X server see it, and its name in a shortcut text.
struct OwnKey {
    // The one-byte virtual-key code. Every entry has a different one: the suite's test names are
    // built from it at 112, and the set at 117 is filled from it.
    uint8_t vk;
    // Several entries share a Qt key. Qt::Key_Minus is both 0x6D and 0xBD, and Qt::Key_0 + i is
    // both the main-row digit and the keypad digit. So the Qt key alone does not decide the code;
    // the keypad flag has to be given with it.
    int qtKey;
    // The flag passed with the Qt key at 104. It is true only for the "Num" keys, whose Qt key is
    // shared with a main-row key.
    bool keypad;
    // The key's own keysym, the one KeysymFromVirtualKey must give back. Other keysyms may also
    // lead to this code (see FurtherWay), but none of them is returned for it.
    unsigned long keysym;
    // The text ShortCutToText gives for the bare code, with no modifier bits set.
    std::string name;
};

// gtest finds this overload by argument-dependent lookup and uses it to print a failing parameter.
// It shows the code in hex and the name instead of raw struct bytes.
void PrintTo(const OwnKey& key, std::ostream* os) {
    *os << "vk 0x" << std::hex << int(key.vk) << " \"" << key.name << '"';
}

// Builds the table afresh on each call: 40 listed keys, 26 letters, 20 digits (main row and
// keypad) and 24 function keys, 110 in all. Both the parameterised suite and the unmapped-code
// test read it.
std::vector<OwnKey> OwnKeys() {
    // Where two entries share a Qt key, the keypad flag tells them apart. 0x6D "Num -" and 0xBD
    // "-" are both Qt::Key_Minus, with the flag true and false.
    std::vector<OwnKey> keys = {
        {0x08, Qt::Key_Backspace, false, XK_BackSpace, "BkSp"},
        {0x09, Qt::Key_Tab, false, XK_Tab, "Tab"},
        {0x0D, Qt::Key_Return, false, XK_Return, "Enter"},
        {0x10, Qt::Key_Shift, false, XK_Shift_L, "Shift"},
        {0x11, Qt::Key_Control, false, XK_Control_L, "Ctrl"},
        {0x12, Qt::Key_Alt, false, XK_Alt_L, "Alt"},
        {0x13, Qt::Key_Pause, false, XK_Pause, "Pause"},
        {0x14, Qt::Key_CapsLock, false, XK_Caps_Lock, "Caps Lock"},
        {0x1B, Qt::Key_Escape, false, XK_Escape, "Esc"},
        {0x20, Qt::Key_Space, false, XK_space, "Space"},
        {0x21, Qt::Key_PageUp, false, XK_Prior, "PgUp"},
        {0x22, Qt::Key_PageDown, false, XK_Next, "PgDn"},
        {0x23, Qt::Key_End, false, XK_End, "End"},
        {0x24, Qt::Key_Home, false, XK_Home, "Home"},
        {0x25, Qt::Key_Left, false, XK_Left, "Left"},
        {0x26, Qt::Key_Up, false, XK_Up, "Up"},
        {0x27, Qt::Key_Right, false, XK_Right, "Right"},
        {0x28, Qt::Key_Down, false, XK_Down, "Down"},
        {0x2C, Qt::Key_Print, false, XK_Print, "Prnt Scrn"},
        {0x2D, Qt::Key_Insert, false, XK_Insert, "Ins"},
        {0x2E, Qt::Key_Delete, false, XK_Delete, "Del"},
        {0x5D, Qt::Key_Menu, false, XK_Menu, "Application"},
        {0x6A, Qt::Key_Asterisk, true, XK_KP_Multiply, "Num *"},
        {0x6B, Qt::Key_Plus, true, XK_KP_Add, "Num +"},
        {0x6D, Qt::Key_Minus, true, XK_KP_Subtract, "Num -"},
        {0x6E, Qt::Key_Period, true, XK_KP_Decimal, "Num Del"},
        {0x6F, Qt::Key_Slash, true, XK_KP_Divide, "Num /"},
        {0x90, Qt::Key_NumLock, false, XK_Num_Lock, "Num Lock"},
        {0x91, Qt::Key_ScrollLock, false, XK_Scroll_Lock, "Scroll Lock"},
        {0xBA, Qt::Key_Semicolon, false, XK_semicolon, ";"},
        {0xBB, Qt::Key_Equal, false, XK_equal, "="},
        {0xBC, Qt::Key_Comma, false, XK_comma, ","},
        {0xBD, Qt::Key_Minus, false, XK_minus, "-"},
        {0xBE, Qt::Key_Period, false, XK_period, "."},
        {0xBF, Qt::Key_Slash, false, XK_slash, "/"},
        {0xC0, Qt::Key_QuoteLeft, false, XK_grave, "`"},
        {0xDB, Qt::Key_BracketLeft, false, XK_bracketleft, "["},
        {0xDC, Qt::Key_Backslash, false, XK_backslash, "\\"},
        {0xDD, Qt::Key_BracketRight, false, XK_bracketright, "]"},
        {0xDE, Qt::Key_Apostrophe, false, XK_apostrophe, "'"},
    };
    // Letters use the upper-case ASCII value as the code but the lower-case keysym. For i = 2: vk
    // 0x43, Qt::Key_C, XK_c, name "C". The upper-case keysyms come in only as further ways
    // (ShiftA, ShiftZ). This relies on Qt::Key_A..Z and XK_a..z each being consecutive.
    for (int i = 0; i < 26; ++i) {
        // The explicit casts keep the brace initialisation of the uint8_t and unsigned long fields
        // from being a narrowing error.
        keys.push_back({uint8_t('A' + i), Qt::Key_A + i, false, XK_a + unsigned(i),
                        std::string(1, char('A' + i))});
    }
    // Each digit gives two keys that share Qt::Key_0 + i. The main-row one is at '0' + i, and the
    // keypad one is at 0x60 + i with the flag set and the keypad keysym. For i = 5 that is 0x35
    // "5" and 0x65 "Num 5".
    for (int i = 0; i < 10; ++i) {
        keys.push_back({uint8_t('0' + i), Qt::Key_0 + i, false, XK_0 + unsigned(i),
                        std::string(1, char('0' + i))});
        keys.push_back({uint8_t(0x60 + i), Qt::Key_0 + i, true, XK_KP_0 + unsigned(i),
                        "Num " + std::to_string(i)});
    }
    // F1 to F24 take codes 0x70 to 0x87. For i = 23 that is vk 0x87, name "F24", which is the low
    // byte of the shortcut 0xA087 tested later.
    for (int i = 0; i < 24; ++i) {
        keys.push_back({uint8_t(0x70 + i), Qt::Key_F1 + i, false, XK_F1 + unsigned(i),
                        "F" + std::to_string(i + 1)});
    }
    return keys;
}

class OwnKeyTest : public ::testing::TestWithParam<OwnKey> {};

TEST_P(OwnKeyTest, CodeQtKeyKeysymAndNameLeadToOneAnother) {
    const OwnKey& key = GetParam();
    EXPECT_EQ(KeysymFromVirtualKey(key.vk), key.keysym);
    EXPECT_EQ(VirtualKeyFromKeysym(key.keysym), key.vk);
    EXPECT_EQ(QtKeyFromVirtualKey(key.vk), key.qtKey);
    EXPECT_EQ(VirtualKeyFromKeyEvent(key.qtKey, key.keypad, 0), key.vk) << "from the Qt key";
    EXPECT_EQ(VirtualKeyFromKeyEvent(0, false, key.keysym), key.vk) << "from the keysym";
    // The bare code is itself a shortcut value with no modifier bits, because codes fit in the low
    // byte.
    EXPECT_EQ(ShortCutToText(key.vk).toStdString(), key.name);
}

// The lambda gives each instance its test name. gtest rejects duplicate names, so two table
// entries with the same code would stop the suite from being set up.
INSTANTIATE_TEST_SUITE_P(EveryKey, OwnKeyTest, ::testing::ValuesIn(OwnKeys()),
                         [](const ::testing::TestParamInfo<OwnKey>& p) {
                             // "vk_" plus two hex digits plus the terminator is 6 bytes, so 8 is
                             // enough for any uint8_t.
                             char name[8];
                             std::snprintf(name, sizeof name, "vk_%02X", p.param.vk);
                             return std::string(name);
                         });

// The complement of the table: every one of the 256 byte values that no key owns, including 0.
TEST(KeyCodes, CodesWithoutAKeyMapToNothing) {
    std::set<int> known;
    for (const OwnKey& key : OwnKeys()) {
        known.insert(key.vk);
    }
    // Runs vk to 255 as an int so the loop can end; a uint8_t counter would wrap to 0 and never
    // stop.
    for (int vk = 0; vk < 256; ++vk) {
        if (known.count(vk) != 0) {
            continue;
        }
        SCOPED_TRACE(::testing::Message() << "vk 0x" << std::hex << vk);
        EXPECT_EQ(KeysymFromVirtualKey(uint8_t(vk)), 0u);
        EXPECT_EQ(QtKeyFromVirtualKey(uint8_t(vk)), 0);
        EXPECT_EQ(ShortCutToText(uint16_t(vk)), QString());
        // With all three modifier bits set around an unknown code, the text must still be empty
        // rather than "Shift+Ctrl+Alt+".
        EXPECT_EQ(ShortCutToText(uint16_t(vk | kShift | kCtrl | kAlt)), QString())
            << "modifiers alone have no text";
    }
}

// Other keysyms and Qt keys of a key: what the X server and Qt report for it with a modifier
// held, with NumLock off, or on its right-hand twin. A Qt key of 0: Qt reports the key's own.
struct FurtherWay {
    // Also the test name, so each value must be unique and usable as an identifier.
    const char* what;
    // 0 skips the Qt-key check at 153. These are the right-hand modifiers and the upper-case
    // letters, for which Qt reports the key's own Qt key and the table already covers it.
    int qtKey;
    // Set for the keypad keys with NumLock off. Qt::Key_Insert with the flag leads to 0x60,
    // without it to 0x2D (see the KeypadInsert and Insert cases).
    bool keypad;
    unsigned long keysym;
    // The code this keysym and Qt key should lead to. It already has a different keysym of its own
    // in the table.
    uint8_t vk;
};

void PrintTo(const FurtherWay& way, std::ostream* os) {
    *os << way.what;
}

class FurtherWayTest : public ::testing::TestWithParam<FurtherWay> {};

TEST_P(FurtherWayTest, LeadsToTheKeysCode) {
    const FurtherWay& way = GetParam();
    EXPECT_EQ(VirtualKeyFromKeysym(way.keysym), way.vk);
    if (way.qtKey != 0) {
        EXPECT_EQ(VirtualKeyFromKeyEvent(way.qtKey, way.keypad, 0), way.vk);
    }
    EXPECT_NE(KeysymFromVirtualKey(way.vk), way.keysym) << "the key keeps its own keysym";
}

// The shifted-symbol rows assume US positions. For example, Qt::Key_Asterisk without the keypad
// flag leads to '8', while the table gives it 0x6A with the flag. The keypad rows show the
// NumLock-off meanings of each keypad key.
INSTANTIATE_TEST_SUITE_P(
    KeyCodes, FurtherWayTest,
    ::testing::Values(
        FurtherWay{"RightShift", 0, false, XK_Shift_R, 0x10},
        FurtherWay{"RightCtrl", 0, false, XK_Control_R, 0x11},
        FurtherWay{"RightAlt", 0, false, XK_Alt_R, 0x12},
        FurtherWay{"AltAfterShift", 0, false, XK_Meta_L, 0x12},
        FurtherWay{"ShiftTab", Qt::Key_Backtab, false, XK_ISO_Left_Tab, 0x09},
        FurtherWay{"KeypadEnter", Qt::Key_Enter, true, XK_KP_Enter, 0x0D},
        FurtherWay{"AltPrint", Qt::Key_SysReq, false, XK_Sys_Req, 0x2C},
        FurtherWay{"ShiftA", 0, false, XK_A, 0x41}, FurtherWay{"ShiftZ", 0, false, XK_Z, 0x5A},
        FurtherWay{"Keypad0NumLockOff", Qt::Key_Insert, true, XK_KP_Insert, 0x60},
        FurtherWay{"Keypad1NumLockOff", Qt::Key_End, true, XK_KP_End, 0x61},
        FurtherWay{"Keypad2NumLockOff", Qt::Key_Down, true, XK_KP_Down, 0x62},
        FurtherWay{"Keypad3NumLockOff", Qt::Key_PageDown, true, XK_KP_Next, 0x63},
        FurtherWay{"Keypad4NumLockOff", Qt::Key_Left, true, XK_KP_Left, 0x64},
        FurtherWay{"Keypad5NumLockOff", Qt::Key_Clear, true, XK_KP_Begin, 0x65},
        FurtherWay{"Keypad6NumLockOff", Qt::Key_Right, true, XK_KP_Right, 0x66},
        FurtherWay{"Keypad7NumLockOff", Qt::Key_Home, true, XK_KP_Home, 0x67},
        FurtherWay{"Keypad8NumLockOff", Qt::Key_Up, true, XK_KP_Up, 0x68},
        FurtherWay{"Keypad9NumLockOff", Qt::Key_PageUp, true, XK_KP_Prior, 0x69},
        FurtherWay{"KeypadDecimalNumLockOff", Qt::Key_Delete, true, XK_KP_Delete, 0x6E},
        FurtherWay{"KeypadDecimalComma", Qt::Key_Comma, true, XK_KP_Separator, 0x6E},
        FurtherWay{"Shift1", Qt::Key_Exclam, false, XK_exclam, '1'},
        FurtherWay{"Shift2", Qt::Key_At, false, XK_at, '2'},
        FurtherWay{"Shift3", Qt::Key_NumberSign, false, XK_numbersign, '3'},
        FurtherWay{"Shift4", Qt::Key_Dollar, false, XK_dollar, '4'},
        FurtherWay{"Shift5", Qt::Key_Percent, false, XK_percent, '5'},
        FurtherWay{"Shift6", Qt::Key_AsciiCircum, false, XK_asciicircum, '6'},
        FurtherWay{"Shift7", Qt::Key_Ampersand, false, XK_ampersand, '7'},
        FurtherWay{"Shift8", Qt::Key_Asterisk, false, XK_asterisk, '8'},
        FurtherWay{"Shift9", Qt::Key_ParenLeft, false, XK_parenleft, '9'},
        FurtherWay{"Shift0", Qt::Key_ParenRight, false, XK_parenright, '0'},
        FurtherWay{"ShiftSemicolon", Qt::Key_Colon, false, XK_colon, 0xBA},
        FurtherWay{"ShiftEqual", Qt::Key_Plus, false, XK_plus, 0xBB},
        FurtherWay{"ShiftComma", Qt::Key_Less, false, XK_less, 0xBC},
        FurtherWay{"ShiftMinus", Qt::Key_Underscore, false, XK_underscore, 0xBD},
        FurtherWay{"ShiftPeriod", Qt::Key_Greater, false, XK_greater, 0xBE},
        FurtherWay{"ShiftSlash", Qt::Key_Question, false, XK_question, 0xBF},
        FurtherWay{"ShiftGrave", Qt::Key_AsciiTilde, false, XK_asciitilde, 0xC0},
        FurtherWay{"ShiftBracketLeft", Qt::Key_BraceLeft, false, XK_braceleft, 0xDB},
        FurtherWay{"ShiftBackslash", Qt::Key_Bar, false, XK_bar, 0xDC},
        FurtherWay{"ShiftBracketRight", Qt::Key_BraceRight, false, XK_braceright, 0xDD},
        FurtherWay{"ShiftApostrophe", Qt::Key_QuoteDbl, false, XK_quotedbl, 0xDE}),
    [](const ::testing::TestParamInfo<FurtherWay>& p) { return std::string(p.param.what); });

// A key event as a window receives it, and the shortcut text the capture shows for it.
struct KeyEventCase {
    // The test name; must be unique.
    const char* what;
    // May be any int, such as 0x0424 in NeitherKnown, which is not a named Qt key.
    int qtKey;
    bool keypad;
    unsigned long keysym; // 0: the platform gave none
    // Only Shift, Ctrl and Alt reach the shortcut value; ShortCutTakesShiftCtrlAndAltOnly shows
    // the other bits being dropped.
    Qt::KeyboardModifiers modifiers;
    // 0 means no key was found, and then the text must be empty.
    uint8_t vk;
    // The full shortcut text, modifiers included, in Shift, Ctrl, Alt order.
    const char* text;
};

void PrintTo(const KeyEventCase& c, std::ostream* os) {
    *os << c.what;
}

class KeyEventTest : public ::testing::TestWithParam<KeyEventCase> {};

// The chain a shortcut capture goes through: first the key event gives a code, then the code and
// modifiers give a shortcut value, and that value gives the text. An unknown key (code 0) must end
// in "" even with modifiers held.
TEST_P(KeyEventTest, GivesTheCodeAndText) {
    const KeyEventCase& c = GetParam();
    const uint8_t vk = VirtualKeyFromKeyEvent(c.qtKey, c.keypad, c.keysym);
    EXPECT_EQ(vk, c.vk);
    EXPECT_EQ(ShortCutToText(ShortCut(vk, c.modifiers)).toStdString(), c.text);
}

// Named so that the case rows stay short; they add no value of their own.
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShiftHeld = Qt::ShiftModifier;

// The rows trace which source of the code wins. A keysym that has a code comes first: in
// KeysymWins, Qt::Key_5 without the flag plus XK_KP_5 gives 0x65. With no keysym, the Qt key and
// flag decide. A keysym without a code falls back to the Qt key. For example, ShiftedPlus gives
// Qt::Key_Plus → 0xBB, and with Shift held that becomes "Shift+=".
INSTANTIATE_TEST_SUITE_P(
    KeyCodes, KeyEventTest,
    ::testing::Values(
        KeyEventCase{"CtrlA", Qt::Key_A, false, XK_a, Qt::ControlModifier, 0x41, "Ctrl+A"},
        KeyEventCase{"F12", Qt::Key_F12, false, XK_F12, kNone, 123, "F12"},
        // The keysym wins over the Qt key: Qt's keypad flag may be lost on the way.
        KeyEventCase{"KeysymWins", Qt::Key_5, false, XK_KP_5, kNone, 0x65, "Num 5"},
        KeyEventCase{"ShiftedDigitKeysym", Qt::Key_Exclam, false, XK_exclam, kShiftHeld, '1',
                     "Shift+1"},
        KeyEventCase{"ShiftedDigitNoKeysym", Qt::Key_Exclam, false, 0, kShiftHeld, '1', "Shift+1"},
        KeyEventCase{"ShiftTab", Qt::Key_Backtab, false, XK_ISO_Left_Tab, kShiftHeld, 0x09,
                     "Shift+Tab"},
        KeyEventCase{"AltWhileShiftHeld", Qt::Key_Meta, false, XK_Meta_L, kShiftHeld, 0x12,
                     "Shift+Alt"},
        KeyEventCase{"CtrlAlone", Qt::Key_Control, false, XK_Control_R, kNone, 0x11, "Ctrl"},
        // The keypad flag tells the keypad from the main row when there is no keysym.
        KeyEventCase{"KeypadDigit", Qt::Key_5, true, 0, kNone, 0x65, "Num 5"},
        KeyEventCase{"MainRowDigit", Qt::Key_5, false, 0, kNone, 0x35, "5"},
        KeyEventCase{"KeypadStar", Qt::Key_Asterisk, true, 0, kNone, 0x6A, "Num *"},
        KeyEventCase{"ShiftedStar", Qt::Key_Asterisk, false, 0, kShiftHeld, '8', "Shift+8"},
        KeyEventCase{"KeypadPlus", Qt::Key_Plus, true, 0, kNone, 0x6B, "Num +"},
        KeyEventCase{"ShiftedPlus", Qt::Key_Plus, false, 0, kShiftHeld, 0xBB, "Shift+="},
        KeyEventCase{"KeypadInsert", Qt::Key_Insert, true, 0, kNone, 0x60, "Num 0"},
        KeyEventCase{"Insert", Qt::Key_Insert, false, 0, kNone, 0x2D, "Ins"},
        // A key only one side has is taken whatever the flag says.
        KeyEventCase{"EnterWithoutKeypadFlag", Qt::Key_Enter, false, 0, kNone, 0x0D, "Enter"},
        KeyEventCase{"F5WithKeypadFlag", Qt::Key_F5, true, 0, kNone, 0x74, "F5"},
        // A keysym with no code falls back to the Qt key (a letter under another layout).
        KeyEventCase{"UnknownKeysymKnownQtKey", Qt::Key_A, false, XK_Cyrillic_ef,
                     Qt::ControlModifier, 0x41, "Ctrl+A"},
        KeyEventCase{"NeitherKnown", 0x0424, false, XK_Cyrillic_ef, kNone, 0, ""},
        KeyEventCase{"MediaKey", Qt::Key_VolumeUp, false, 0x1008ff13 /* XF86AudioRaiseVolume */,
                     kNone, 0, ""},
        KeyEventCase{"Nothing", 0, false, 0, kNone, 0, ""}),
    [](const ::testing::TestParamInfo<KeyEventCase>& p) { return std::string(p.param.what); });

// Worked examples show the packing: the code is in the low byte, Shift adds 0x2000, Ctrl 0x4000
// and Alt 0x8000. 0x2E with all three is 0x2E | 0x2000 | 0x4000 | 0x8000 = 0xE02E. Meta, keypad
// and group-switch bits are dropped, leaving 0x41. Code 0 with Alt is still 0x8000, and the Ctrl
// key with Ctrl held keeps both (0x4011).
TEST(KeyCodes, ShortCutTakesShiftCtrlAndAltOnly) {
    struct Case {
        uint8_t vk;
        Qt::KeyboardModifiers modifiers;
        uint16_t shortcut;
    };
    const Case cases[] = {
        {123, Qt::NoModifier, 123},
        {0x41, Qt::ControlModifier, 0x4041},
        {0x41, Qt::ShiftModifier | Qt::ControlModifier, 0x6041},
        {0x2E, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, 0xE02E},
        {0x11, Qt::ControlModifier, 0x4011},
        {0x41, Qt::MetaModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier, 0x41},
        {0, Qt::AltModifier, 0x8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "vk " << int(c.vk) << " modifiers 0x" << std::hex << c.modifiers.toInt());
        EXPECT_EQ(ShortCut(c.vk, c.modifiers), c.shortcut);
    }
}

// The text always lists the modifiers as Shift, Ctrl, Alt, then the key name, joined by '+'. For
// 0xA087, the bits 0x2000 and 0x8000 and the code 0x87 give "Shift+Alt+F24". A modifier key is not
// merged with its own bit, so 0x4011 reads "Ctrl+Ctrl". A low byte without a name (0x00, 0x07,
// 0xFF) gives "" whatever the high bits say.
TEST(KeyCodes, ShortCutTextPutsModifiersInOrderShiftCtrlAlt) {
    struct Case {
        uint16_t shortcut;
        const char* text;
    };
    const Case cases[] = {
        {123, "F12"},
        {0x4041, "Ctrl+A"},
        {0x6041, "Shift+Ctrl+A"},
        {0xE02E, "Shift+Ctrl+Alt+Del"},
        {0xA087, "Shift+Alt+F24"},
        {0xC030, "Ctrl+Alt+0"},
        {0x2008, "Shift+BkSp"},
        {0x40DC, "Ctrl+\\"},
        {0x8065, "Alt+Num 5"},
        {0x0011, "Ctrl"},
        {0x4011, "Ctrl+Ctrl"},
        {0x2010, "Shift+Shift"},
        {0x0000, ""},
        {0xE000, ""},
        {0x4007, ""},
        {0x80FF, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "shortcut 0x" << std::hex << c.shortcut);
        EXPECT_EQ(ShortCutToText(c.shortcut).toStdString(), c.text);
    }
}

// 0 is the "no key" answer from both functions. It is given for the null keysym, for XK_VoidSymbol
// and for a keysym from another script, and for Qt::Key_unknown with or without the keypad flag.
TEST(KeyCodes, NoKeysymOrQtKeyOfNothing) {
    EXPECT_EQ(VirtualKeyFromKeysym(0), 0);
    EXPECT_EQ(VirtualKeyFromKeysym(XK_VoidSymbol), 0);
    EXPECT_EQ(VirtualKeyFromKeysym(XK_Cyrillic_ef), 0);
    EXPECT_EQ(VirtualKeyFromKeyEvent(Qt::Key_unknown, false, 0), 0);
    EXPECT_EQ(VirtualKeyFromKeyEvent(Qt::Key_unknown, true, 0), 0);
}

} // namespace

// A key named by its place (Linux input code) has the virtual-key code of its US label: what the
// capture falls back to when the active layout types Ф or ж there.
TEST(KeyCodes, KeysByTheirUsPlace) {
    // Input codes are those of the Linux input header. Letter, digit and punctuation positions
    // give the code of their US label. Every other key, 0 and the out-of-range 100000 give 0, so a
    // caller can tell "no position fallback" from a found key.
    const struct {
        uint32_t code;
        uint8_t vk;
    } cases[] = {
        {KEY_A, 'A'},
        {KEY_Q, 'Q'},
        {KEY_P, 'P'},
        {KEY_L, 'L'},
        {KEY_Z, 'Z'},
        {KEY_M, 'M'},
        {KEY_1, '1'},
        {KEY_0, '0'},
        {KEY_MINUS, 0xBD},
        {KEY_EQUAL, 0xBB},
        {KEY_LEFTBRACE, 0xDB},
        {KEY_RIGHTBRACE, 0xDD},
        {KEY_SEMICOLON, 0xBA},
        {KEY_APOSTROPHE, 0xDE},
        {KEY_GRAVE, 0xC0},
        {KEY_BACKSLASH, 0xDC},
        {KEY_COMMA, 0xBC},
        {KEY_DOT, 0xBE},
        {KEY_SLASH, 0xBF},
        // Not a letter, digit or punctuation key: nothing by place.
        {KEY_ESC, 0},
        {KEY_TAB, 0},
        {KEY_ENTER, 0},
        {KEY_LEFTSHIFT, 0},
        {KEY_SPACE, 0},
        {KEY_F1, 0},
        {0, 0},
        {100000, 0},
    };
    for (const auto& c : cases) {
        // Traces the numeric input code, so a failure names the position that was wrong.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(platform::keys::VirtualKeyFromUsKeyPosition(c.code), c.vk);
    }
}
