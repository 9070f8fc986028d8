#include "X11GlobalHotkeys.h"

#include "XConnection.h"
#include "platform/keys/KeyCodes.h"

#include <QTimer>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <utility>

namespace platform::x11 {

namespace {

constexpr unsigned kComboMods = ShiftMask | ControlMask | Mod1Mask;

// How many key presses of the keyboard are remembered until their core event arrives (one per
// press; more only while the server holds a burst of them).
constexpr std::size_t kRememberedPresses = 256;

// The server's keymap as it is now (read afresh: the user may switch layouts at any time), to
// find a key by its place rather than by what the active layout types on it.
class KeymapSnapshot {
public:
    explicit KeymapSnapshot(Display* display)
        : desc_(XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd)) {
        if (desc_ && XkbGetNames(display, XkbKeycodesNameMask, desc_) == Success && desc_->names &&
            desc_->names->keycodes != 0) {
            // "evdev+aliases(qwerty)": keycodes are the kernel's input codes + 8.
            char* name = XGetAtomName(display, desc_->names->keycodes);
            evdev_ = name && std::strncmp(name, "evdev", 5) == 0;
            if (name) {
                XFree(name);
            }
        }
    }
    ~KeymapSnapshot() {
        if (desc_) {
            XkbFreeKeyboard(desc_, 0, True);
        }
    }
    KeymapSnapshot(const KeymapSnapshot&) = delete;
    KeymapSnapshot& operator=(const KeymapSnapshot&) = delete;

    // The first group whose unshifted symbol on the key has a virtual-key code, else the key's
    // US place; 0 when neither.
    uint8_t VirtualKeyOf(unsigned keycode) const {
        if (!desc_ || keycode < desc_->min_key_code || keycode > desc_->max_key_code) {
            return 0;
        }
        const auto code = static_cast<KeyCode>(keycode);
        for (int group = 0; group < XkbKeyNumGroups(desc_, code); ++group) {
            if (XkbKeyGroupWidth(desc_, code, group) < 1) {
                continue;
            }
            if (const uint8_t vk =
                    keys::VirtualKeyFromKeysym(XkbKeySymEntry(desc_, code, 0, group));
                vk != 0) {
                return vk;
            }
        }
        return evdev_ && keycode >= 8 ? keys::VirtualKeyFromUsKeyPosition(keycode - 8) : 0;
    }

    // The first key whose VirtualKeyOf is `vk`; 0 when none.
    KeyCode KeycodeOf(uint8_t vk) const {
        if (!desc_ || vk == 0) {
            return 0;
        }
        for (unsigned code = desc_->min_key_code; code <= desc_->max_key_code; ++code) {
            if (VirtualKeyOf(code) == vk) {
                return static_cast<KeyCode>(code);
            }
        }
        return 0;
    }

private:
    XkbDescPtr desc_;
    bool evdev_ = false;
};

class X11GlobalHotkeys final : public GlobalHotkeys {
public:
    X11GlobalHotkeys(std::shared_ptr<XConnection> connection, QObject* parent)
        : GlobalHotkeys(parent), x_(std::move(connection)), display_(x_->display()),
          root_(x_->rootWindow()) {
        numLockMask_ = FindNumLockMask();
        WatchPhysicalPresses();
        subscription_ = x_->Subscribe([this](const XEvent& event) {
            if (event.type == KeyPress) {
                HandlePress(event.xkey);
            } else if (event.type == GenericEvent && event.xcookie.extension == xiOpcode_) {
                HandleRawEvent(event);
            }
        });
    }

    ~X11GlobalHotkeys() override {
        x_->Unsubscribe(subscription_);
        XErrorTrap trap(*x_); // ends once the server has released every grab
        if (xiOpcode_ >= 0) {
            std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> none{};
            XIEventMask events{XIAllMasterDevices, static_cast<int>(none.size()), none.data()};
            XISelectEvents(display_, root_, &events, 1);
        }
        for (const auto& [id, grab] : grabs_) {
            Ungrab(grab);
        }
        // The connection may live on (shared with other services): a keyboard still frozen by
        // one of our grabs must not wait for an answer from us any more.
        XAllowEvents(display_, AsyncKeyboard, CurrentTime);
    }

