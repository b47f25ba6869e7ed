#!/usr/bin/python3
"""KiCad's own drill writer against the reading of --units.

Every board of Debian's kicad-demos is drilled by pcbnew's EXCELLON_WRITER
with every combination its drill dialog offers (mm or inch; decimal,
suppress leading, suppress trailing or keep zeros; PTH and NPTH merged or
apart; full or minimal header; ovals as routes or G85; absolute or
auxiliary-axis origin; Y mirrored or not) and a precision beyond the
dialog's in each unit. The files are read by quenlith --units=mm twice:
each file alone, and the job as a user drills it (the plated file with
--add for the non-plated one). The round holes are compared with the
board's own pads and vias (truth from pcbnew): every hole at its place,
the right count of slots, and no warning. A wrong reading whose warning
names the doubt counts as warned, not silently wrong.

Usage: /usr/bin/python3 tests/kicad/drill_matrix.py --program QUENLITH
           [--demos DIR] [--boards N] [--show] [--strict]
pcbnew imports only in Debian's own /usr/bin/python3. Prints the matrix;
exits 0 when every file and job of the dialog's precisions reads right
with no warning and no job beyond them is silently wrong (with --strict:
and no file read alone beyond them is either), 1 otherwise.
Beyond the dialog's precisions, a sparse non-plated file read alone (a
few mounting holes, minimal header, leading zeros kept) may read ten
times small: its bytes are those of a 3:3 file of a board ten times
smaller. Read with its plated file it takes that board's scale.
"""

import argparse
import glob
import itertools
import json
import os
import re
import subprocess
import sys
import tempfile

import pcbnew

# Position tolerance in mm: the coarsest grid written is 0.0001 inch.
TOLERANCE_MM = 0.003
NM_PER_MM = 1e6

ZEROS = {
    'decimal': pcbnew.EXCELLON_WRITER.DECIMAL_FORMAT,
    'suppress-leading': pcbnew.EXCELLON_WRITER.SUPPRESS_LEADING,
    'suppress-trailing': pcbnew.EXCELLON_WRITER.SUPPRESS_TRAILING,
    'keep-zeros': pcbnew.EXCELLON_WRITER.KEEP_ZEROS,
}
# The dialog's precision for each unit, and one beyond it.
PRECISIONS = {'mm': [(3, 3), (4, 4)], 'inch': [(2, 4), (2, 5)]}


def holes_of(board):
    """The board's drilled holes: (x_mm, y_mm, plated, oval) in pcbnew's
    coordinates (Y down)."""
    holes = []
    for pad in board.GetPads():
        size = pad.GetDrillSize()
        if size.x <= 0 or size.y <= 0:
            continue
        at = pad.GetPosition()
        plated = pad.GetAttribute() != pcbnew.PAD_ATTRIB_NPTH
        oval = (pad.GetDrillShape() == pcbnew.PAD_DRILL_SHAPE_OBLONG and
                size.x != size.y)
        holes.append((at.x / NM_PER_MM, at.y / NM_PER_MM, plated, oval))
    for track in board.GetTracks():
        if track.GetClass() == 'PCB_VIA':
            at = track.GetPosition()
            holes.append((at.x / NM_PER_MM, at.y / NM_PER_MM, True, False))
    return holes


def program_holes(program_text):
    """The holes a generic program drills: each G0 X Y that a plunge
    follows."""
    holes = []
    place = None
    for line in program_text.splitlines():
        move = re.match(r'G0 X(-?[\d.]+) Y(-?[\d.]+)', line)
        if move:
            place = (float(move.group(1)), float(move.group(2)))
        elif line.startswith('G1 Z') and place is not None:
            holes.append(place)
            place = None
    return holes


def same_places(found, expected):
    if len(found) != len(expected):
        return False
    found = sorted(found)
    expected = sorted(expected)
    return all(abs(a[0] - b[0]) <= TOLERANCE_MM and
               abs(a[1] - b[1]) <= TOLERANCE_MM
               for a, b in zip(found, expected))


def expected_places(holes, origin, plated):
    """Round holes of the file (plated, not plated, or both when None) as
    the writer places them, with Y up (as written unmirrored) and down."""
    chosen = [h for h in holes if not h[3] and (plated is None or h[2] == plated)]
    up = [(x - origin[0], -(y - origin[1])) for x, y, _, _ in chosen]
    down = [(x - origin[0], y - origin[1]) for x, y, _, _ in chosen]
    return up, down


def ovals_of(holes, plated):
    return sum(1 for h in holes if h[3] and (plated is None or h[2] == plated))


def read_job(program, paths, work):
    out = os.path.join(work, 'out.nc')
    arguments = [program, '-i' + paths[0], '-o' + out, '--units=mm', '-z-1.8',
                 '-snone', '--slots=skip', '--report=json']
    arguments += ['--add=' + path for path in paths[1:]]
    run = subprocess.run(arguments, capture_output=True, text=True,
                         errors='replace')
    report = None
    if run.returncode == 0:
        try:
            report = json.loads(run.stdout)
        except ValueError:
            report = None
    text = open(out).read() if run.returncode == 0 else ''
    return run, report, text


