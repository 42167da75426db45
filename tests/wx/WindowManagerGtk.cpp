/*
 * Runs twm as a child process and asks the X server how the program's windows stand under it. The
 * queries share the toolkit's own display connection and start with a round trip on it, so they
 * see what GTK has already requested. Windows are compared through their frames: FrameOf climbs to
 * a direct child of the root, which is the kind of window StackingOrder lists. The message box
 * calls go through GTK's list of toplevels instead.
 */
#include "tests/wx/WindowManager.h"

#include <wx/window.h>

#include <fstream>
#include <string>

// After every wx header: Xlib's macros (None, Status, True) would rename their names.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace trelvik::testing {

namespace {

Display* TheDisplay() {
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    // What the program asked of the server has been done before it is asked what is there.
    XSync(display, False);
    return display;
}

// RandomPlacement: twm's default lets the person place each new window with the pointer.
// "fixed" is built into every X server, Xvfb's included, which has no other font.
constexpr const char* kConfiguration =
    "RandomPlacement\n"
    "TitleFont \"fixed\"\n"
    "ResizeFont \"fixed\"\n"
    "MenuFont \"fixed\"\n"
    "IconFont \"fixed\"\n"
    "IconManagerFont \"fixed\"\n";

}  // namespace

Twm::Twm(const std::filesystem::path& folder) {
    const std::string configuration = (folder / "twmrc").string();
    // The temporary stream closes at the end of this statement, so the file is complete before twm
    // reads it.
    std::ofstream(configuration) << kConfiguration;
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    // Its font sets then need no more than "fixed" holds: no line per missing character set.
    environment.emplace_back("LC_ALL=C");
    // Pointers are taken only once `environment` is complete, as its growth could move the
    // strings.
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string program = "twm";
    std::string option = "-f";
    std::string file = configuration;
    char* argv[] = {program.data(), option.data(), file.data(), nullptr};
    pid_t pid = -1;
    // A failed spawn leaves pid_ at -1, which Running() and the destructor both check.
    if (posix_spawnp(&pid, "twm", nullptr, nullptr, argv, envp.data()) == 0) {
        pid_ = pid;
    }
}

Twm::~Twm() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Waiting reaps the child, so no zombie remains and twm has ended when the destructor
        // returns.
        waitpid(pid_, nullptr, 0);
    }
}

bool Twm::Running() const {
    // With WNOHANG, 0 means the child has not ended yet.
    return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0;
}

XWindowId XWindowOf(wxWindow* window) {
    GdkWindow* gdk = gtk_widget_get_window(window->GetHandle());
    // A widget has no GdkWindow before it is realized; 0 then stands for no window.
    return gdk != nullptr ? gdk_x11_window_get_xid(gdk) : 0;
}

namespace {

GtkWidget* MappedMessageBox() {
    GtkWidget* shown = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* entry = windows; entry != nullptr; entry = entry->next) {
        auto* widget = GTK_WIDGET(entry->data);
        if (GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_mapped(widget)) {
            shown = widget;
            break;
        }
    }
    // Frees the list only; the widgets still belong to GTK.
    g_list_free(windows);
    return shown;
}

}  // namespace

std::optional<XWindowId> ShownMessageBox() {
    if (GtkWidget* box = MappedMessageBox()) {
        return gdk_x11_window_get_xid(gtk_widget_get_window(box));
    }
    return std::nullopt;
}

void AnswerShownMessageBox() {
    if (GtkWidget* box = MappedMessageBox()) {
        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    }
}

std::optional<XWindowId> TransientForOf(XWindowId window) {
    Window owner = 0;
    if (XGetTransientForHint(TheDisplay(), window, &owner) == 0) {
        return std::nullopt;
    }
    return owner;
}

XWindowId FrameOf(XWindowId window) {
    Display* display = TheDisplay();
    // With window 5 in frame 3 under root 1, the first pass moves to 3 and the second returns 3,
    // whose parent is the root. An unmanaged window returns itself on the first pass.
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) {
            return window;
        }
        // Xlib allocates the child list even though only the parent is wanted here.
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == root || parent == 0) {
            return window;
        }
        window = parent;
    }
}

std::vector<XWindowId> StackingOrder() {
    Display* display = TheDisplay();
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<XWindowId> order;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        order.assign(children, children + count);
        if (children != nullptr) {
            XFree(children);
        }
    }
    return order;
}

wxRect ScreenRectOf(XWindowId window) {
    Display* display = TheDisplay();
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return {};
    }
    int x = 0;
    int y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, which may be the frame, so the
    // window's own corner is translated to the root. A borderless window at (4, 20) in a frame at
    // (100, 50) gives (104, 70).
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

}  // namespace trelvik::testing
