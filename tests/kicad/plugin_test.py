#!/usr/bin/python3
"""The KiCad plugin against KiCad itself.

1. The package: metadata.json by the content manager's rules, the zip's
   layout, the converters in it (the Linux one static).
2. Unpacked where the content manager puts a third-party plugin and loaded
   through pcbnew.LoadPlugins: it imports without error.
3. The plugin's job, driven without the dialog, on every demo board, for
   GRBL, LinuxCNC and the plain list, front and back: every round hole of
   the board drilled at its place, and the programs byte for byte those of
   the command line on the drill files the plugin wrote.

Usage: /usr/bin/python3 tests/kicad/plugin_test.py --package ZIP
           --program QUENLITH [--demos DIR]
Exits 0 when everything holds, 1 otherwise, saying what failed.
"""

import argparse
import glob
import importlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

import pcbnew

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drill_matrix  # noqa: E402  (holes_of, program_holes)

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))
TOLERANCE_MM = 0.003
REQUIRED = ('$schema', 'name', 'description', 'description_full',
            'identifier', 'type', 'author', 'maintainer', 'license',
            'resources', 'versions')
failures = []


def fail(text):
    failures.append(text)
    print('FAIL: ' + text)


def project_version():
    with open(os.path.join(SOURCE, 'CMakeLists.txt')) as cmake:
        return re.search(r'project\(Quenlith VERSION ([0-9.]+)',
                         cmake.read()).group(1)


def check_package(path):
    with zipfile.ZipFile(path) as package:
        names = set(package.namelist())
        meta = json.loads(package.read('metadata.json'))
        linux = package.getinfo('plugins/bin/linux-x86_64/quenlith')
    for key in REQUIRED:
        if key not in meta:
            fail('metadata.json has no %s' % key)
    if meta.get('$schema') != 'https://go.kicad.org/pcm/schemas/v1':
        fail('metadata.json: $schema %r' % meta.get('$schema'))
    if not re.fullmatch(r'[a-z0-9]+(\.[a-z0-9_-]+)+', meta['identifier']):
        fail('identifier %r is not reverse-DNS in lower case'
             % meta['identifier'])
    if meta['type'] != 'plugin' or '\n' in meta['description']:
        fail('type or one-line description')
    for person in ('author', 'maintainer'):
        if not meta[person].get('name') or not meta[person].get('contact'):
            fail('%s needs a name and a contact' % person)
    version = meta['versions'][0]
    if (version.get('version') != project_version() or
            version.get('status') != 'stable' or
            version.get('kicad_version') != '6.0'):
        fail('versions[0] %r' % version)
    for required in ('metadata.json', 'plugins/__init__.py',
                     'plugins/icon.png', 'resources/icon.png',
                     'plugins/bin/linux-x86_64/quenlith',
                     'plugins/bin/windows-x86_64/Quenlith.exe'):
        if required not in names:
            fail('the package lacks ' + required)
    stray = [n for n in names if not n.startswith(
        ('metadata.json', 'plugins/', 'resources/'))]
    if stray:
        fail('files outside the layout: %s' % stray)
    if (linux.external_attr >> 16) & 0o111 == 0:
        fail('the Linux converter is not executable in the zip')
    return meta


def unpack(path, user_folder, identifier):
    """As the content manager does: plugins/ under 3rdparty/plugins/<id>,
    resources/ under 3rdparty/resources/<id>."""
    folder = identifier.replace('.', '_')
    plugin = os.path.join(user_folder, '3rdparty', 'plugins', folder)
    with zipfile.ZipFile(path) as package:
        for info in package.infolist():
            if info.filename.startswith('plugins/') and not info.is_dir():
                target = os.path.join(plugin, info.filename[len('plugins/'):])
                os.makedirs(os.path.dirname(target), exist_ok=True)
                with open(target, 'wb') as out:
                    out.write(package.read(info))  # no mode: as a zip loses it
    return plugin, folder


def check_loads(user_folder, module):
    pcbnew.LoadPlugins(thirdpartypath=os.path.join(user_folder, '3rdparty',
                                                   'plugins'))
    if module not in sys.modules:
        fail('LoadPlugins did not import %s (%s)' % (
            module, getattr(pcbnew, 'FULL_BACK_TRACE', '')))
    traces = getattr(pcbnew, 'FULL_BACK_TRACE', '') or ''
    if module in traces:
        fail('the plugin failed to load:\n' + traces)
    return importlib.import_module(module + '.quenlith_job')


