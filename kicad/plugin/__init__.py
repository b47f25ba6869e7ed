"""Quenlith's action plugin for KiCad's board editor: "Drill with
Quenlith" writes the board's drill files and converts them into the
program a CNC drill runs, in one click."""

import os

import pcbnew


class DrillWithQuenlith(pcbnew.ActionPlugin):
    def defaults(self):
        self.name = 'Drill with Quenlith'
        self.category = 'Fabrication'
        self.description = ('Write the drill files and the G-code program '
                            'a CNC drill runs (GRBL, LinuxCNC or a plain list)')
        self.show_toolbar_button = True
        self.icon_file_name = os.path.join(os.path.dirname(__file__),
                                           'icon.png')

    def Run(self):
        # The dialog needs wx, which only the editor has running.
        from . import quenlith_dialog
        quenlith_dialog.show(pcbnew.GetBoard())


DrillWithQuenlith().register()
