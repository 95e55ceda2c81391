#!/usr/bin/env python3
"""Installs the build into a temporary prefix and checks every installed file with the tool
the desktop uses for it: the programs and the dialog's helper program where the install
directories put them, the desktop entry (desktop-file-validate), the panorama file type
(update-mime-database, then xdg-mime query filetype), the thumbnailer entry, the icons and
the manual pages (man --warnings); and, after a per-user install with no other image viewer,
what the desktop offers for a JPEG (gio mime, xdg-mime query default).

Usage: install_test.py --build-dir DIR --bindir D --helperdir D --datadir D --mandir D
(the directories as CMake's GNUInstallDirs gives them, relative to the prefix).
"""
import argparse
import configparser
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

APPLICATION_ID = 'org.skylumen.Skylumen'
MIME_TYPE = 'application/x-skylumen-panorama'
MIME_NAMESPACE = '{http://www.freedesktop.org/standards/shared-mime-info}'
ICON_SIZES = (48, 128, 256)
# The environment variables by which xdg-mime picks a desktop's own query tool; without them
# it asks the shared-mime-info database through `mimetype`, which is what is checked here.
DESKTOP_VARIABLES = ('XDG_CURRENT_DESKTOP', 'DESKTOP_SESSION', 'KDE_FULL_SESSION', 'KDE_SESSION_VERSION',
                     'GNOME_DESKTOP_SESSION_ID', 'MATE_DESKTOP_SESSION_ID', 'XDG_SESSION_DESKTOP')

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def run(command, environment=None, expect_status=0):
    """Runs a command and gives (status, output, errors); a status other than the expected
    one is a failure that names the command and shows what it wrote."""
    result = subprocess.run(command, capture_output=True, text=True, env=environment)
    check(expect_status is None or result.returncode == expect_status,
          '%s: expected status %s, got %d\n%s%s' % (' '.join(command), expect_status, result.returncode,
                                                    result.stdout, result.stderr))
    return result.returncode, result.stdout, result.stderr


def read_entry(path, section):
    """A desktop-entry style file as a dict of its one group `section`."""
    parser = configparser.ConfigParser(interpolation=None, delimiters=('=',))
    parser.optionxform = str
    parser.read(path, encoding='utf-8')
    if not check(parser.has_section(section), '%s: expected a [%s] group, got %s' % (path, section, parser.sections())):
        return {}
    return dict(parser.items(section))


def png_size(path):
    with open(path, 'rb') as image:
        head = image.read(24)
    if head[:8] != b'\x89PNG\r\n\x1a\n' or head[12:16] != b'IHDR':
        return None
    return struct.unpack('>II', head[16:24])


def check_programs(prefix, directories):
    for relative in (os.path.join(directories.bindir, 'skylumen'), os.path.join(directories.bindir, 'skl'),
                     os.path.join(directories.helperdir, 'skylumen-open-dialog')):
        path = os.path.join(prefix, relative)
        check(os.path.isfile(path) and os.access(path, os.X_OK),
              'expected the program %s, got %s' % (relative, 'no such file' if not os.path.exists(path)
                                                    else 'a file that is not executable'))
    # The installed dialog program runs on its own: with no display it says so.
    helper = os.path.join(prefix, directories.helperdir, 'skylumen-open-dialog')
    if os.path.exists(helper):
        environment = dict(os.environ, DISPLAY=':4999')
        environment.pop('WAYLAND_DISPLAY', None)
        status, _, errors = run([helper, '--title', 'Open', '--filter', 'Panoramas|*.skl'], environment,
                                expect_status=None)
        expected = 'Cannot show the file dialog: the display cannot be opened.'
        check(status not in (0, 1) and expected in errors,
              'installed dialog program without a display: expected a status other than 0 and 1 and "%s", '
              'got status %d and "%s"' % (expected, status, errors.strip()))


