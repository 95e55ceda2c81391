// The viewer's dialog program: a GTK3 file chooser, or an error box, that the viewer runs as its
// own process (see platform/filedialog.cpp for why), in the viewer's working directory.
// File chooser: --title TEXT --filter "caption|pattern|caption|pattern..." (a pattern may list
// several globs split by ';'). Writes the chosen file's full path to its standard output and
// ends with 0; ends with 1 when cancelled.
// Error box: --message TITLE TEXT. Ends with 0 when closed.
// Both take --parent XID: the viewer's X window, which the dialog is transient for and centred
// on. Either ends with 2 and a message on its standard error when it cannot show its window.
// When its standard input closes (the viewer ended), the window closes as if cancelled.
// Descriptor 3, when the viewer gives it, is closed as soon as the window has been answered,
// before the window goes: the viewer keeps the input that follows.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <glib-unix.h>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <fnmatch.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int exitChosen = 0, exitCancelled = 1, exitFailed = 2;

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// Whether the file's own name (its bytes, the last part of its path) matches one of the globs
// in `patterns`. The toolkit's own patterns are matched against the name it displays, which for
// a name that is not UTF-8 ends in " (invalid encoding)" and so never matches "*.jpg": such a
// file would not be listed at all.
gboolean nameMatches(const GtkFileFilterInfo* file, gpointer patterns) {
    std::string name = file->filename ? file->filename : file->display_name ? file->display_name : "";
    size_t slash = name.rfind('/');
    if (file->filename && slash != std::string::npos) name.erase(0, slash + 1);
    for (const std::string& pattern : *static_cast<const std::vector<std::string>*>(patterns))
        if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0) return TRUE;
    return FALSE;
}

void addFilters(GtkFileChooser* chooser, const std::string& filter) {
    if (filter.empty()) return;
    std::vector<std::string> parts = split(filter, '|');
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        GtkFileFilter* entry = gtk_file_filter_new();
        gtk_file_filter_set_name(entry, parts[i].c_str());
        auto* patterns = new std::vector<std::string>();
        for (const std::string& pattern : split(parts[i + 1], ';'))
            if (!pattern.empty()) patterns->push_back(pattern);
        gtk_file_filter_add_custom(entry, GtkFileFilterFlags(GTK_FILE_FILTER_FILENAME | GTK_FILE_FILTER_DISPLAY_NAME),
                                   nameMatches, patterns,
                                   [](gpointer owned) { delete static_cast<std::vector<std::string>*>(owned); });
        gtk_file_chooser_add_filter(chooser, entry);
    }
}

// The viewer holds the other end of standard input while it waits: end of file or a hang-up
// means it is gone, and nobody would read the answer.
gboolean onViewerGone(gint, GIOCondition, gpointer dialog) {
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    return G_SOURCE_REMOVE;
}

// Asks the window manager for a dialog's frame: a title, a border and a close button, but
// neither minimise (which would take the viewer down with its dialog) nor maximise. Window
// managers read both the functions and the decorations of the Motif hints; some honour only
// the decorations for the frame's buttons.
// A window that draws its own title bar keeps the toolkit's "no decorations".
void frameAsDialog(GtkWindow* window, GdkWindow* own) {
    gdk_window_set_functions(own, GdkWMFunction(GDK_FUNC_MOVE | GDK_FUNC_RESIZE | GDK_FUNC_CLOSE));
    if (!gtk_window_get_titlebar(window))
        gdk_window_set_decorations(own, GdkWMDecoration(GDK_DECOR_BORDER | GDK_DECOR_RESIZEH | GDK_DECOR_TITLE |
                                                        GDK_DECOR_MENU));
}

// At most this share of the screen's work area in each direction: the toolkit's default size of
// the file chooser does not fit a 1024-pixel-high screen, and at a large scale it fills one.
const double mostOfTheScreen = 0.75;

// Where a window goes: its centre, and the work area of the screen it must lie in.
struct Placement {
    int centreX, centreY;
    GdkRectangle area;
    bool hasArea;
};

// The window manager's frame adds a title bar above the window: a margin kept for it.
const int frameMargin = 40;

// Moves `window`, of the given size, so that its centre is at the placement's, moved just
// enough to lie inside the work area.
void place(GtkWindow* window, const Placement& placement, int width, int height) {
    int x = placement.centreX - width / 2, y = placement.centreY - height / 2;
    if (placement.hasArea) {
        const GdkRectangle& area = placement.area;
        x = std::max(area.x, std::min(x, area.x + area.width - width));
        y = std::max(area.y + frameMargin, std::min(y, area.y + area.height - height));
    }
    gtk_window_move(window, x, y);
}

// The file chooser gives itself its own size once shown: the window is placed again at the first
// size it gets after the one it was shown with, then left where the user puts it.
void placeAtTheSizeItTakes(GtkWidget* widget, GdkRectangle* allocation, gpointer data) {
    Placement* placement = static_cast<Placement*>(data);
    place(GTK_WINDOW(widget), *placement, allocation->width, allocation->height);
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(placeAtTheSizeItTakes), data);
}

