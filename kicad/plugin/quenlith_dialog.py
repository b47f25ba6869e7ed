"""The plugin's dialog: the choices a drilling job needs, the rest under
"More" as machine file keys; on OK the job runs and its report, warnings
and preview are shown."""

import os

import wx

from . import quenlith_job

MACHINE_LABELS = ['GRBL', 'LinuxCNC', 'Plain list of moves']
SIDE_LABELS = ['Front', 'Back (mirrored)']
SLOT_LABELS = ['Drill as rows of holes', 'Mill', 'Skip']
ORIGIN_LABELS = ["The board's drill origin", 'Lower-left corner of the outline',
                 "KiCad's page origin"]


class JobDialog(wx.Dialog):
    def __init__(self, parent, settings):
        super().__init__(parent, title='Drill with Quenlith',
                         style=wx.DEFAULT_DIALOG_STYLE | wx.RESIZE_BORDER)
        self.settings = settings
        grid = wx.FlexGridSizer(cols=2, vgap=6, hgap=12)
        grid.AddGrowableCol(1)

        def row(label, control):
            grid.Add(wx.StaticText(self, label=label), 0,
                     wx.ALIGN_CENTER_VERTICAL)
            grid.Add(control, 1, wx.EXPAND)
            return control

        self.machine = row('Machine', wx.Choice(self, choices=MACHINE_LABELS))
        self.machine.SetSelection(
            quenlith_job.MACHINES.index(settings.machine))
        self.units = row('Units', wx.Choice(self, choices=['mm', 'inch']))
        self.units.SetSelection(0 if settings.units == 'mm' else 1)
        self.depth = row('Depth (below the surface)',
                         wx.TextCtrl(self, value='%g' % settings.depth))
        self.safe_z = row('Safe height',
                          wx.TextCtrl(self, value='%g' % settings.safe_z))
        self.feed = row('Feed', wx.TextCtrl(self, value='%g' % settings.feed))
        self.spindle = row('Spindle (rpm)',
                           wx.TextCtrl(self, value=str(settings.spindle or '')))
        self.bit_file = row('Bit file', wx.FilePickerCtrl(self))
        if settings.bit_file:
            self.bit_file.SetPath(settings.bit_file)
        self.side = row('Side', wx.Choice(self, choices=SIDE_LABELS))
        self.side.SetSelection(quenlith_job.SIDES.index(settings.side))
        self.pins = row('Alignment pins (back; mm, empty for none)',
                        wx.TextCtrl(self, value='%g' % settings.alignment_pins
                                    if settings.alignment_pins else ''))
        self.slots = row('Slots', wx.Choice(self, choices=SLOT_LABELS))
        self.slots.SetSelection(quenlith_job.SLOT_MODES.index(settings.slots))
        self.origin = row('Origin', wx.Choice(self, choices=ORIGIN_LABELS))
        self.origin.SetSelection(quenlith_job.ORIGINS.index(settings.origin))
        self.refine = row('', wx.CheckBox(self, label='Refine the route'))
        self.refine.SetValue(settings.refine)

        more = wx.CollapsiblePane(self, label='More')
        pane = more.GetPane()
        self.more = wx.TextCtrl(pane, style=wx.TE_MULTILINE,
                                size=(-1, 80))
        self.more.SetValue(''.join(
            name + ('' if value is None else ' = ' + value) + '\n'
            for name, value in sorted(settings.more.items())))
        self.converter = wx.FilePickerCtrl(pane)
        pane_sizer = wx.BoxSizer(wx.VERTICAL)
        pane_sizer.Add(wx.StaticText(
            pane, label='Machine file keys, one "name = value" a line'))
        pane_sizer.Add(self.more, 0, wx.EXPAND)
        pane_sizer.Add(wx.StaticText(pane, label='Converter (default: the '
                                     "package's, else quenlith on PATH)"))
        pane_sizer.Add(self.converter, 0, wx.EXPAND)
        pane.SetSizer(pane_sizer)

        self.message = wx.StaticText(self, label='')
        buttons = self.CreateStdDialogButtonSizer(wx.OK | wx.CANCEL)
        outer = wx.BoxSizer(wx.VERTICAL)
        outer.Add(grid, 0, wx.EXPAND | wx.ALL, 12)
        outer.Add(more, 0, wx.EXPAND | wx.LEFT | wx.RIGHT, 12)
        outer.Add(self.message, 0, wx.EXPAND | wx.ALL, 12)
        outer.Add(buttons, 0, wx.EXPAND | wx.ALL, 12)
        self.SetSizerAndFit(outer)

    def read(self):
        """The settings as the dialog holds them; raises ValueError with
        the field's name on a number that is not one."""
        s = self.settings
        s.machine = quenlith_job.MACHINES[self.machine.GetSelection()]
        s.units = 'mm' if self.units.GetSelection() == 0 else 'inch'
        for name, field in (('depth', self.depth), ('safe_z', self.safe_z),
                            ('feed', self.feed)):
            try:
                setattr(s, name, float(field.GetValue()))
            except ValueError:
                raise ValueError('%s is not a number' % name.replace('_', ' '))
        s.spindle = self.spindle.GetValue().strip() or None
        s.bit_file = self.bit_file.GetPath() or None
        s.side = quenlith_job.SIDES[self.side.GetSelection()]
        pins = self.pins.GetValue().strip()
        try:
            s.alignment_pins = float(pins) if pins else None
        except ValueError:
            raise ValueError('the alignment pins\' diameter is not a number')
        s.slots = quenlith_job.SLOT_MODES[self.slots.GetSelection()]
        s.origin = quenlith_job.ORIGINS[self.origin.GetSelection()]
        s.refine = self.refine.GetValue()
        s.converter = self.converter.GetPath() or None
        s.more = {}
        for line in self.more.GetValue().splitlines():
            line = line.split('#')[0].strip()
            if line:
                name, _, value = line.partition('=')
                s.more[name.strip()] = value.strip() if value else None
        return s