    bool Register(int id, uint16_t shortcut) override {
        Unregister(id);
        lastError_.clear();
        const uint8_t vk = shortcut & 0xFF;
        const KeySym sym = keys::KeysymFromVirtualKey(vk);
        KeyCode code = sym ? XKeysymToKeycode(display_, sym) : 0;
        // The key the capture names by its place: under a Russian layout the symbol "a" may
        // be on no key, ";" on the digit 4 (shifted); the key of "ж" is meant.
        const KeymapSnapshot keymap(display_);
        if (code == 0 || keymap.VirtualKeyOf(code) != vk) {
            if (const KeyCode placed = keymap.KeycodeOf(vk); placed != 0) {
                code = placed;
            }
        }
        if (code == 0) {
            lastError_ = QStringLiteral("shortcut %1: virtual key 0x%2 has no key on this display")
                             .arg(shortcut)
                             .arg(vk, 2, 16, QLatin1Char('0'));
            return false;
        }
        Grab grab{code, ModsFor(shortcut)};
        for (const auto& [otherId, other] : grabs_) {
            if (other.code == grab.code && other.mods == grab.mods) {
                lastError_ = QStringLiteral("shortcut %1 is already registered by this program")
                                 .arg(shortcut);
                return false;
            }
        }
        // A combination another client holds answers BadAccess, some time after the request.
        XErrorTrap trap(*x_);
        for (unsigned variant : LockVariants()) {
            XGrabKey(display_, grab.code, grab.mods | variant, root_, False, GrabModeAsync,
                     GrabModeSync);
        }
        const int error = trap.Sync();
        if (error != Success) {
            Ungrab(grab);
            trap.Sync();
            lastError_ =
                error == BadAccess
                    ? QStringLiteral("shortcut %1 is taken by another application").arg(shortcut)
                    : QStringLiteral("shortcut %1: the X server refused the grab (error %2)")
                          .arg(shortcut)
                          .arg(error);
            return false;
        }
        grabs_[id] = grab;
        return true;
    }

    void Unregister(int id) override {
        const auto it = grabs_.find(id);
        if (it == grabs_.end()) {
            return;
        }
        Ungrab(it->second);
        grabs_.erase(it);
        XFlush(display_);
    }

    bool IsRegistered(int id) const override { return grabs_.count(id) != 0; }

    bool PassOn(int id) override {
        if (id != firing_ || passed_) {
            return false;
        }
        // The frozen press is processed again as if our grab did not exist: it reaches the
        // focused client, and so does the release that follows.
        Release(pressTime_, true);
        passed_ = true;
        return true;
    }

    uint8_t PhysicalVirtualKey(uint32_t nativeScanCode) const override {
        return KeymapSnapshot(display_).VirtualKeyOf(nativeScanCode);
    }

    QString backendName() const override { return QStringLiteral("x11"); }

private:
    struct Grab {
        KeyCode code = 0;
        unsigned mods = 0;
    };

    static unsigned ModsFor(uint16_t shortcut) {
        return ((shortcut & keys::kShift) ? ShiftMask : 0u) |
               ((shortcut & keys::kCtrl) ? ControlMask : 0u) |
               ((shortcut & keys::kAlt) ? Mod1Mask : 0u);
    }

    std::array<unsigned, 4> LockVariants() const {
        return {0u, LockMask, numLockMask_, numLockMask_ | LockMask};
    }

    unsigned FindNumLockMask() const {
        const KeyCode numLock = XKeysymToKeycode(display_, XK_Num_Lock);
        unsigned mask = 0;
        XModifierKeymap* map = XGetModifierMapping(display_);
        if (map && numLock != 0) {
            for (int m = 0; m < 8; ++m) {
                for (int k = 0; k < map->max_keypermod; ++k) {
                    if (map->modifiermap[m * map->max_keypermod + k] == numLock) {
                        mask = 1u << m;
                    }
                }
            }
        }
        if (map) {
            XFreeModifiermap(map);
        }
        return mask;
    }

    void Ungrab(const Grab& grab) {
        for (unsigned variant : LockVariants()) {
            XUngrabKey(display_, grab.code, grab.mods | variant, root_);
        }
    }

