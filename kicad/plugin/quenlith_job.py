"""The plugin's job, without any window: a board in, its drill files, a
machine file and the programs beside it out.

The board's own EXCELLON_WRITER writes the drill files in a form that
cannot be misread (millimetres, decimal point, full header, ovals as
routes), already in machine coordinates (the origin chosen is the
writer's offset). The converter then runs on the machine file that names
them, so that `quenlith --config=<board>.quenlith.cfg` beside the board
repeats the job from the command line. The converter's own commit puts
the outputs in place, all old or all new.

Works with KiCad 6, 7 and 8; pcbnew is imported by the caller's KiCad.
"""

import glob
import json
import os
import platform
import shutil
import stat
import subprocess
import tempfile

import pcbnew

NM_PER_MM = 1e6

# The machines a job is for: the converter's --machine, and what a job
# of each needs besides.
MACHINES = ('grbl', 'linuxcnc', 'generic')
SIDES = ('front', 'back')
SLOT_MODES = ('drill', 'mill', 'skip')
ORIGINS = ('drill-origin', 'lower-left', 'page')


class JobSettings:
    """What a drilling job needs up front; `more` holds any other machine
    file key (name without "--" -> value, or None for a switch)."""

    def __init__(self, machine='grbl', units='mm', depth=-1.8, safe_z=3.0,
                 feed=120.0,
                 spindle=10000, bit_file=None, side='front', slots='drill',
                 origin='lower-left', refine=False, converter=None,
                 alignment_pins=None, more=None):
        self.machine = machine
        self.units = units
        self.depth = depth
        self.safe_z = safe_z
        self.feed = feed
        self.spindle = spindle
        self.bit_file = bit_file
        self.side = side
        self.slots = slots
        self.origin = origin
        self.refine = refine
        self.converter = converter
        # The back side's alignment pins: their diameter in mm, or None.
        self.alignment_pins = alignment_pins
        self.more = dict(more or {})


class JobError(Exception):
    """A job that could not run, in words a user acts on."""


class JobResult:
    """What a run made and said: the files saved, the report's JSON, and
    every warning (the JSON holds them all)."""

    def __init__(self, report, files, drill_files, machine_file):
        self.report = report
        self.files = files
        self.drill_files = drill_files
        self.machine_file = machine_file

    @property
    def warnings(self):
        return self.report.get('warnings', [])


def plugin_folder():
    return os.path.dirname(os.path.abspath(__file__))