def check_desktop_entry(prefix, directories):
    path = os.path.join(prefix, directories.datadir, 'applications', APPLICATION_ID + '.desktop')
    if not check(os.path.isfile(path), 'expected the desktop entry %s, got no such file' % path):
        return
    _, output, errors = run(['desktop-file-validate', path])
    check(output.strip() == '' and errors.strip() == '',
          'desktop-file-validate: expected no remark, got "%s"' % (output + errors).strip())
    entry = read_entry(path, 'Desktop Entry')
    expected = {'Type': 'Application', 'Name': 'Skylumen', 'Exec': 'skylumen %f', 'Icon': APPLICATION_ID,
                'Comment': 'Look around in .skl panoramas and 360° pictures (equirectangular JPEG, PNG, TIFF)',
                'MimeType': MIME_TYPE + ';image/jpeg;image/png;image/tiff;', 'Categories': 'Graphics;Viewer;', 'Terminal': 'false',
                'StartupWMClass': 'skylumen'}
    for key, value in expected.items():
        check(entry.get(key) == value, 'desktop entry %s: expected "%s", got "%s"' % (key, value, entry.get(key)))


def check_mime_type(prefix, directories, work):
    share = os.path.join(prefix, directories.datadir)
    package = os.path.join(share, 'mime', 'packages', APPLICATION_ID + '.xml')
    if not check(os.path.isfile(package), 'expected the file type package %s, got no such file' % package):
        return
    types = ElementTree.parse(package).getroot().findall(MIME_NAMESPACE + 'mime-type')
    check([t.get('type') for t in types] == [MIME_TYPE], 'file type package: expected the one type %s, got %s'
          % (MIME_TYPE, [t.get('type') for t in types]))
    if types:
        globs = [g.get('pattern') for g in types[0].findall(MIME_NAMESPACE + 'glob')]
        comment = types[0].findtext(MIME_NAMESPACE + 'comment')
        check(globs == ['*.skl'], 'file type globs: expected ["*.skl"], got %s' % globs)
        check(comment == 'Skylumen panorama', 'file type comment: expected "Skylumen panorama", got "%s"' % comment)
        check(types[0].find(MIME_NAMESPACE + 'magic') is None, 'file type: expected no magic (the format has none)')

    # A real panorama, written by the installed tool, and the same bytes under upper-case names.
    panorama = os.path.join(work, 'some.skl')
    run([os.path.join(prefix, directories.bindir, 'skl'), 'demo', '-o', panorama, '--size', '8'])
    shouted = os.path.join(work, 'SOME.SKL')
    if os.path.exists(panorama):
        shutil.copyfile(panorama, shouted)

    environment = {key: value for key, value in os.environ.items() if key not in DESKTOP_VARIABLES}
    empty = os.path.join(work, 'empty-data')
    os.makedirs(empty)
    # Without the installed database the type is not known: the query below proves the package.
    _, before, _ = run(['xdg-mime', 'query', 'filetype', panorama],
                       dict(environment, XDG_DATA_HOME=empty, XDG_DATA_DIRS='/usr/share'), expect_status=None)
    check(before.strip() != MIME_TYPE, 'expected the system alone not to know %s, got "%s"' % (MIME_TYPE, before.strip()))

    environment.update(XDG_DATA_HOME=share, XDG_DATA_DIRS=share + ':/usr/share')
    run(['update-mime-database', os.path.join(share, 'mime')], environment)
    for name in (panorama, shouted):
        _, output, _ = run(['xdg-mime', 'query', 'filetype', name], environment)
        check(output.strip() == MIME_TYPE, 'xdg-mime query filetype %s: expected "%s", got "%s"'
              % (os.path.basename(name), MIME_TYPE, output.strip()))


def check_thumbnailer(prefix, directories):
    path = os.path.join(prefix, directories.datadir, 'thumbnailers', APPLICATION_ID + '.thumbnailer')
    if not check(os.path.isfile(path), 'expected the thumbnailer entry %s, got no such file' % path):
        return
    entry = read_entry(path, 'Thumbnailer Entry')
    expected = {'Exec': 'skl thumbnail -s %s %i %o', 'MimeType': MIME_TYPE + ';', 'TryExec': 'skl'}
    for key, value in expected.items():
        check(entry.get(key) == value, 'thumbnailer %s: expected "%s", got "%s"' % (key, value, entry.get(key)))