    // The server repeats a held key as more key presses, the same as a new press of the key to
    // a core client. Its raw device events (XInput 2, sent to the root window whatever grabs
    // the keyboard) come from the keyboard only: one raw press for each time the key goes down,
    // with the time of the core press it makes, and none for a repeat.
    void WatchPhysicalPresses() {
        int event = 0;
        int error = 0;
        if (!XQueryExtension(display_, "XInputExtension", &xiOpcode_, &event, &error)) {
            xiOpcode_ = -1;
            return;
        }
        int major = 2;
        int minor = 2;
        if (XIQueryVersion(display_, &major, &minor) != Success || major < 2) {
            xiOpcode_ = -1;
            return;
        }
        std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> mask{};
        XISetMask(mask.data(), XI_RawKeyPress);
        XIEventMask events{XIAllMasterDevices, static_cast<int>(mask.size()), mask.data()};
        XErrorTrap trap(*x_);
        XISelectEvents(display_, root_, &events, 1);
        if (trap.Sync() != Success) {
            xiOpcode_ = -1;
        }
    }

    void HandleRawEvent(const XEvent& event) {
        XEvent copy = event; // the cookie's data is fetched into the copy and freed with it
        if (!XGetEventData(display_, &copy.xcookie)) {
            return;
        }
        if (copy.xcookie.evtype == XI_RawKeyPress) {
            const auto* raw = static_cast<const XIRawEvent*>(copy.xcookie.data);
            physicalPresses_.emplace_back(static_cast<unsigned>(raw->detail), raw->time);
            rawPressSeen_ = true;
            if (physicalPresses_.size() > kRememberedPresses) {
                physicalPresses_.pop_front();
            }
        }
        XFreeEventData(display_, &copy.xcookie);
    }

    // True when the key went down for this press; false for the server's repeat of a held key.
    // Without XInput 2, or while no raw press has come at all (a server that sends none), every
    // press counts.
    bool PhysicalPress(const XKeyEvent& key) {
        if (xiOpcode_ < 0 || !rawPressSeen_) {
            return true;
        }
        const auto it = std::find(physicalPresses_.begin(), physicalPresses_.end(),
                                  std::pair<unsigned, Time>(key.keycode, key.time));
        if (it == physicalPresses_.end()) {
            return false;
        }
        physicalPresses_.erase(physicalPresses_.begin(), it + 1); // older ones had no core press
        return true;
    }

    void HandlePress(const XKeyEvent& key) {
        int id = -1;
        const unsigned mods = key.state & kComboMods;
        for (const auto& [gid, grab] : grabs_) {
            if (grab.code == key.keycode && grab.mods == mods) {
                id = gid;
                break;
            }
        }
        if (id < 0) {
            Release(key.time, false);
            return;
        }
        if (!PhysicalPress(key)) {
            // A held key acts once: its repeats go where its first press went.
            const auto last = lastPassed_.find(id);
            Release(key.time, last == lastPassed_.end() || last->second);
            return;
        }
        // The receivers run from the event loop, not from inside this read of the connection, so
        // that while an action waits for a device the next presses are still read, passed on and
        // handed to the receivers (which join them to the waiting request). The keyboard stays
        // frozen on this press until the receivers have decided whether to pass it on.
        QTimer::singleShot(0, this, [this, id, time = key.time] { Fire(id, time); });
    }

    void Fire(int id, Time time) {
        firing_ = id;
        passed_ = false;
        pressTime_ = time;
        emit activated(id);
        firing_ = -1;
        lastPassed_[id] = passed_;
        if (!passed_) {
            Release(time, false);
        }
        // Xlib may have read the next presses while it sent the answer; outside the connection's
        // own read they would wait there unseen until some other event arrived.
        x_->Sync();
    }

    // Lets the frozen keyboard go on: the press replayed to the focused client, or dropped.
    void Release(Time time, bool replay) {
        XAllowEvents(display_, replay ? ReplayKeyboard : AsyncKeyboard, time);
        XFlush(display_);
    }

    std::shared_ptr<XConnection> x_;
    Display* display_;
    Window root_;
    int subscription_ = 0;
    unsigned numLockMask_ = 0;
    std::map<int, Grab> grabs_;
    int firing_ = -1;
    bool passed_ = false;
    Time pressTime_ = CurrentTime;
    std::map<int, bool> lastPassed_; // per id: whether its last press was passed on
    int xiOpcode_ = -1;              // XInput's major opcode; -1 without XInput 2
    bool rawPressSeen_ = false;      // XInput 2 has sent a raw key press
    std::deque<std::pair<unsigned, Time>> physicalPresses_; // keycode and time of raw presses
};

} // namespace

std::unique_ptr<GlobalHotkeys> CreateX11GlobalHotkeys(std::shared_ptr<XConnection> connection,
                                                      QObject* parent) {
    return std::make_unique<X11GlobalHotkeys>(std::move(connection), parent);
}

} // namespace platform::x11