def command_line(program, drill_files, settings, job, board, out):
    """The same job as options, as a user would type them."""
    arguments = [program, '-i' + drill_files[0]]
    arguments += ['--add=' + f for f in drill_files[1:]]
    arguments += ['--machine=' + settings.machine, '--units=mm',
                  '-z%g' % settings.depth, '-Z%g' % settings.safe_z,
                  '--slots=' + settings.slots, '-o' + out]
    if settings.machine != 'generic':
        arguments += ['--feed=%g' % settings.feed,
                      '--spindle=%s' % settings.spindle]
    else:
        arguments += ['-t']
    if settings.side == 'back':
        arguments += ['--mirror=x', '--mirror-axis=%.6f'
                      % job.mirror_axis_mm(board, settings)]
        if settings.alignment_pins:
            arguments += ['--alignment-holes=%g' % settings.alignment_pins]
    return subprocess.run(arguments, capture_output=True, text=True)


def expected_holes(board, job, settings):
    """Round holes in the drill files' millimetres, Y up from the origin,
    X mirrored for the back."""
    x0, y0 = job.writer_origin(board, settings.origin)
    holes = [((x * 1e6 - x0) / 1e6, -(y * 1e6 - y0) / 1e6)
             for x, y, _, oval in drill_matrix.holes_of(board) if not oval]
    if settings.side == 'back':
        axis = job.mirror_axis_mm(board, settings)
        holes = [(2 * axis - x, y) for x, y in holes]
    return holes


def drilled_holes(text):
    """The holes a program drills: a G0 X Y that a plunge follows, and
    every X Y of a canned drilling cycle (G81, G82, G83 until G80)."""
    holes = drill_matrix.program_holes(text)
    cycle = False
    x = y = None
    for line in text.splitlines():
        if re.search(r'\bG8[123]\b', line):
            cycle = True
        if re.search(r'\bG80\b', line):
            cycle = False
            continue
        if not cycle:
            continue
        xs = re.search(r'X(-?[\d.]+)', line)
        ys = re.search(r'Y(-?[\d.]+)', line)
        if xs or ys:
            x = float(xs.group(1)) if xs else x
            y = float(ys.group(1)) if ys else y
            holes.append((x, y))
    return holes


def all_drilled(expected, drilled, extra=0):
    """'' when every expected hole is drilled once at its place and
    `extra` more (the alignment pins) are drilled besides; else why not."""
    left = list(drilled)
    for x, y in expected:
        near = [i for i, (a, b) in enumerate(left)
                if abs(a - x) <= TOLERANCE_MM and abs(b - y) <= TOLERANCE_MM]
        if not near:
            return 'no hole at %.3f, %.3f' % (x, y)
        left.pop(near[0])
    if len(left) != extra:
        return '%d holes drilled where the board has none' % (len(left) - extra)
    return ''


def sizes_of(board):
    """The board's round holes per drill size (mm, two decimals)."""
    sizes = {}
    for pad in board.GetPads():
        size = pad.GetDrillSize()
        if size.x > 0 and size.x == size.y:
            key = round(size.x / 1e6, 2)
            sizes[key] = sizes.get(key, 0) + 1
    for track in board.GetTracks():
        if track.GetClass() == 'PCB_VIA':
            key = round(track.GetDrillValue() / 1e6, 2)
            sizes[key] = sizes.get(key, 0) + 1
    return sizes


def sizes_drilled(report, board_sizes):
    """The holes per bit size the report says the program drills. A board
    of one size is drilled without tool changes, with no size said: it is
    the board's one size."""
    sizes = {}
    for tool in report['tools']:
        if tool['holes'] == 0:
            continue  # its slots are skipped
        if tool['diameter'] is None:
            key = (next(iter(board_sizes)) if len(board_sizes) == 1
                   else 'no size')
        else:
            key = round(tool['diameter'], 2)
        sizes[key] = sizes.get(key, 0) + tool['holes']
    return sizes


def check_remembered(job, board_path):
    """The dialog starts from the job kept beside the board: every setting
    a job wrote to the machine file is read back."""
    board = pcbnew.LoadBoard(board_path)
    kept = job.JobSettings(machine='linuxcnc', depth=-1.7, side='back',
                           slots='mill', origin='drill-origin', refine=True,
                           more={'cycle': 'peck', 'peck': '0.5'})
    with tempfile.TemporaryDirectory() as work:
        board_file = os.path.join(work, os.path.basename(board_path))
        try:
            job.run_job(board, kept, board_file)
        except job.JobError as error:
            fail('the remembered job failed: %s' % error)
            return
        back = job.remembered_settings(board_file)
    for field in ('machine', 'units', 'depth', 'safe_z', 'feed', 'side',
                  'slots', 'origin', 'refine', 'more'):
        if getattr(back, field) != getattr(kept, field):
            fail('the job kept beside the board gives %s %r, not %r'
                 % (field, getattr(back, field), getattr(kept, field)))


