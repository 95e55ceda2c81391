"""Drops files on an X window as a drag source of the XDND protocol (version 5) does, so that
a test can drop without a pointer drag: XdndEnter with text/uri-list, XdndPosition, then on the
target's XdndStatus an XdndDrop; the target's request for the selection is answered with the
file URIs, and the helper ends when the target sends XdndFinished.

    python3 xdnd_drop.py WINDOW_ID PATH...

Exit status 0 when the target accepted and finished the drop, 1 (with the reason on standard
error) when it refused, did not answer within the timeout, or the window does not exist."""

import os
import sys
import time
import urllib.parse

from Xlib import X, Xatom, display, error, protocol

TIMEOUT = 60.0


def uri_list(paths):
    return "".join("file://" + urllib.parse.quote(os.fsencode(os.path.abspath(path))) + "\r\n"
                   for path in paths).encode("utf-8")


def find_aware(connection, window, atom):
    """The window that carries XdndAware: the given one or one of its descendants."""
    if window.get_full_property(atom, X.AnyPropertyType) is not None:
        return window
    for child in window.query_tree().children:
        found = find_aware(connection, child, atom)
        if found is not None:
            return found
    return None


def main(arguments):
    if len(arguments) < 2:
        print("usage: xdnd_drop.py WINDOW_ID PATH...", file=sys.stderr)
        return 2
    connection = display.Display()
    atom = lambda name: connection.intern_atom(name)
    aware_atom, uri_type, selection = atom("XdndAware"), atom("text/uri-list"), atom("XdndSelection")
    messages = {name: atom(name) for name in ("XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop", "XdndFinished",
                                              "XdndActionCopy", "XdndLeave")}
    try:
        target = find_aware(connection, connection.create_resource_object("window", int(arguments[0], 0)), aware_atom)
    except error.BadWindow:
        print("xdnd_drop: no window %s" % arguments[0], file=sys.stderr)
        return 1
    if target is None:
        print("xdnd_drop: window %s takes no drops (no XdndAware)" % arguments[0], file=sys.stderr)
        return 1
    data = uri_list(arguments[1:])
    screen = connection.screen()
    source = screen.root.create_window(0, 0, 1, 1, 0, screen.root_depth, event_mask=X.PropertyChangeMask)
    source.set_selection_owner(selection, X.CurrentTime)
    if connection.get_selection_owner(selection) != source:
        print("xdnd_drop: cannot own the XdndSelection", file=sys.stderr)
        return 1

    def send(name, values):
        event = protocol.event.ClientMessage(window=target, client_type=messages[name],
                                             data=(32, [source.id] + values + [0] * (4 - len(values))))
        target.send_event(event, event_mask=0)
        connection.flush()

    geometry = target.get_geometry()
    origin = target.translate_coords(screen.root, geometry.width // 2, geometry.height // 2)
    send("XdndEnter", [5 << 24, uri_type, 0, 0])
    send("XdndPosition", [0, (origin.x << 16) | origin.y, X.CurrentTime, messages["XdndActionCopy"]])
    dropped = False
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        if not connection.pending_events():
            time.sleep(0.02)
            continue
        event = connection.next_event()
        if event.type == X.ClientMessage and event.client_type == messages["XdndStatus"] and not dropped:
            if not event.data[1][1] & 1:
                send("XdndLeave", [])
                print("xdnd_drop: the window refused the drop", file=sys.stderr)
                return 1
            send("XdndDrop", [0, X.CurrentTime])
            dropped = True
        elif event.type == X.SelectionRequest:
            requestor, property = event.requestor, event.property or event.target
            if event.target == uri_type:
                requestor.change_property(property, uri_type, 8, data)
            else:
                property = X.NONE
            reply = protocol.event.SelectionNotify(time=event.time, requestor=requestor, selection=event.selection,
                                                   target=event.target, property=property)
            requestor.send_event(reply)
            connection.flush()
        elif event.type == X.ClientMessage and event.client_type == messages["XdndFinished"]:
            return 0
    print("xdnd_drop: no %s from the window within %.0f s" % ("XdndFinished" if dropped else "XdndStatus", TIMEOUT),
          file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
