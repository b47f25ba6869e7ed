#!/usr/bin/python3
"""KiCad's own drill writer against the reading of --units.

Every board of Debian's kicad-demos is drilled by pcbnew's EXCELLON_WRITER
with every combination its drill dialog offers (mm or inch; decimal,
suppress leading, suppress trailing or keep zeros; PTH and NPTH merged or
apart; full or minimal header; ovals as routes or G85; absolute or
auxiliary-axis origin; Y mirrored or not) and a precision beyond the
dialog's in each unit. Each file is read by quenlith --units=mm, and its
round holes compared with the board's own pads and vias (truth from
pcbnew): every hole at its place, the right count of slots, and no warning.

Usage: /usr/bin/python3 tests/kicad/drill_matrix.py --program QUENLITH
           [--demos DIR] [--boards N] [--show]
pcbnew imports only in Debian's own /usr/bin/python3. Prints the matrix,
the dialog's own precisions and the ones beyond apart; exits 0 when every
file of the dialog's precisions reads right with no warning (with
--strict: and no file of the others is silently wrong), 1 otherwise.
Beyond the dialog's precisions, a sparse file with a minimal header (a
few mounting holes, no format comment) still reads at the default
digits: its bytes hold nothing that tells 4:4 from 3:3.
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


def read_file(program, path, work):
    out = os.path.join(work, 'out.nc')
    run = subprocess.run(
        [program, '-i' + path, '-o' + out, '--units=mm', '-snone',
         '--slots=skip', '--report=json'],
        capture_output=True, text=True, errors='replace')
    report = None
    if run.returncode == 0:
        try:
            report = json.loads(run.stdout)
        except ValueError:
            report = None
    text = open(out).read() if run.returncode == 0 else ''
    return run, report, text


def judge_file(program, path, work, holes, origin, plated):
    """'right', 'warned' or 'wrong', and why."""
    run, report, text = read_file(program, path, work)
    up, down = expected_places(holes, origin, plated)
    if run.returncode != 0:
        return 'wrong', 'exit %d: %s' % (run.returncode, run.stdout.strip()[-200:])
    found = program_holes(text)
    # The slots are skipped by this test's own option, which says how many.
    said = report['warnings'] if report else ['no report']
    warnings = [w for w in said if '(--slots=skip)' not in w]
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
        return 'wrong', '%d holes, first %s; expected %d, first %s' % (
            len(found), sorted(found)[:1], len(up), sorted(up)[:1])
    ovals = ovals_of(holes, plated)
    if skipped != ovals:
        return 'wrong', '%d ovals, %d slots read' % (ovals, skipped)
    if warnings:
        return 'warned', '; '.join(warnings)
    return 'right', ''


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
    tallies = {kind: {'right': 0, 'warned': 0, 'wrong': 0}
               for kind in ('dialog', 'beyond')}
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
                    for drill in files:
                        plated = (None if merged else
                                  not drill.endswith('-NPTH.drl'))
                        verdict, why = judge_file(program, drill, work, holes,
                                                  origin, plated)
                        kind = ('dialog' if digits == PRECISIONS[unit][0]
                                else 'beyond')
                        tallies[kind][verdict] += 1
                        if verdict != 'right' and (args.show or shown < 20):
                            shown += 1
                            print('%s: %s %s %s:%s merged=%s minimal=%s '
                                  'route=%s aux=%s mirror=%s %s: %s' % (
                                      verdict, os.path.basename(path), unit,
                                      zeros, '%d.%d' % digits, merged,
                                      minimal, route, aux, mirror,
                                      os.path.basename(drill), why))
    for kind, label in (('dialog', "the dialog's precisions"),
                        ('beyond', 'precisions beyond them')):
        tally = tallies[kind]
        print('KiCad %s, %s: right %d, warned %d, silent wrong %d '
              '(%d boards)' % (pcbnew.Version(), label, tally['right'],
                               tally['warned'], tally['wrong'], len(boards)))
    dialog = tallies['dialog']
    ok = (dialog['warned'] == 0 and dialog['wrong'] == 0 and
          (not args.strict or tallies['beyond']['wrong'] == 0))
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
