// The open dialog program: a GTK3 file chooser that the viewer runs as its own process (see
// platform/filedialog.cpp for why), in the viewer's working directory.
// Arguments: --title TEXT --filter "caption|pattern|caption|pattern..." (a pattern may list
// several globs split by ';'). Writes the chosen file's full path to its standard output and
// ends with 0; ends with 1 when cancelled; ends with 2 and a message on its standard error
// when it cannot show a dialog. When its standard input closes (the viewer ended), it cancels.
#include <gtk/gtk.h>
#include <glib-unix.h>
#include <cstdio>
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

void addFilters(GtkFileChooser* chooser, const std::string& filter) {
    if (filter.empty()) return;
    std::vector<std::string> parts = split(filter, '|');
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        GtkFileFilter* entry = gtk_file_filter_new();
        gtk_file_filter_set_name(entry, parts[i].c_str());
        for (const std::string& pattern : split(parts[i + 1], ';'))
            if (!pattern.empty()) gtk_file_filter_add_pattern(entry, pattern.c_str());
        gtk_file_chooser_add_filter(chooser, entry);
    }
}

// The viewer holds the other end of standard input while it waits: end of file or a hang-up
// means it is gone, and nobody would read the answer.
gboolean onViewerGone(gint, GIOCondition, gpointer dialog) {
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    return G_SOURCE_REMOVE;
}

int fail(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    return exitFailed;
}

}  // namespace

int main(int argc, char** argv) {
    std::string title = "Open", filter;
    for (int i = 1; i < argc; ++i) {
        bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--title") == 0 && hasValue) title = argv[++i];
        else if (std::strcmp(argv[i], "--filter") == 0 && hasValue) filter = argv[++i];
        else return fail("usage: skylumen-open-dialog [--title TEXT] [--filter CAPTION|PATTERN...]");
    }
    // The same fixed captions and number formats as the viewer, whatever the user's locale.
    gtk_disable_setlocale();
    if (!gtk_init_check(nullptr, nullptr)) return fail("Cannot show the file dialog: the display cannot be opened.");

    GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    // The viewer's window belongs to another process and cannot be the dialog's parent: keep
    // the dialog above it instead, full screen or not.
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    addFilters(chooser, filter);
    gchar* folder = g_get_current_dir();
    gtk_file_chooser_set_current_folder(chooser, folder);
    g_free(folder);
    g_unix_fd_add(0, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), onViewerGone, dialog);

    int status = exitCancelled;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
            size_t length = std::strlen(name);
            bool written = std::fwrite(name, 1, length, stdout) == length && std::fflush(stdout) == 0;
            g_free(name);
            status = written ? exitChosen : fail("Cannot give the chosen file name to the viewer.");
        }
    }
    gtk_widget_destroy(dialog);
    return status;
}