def check_icons(prefix, directories):
    icons = os.path.join(prefix, directories.datadir, 'icons', 'hicolor')
    for size in ICON_SIZES:
        path = os.path.join(icons, '%dx%d' % (size, size), 'apps', APPLICATION_ID + '.png')
        if check(os.path.isfile(path), 'expected the icon %s, got no such file' % path):
            got = png_size(path)
            check(got == (size, size), 'icon %s: expected a PNG of %dx%d, got %s' % (path, size, size, got))
    path = os.path.join(icons, 'scalable', 'apps', APPLICATION_ID + '.svg')
    if check(os.path.isfile(path), 'expected the scalable icon %s, got no such file' % path):
        root = ElementTree.parse(path).getroot()
        check(root.tag == '{http://www.w3.org/2000/svg}svg', 'scalable icon: expected an svg root, got %s' % root.tag)


def rendered_man_page(path):
    """The page as man shows it, with no warning from the formatter."""
    environment = dict(os.environ, MANWIDTH='100', MAN_KEEP_FORMATTING='')
    _, output, errors = run(['man', '--warnings', '-l', path], environment)
    check(errors.strip() == '', 'man --warnings -l %s: expected no warning, got "%s"' % (path, errors.strip()))
    return output


def check_man_pages(prefix, directories):
    pages = {}
    for name in ('skylumen', 'skl'):
        path = os.path.join(prefix, directories.mandir, 'man1', name + '.1')
        if not check(os.path.isfile(path), 'expected the manual page %s, got no such file' % path):
            continue
        text = rendered_man_page(path)
        pages[name] = text
        for section in ('NAME', 'SYNOPSIS', 'DESCRIPTION', 'FILES', 'EXIT STATUS', 'EXAMPLES'):
            check(re.search(r'^%s$' % section, text, re.MULTILINE),
                  'manual page %s: expected a %s section, got none' % (name, section))
        # Both pages speak of both kinds of panorama, from their NAME line on.
        with open(path, encoding='utf-8') as page:
            source = page.read()
        name_line = re.search(r'^\.SH NAME\n(.*)$', source, re.MULTILINE)
        name_line = name_line.group(1) if name_line else ''
        check('.skl panoramas and 360\\(de pictures' in name_line,
              'manual page %s: expected the NAME line to name .skl panoramas and 360° pictures, got "%s"' % (name, name_line))
        check('equirectangular JPEG, PNG or TIFF' in ' '.join(source.split()),
              'manual page %s: expected "equirectangular JPEG, PNG or TIFF" in its text, got none' % name)
    if 'skl' in pages:
        # Each command and option the installed tool names in its usage has its place in skl(1).
        _, usage, _ = run([os.path.join(prefix, directories.bindir, 'skl'), '--help'])
        commands = sorted(set(re.findall(r'skl ([a-z][a-z-]*)', usage)))
        check(commands, 'skl --help: expected a list of commands, got "%s"' % usage)
        for command in commands:
            check(re.search(r'^ +%s ' % re.escape(command), pages['skl'], re.MULTILINE),
                  'skl(1): expected an entry for the command "%s", got none' % command)
            _, help_text, _ = run([os.path.join(prefix, directories.bindir, 'skl'), command, '--help'])
            for option in sorted(set(re.findall(r'(--[a-z][a-z-]*)', help_text))):
                check(option in pages['skl'], 'skl(1): expected the option %s of "%s", got none' % (option, command))


def gio_applications(output, heading):
    """The desktop ids gio mime lists under `heading` ("Recommended applications")."""
    listed, inside = [], False
    for line in output.splitlines():
        if not line.startswith('\t'):
            inside = line.strip() == heading + ':'
        elif inside:
            listed.append(line.strip())
    return listed


