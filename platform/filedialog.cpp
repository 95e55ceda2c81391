// The open dialog as a GTK3 file chooser. GTK is started on first use only, and without
// touching the process locale.
#include "platform/filedialog.h"
#include <gtk/gtk.h>
#include <stdexcept>
#include <vector>

namespace platform {
namespace {

void ensureGtk() {
    static bool ready = false;
    if (ready) return;
    gtk_disable_setlocale();
    if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("Cannot show the file dialog: the display cannot be opened.");
    ready = true;
}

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

}  // namespace

bool OpenDialog::Execute() {
    ensureGtk();
    GtkWidget* dialog = gtk_file_chooser_dialog_new(Title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    // The viewer's window is not a GTK window and cannot be the dialog's parent: keep the
    // dialog above it instead, full screen or not.
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    addFilters(chooser, Filter);
    gchar* folder = g_get_current_dir();
    gtk_file_chooser_set_current_folder(chooser, folder);
    g_free(folder);

    bool chosen = false;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
            FileName = name;
            g_free(name);
            chosen = true;
        }
    }
    gtk_widget_destroy(dialog);
    // Let GTK finish taking the dialog off the screen before the viewer draws again.
    while (gtk_events_pending()) gtk_main_iteration();
    return chosen;
}

}  // namespace platform