def report_words(result):
    total = result.report.get('total', {})
    lines = ['%d holes, %d slots, %d tools' % (
        total.get('holes', 0), total.get('slots', 0),
        len(result.report.get('tools', [])))]
    if total.get('seconds') is not None:
        lines.append('Job time: %d min %02d s' % divmod(int(total['seconds']),
                                                        60))
    lines += ['Warning: ' + w for w in result.warnings]
    lines += ['Saved: ' + os.path.basename(f) for f in result.files]
    return '\n'.join(lines)


def preview_bitmap(svg_path, width):
    """The preview drawn `width` pixels wide, or None where it cannot be."""
    try:
        import wx.svg
        image = wx.svg.SVGimage.CreateFromFile(svg_path)
    except (ImportError, OSError, RuntimeError):
        return None
    if image.width <= 0:
        return None
    height = int(width * image.height / image.width)
    return image.ConvertToScaledBitmap(wx.Size(width, height))


class ResultDialog(wx.Dialog):
    """What the run made: its figures, every warning and the preview."""

    def __init__(self, parent, result):
        super().__init__(parent, title='Drill with Quenlith: done',
                         style=wx.DEFAULT_DIALOG_STYLE | wx.RESIZE_BORDER)
        outer = wx.BoxSizer(wx.VERTICAL)
        outer.Add(wx.StaticText(self, label=report_words(result)), 0,
                  wx.ALL, 12)
        previews = [f for f in result.files if f.endswith('.svg')]
        bitmap = preview_bitmap(previews[0], 480) if previews else None
        if bitmap is not None:
            outer.Add(wx.StaticBitmap(self, bitmap=bitmap), 0,
                      wx.LEFT | wx.RIGHT, 12)
        outer.Add(self.CreateStdDialogButtonSizer(wx.OK), 0,
                  wx.EXPAND | wx.ALL, 12)
        self.SetSizerAndFit(outer)


def show(board):
    board_file = board.GetFileName()
    settings = (quenlith_job.remembered_settings(board_file) if board_file
                else quenlith_job.JobSettings())
    dialog = JobDialog(None, settings)
    try:
        while dialog.ShowModal() == wx.ID_OK:
            try:
                result = quenlith_job.run_job(board, dialog.read())
            except (quenlith_job.JobError, ValueError) as error:
                dialog.message.SetLabel(str(error))
                dialog.Fit()
                continue
            done = ResultDialog(None, result)
            done.ShowModal()
            done.Destroy()
            break
    finally:
        dialog.Destroy()