def check_open_with(prefix, directories, work):
    """A per-user install (the prefix as XDG_DATA_HOME, the desktop database made as a user makes
    it) with no other image viewer: Skylumen is offered for JPEG files ("Open with"). No standard
    way lets an application be offered for a type without being the default where nothing names
    one, so it is then the default; once the user names another viewer the default, that one
    opens JPEG files and Skylumen is still offered. README (Install) says so."""
    share = os.path.join(prefix, directories.datadir)
    system_data = os.path.join(work, 'system-data')
    other = os.path.join(system_data, 'applications')
    config = os.path.join(work, 'config')
    for folder in (other, config):
        os.makedirs(folder)
    environment = {key: value for key, value in os.environ.items() if key not in DESKTOP_VARIABLES}
    # gio offers only applications whose program is found on the PATH.
    environment.update(PATH=os.path.join(prefix, directories.bindir) + os.pathsep + environment.get('PATH', ''),
                       XDG_DATA_HOME=share, XDG_DATA_DIRS=system_data, XDG_CONFIG_HOME=config, XDG_CONFIG_DIRS=config)
    entry = APPLICATION_ID + '.desktop'
    run(['update-desktop-database', os.path.join(share, 'applications')], environment)

    def answers():
        _, gio, _ = run(['gio', 'mime', 'image/jpeg'], environment)
        _, xdg, _ = run(['xdg-mime', 'query', 'default', 'image/jpeg'], environment)
        default = re.search(r'^Default application for .image/jpeg.: (\S+)$', gio, re.MULTILINE)
        return (default.group(1) if default else None), xdg.strip(), gio_applications(gio, 'Recommended applications')

    gio_default, xdg_default, offered = answers()
    check(entry in offered, 'gio mime image/jpeg after the install: expected %s offered, got %s' % (entry, offered))
    check((gio_default, xdg_default) == (entry, entry),
          'with no other image viewer and no default named: expected gio and xdg-mime to answer %s, got %s and %s'
          % (entry, gio_default, xdg_default))

    # Another viewer, installed for the system, which the user makes the default.
    with open(os.path.join(other, 'other-viewer.desktop'), 'w', encoding='utf-8') as viewer:
        viewer.write('[Desktop Entry]\nType=Application\nName=Other viewer\nExec=true %f\nMimeType=image/jpeg;\n')
    run(['update-desktop-database', other], environment)
    run(['xdg-mime', 'default', 'other-viewer.desktop', 'image/jpeg'], environment)
    gio_default, xdg_default, offered = answers()
    check((gio_default, xdg_default) == ('other-viewer.desktop', 'other-viewer.desktop'),
          'with another viewer named the default: expected gio and xdg-mime to answer other-viewer.desktop, got %s and %s'
          % (gio_default, xdg_default))
    check(entry in offered, 'with another viewer the default: expected %s still offered, got %s' % (entry, offered))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ('build-dir', 'bindir', 'helperdir', 'datadir', 'mandir'):
        parser.add_argument('--' + name, required=True)
    directories = parser.parse_args()
    for tool in ('cmake', 'desktop-file-validate', 'update-mime-database', 'update-desktop-database', 'xdg-mime',
                 'mimetype', 'gio', 'man'):
        if shutil.which(tool) is None:
            print('install test: the tool %s is missing (scripts/setup.sh installs it)' % tool)
            return 1

    with tempfile.TemporaryDirectory(prefix='skylumen-install-') as work:
        prefix = os.path.join(work, 'prefix')
        status, _, _ = run(['cmake', '--install', directories.build_dir, '--prefix', prefix])
        if status == 0:
            check_programs(prefix, directories)
            check_desktop_entry(prefix, directories)
            check_mime_type(prefix, directories, work)
            check_thumbnailer(prefix, directories)
            check_icons(prefix, directories)
            check_man_pages(prefix, directories)
            check_open_with(prefix, directories, work)

    for failure in failures:
        print('FAILED: ' + failure)
    if failures:
        return 1
    print('installed files all pass their checks')
    return 0


if __name__ == '__main__':
    sys.exit(main())