void watchTheFirstSize(GtkWidget* widget, gpointer data) {
    g_signal_connect_after(widget, "size-allocate", G_CALLBACK(placeAtTheSizeItTakes), data);
}

// Caps `window` to the work area of `monitor` (the screen the viewer is on) and places it
// centred on (centreX, centreY), inside that work area.
void fitOnScreen(GtkWindow* window, GdkMonitor* monitor, int centreX, int centreY) {
    auto* placement = new Placement{centreX, centreY, GdkRectangle{0, 0, 0, 0}, monitor != nullptr};
    g_object_set_data_full(G_OBJECT(window), "skylumen-placement", placement,
                           [](gpointer data) { delete static_cast<Placement*>(data); });
    if (monitor) gdk_monitor_get_workarea(monitor, &placement->area);
    // A window of a fixed size (the error box) keeps the toolkit's own hints, which the window
    // manager reads as "no maximise".
    if (monitor && gtk_window_get_resizable(window)) {
        // A largest size, not only a first one: the file chooser sets its own size as it is
        // shown, which the hint then caps.
        GdkGeometry most{};
        most.max_width = int(placement->area.width * mostOfTheScreen);
        most.max_height = int(placement->area.height * mostOfTheScreen);
        gtk_window_set_geometry_hints(window, nullptr, &most, GDK_HINT_MAX_SIZE);
    }
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    place(window, *placement, width, height);
    g_signal_connect(window, "map", G_CALLBACK(watchTheFirstSize), placement);
}

// Makes `dialog` a dialog of the viewer's window `parent` (an X window of another process): a
// dialog window without minimise and maximise, kept above the viewer by the window manager,
// and centred on it. Without a parent it is kept above everything instead, full screen or not.
void attachToViewer(GtkWidget* dialog, unsigned long parent) {
    GtkWindow* window = GTK_WINDOW(dialog);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_modal(window, TRUE);
    GdkDisplay* display = gdk_display_get_default();
    GdkWindow* viewer = nullptr;
    if (parent != 0 && GDK_IS_X11_DISPLAY(display)) {
        gdk_x11_display_error_trap_push(display);
        viewer = gdk_x11_window_foreign_new_for_display(display, Window(parent));
        gdk_x11_display_error_trap_pop_ignored(display);
    }
    gtk_widget_realize(dialog);
    GdkWindow* own = gtk_widget_get_window(dialog);
    frameAsDialog(window, own);
    if (!viewer) {
        gtk_window_set_keep_above(window, TRUE);
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        if (!monitor) monitor = gdk_display_get_monitor(display, 0);
        GdkRectangle area{0, 0, 0, 0};
        if (monitor) gdk_monitor_get_workarea(monitor, &area);
        fitOnScreen(window, monitor, area.x + area.width / 2, area.y + area.height / 2);
        return;
    }
    gdk_window_set_transient_for(own, viewer);
    // GTK centres only on a parent of its own process: place the dialog by the viewer's frame.
    int x = 0, y = 0;
    gdk_window_get_origin(viewer, &x, &y);
    const int width = gdk_window_get_width(viewer), height = gdk_window_get_height(viewer);
    fitOnScreen(window, gdk_display_get_monitor_at_window(display, viewer), x + width / 2, y + height / 2);
    g_object_unref(viewer);
}

const int answeredDescriptor = 3;

// Keeps the viewer's "answered" descriptor from the processes the toolkit starts.
void keepAnsweredDescriptorPrivate() {
    int flags = fcntl(answeredDescriptor, F_GETFD);
    if (flags >= 0) fcntl(answeredDescriptor, F_SETFD, flags | FD_CLOEXEC);
}

void sayAnswered() { close(answeredDescriptor); }

// The file selected in the chooser, as the bytes of its name, in the property
// "_SKYLUMEN_SELECTION" of the dialog's window (empty for none): what is selected can be read
// from outside, as a person reads it off the list, by programs that drive the dialog (the
// end-to-end tests wait for it before they answer).
void publishSelection(GtkFileChooser* chooser, gpointer) {
    GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(chooser));
    if (!own) return;
    gchar* path = gtk_file_chooser_get_filename(chooser);
    gchar* name = path ? g_path_get_basename(path) : g_strdup("");
    gdk_property_change(own, gdk_atom_intern_static_string("_SKYLUMEN_SELECTION"),
                        gdk_atom_intern_static_string("STRING"), 8, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(name), gint(std::strlen(name)));
    g_free(name);
    g_free(path);
}

// Return in the location entry on the path of an existing file chooses that file at once. The
// chooser itself passes over a Return that comes while it still completes the path just typed
// or pasted (its completion list takes that Return), and the person would have to press it again.
struct TypedChoice {
    GtkWidget* dialog;
    std::string path;
};

