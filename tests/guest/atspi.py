#!/usr/bin/python3
"""What assistive technology sees of the programs on this session bus, through AT-SPI.

  atspi.py dump                  one line per object of every program's windows:
                                 role<TAB>name<TAB>description<TAB>text
  atspi.py press NAME            runs the first action of the first object named NAME

The programs must have their accessibility on (Qt: QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1). Exits 1
with a message when there is no accessibility bus or no object of that name.
"""
import sys
import time

import dbus

ACCESSIBLE = "org.a11y.atspi.Accessible"
PROPERTIES = "org.freedesktop.DBus.Properties"
NULL_PATH = "/org/a11y/atspi/null"


def accessibility_bus():
    session = dbus.SessionBus()
    launcher = session.get_object("org.a11y.Bus", "/org/a11y/bus")
    return dbus.bus.BusConnection(str(launcher.GetAddress(dbus_interface="org.a11y.Bus")))


# Roles whose content is read through the Text interface (a label's is its name).
TEXT_ROLES = {"text", "entry", "spin box", "password text", "paragraph"}


class Node:
    def __init__(self, bus, name, path):
        self.bus, self.name, self.path = bus, name, path
        self.obj = bus.get_object(name, path, introspect=False)

    # Properties one by one: Qt 6.4 ends the program when its application object is asked for
    # all of them at once (Properties.GetAll).
    def prop(self, interface, prop):
        return self.obj.Get(interface, prop, dbus_interface=PROPERTIES)

    def children(self):
        return [Node(self.bus, str(n), str(p))
                for n, p in self.obj.GetChildren(dbus_interface=ACCESSIBLE)
                if str(p) != NULL_PATH]

    def accessible_name(self):
        return str(self.prop(ACCESSIBLE, "Name"))

    def interfaces(self):
        return [str(i) for i in self.obj.GetInterfaces(dbus_interface=ACCESSIBLE)]

    def describe(self):
        role = str(self.obj.GetRoleName(dbus_interface=ACCESSIBLE))
        text = ""
        if role in TEXT_ROLES:
            text = str(self.obj.GetText(0, -1, dbus_interface="org.a11y.atspi.Text"))
        return [role, self.accessible_name(), str(self.prop(ACCESSIBLE, "Description")), text]


def walk(node, depth=0):
    yield node
    if depth < 30:
        for child in node.children():
            yield from walk(child, depth + 1)


def programs(bus, wait_s=60):
    """The programs registered on the bus; waits for the first one to register."""
    registry = Node(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
    deadline = time.monotonic() + wait_s
    while True:
        found = registry.children()
        if found or time.monotonic() > deadline:
            return found
        time.sleep(0.5)


def one_line(fields):
    return "\t".join(f.replace("\t", " ").replace("\n", " ") for f in fields)


def main(argv):
    if len(argv) < 2 or argv[1] not in ("dump", "press") or (argv[1] == "press") != (len(argv) == 3):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        bus = accessibility_bus()
        nodes = [n for program in programs(bus) for n in walk(program)]
        if argv[1] == "dump":
            for node in nodes:
                print(one_line(node.describe()))
            return 0
        for node in nodes:
            if node.accessible_name() == argv[2] and "org.a11y.atspi.Action" in node.interfaces():
                node.obj.DoAction(0, dbus_interface="org.a11y.atspi.Action")
                return 0
        print(f"atspi.py: no object named {argv[2]} with an action", file=sys.stderr)
        return 1
    except dbus.exceptions.DBusException as error:
        print(f"atspi.py: {error.get_dbus_message()}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