def packaged_converter():
    """The converter shipped in the package for this system, or None."""
    system = platform.system()
    machine = platform.machine().lower()
    if system == 'Linux' and machine in ('x86_64', 'amd64'):
        name = os.path.join('linux-x86_64', 'quenlith')
    elif system == 'Windows':
        name = os.path.join('windows-x86_64', 'Quenlith.exe')
    else:
        return None
    path = os.path.join(plugin_folder(), 'bin', name)
    if not os.path.isfile(path):
        return None
    # A zip may lose the executable bit on the way.
    if system != 'Windows' and not os.access(path, os.X_OK):
        mode = os.stat(path).st_mode
        os.chmod(path, mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    return path


def find_converter(settings):
    """The converter to run: the path set in the dialog, else the one in
    the package, else quenlith on PATH."""
    if settings.converter:
        if not os.path.isfile(settings.converter):
            raise JobError('The converter set in the dialog, %s, does not '
                           'exist: choose the quenlith program, or leave the '
                           'field empty to use the one in the package.'
                           % settings.converter)
        return settings.converter
    found = packaged_converter() or shutil.which('quenlith')
    if not found:
        raise JobError('No converter was found: the package holds none for '
                       'this system and quenlith is not on PATH. Install '
                       'quenlith, or set its path in the dialog.')
    return found


def kicad_point(x, y):
    """A point as this KiCad's writer takes it: wxPoint in 6, VECTOR2I in
    7 and 8."""
    if hasattr(pcbnew, 'wxPoint') and pcbnew.Version().startswith('6.'):
        return pcbnew.wxPoint(int(x), int(y))
    return pcbnew.VECTOR2I(int(x), int(y))


def board_outline(board):
    """(left, top, right, bottom) of the Edge.Cuts outline, in nm."""
    box = board.GetBoardEdgesBoundingBox()
    return box.GetLeft(), box.GetTop(), box.GetRight(), box.GetBottom()


def writer_origin(board, origin):
    """Where X0 Y0 of the drill files lies on the board, in nm: the drill
    (auxiliary) origin, the lower-left corner of the outline, or the
    page's corner."""
    if origin == 'drill-origin':
        at = board.GetDesignSettings().GetAuxOrigin()
        return at.x, at.y
    if origin == 'lower-left':
        left, _, _, bottom = board_outline(board)
        return left, bottom
    if origin == 'page':
        return 0, 0
    raise JobError('Unknown origin %r: choose one of %s.'
                   % (origin, ', '.join(ORIGINS)))


def holes_in_file(path):
    with open(path, errors='replace') as text:
        return any(line.startswith(('X', 'Y')) or 'X' in line[:3]
                   for line in text if not line.startswith(';'))


def write_drill_files(board, folder, origin):
    """The plated and non-plated files in `folder`, as the converter reads
    them best; a non-plated file without holes is not kept. Returns their
    paths, the plated one first."""
    writer = pcbnew.EXCELLON_WRITER(board)
    writer.SetFormat(True, pcbnew.EXCELLON_WRITER.DECIMAL_FORMAT, 3, 3)
    x, y = writer_origin(board, origin)
    writer.SetOptions(False, False, kicad_point(x, y), False)
    writer.SetRouteModeForOvalHoles(True)
    writer.CreateDrillandMapFilesSet(folder, True, False)
    files = sorted(glob.glob(os.path.join(folder, '*.drl')),
                   key=lambda path: path.endswith('-NPTH.drl'))
    kept = [path for path in files
            if not path.endswith('-NPTH.drl') or holes_in_file(path)]
    if not kept or not any(holes_in_file(path) for path in kept):
        raise JobError('The board has no drilled holes: no pad or via '
                       'has a drill size.')
    return kept


def board_paths(board_file):
    """The names the job keeps beside the board."""
    folder = os.path.dirname(os.path.abspath(board_file))
    stem = os.path.splitext(os.path.basename(board_file))[0]
    at = lambda suffix: os.path.join(folder, stem + suffix)
    return {
        'folder': folder,
        'pth': at('-PTH.drl'),
        'npth': at('-NPTH.drl'),
        'config': at('.quenlith.cfg'),
        'program': at('.nc'),
        'tool_table': at('.tbl'),
        'preview': at('-drill.svg'),
    }


def mirror_axis_mm(board, settings):
    """For the back side: the middle of the outline, in the drill files'
    X, so that the flipped board stays where the front one was."""
    left, _, right, _ = board_outline(board)
    x0, _ = writer_origin(board, settings.origin)
    return ((left + right) / 2 - x0) / NM_PER_MM


# The keys the dialog has fields for; the job writes them itself.
OWN_KEYS = ('input', 'add', 'machine', 'units', 'depth', 'safe-z', 'feed',
            'spindle', 'bit-file', 'slots', 'mirror', 'mirror-axis', 'refine',
            'alignment-holes', 'tool-changes')
ORIGIN_NOTE = '# origin of the drill files: '


def remembered_settings(board_file):
    """The settings of the last job beside `board_file` (its machine
    file), or the defaults where there is none."""
    settings = JobSettings()
    path = board_paths(board_file)['config']
    if not os.path.isfile(path):
        return settings
    numbers = {'depth': 'depth', 'safe-z': 'safe_z', 'feed': 'feed'}
    with open(path, errors='replace') as text:
        for line in text:
            if line.startswith(ORIGIN_NOTE):
                origin = line[len(ORIGIN_NOTE):].strip()
                settings.origin = origin if origin in ORIGINS else 'lower-left'
                continue
            line = line.split('#')[0].strip()
            if not line:
                continue
            key, equals, value = (part.strip() for part in line.partition('='))
            try:
                if key in numbers:
                    setattr(settings, numbers[key], float(value))
                elif key == 'machine' and value in MACHINES:
                    settings.machine = value
                elif key == 'units' and value in ('mm', 'inch'):
                    settings.units = value
                elif key == 'spindle':
                    settings.spindle = value
                elif key == 'bit-file':
                    settings.bit_file = value
                elif key == 'slots' and value in SLOT_MODES:
                    settings.slots = value
                elif key == 'mirror':
                    settings.side = 'back'
                elif key == 'refine':
                    settings.refine = True
                elif key == 'alignment-holes':
                    settings.alignment_pins = float(value)
                elif key not in OWN_KEYS:
                    settings.more[key] = value if equals else None
            except ValueError:
                continue  # a number edited by hand into words: the default
    return settings


def machine_file_lines(board, settings, drill_names):
    """The job as machine file lines: the drill files (beside the machine
    file), the machine and its numbers, and every further key."""
    lines = ['# Quenlith job written by the KiCad plugin',
             ORIGIN_NOTE + settings.origin,
             'input = ' + drill_names[0]]
    lines += ['add = ' + name for name in drill_names[1:]]
    lines += ['machine = ' + settings.machine, 'units = ' + settings.units,
              'depth = %g' % settings.depth, 'safe-z = %g' % settings.safe_z]
    if settings.machine != 'generic':
        lines += ['feed = %g' % settings.feed]
        if settings.spindle:
            lines += ['spindle = %s' % settings.spindle]
    else:
        # A plain list of moves too drills each tool with its own bit.
        lines += ['tool-changes']
    if settings.bit_file:
        lines += ['bit-file = ' + os.path.abspath(settings.bit_file)]
    lines += ['slots = ' + settings.slots]
    if settings.side == 'back':
        # The axis is in the drill files' millimetres.
        lines += ['mirror = x', 'mirror-axis = %.6f'
                  % mirror_axis_mm(board, settings)]
        if settings.alignment_pins:
            lines += ['alignment-holes = %g' % settings.alignment_pins]
    if settings.refine:
        lines += ['refine']
    for key, value in sorted(settings.more.items()):
        lines += [key if value is None else '%s = %s' % (key, value)]
    return lines


def job_files(written, paths, scratch):
    """Where the drill files and the machine file are made first (in
    `scratch`, under the names they keep beside the board), and where each
    goes once the job has run."""
    moves = []
    for path in written:
        beside = paths['npth'] if path.endswith('-NPTH.drl') else paths['pth']
        made = os.path.join(scratch, os.path.basename(beside))
        os.replace(path, made)
        moves.append((made, beside))
    return moves


def keep_beside_board(moves, paths):
    """The job's drill files and machine file beside the board, once its
    programs are in place; a non-plated file of an earlier job, of holes
    now gone, goes."""
    for made, beside in moves:
        shutil.copyfile(made, beside + '.part')
        os.replace(beside + '.part', beside)
    if paths['npth'] not in [beside for _, beside in moves] and \
            os.path.exists(paths['npth']):
        os.remove(paths['npth'])


def converter_arguments(converter, config, paths, settings):
    arguments = [converter, '--config=' + config,
                 '-o' + paths['program'], '--preview=' + paths['preview'],
                 '--report=json']
    if settings.machine == 'linuxcnc':
        arguments.append('--tool-table=' + paths['tool_table'])
    return arguments


def run_converter(arguments, folder):
    run = subprocess.run(arguments, cwd=folder, capture_output=True,
                         text=True, errors='replace')
    try:
        report = json.loads(run.stdout)
    except ValueError:
        raise JobError('The converter gave no report (exit status %d): %s'
                       % (run.returncode, run.stderr.strip()[-500:]))
    if run.returncode != 0:
        raise JobError(failure_words(report))
    return report


def failure_words(report):
    """A failed run's error, with what to do where the kind tells it."""
    advice = {
        'machine': 'The board does not fit the machine as set up: check the '
                   'origin, the work area and the bits.',
        'option': 'A setting of the job is refused: check %s.'
                  % (report.get('concerns') or 'the settings'),
        'input-content': 'KiCad wrote a drill file the converter cannot '
                         'take: please report it with the board.',
        'output': 'The programs cannot be saved beside the board: check '
                  'that its folder can be written.',
    }
    text = report.get('error', '').strip()
    extra = advice.get(report.get('kind'))
    return text + ('\n' + extra if extra else '')


def run_job(board, settings, board_file=None):
    """Runs the whole job for `board` (a pcbnew.BOARD) and saves it beside
    `board_file` (default: the board's own file). The drill files and the
    machine file are made aside and kept beside the board only once the
    converter has put the programs in place (all old or all new, by its
    commit): a job that fails changes nothing there. Raises JobError."""
    board_file = board_file or board.GetFileName()
    if not board_file:
        raise JobError('Save the board first: the programs are saved '
                       'beside its file.')
    if settings.machine not in MACHINES:
        raise JobError('Unknown machine %r.' % settings.machine)
    converter = find_converter(settings)
    paths = board_paths(board_file)
    with tempfile.TemporaryDirectory(prefix='quenlith-') as scratch:
        drawn = os.path.join(scratch, 'drawn')
        os.mkdir(drawn)
        moves = job_files(write_drill_files(board, drawn, settings.origin),
                          paths, scratch)
        names = [os.path.basename(beside) for _, beside in moves]
        config = os.path.join(scratch, os.path.basename(paths['config']))
        with open(config, 'w') as text:
            text.write('\n'.join(machine_file_lines(board, settings, names))
                       + '\n')
        moves.append((config, paths['config']))
        report = run_converter(
            converter_arguments(converter, config, paths, settings),
            paths['folder'])
        keep_beside_board(moves, paths)
    saved = [paths['preview']] + [
        os.path.join(paths['folder'], name) for name in report['programs']]
    if settings.machine == 'linuxcnc':
        saved.append(paths['tool_table'])
    return JobResult(report, saved,
                     [os.path.join(paths['folder'], n) for n in names],
                     paths['config'])