void chooseTypedPath(GtkEntry* entry, gpointer data) {
    TypedChoice* choice = static_cast<TypedChoice*>(data);
    gchar* typed = g_filename_from_utf8(gtk_entry_get_text(entry), -1, nullptr, nullptr, nullptr);
    if (typed && g_path_is_absolute(typed) && g_file_test(typed, G_FILE_TEST_IS_REGULAR)) {
        choice->path = typed;
        gtk_dialog_response(GTK_DIALOG(choice->dialog), GTK_RESPONSE_ACCEPT);
    }
    g_free(typed);
}

// Each entry of the dialog that takes the focus (the location entry) is watched for Return.
void watchEntries(GtkWindow*, GtkWidget* focus, gpointer data) {
    if (!focus || !GTK_IS_ENTRY(focus) || g_object_get_data(G_OBJECT(focus), "skylumen-watched")) return;
    g_object_set_data(G_OBJECT(focus), "skylumen-watched", GINT_TO_POINTER(1));
    g_signal_connect(focus, "activate", G_CALLBACK(chooseTypedPath), data);
}

int fail(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    return exitFailed;
}

}  // namespace

// The error box: `text` under `title` with one button that closes it.
int showMessage(const std::string& title, const std::string& text, unsigned long parent) {
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), title.c_str());
    // The box draws its own title bar with a close button alone: some window managers give
    // every titled window minimise (which would take the viewer down with the box, its
    // transient) whatever the window asks for, but leave a window that draws its own title
    // bar undecorated.
    GtkWidget* titleBar = gtk_header_bar_new();
    gtk_header_bar_set_title(GTK_HEADER_BAR(titleBar), title.c_str());
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(titleBar), TRUE);
    gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(titleBar), ":close");
    gtk_widget_show(titleBar);
    gtk_window_set_titlebar(GTK_WINDOW(box), titleBar);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    attachToViewer(box, parent);
    g_unix_fd_add(0, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), onViewerGone, box);
    gtk_dialog_run(GTK_DIALOG(box));
    sayAnswered();
    gtk_widget_destroy(box);
    return exitChosen;
}

int main(int argc, char** argv) {
    std::string title = "Open", filter, startFolder, messageTitle, messageText;
    bool message = false;
    unsigned long parent = 0;
    const char* const usage =
        "usage: skylumen-open-dialog [--title TEXT] [--filter CAPTION|PATTERN...] [--parent XID]\n"
        "                            [--folder DIR]\n"
        "       skylumen-open-dialog --message TITLE TEXT [--parent XID]";
    for (int i = 1; i < argc; ++i) {
        bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--title") == 0 && hasValue) title = argv[++i];
        else if (std::strcmp(argv[i], "--filter") == 0 && hasValue) filter = argv[++i];
        else if (std::strcmp(argv[i], "--folder") == 0 && hasValue) startFolder = argv[++i];
        else if (std::strcmp(argv[i], "--parent") == 0 && hasValue) parent = std::strtoul(argv[++i], nullptr, 0);
        else if (std::strcmp(argv[i], "--message") == 0 && i + 2 < argc) {
            message = true;
            messageTitle = argv[++i];
            messageText = argv[++i];
        } else return fail(usage);
    }
    keepAnsweredDescriptorPrivate();
    // The same fixed captions and number formats as the viewer, whatever the user's locale.
    gtk_disable_setlocale();
    if (!gtk_init_check(nullptr, nullptr))
        return fail(message ? "Cannot show the error box: the display cannot be opened."
                            : "Cannot show the file dialog: the display cannot be opened.");
    if (message) return showMessage(messageTitle, messageText, parent);

    GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    addFilters(chooser, filter);
    // The viewer names the folder of the panorama shown; without one (or when it has gone) the
    // dialog starts in the working directory.
    gchar* folder = g_get_current_dir();
    if (startFolder.empty() || !gtk_file_chooser_set_current_folder(chooser, startFolder.c_str()))
        gtk_file_chooser_set_current_folder(chooser, folder);
    g_free(folder);
    attachToViewer(dialog, parent);
    g_signal_connect(chooser, "selection-changed", G_CALLBACK(publishSelection), nullptr);
    TypedChoice typedChoice{dialog, std::string()};
    g_signal_connect_after(dialog, "set-focus", G_CALLBACK(watchEntries), &typedChoice);
    g_unix_fd_add(0, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), onViewerGone, dialog);
    int status = exitCancelled;
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    sayAnswered();
    if (response == GTK_RESPONSE_ACCEPT) {
        if (gchar* name = typedChoice.path.empty() ? gtk_file_chooser_get_filename(chooser)
                                                   : g_strdup(typedChoice.path.c_str())) {
            size_t length = std::strlen(name);
            bool written = std::fwrite(name, 1, length, stdout) == length && std::fflush(stdout) == 0;
            g_free(name);
            status = written ? exitChosen : fail("Cannot give the chosen file name to the viewer.");
        }
    }
    gtk_widget_destroy(dialog);
    return status;
}
