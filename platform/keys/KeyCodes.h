#pragma once
// Key codes in one place: Windows virtual-key codes (the encoding profiles keep), Qt keys (what
// a window sees) and X11 keysyms (what the X server grabs), and the 16-bit shortcut value with
// its text as the Windows shortcut text reads it.
//
// Shortcut value: low byte = virtual-key code; 0x2000 = Shift, 0x4000 = Ctrl, 0x8000 = Alt.
// F12 alone is 123; Ctrl+A is 0x4041. Text: modifiers in the order Shift, Ctrl, Alt, each
// followed by "+", then the key's name ("F12", "Ctrl+A", "Shift+Ctrl+A", "Num 5", "PgUp").

#include <QString>
#include <Qt>

#include <cstdint>

namespace platform::keys {

constexpr uint16_t kShift = 0x2000;
constexpr uint16_t kCtrl = 0x4000;
constexpr uint16_t kAlt = 0x8000;

// Virtual-key codes of the modifier keys themselves.
constexpr uint8_t kVkShift = 0x10;
constexpr uint8_t kVkControl = 0x11;
constexpr uint8_t kVkMenu = 0x12; // Alt

// The virtual-key code of a key a window received: `nativeKeysym` (QKeyEvent::nativeVirtualKey
// on X11; 0 when unknown) wins when it maps, else the Qt key (`keypad` tells a keypad digit from
// a main-row digit; a key only one of the two has is taken whatever the flag says). A symbol
// typed with Shift (Key_Exclam, XK_exclam) gives the key's own code as on a US layout; a keypad
// key with NumLock off (XK_KP_Insert) gives the keypad code (0x60). 0 when the key has no
// virtual-key code.
uint8_t VirtualKeyFromKeyEvent(int qtKey, bool keypad, uint32_t nativeKeysym);
// The Qt key of a virtual-key code; 0 (Qt::Key_unknown is not used) when there is none.
int QtKeyFromVirtualKey(uint8_t vk);
// The X11 keysym of a virtual-key code; 0 when the key has no equivalent.
unsigned long KeysymFromVirtualKey(uint8_t vk);
// The virtual-key code of an X11 keysym; 0 when there is none.
uint8_t VirtualKeyFromKeysym(unsigned long keysym);

// The virtual-key code of the key at Linux input code `evdevCode` (KEY_A, KEY_SEMICOLON, ...)
// as a US keyboard labels it: letters, main-row digits and the punctuation keys of the main
// block; 0 for any other key. A letter's or punctuation key's virtual-key code names its place,
// whatever the layout types there (the key of Ф on a Russian layout is A).
uint8_t VirtualKeyFromUsKeyPosition(uint32_t evdevCode);

// The shortcut value of a key and the modifiers held.
uint16_t ShortCut(uint8_t vk, Qt::KeyboardModifiers modifiers);
// The text of a shortcut value; empty when its key has no name.
QString ShortCutToText(uint16_t shortcut);

} // namespace platform::keys
