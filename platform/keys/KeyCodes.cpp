#include "KeyCodes.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include <linux/input-event-codes.h>

namespace platform::keys {

namespace {

// A key's name as the shortcut text shows it, stored in the row so that generated names
// ("F13", "Num 7") live in the table like the written ones.
class KeyName {
public:
    constexpr KeyName() = default;
    constexpr KeyName(const char* text) { Append(text); } // NOLINT(google-explicit-constructor)
    constexpr KeyName(const char* prefix, int number) {
        Append(prefix);
        if (number >= 10) {
            Push(static_cast<char>('0' + number / 10));
        }
        Push(static_cast<char>('0' + number % 10));
    }

    constexpr bool empty() const { return size_ == 0; }
    QString toString() const { return QString::fromLatin1(chars_.data(), size_); }

private:
    constexpr void Append(const char* text) {
        for (; *text != '\0'; ++text) {
            Push(*text);
        }
    }
    constexpr void Push(char c) { chars_.at(size_++) = c; }

    std::array<char, 11> chars_{};
    qsizetype size_ = 0;
};

// One row ties a virtual-key code to a Qt key and an X11 keysym. The first row of a code is its
// own: its Qt key, keysym and name are what the code maps to. Later rows of the same code have
// no name; they are further ways to reach it (a right-hand modifier, a keypad key with NumLock
// off, a symbol typed with Shift on a US layout). A Qt key or keysym of 0 takes no part.
struct KeyRow {
    uint8_t vk = 0;
    int qtKey = 0;
    bool keypad = false; // the Qt key arrives with Qt::KeypadModifier
    uint32_t keysym = 0;
    KeyName name{};
};

constexpr KeyRow Key(uint8_t vk, int qtKey, uint32_t keysym, KeyName name) {
    return {vk, qtKey, false, keysym, name};
}
constexpr KeyRow KeypadKey(uint8_t vk, int qtKey, uint32_t keysym, KeyName name) {
    return {vk, qtKey, true, keysym, name};
}
constexpr KeyRow Also(uint8_t vk, int qtKey, uint32_t keysym) {
    return {vk, qtKey, false, keysym, {}};
}
constexpr KeyRow KeypadAlso(uint8_t vk, int qtKey, uint32_t keysym) {
    return {vk, qtKey, true, keysym, {}};
}

// Keysyms are X11 protocol constants; each value carries the name of its XK_ symbol.
template <typename Add> constexpr void AddKeys(Add add) {
    // Editing and navigation keys; their names are the short menu captions.
    add(Key(0x08, Qt::Key_Backspace, 0xff08 /* XK_BackSpace */, "BkSp"));
    add(Key(0x09, Qt::Key_Tab, 0xff09 /* XK_Tab */, "Tab"));
    add(Also(0x09, Qt::Key_Backtab, 0xfe20 /* XK_ISO_Left_Tab, what Shift+Tab sends */));
    add(Key(0x0D, Qt::Key_Return, 0xff0d /* XK_Return */, "Enter"));
    add(KeypadAlso(0x0D, Qt::Key_Enter, 0xff8d /* XK_KP_Enter */));
    add(Key(0x13, Qt::Key_Pause, 0xff13 /* XK_Pause */, "Pause"));
    add(Key(0x14, Qt::Key_CapsLock, 0xffe5 /* XK_Caps_Lock */, "Caps Lock"));
    add(Key(0x1B, Qt::Key_Escape, 0xff1b /* XK_Escape */, "Esc"));
    add(Key(0x20, Qt::Key_Space, 0x0020 /* XK_space */, "Space"));
    add(Key(0x21, Qt::Key_PageUp, 0xff55 /* XK_Prior */, "PgUp"));
    add(Key(0x22, Qt::Key_PageDown, 0xff56 /* XK_Next */, "PgDn"));
    add(Key(0x23, Qt::Key_End, 0xff57 /* XK_End */, "End"));
    add(Key(0x24, Qt::Key_Home, 0xff50 /* XK_Home */, "Home"));
    add(Key(0x25, Qt::Key_Left, 0xff51 /* XK_Left */, "Left"));
    add(Key(0x26, Qt::Key_Up, 0xff52 /* XK_Up */, "Up"));
    add(Key(0x27, Qt::Key_Right, 0xff53 /* XK_Right */, "Right"));
    add(Key(0x28, Qt::Key_Down, 0xff54 /* XK_Down */, "Down"));
    add(Key(0x2C, Qt::Key_Print, 0xff61 /* XK_Print */, "Prnt Scrn"));
    add(Also(0x2C, Qt::Key_SysReq, 0xff15 /* XK_Sys_Req, what Alt+Print sends */));
    add(Key(0x2D, Qt::Key_Insert, 0xff63 /* XK_Insert */, "Ins"));
    add(Key(0x2E, Qt::Key_Delete, 0xffff /* XK_Delete */, "Del"));
    add(Key(0x5D, Qt::Key_Menu, 0xff67 /* XK_Menu */, "Application"));
    add(Key(0x90, Qt::Key_NumLock, 0xff7f /* XK_Num_Lock */, "Num Lock"));
    add(Key(0x91, Qt::Key_ScrollLock, 0xff14 /* XK_Scroll_Lock */, "Scroll Lock"));

    // The modifier keys themselves, left and right alike. Shift+Alt sends Meta on the usual
    // X keyboard maps; it is still the Alt key.
    add(Key(kVkShift, Qt::Key_Shift, 0xffe1 /* XK_Shift_L */, "Shift"));
    add(Also(kVkShift, 0, 0xffe2 /* XK_Shift_R */));
    add(Key(kVkControl, Qt::Key_Control, 0xffe3 /* XK_Control_L */, "Ctrl"));
    add(Also(kVkControl, 0, 0xffe4 /* XK_Control_R */));
    add(Key(kVkMenu, Qt::Key_Alt, 0xffe9 /* XK_Alt_L */, "Alt"));
    add(Also(kVkMenu, 0, 0xffea /* XK_Alt_R */));
    add(Also(kVkMenu, 0, 0xffe7 /* XK_Meta_L */));
    add(Also(kVkMenu, 0, 0xffe8 /* XK_Meta_R */));

    // Letters: the virtual-key code is the capital, the keysym the small letter (XK_a ...), the
    // capital keysym (XK_A ...) comes with Shift.
    for (int i = 0; i < 26; ++i) {
        const auto vk = static_cast<uint8_t>('A' + i);
        const char letter[2] = {static_cast<char>(vk), '\0'};
        add(Key(vk, Qt::Key_A + i, 0x0061 + i, letter));
        add(Also(vk, 0, 0x0041 + i));
    }

    // Main-row digits (XK_0 ...), each followed by the symbol Shift gives on a US layout.
    constexpr std::array<int, 10> kShiftedDigits{
        Qt::Key_ParenRight, Qt::Key_Exclam,   Qt::Key_At,          Qt::Key_NumberSign,
        Qt::Key_Dollar,     Qt::Key_Percent,  Qt::Key_AsciiCircum, Qt::Key_Ampersand,
        Qt::Key_Asterisk,   Qt::Key_ParenLeft};
    for (int i = 0; i < 10; ++i) {
        const auto vk = static_cast<uint8_t>('0' + i);
        const char digit[2] = {static_cast<char>(vk), '\0'};
        add(Key(vk, Qt::Key_0 + i, 0x0030 + i, digit));
        // Qt keys of Latin-1 symbols equal their keysyms (Key_Exclam = XK_exclam = 0x21).
        add(Also(vk, kShiftedDigits[i], static_cast<uint32_t>(kShiftedDigits[i])));
    }

    // The punctuation keys at their US positions, with their shifted symbols.
    add(Key(0xBA, Qt::Key_Semicolon, 0x003b /* XK_semicolon */, ";"));
    add(Also(0xBA, Qt::Key_Colon, 0x003a /* XK_colon */));
    add(Key(0xBB, Qt::Key_Equal, 0x003d /* XK_equal */, "="));
    add(Also(0xBB, Qt::Key_Plus, 0x002b /* XK_plus */));
    add(Key(0xBC, Qt::Key_Comma, 0x002c /* XK_comma */, ","));
    add(Also(0xBC, Qt::Key_Less, 0x003c /* XK_less */));
    add(Key(0xBD, Qt::Key_Minus, 0x002d /* XK_minus */, "-"));
    add(Also(0xBD, Qt::Key_Underscore, 0x005f /* XK_underscore */));
    add(Key(0xBE, Qt::Key_Period, 0x002e /* XK_period */, "."));
    add(Also(0xBE, Qt::Key_Greater, 0x003e /* XK_greater */));
    add(Key(0xBF, Qt::Key_Slash, 0x002f /* XK_slash */, "/"));
    add(Also(0xBF, Qt::Key_Question, 0x003f /* XK_question */));
    add(Key(0xC0, Qt::Key_QuoteLeft, 0x0060 /* XK_grave */, "`"));
    add(Also(0xC0, Qt::Key_AsciiTilde, 0x007e /* XK_asciitilde */));
    add(Key(0xDB, Qt::Key_BracketLeft, 0x005b /* XK_bracketleft */, "["));
    add(Also(0xDB, Qt::Key_BraceLeft, 0x007b /* XK_braceleft */));
    add(Key(0xDC, Qt::Key_Backslash, 0x005c /* XK_backslash */, "\\"));
    add(Also(0xDC, Qt::Key_Bar, 0x007c /* XK_bar */));
    add(Key(0xDD, Qt::Key_BracketRight, 0x005d /* XK_bracketright */, "]"));
    add(Also(0xDD, Qt::Key_BraceRight, 0x007d /* XK_braceright */));
    add(Key(0xDE, Qt::Key_Apostrophe, 0x0027 /* XK_apostrophe */, "'"));
    add(Also(0xDE, Qt::Key_QuoteDbl, 0x0022 /* XK_quotedbl */));

    // Keypad digits (XK_KP_0 ...). With NumLock off the same keys send navigation keysyms and
    // Qt keys, still flagged as keypad; they stay the same keys.
    constexpr std::array<std::pair<int, uint32_t>, 10> kKeypadNumLockOff{{
        {Qt::Key_Insert, 0xff9e},   // XK_KP_Insert
        {Qt::Key_End, 0xff9c},      // XK_KP_End
        {Qt::Key_Down, 0xff99},     // XK_KP_Down
        {Qt::Key_PageDown, 0xff9b}, // XK_KP_Next
        {Qt::Key_Left, 0xff96},     // XK_KP_Left
        {Qt::Key_Clear, 0xff9d},    // XK_KP_Begin
        {Qt::Key_Right, 0xff98},    // XK_KP_Right
        {Qt::Key_Home, 0xff95},     // XK_KP_Home
        {Qt::Key_Up, 0xff97},       // XK_KP_Up
        {Qt::Key_PageUp, 0xff9a},   // XK_KP_Prior
    }};
    for (int i = 0; i < 10; ++i) {
        const auto vk = static_cast<uint8_t>(0x60 + i);
        add(KeypadKey(vk, Qt::Key_0 + i, 0xffb0 + i, KeyName("Num ", i)));
        add(KeypadAlso(vk, kKeypadNumLockOff[i].first, kKeypadNumLockOff[i].second));
    }

    // Keypad operators.
    add(KeypadKey(0x6A, Qt::Key_Asterisk, 0xffaa /* XK_KP_Multiply */, "Num *"));
    add(KeypadKey(0x6B, Qt::Key_Plus, 0xffab /* XK_KP_Add */, "Num +"));
    add(KeypadKey(0x6D, Qt::Key_Minus, 0xffad /* XK_KP_Subtract */, "Num -"));
    add(KeypadKey(0x6E, Qt::Key_Period, 0xffae /* XK_KP_Decimal */, "Num Del"));
    add(KeypadAlso(0x6E, Qt::Key_Delete, 0xff9f /* XK_KP_Delete, NumLock off */));
    add(KeypadAlso(0x6E, Qt::Key_Comma, 0xffac /* XK_KP_Separator, a decimal comma layout */));
    add(KeypadKey(0x6F, Qt::Key_Slash, 0xffaf /* XK_KP_Divide */, "Num /"));

    // Function keys F1 ... F24 (XK_F1 ...).
    for (int i = 0; i < 24; ++i) {
        add(Key(static_cast<uint8_t>(0x70 + i), Qt::Key_F1 + i, 0xffbe + i, KeyName("F", i + 1)));
    }
}

constexpr std::size_t kRowCount = [] {
    std::size_t count = 0;
    AddKeys([&count](const KeyRow&) { ++count; });
    return count;
}();

constexpr std::array<KeyRow, kRowCount> kKeys = [] {
    std::array<KeyRow, kRowCount> rows{};
    std::size_t next = 0;
    AddKeys([&](const KeyRow& row) { rows[next++] = row; });
    return rows;
}();

// A slip in the table fails the build: every code's first row and only that one has a name, and
// no keysym and no Qt key (with its keypad flag) leads to two rows.
constexpr bool TableIsConsistent() {
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        bool first = true;
        for (std::size_t j = 0; j < i; ++j) {
            const KeyRow& a = kKeys[j];
            const KeyRow& b = kKeys[i];
            first = first && a.vk != b.vk;
            if (b.keysym != 0 && a.keysym == b.keysym) {
                return false;
            }
            if (b.qtKey != 0 && a.qtKey == b.qtKey && a.keypad == b.keypad) {
                return false;
            }
        }
        if (first == kKeys[i].name.empty()) {
            return false;
        }
    }
    return true;
}
static_assert(TableIsConsistent());

// The row that speaks for a code: its first one. Null when the code has none.
const KeyRow* OwnRow(uint8_t vk) {
    if (vk == 0) {
        return nullptr;
    }
    for (const KeyRow& row : kKeys) {
        if (row.vk == vk) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

uint8_t VirtualKeyFromKeyEvent(int qtKey, bool keypad, uint32_t nativeKeysym) {
    if (const uint8_t vk = VirtualKeyFromKeysym(nativeKeysym); vk != 0) {
        return vk;
    }
    if (qtKey == 0) {
        return 0;
    }
    // The keypad flag tells Key_0 on the keypad from the main row's and Key_Asterisk on the
    // keypad from Shift+8; a key only one of the two has is taken whatever the flag says.
    const KeyRow* loose = nullptr;
    for (const KeyRow& row : kKeys) {
        if (row.qtKey != qtKey) {
            continue;
        }
        if (row.keypad == keypad) {
            return row.vk;
        }
        if (loose == nullptr) {
            loose = &row;
        }
    }
    return loose != nullptr ? loose->vk : 0;
}

int QtKeyFromVirtualKey(uint8_t vk) {
    const KeyRow* row = OwnRow(vk);
    return row != nullptr ? row->qtKey : 0;
}

unsigned long KeysymFromVirtualKey(uint8_t vk) {
    const KeyRow* row = OwnRow(vk);
    return row != nullptr ? row->keysym : 0;
}

uint8_t VirtualKeyFromKeysym(unsigned long keysym) {
    if (keysym == 0) {
        return 0;
    }
    for (const KeyRow& row : kKeys) {
        if (row.keysym == keysym) {
            return row.vk;
        }
    }
    return 0;
}

uint8_t VirtualKeyFromUsKeyPosition(uint32_t evdevCode) {
    // The rows of the main block from their first Linux input code (linux/input-event-codes.h).
    struct Row {
        uint32_t first;
        const char* keys; // US labels; the punctuation stands for its OEM virtual-key code
    };
    static constexpr Row kRows[] = {
        {KEY_1, "1234567890-="}, {KEY_Q, "QWERTYUIOP[]"}, {KEY_A, "ASDFGHJKL;'`"},
        {KEY_BACKSLASH, "\\"},   {KEY_Z, "ZXCVBNM,./"},
    };
    for (const Row& row : kRows) {
        const std::string_view keys(row.keys);
        if (evdevCode < row.first || evdevCode >= row.first + keys.size()) {
            continue;
        }
        const char label = keys[evdevCode - row.first];
        if ((label >= 'A' && label <= 'Z') || (label >= '0' && label <= '9')) {
            return static_cast<uint8_t>(label);
        }
        // Punctuation: the key whose unshifted US keysym is this label.
        return VirtualKeyFromKeysym(static_cast<unsigned char>(label));
    }
    return 0;
}

uint16_t ShortCut(uint8_t vk, Qt::KeyboardModifiers modifiers) {
    uint16_t shortcut = vk;
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        shortcut |= kShift;
    }
    if (modifiers.testFlag(Qt::ControlModifier)) {
        shortcut |= kCtrl;
    }
    if (modifiers.testFlag(Qt::AltModifier)) {
        shortcut |= kAlt;
    }
    return shortcut;
}

QString ShortCutToText(uint16_t shortcut) {
    const KeyRow* row = OwnRow(static_cast<uint8_t>(shortcut & 0xFF));
    if (row == nullptr || row->name.empty()) {
        return {};
    }
    QString text;
    if ((shortcut & kShift) != 0) {
        text += QLatin1String("Shift+");
    }
    if ((shortcut & kCtrl) != 0) {
        text += QLatin1String("Ctrl+");
    }
    if ((shortcut & kAlt) != 0) {
        text += QLatin1String("Alt+");
    }
    return text + row->name.toString();
}

} // namespace platform::keys