def judge_job(program, paths, work, holes, origin, plated):
    """'right', 'warned' or 'wrong', and why. `plated` picks the holes the
    files hold: True, False, or None for all."""
    run, report, text = read_job(program, paths, work)
    up, down = expected_places(holes, origin, plated)
    if run.returncode != 0:
        return 'wrong', 'exit %d: %s' % (run.returncode, run.stdout.strip()[-200:])
    found = program_holes(text)
    # The slots are skipped by this test's own option, which says how many.
    said = report['warnings'] if report else ['no report']
    warnings = [w for w in said if '(--slots=skip)' not in w]
    # A non-plated file of a board with none is said to hold no holes:
    # true, and no warning of a doubt.
    if not expected_places(holes, origin, False)[0]:
        warnings = [w for w in warnings
                    if not w.endswith('-NPTH.drl holds no holes')]
    skipped = sum(int(m.group(1)) for w in said
                  for m in [re.search(r'(\d+) slots? (?:is|are) not drilled', w)]
                  if m)
    if not up:
        # A file with no round hole: only the word that it drills nothing.
        if found:
            return 'wrong', '%d holes where there are none' % len(found)
        rest = [w for w in warnings if 'holds no holes' not in w]
        return ('warned', '; '.join(rest)) if rest else ('right', '')
    if not (same_places(found, up) or same_places(found, down)):
        why = '%d holes, first %s; expected %d, first %s' % (
            len(found), sorted(found)[:1], len(up), sorted(up)[:1])
        # A reading in doubt, said with the other reading and the option
        # that takes it, is a warned case: the user is told before drilling.
        doubt = [w for w in warnings if 'two readings give a board' in w]
        return ('warned', why + '; ' + doubt[0]) if doubt else ('wrong', why)
    ovals = ovals_of(holes, plated)
    if skipped != ovals:
        return 'wrong', '%d ovals, %d slots read' % (ovals, skipped)
    if warnings:
        return 'warned', '; '.join(warnings)
    return 'right', ''


def plated_of(path, merged):
    return None if merged else not path.endswith('-NPTH.drl')


def write_files(board, work, unit, zeros, digits, merged, minimal, route,
                aux, mirror):
    for name in os.listdir(work):
        if name.endswith('.drl'):
            os.remove(os.path.join(work, name))
    writer = pcbnew.EXCELLON_WRITER(board)
    writer.SetFormat(unit == 'mm', ZEROS[zeros], digits[0], digits[1])
    origin = board.GetDesignSettings().GetAuxOrigin() if aux else pcbnew.wxPoint(0, 0)
    writer.SetOptions(mirror, minimal, origin, merged)
    writer.SetRouteModeForOvalHoles(route)
    writer.CreateDrillandMapFilesSet(work, True, False)
    files = sorted(glob.glob(os.path.join(work, '*.drl')))
    return files, (origin.x / NM_PER_MM, origin.y / NM_PER_MM)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--program', required=True)
    parser.add_argument('--demos', default='/usr/share/kicad/demos')
    parser.add_argument('--boards', type=int, default=0)
    parser.add_argument('--show', action='store_true')
    parser.add_argument('--strict', action='store_true')
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    boards = sorted(glob.glob(os.path.join(args.demos, '**', '*.kicad_pcb'),
                              recursive=True))
    if args.boards:
        boards = boards[:args.boards]
    kinds = [(precision, reading) for precision in ('dialog', 'beyond')
             for reading in ('alone', 'job')]
    tallies = {kind: {'right': 0, 'warned': 0, 'wrong': 0} for kind in kinds}
    shown = 0
    combos = list(itertools.product(
        ['mm', 'inch'], list(ZEROS), [False, True], [False, True],
        [False, True], [False, True], [False, True]))
    with tempfile.TemporaryDirectory() as work:
        for path in boards:
            board = pcbnew.LoadBoard(path)
            holes = holes_of(board)
            for unit, zeros, merged, minimal, route, aux, mirror in combos:
                for digits in PRECISIONS[unit]:
                    if zeros == 'decimal' and digits != PRECISIONS[unit][0]:
                        continue  # a decimal point leaves no digits to weigh
                    files, origin = write_files(board, work, unit, zeros,
                                                digits, merged, minimal,
                                                route, aux, mirror)
                    precision = ('dialog' if digits == PRECISIONS[unit][0]
                                 else 'beyond')
                    # Each file alone, then the job: the plated file first,
                    # the others added, as a user drills it.
                    readings = [('alone', [drill], plated_of(drill, merged))
                                for drill in files]
                    if len(files) > 1:
                        job = sorted(files, key=lambda f: f.endswith('-NPTH.drl'))
                        readings.append(('job', job, None))
                    else:
                        readings.append(('job', files, plated_of(files[0], merged)))
                    for reading, paths, plated in readings:
                        verdict, why = judge_job(program, paths, work, holes,
                                                 origin, plated)
                        tallies[(precision, reading)][verdict] += 1
                        if verdict != 'right' and (args.show or shown < 20):
                            shown += 1
                            print('%s: %s %s %s:%s merged=%s minimal=%s '
                                  'route=%s aux=%s mirror=%s %s %s: %s' % (
                                      verdict, os.path.basename(path), unit,
                                      zeros, '%d.%d' % digits, merged,
                                      minimal, route, aux, mirror, reading,
                                      '+'.join(os.path.basename(p)
                                               for p in paths), why))
    labels = {'dialog': "the dialog's precisions",
              'beyond': 'precisions beyond them',
              'alone': 'each file alone', 'job': 'each job as drilled'}
    for precision, reading in kinds:
        tally = tallies[(precision, reading)]
        print('KiCad %s, %s, %s: right %d, warned %d, silent wrong %d '
              '(%d boards)' % (pcbnew.Version(), labels[precision],
                               labels[reading], tally['right'],
                               tally['warned'], tally['wrong'], len(boards)))
    sound = all(tallies[('dialog', r)]['warned'] == 0 and
                tallies[('dialog', r)]['wrong'] == 0 for r in ('alone', 'job'))
    sound = sound and tallies[('beyond', 'job')]['wrong'] == 0
    if args.strict:
        sound = sound and tallies[('beyond', 'alone')]['wrong'] == 0
    return 0 if sound else 1

if __name__ == '__main__':
    sys.exit(main())
