// A small X client that the window watcher's tests run as another process (often under another
// name): it makes the windows its arguments ask for, in order, prints "<kind> <id>" for each
// window that stays once the server has made them all, and keeps them until its stdin closes.
//   flash N   N windows, each destroyed right after its creation (one buffer of requests: the
//             server has destroyed each before any other client can ask about it)
//   popup     an override-redirect window (a menu or tooltip), mapped
//   window    an ordinary top-level window, mapped
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the X display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    struct Made {
        const char* kind;
        Window id;
    };
    std::vector<Made> made;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "flash") == 0 && i + 1 < argc) {
            const int count = std::atoi(argv[++i]);
            for (int n = 0; n < count; ++n) {
                XDestroyWindow(display, XCreateSimpleWindow(display, root, 0, 0, 8, 8, 0, 0, 0));
            }
        } else if (std::strcmp(argv[i], "popup") == 0) {
            XSetWindowAttributes attributes{};
            attributes.override_redirect = True;
            const Window w =
                XCreateWindow(display, root, 0, 0, 8, 8, 0, CopyFromParent, InputOutput,
                              CopyFromParent, CWOverrideRedirect, &attributes);
            XMapWindow(display, w);
            made.push_back({"popup", w});
        } else if (std::strcmp(argv[i], "window") == 0) {
            const Window w = XCreateSimpleWindow(display, root, 0, 0, 40, 40, 0, 0, 0);
            XMapWindow(display, w);
            made.push_back({"window", w});
        } else {
            std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
            XCloseDisplay(display);
            return 2;
        }
    }
    XSync(display, False);
    for (const Made& m : made) {
        std::printf("%s %lu\n", m.kind, m.id);
    }
    std::fflush(stdout);
    char buffer[64];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    XCloseDisplay(display);
    return 0;
}
