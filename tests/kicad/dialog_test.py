#!/usr/bin/python3
"""The plugin's dialogs as KiCad shows them, under Xvfb: the job dialog
built, filled and read back, and the result of a real job on a demo board
with its report and preview; a screenshot of each is saved for doc/.

Usage: xvfb-run -a /usr/bin/python3 tests/kicad/dialog_test.py
           --program QUENLITH --shots DIR [--board FILE]
Exits 0 when the dialogs read back what was filled in, 1 otherwise.
"""

import argparse
import os
import shutil
import sys
import tempfile

import pcbnew  # noqa: F401  (KiCad's wx comes with it)
import wx

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(
    os.path.dirname(os.path.abspath(__file__)))), 'kicad'))
from plugin import quenlith_dialog, quenlith_job  # noqa: E402


def screenshot(window, path):
    window.Show()
    window.Raise()
    for _ in range(20):
        wx.Yield()
        wx.MilliSleep(20)
    size = window.GetSize()
    bitmap = wx.Bitmap(size.width, size.height)
    memory = wx.MemoryDC(bitmap)
    memory.Blit(0, 0, size.width, size.height, wx.WindowDC(window), 0, 0)
    memory.SelectObject(wx.NullBitmap)
    bitmap.SaveFile(path, wx.BITMAP_TYPE_PNG)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--program', required=True)
    parser.add_argument('--shots', required=True)
    parser.add_argument('--board', default='/usr/share/kicad/demos/'
                        'pic_programmer/pic_programmer.kicad_pcb')
    args = parser.parse_args()
    app = wx.App(False)
    failures = []
    dialog = quenlith_dialog.JobDialog(None, quenlith_job.JobSettings())
    dialog.machine.SetSelection(1)  # LinuxCNC
    dialog.depth.SetValue('-1.7')
    dialog.feed.SetValue('200')
    dialog.side.SetSelection(1)
    dialog.pins.SetValue('3')
    dialog.more.SetValue('cycle = peck\npeck = 0.5\n')
    screenshot(dialog, os.path.join(args.shots, 'kicad-dialog.png'))
    settings = dialog.read()
    if (settings.machine, settings.depth, settings.feed, settings.side,
            settings.alignment_pins, settings.more) != (
                'linuxcnc', -1.7, 200.0, 'back', 3.0,
                {'cycle': 'peck', 'peck': '0.5'}):
        failures.append('the dialog read back %r' % vars(settings))
    dialog.depth.SetValue('deep')
    try:
        dialog.read()
        failures.append('a depth that is no number was taken')
    except ValueError as error:
        if 'depth' not in str(error):
            failures.append('the error does not name the depth: %s' % error)
    dialog.Destroy()
    with tempfile.TemporaryDirectory() as work:
        board_file = os.path.join(work, os.path.basename(args.board))
        shutil.copyfile(args.board, board_file)
        board = pcbnew.LoadBoard(board_file)
        settings.converter = os.path.abspath(args.program)
        result = quenlith_job.run_job(board, settings, board_file)
        done = quenlith_dialog.ResultDialog(None, result)
        screenshot(done, os.path.join(args.shots, 'kicad-result.png'))
        if quenlith_dialog.preview_bitmap(result.files[0], 480) is None:
            failures.append('the preview is not drawn')
        done.Destroy()
    app.Destroy()
    for failure in failures:
        print('FAIL: ' + failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
