/*
 * Builds and removes a configfs USB gadget step by step: folders, attribute files, a symlink and a
 * functionfs mount, all under paths fixed by the instance name in the constructor. setUp() creates
 * the tree and mounts the function, bind() and unbind() write the controller name into the
 * gadget's UDC attribute or empty it, and tearDown() undoes setUp() in reverse order while
 * ignoring failures.
 */
#include "UsbGadget.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vdev {

namespace {

constexpr const char* kConfigfs = "/sys/kernel/config/usb_gadget";
constexpr const char* kMounts = "/run/qcc-vdev";

// Formats the four-digit hex that the configfs identifier files take, e.g. 4660 gives 0x1234; the
// buffer holds "0x", four digits and the terminator.
std::string hex4(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", unsigned(value));
    return text;
}

// The flush pushes the value into the attribute file now, so a value the kernel refuses shows here
// as a failed stream, with errno giving the kernel's reason.
bool writeFile(const std::string& path, const std::string& value, std::string* error) {
    std::ofstream out(path);
    out << value << '\n';
    out.flush();
    if (!out) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool makeDir(const std::string& path, std::string* error) {
    // A folder that already exists counts as made.
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

// A name such as qcc-tracker gives the configfs folder kConfigfs/qcc-tracker and the mount
// kMounts/qcc-tracker.
UsbGadget::UsbGadget(std::string name, std::string udc)
    : m_name(std::move(name)), m_udc(std::move(udc)), m_dir(std::string(kConfigfs) + "/" + m_name),
      m_mount(std::string(kMounts) + "/" + m_name) {}

UsbGadget::~UsbGadget() {
    tearDown();
}

bool UsbGadget::setUp(const UhidIdentity& identity, std::string* error) {
    m_setUp = true; // whatever is made below goes again in tearDown()
    tearDown();
    // tearDown() cleared the flag, so it is set again before the first step: whatever a failure
    // part-way leaves behind is still removed by a later tearDown() or the destructor.
    m_setUp = true;
    if (::access(kConfigfs, W_OK) != 0) {
        *error = std::string(kConfigfs) + " is missing: mount configfs and load libcomposite";
        return false;
    }
    const std::string strings = m_dir + "/strings/0x409";
    const std::string config = m_dir + "/configs/c.1";
    const std::string function = m_dir + "/functions/ffs." + m_name;
    // The && chain stops at the first failed step, leaving that step's message in error.
    const bool made =
        makeDir(m_dir, error) && writeFile(m_dir + "/idVendor", hex4(identity.vendorId), error) &&
        writeFile(m_dir + "/idProduct", hex4(identity.productId), error) &&
        writeFile(m_dir + "/bcdDevice", hex4(identity.version), error) &&
        writeFile(m_dir + "/bcdUSB", "0x0200", error) && makeDir(strings, error) &&
        // No manufacturer string: usbhid would put it before the product in the HID name.
        writeFile(strings + "/product", identity.name, error) &&
        writeFile(strings + "/serialnumber", m_name, error) && makeDir(config, error) &&
        writeFile(config + "/MaxPower", "100", error) && makeDir(function, error);
    if (!made) {
        return false;
    }
    // The symlink is what places the function in configuration c.1; tearDown() removes it before
    // the function folder, since configfs removes only unreferenced, empty folders.
    if (::symlink(function.c_str(), (config + "/ffs." + m_name).c_str()) != 0) {
        *error =
            "cannot link the function into the configuration: " + std::string(std::strerror(errno));
        return false;
    }
    if (!makeDir(kMounts, error) || !makeDir(m_mount, error)) {
        return false;
    }
    // The mount's source is the function's instance name, which is how functionfs ties this mount
    // to the ffs.<name> function made above.
    if (::mount(m_name.c_str(), m_mount.c_str(), "functionfs", 0, nullptr) != 0) {
        *error =
            "cannot mount the function (usb_f_fs loaded?): " + std::string(std::strerror(errno));
        return false;
    }
    return true;
}

void UsbGadget::tearDown() {
    if (!m_setUp) {
        return;
    }
    // Each step may find nothing to undo (a run that was killed half-way left the rest).
    std::string ignored;
    writeFile(m_dir + "/UDC", "", &ignored); // detached first: nothing else goes while bound
    m_bound = false;
    ::umount2(m_mount.c_str(), MNT_DETACH);
    ::rmdir(m_mount.c_str());
    const std::string config = m_dir + "/configs/c.1";
    ::unlink((config + "/ffs." + m_name).c_str());
    ::rmdir((config + "/strings/0x409").c_str());
    ::rmdir(config.c_str());
    ::rmdir((m_dir + "/functions/ffs." + m_name).c_str());
    ::rmdir((m_dir + "/strings/0x409").c_str());
    ::rmdir(m_dir.c_str());
    m_setUp = false;
}

bool UsbGadget::bind(std::string* error) {
    // Writing the controller name binds the gadget; when the write fails, m_bound stays false.
    if (!writeFile(m_dir + "/UDC", m_udc, error)) {
        return false;
    }
    m_bound = true;
    return true;
}

void UsbGadget::unbind() {
    // Only a gadget this object bound is detached; writing an empty value to UDC detaches it.
    if (!m_bound) {
        return;
    }
    std::string ignored;
    writeFile(m_dir + "/UDC", "", &ignored);
    m_bound = false;
}

} // namespace vdev