def check_failed_job(job, board_path):
    """A job the converter refuses is said in words with what to do, and
    leaves nothing beside the board."""
    board = pcbnew.LoadBoard(board_path)
    settings = job.JobSettings(more={'work-area': '10,10'})
    with tempfile.TemporaryDirectory() as work:
        board_file = os.path.join(work, os.path.basename(board_path))
        try:
            job.run_job(board, settings, board_file)
            fail('a board larger than the work area was drilled')
        except job.JobError as error:
            if 'work area' not in str(error) or 'origin' not in str(error):
                fail('the refusal does not say what to do: %s' % error)
        if os.listdir(work):
            fail('a failed job left %s beside the board' % os.listdir(work))


def check_jobs(job, program, demos):
    boards = sorted(glob.glob(os.path.join(demos, '**', '*.kicad_pcb'),
                              recursive=True))
    timings = []
    runs = 0
    for path in boards:
        started = time.monotonic()
        board = pcbnew.LoadBoard(path)
        loaded = time.monotonic() - started
        name = os.path.basename(path)
        if not drill_matrix.holes_of(board):
            continue
        with tempfile.TemporaryDirectory() as work:
            board_file = os.path.join(work, name)
            for machine in ('grbl', 'linuxcnc', 'generic'):
                for side in ('front', 'back'):
                    # Slots are drilled as rows by default, and not here:
                    # every hole the program drills is then one of the
                    # board's round holes, or a pin of the back side.
                    settings = job.JobSettings(
                        machine=machine, side=side, slots='skip',
                        alignment_pins=3.0 if side == 'back' else None)
                    begun = time.monotonic()
                    try:
                        result = job.run_job(board, settings, board_file)
                    except job.JobError as error:
                        fail('%s %s %s: %s' % (name, machine, side, error))
                        continue
                    timings.append((time.monotonic() - begun + loaded, name))
                    runs += 1
                    program_file = os.path.join(work, name[:-len('.kicad_pcb')]
                                                + '.nc')
                    made = open(program_file, 'rb').read()
                    typed = os.path.join(work, 'typed.nc')
                    run = command_line(program, result.drill_files, settings,
                                       job, board, typed)
                    if run.returncode != 0:
                        fail('%s: the command line failed: %s' % (name,
                                                                  run.stdout))
                    elif open(typed, 'rb').read() != made:
                        fail('%s %s %s: the plugin\'s program differs from '
                             'the command line\'s' % (name, machine, side))
                    pins = 2 if side == 'back' else 0
                    why = all_drilled(
                        expected_holes(board, job, settings),
                        drilled_holes(made.decode()), pins)
                    if why:
                        fail('%s %s %s: %s' % (name, machine, side, why))
                    drilled = sizes_drilled(result.report, sizes_of(board))
                    if pins:
                        drilled[3.0] = drilled.get(3.0, 0) - pins
                        if drilled[3.0] == 0:
                            del drilled[3.0]
                    if drilled != sizes_of(board):
                        fail('%s %s %s: holes per size %s, the board has %s'
                             % (name, machine, side, drilled,
                                sizes_of(board)))
    timings.sort()
    print('plugin jobs: %d runs on %d boards; the slowest, from loading the '
          'board to the saved program: %.2f s (%s)' % (
              runs, len(boards), timings[-1][0], timings[-1][1]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--package', required=True)
    parser.add_argument('--program', required=True)
    parser.add_argument('--demos', default='/usr/share/kicad/demos')
    args = parser.parse_args()
    meta = check_package(args.package)
    with tempfile.TemporaryDirectory() as user_folder:
        plugin, module = unpack(args.package, user_folder, meta['identifier'])
        job = check_loads(user_folder, module)
        if job.packaged_converter() is None:
            fail('the plugin does not find its own converter')
        elif not os.access(job.packaged_converter(), os.X_OK):
            fail('the packaged converter was not made executable')
        linked = subprocess.run(['ldd', job.packaged_converter()],
                                capture_output=True, text=True).stdout
        if 'libstdc++' in linked:
            fail('the packaged Linux converter needs libstdc++')
        check_jobs(job, os.path.abspath(args.program), args.demos)
        sample = os.path.join(args.demos, 'pic_programmer',
                              'pic_programmer.kicad_pcb')
        check_remembered(job, sample)
        check_failed_job(job, sample)
    print('%d failures' % len(failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
