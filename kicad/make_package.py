#!/usr/bin/env python3
"""Builds the package for KiCad's Plugin and Content Manager: a zip of
metadata.json, plugins/ (the plugin, its toolbar icon and the converters
for Linux x86-64 and Windows) and resources/icon.png, as KiCad's add-on
documentation lays it out. The version is the project's (CMakeLists.txt).

Usage: kicad/make_package.py --linux BUILD/quenlith --windows BUILD/Quenlith.exe
           --out quenlith-kicad-VERSION.zip
The icons are drawn from web/icon.svg with rsvg-convert.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import zipfile

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
IDENTIFIER = 'org.quenlith.drill'
PLUGIN_FILES = ('__init__.py', 'quenlith_job.py', 'quenlith_dialog.py')


def project_version():
    with open(os.path.join(SOURCE, 'CMakeLists.txt')) as cmake:
        match = re.search(r'project\(Quenlith VERSION ([0-9.]+)', cmake.read())
    return match.group(1)


def metadata(version):
    return {
        '$schema': 'https://go.kicad.org/pcm/schemas/v1',
        'name': 'Quenlith drilling',
        'description': 'Drill files and G-code for CNC drills in one click',
        'description_full': (
            'Writes the board\'s drill files in a form that cannot be '
            'misread and converts them into the program a CNC drill runs: '
            'GRBL routers, LinuxCNC mills or a plain list of moves, with '
            'ordered routes, bits, slots and two-sided boards. The job is '
            'kept beside the board as a machine file, so that '
            '"quenlith --config=<board>.quenlith.cfg" repeats it.'),
        'identifier': IDENTIFIER,
        'type': 'plugin',
        'author': {'name': 'The Quenlith developers',
                   'contact': {'web': 'https://quenlith.org/'}},
        'maintainer': {'name': 'The Quenlith developers',
                       'contact': {'email': 'maintainers@quenlith.org'}},
        'license': 'MIT',
        'resources': {'homepage': 'https://quenlith.org/'},
        'versions': [{'version': version, 'status': 'stable',
                      'kicad_version': '6.0'}],
    }


def icon(size, out):
    subprocess.run(['rsvg-convert', '-w', str(size), '-h', str(size), '-o',
                    out, os.path.join(SOURCE, 'web', 'icon.svg')], check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--linux', required=True)
    parser.add_argument('--windows', required=True)
    parser.add_argument('--out', required=True)
    args = parser.parse_args()
    version = project_version()
    with tempfile.TemporaryDirectory() as work, \
            zipfile.ZipFile(args.out, 'w', zipfile.ZIP_DEFLATED) as package:
        package.writestr('metadata.json',
                         json.dumps(metadata(version), indent=2) + '\n')
        for name in PLUGIN_FILES:
            package.write(os.path.join(SOURCE, 'kicad', 'plugin', name),
                          'plugins/' + name)
        icon(24, os.path.join(work, 'icon24.png'))
        icon(64, os.path.join(work, 'icon64.png'))
        package.write(os.path.join(work, 'icon24.png'), 'plugins/icon.png')
        package.write(os.path.join(work, 'icon64.png'), 'resources/icon.png')
        linux = zipfile.ZipInfo('plugins/bin/linux-x86_64/quenlith')
        linux.external_attr = 0o755 << 16
        linux.compress_type = zipfile.ZIP_DEFLATED
        with open(args.linux, 'rb') as binary:
            package.writestr(linux, binary.read())
        package.write(args.windows, 'plugins/bin/windows-x86_64/Quenlith.exe')
    print(args.out)
    return 0


if __name__ == '__main__':
    sys.exit(main())
