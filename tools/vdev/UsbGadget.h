#pragma once
// One USB gadget of the kernel's configfs (/sys/kernel/config/usb_gadget): a device with its
// identifiers, bcdDevice and strings, one configuration with one FunctionFS function, the
// function's file system mounted for this program, and the dummy device controller it is bound
// to. Needs root, configfs, libcomposite, usb_f_fs and dummy_hcd (loaded with enough
// controllers).

#include "HidTransport.h"

#include <string>

namespace vdev {

class UsbGadget {
public:
    // `name`: the gadget's and function's instance name; `udc`: the controller, "dummy_udc.N".
    UsbGadget(std::string name, std::string udc);
    ~UsbGadget();
    UsbGadget(const UsbGadget&) = delete;
    UsbGadget& operator=(const UsbGadget&) = delete;

    // Creates the gadget (again, after leftovers of an earlier run are removed) and mounts its
    // function. False with `error` set when the kernel refused.
    bool setUp(const UhidIdentity& identity, std::string* error);
    // Removes the gadget and unmounts the function; nothing when it is not set up.
    void tearDown();
    bool isSetUp() const { return m_setUp; }
    // The folder of the FunctionFS mount: ep0 and, once its descriptors are written, ep1.
    const std::string& functionDir() const { return m_mount; }
    // Attaches the gadget to its controller (the host sees a device plugged in), or detaches it.
    bool bind(std::string* error);
    void unbind();

private:
    std::string m_name;
    std::string m_udc;
    std::string m_dir;   // the gadget's configfs folder
    std::string m_mount; // where its FunctionFS is mounted
    bool m_setUp = false;
    bool m_bound = false;
};

} // namespace vdev
