// The page: files in, a form made from the option table, and the
// converter's answer shown as it comes. The conversion runs in a worker
// (worker.js), so that the page answers while a big board converts; a
// change while it runs stops that run and starts the next.
'use strict';

// Options the page sets itself, or takes from the file fields.
const kOwnOptions = new Set([
  'help', 'version', 'config', 'input', 'add', 'grbl-settings', 'preview',
  'report',
]);

// The three common jobs, as the README gives them.
const kPresets = {
  grbl: {
    'tool-changes': true, machine: 'grbl', units: 'mm', feed: '120',
    spindle: '10000', depth: '-1.8', 'safe-z': '3', 'tool-change': 'split',
  },
  linuxcnc: {
    'tool-changes': true, machine: 'linuxcnc', units: 'mm', feed: '120',
    spindle: '10000', depth: '-1.8', 'safe-z': '3', cycle: 'peck',
    peck: '0.6', 'tool-table': '{stem}.tbl',
  },
  plain: { 'tool-changes': true, depth: '-1.8', 'safe-z': '3' },
};

// The topics (by their place in the option table) shown open at first:
// the machine and its heights, and tool changes.
const kOpenTopics = new Set([2, 3]);

const kStageNames = ['Reading the files', 'Ordering the holes',
  'Writing the program'];

// A pasted $$ dump travels as a file of this name.
const kGrblSettingsName = 'grbl-settings.txt';

const state = {
  table: null,
  drillFiles: [],   // {name, bytes}
  configFile: null, // {name, bytes}
  optionFiles: {},  // option name -> {name, bytes}: a file a row reads
  worker: null,
  workerReady: null,
  running: 0,       // the id of the run in flight, 0 when none
  nextId: 1,
  urls: [],
  timer: 0,
};

const $ = (id) => document.getElementById(id);

// The converter's script: worker.js beside the page, or, in the single
// file quenlith.html, the worker and the module carried in the page
// itself and started from a Blob (a page opened from disk may start no
// worker from a file).
function workerUrl() {
  const carried = document.getElementById('worker-source');
  if (!carried) return 'worker.js';
  const url = URL.createObjectURL(new Blob([carried.textContent],
    { type: 'text/javascript' }));
  state.urls.push(url);
  return url;
}

function startWorker() {
  state.worker = new Worker(workerUrl());
  state.worker.onmessage = onWorkerMessage;
  state.worker.onerror = (event) => {
    event.preventDefault();
    if (state.running) {
      failRun('the converter stopped (' + event.message + ')');
    } else {
      showGeneralError('The converter could not start: ' + event.message);
    }
  };
}

// The run in flight ends with nothing made, the page keeps working: a
// fresh converter takes the next run.
function endRun(status) {
  state.worker.terminate();
  startWorker();
  state.running = 0;
  $('progress').hidden = true;
  $('stop').hidden = true;
  $('status').textContent = status;
}

function failRun(reason) {
  clearMessages();
  revokeUrls();
  $('downloads').replaceChildren();
  $('report').replaceChildren();
  $('preview-figure').hidden = true;
  showGeneralError('These files could not be converted in this page: ' +
    reason + '. Try fewer or smaller files, or the command line, which ' +
    'reads files of any size.');
  endRun('Nothing was made: see the message above.');
}

function stopRun() {
  if (!state.running) {
    return;
  }
  endRun('Stopped: nothing was made. Change a setting or give a file to ' +
    'convert again.');
}

function onWorkerMessage(event) {
  const message = event.data;
  if (message.type === 'table') {
    state.table = message.table;
    buildForm(message.table);
    return;
  }
  if (message.type === 'progress') {
    const progress = $('progress');
    progress.hidden = false;
    progress.value = (message.stage + message.share) / kStageNames.length;
    $('status').textContent = kStageNames[message.stage] + '…';
    return;
  }
  if (message.type === 'failed' && message.id === state.running) {
    const megabytes = (message.bytes / 1048576).toFixed(0);
    failRun('the page ran out of memory for ' + megabytes + ' MB of files (' +
      message.reason + ')');
    return;
  }
  if (message.type === 'result' && message.id === state.running) {
    state.running = 0;
    $('stop').hidden = true;
    showResult(message);
  }
}

// The form: one field per row of the option table, by topic.
function buildForm(table) {
  const form = $('settings');
  table.topics.forEach((title, topic) => {
    const rows = table.options.filter(
      (option) => option.topic === topic && !kOwnOptions.has(option.name));
    if (rows.length === 0) {
      return;
    }
    // Each topic folds away; the ones every job touches start open.
    const topicBox = document.createElement('details');
    topicBox.open = kOpenTopics.has(topic);
    const summary = document.createElement('summary');
    summary.textContent = title;
    const fieldset = document.createElement('fieldset');
    const legend = document.createElement('legend');
    legend.className = 'visually-hidden';
    legend.textContent = title;
    fieldset.append(legend);
    for (const option of rows) {
      fieldset.append(fieldFor(option));
    }
    topicBox.append(summary, fieldset);
    form.append(topicBox);
  });
  form.addEventListener('input', scheduleConversion);
  form.addEventListener('change', scheduleConversion);
  form.addEventListener('submit', (event) => event.preventDefault());
}

function noteText(option) {
  const notes = [];
  if (option.default) notes.push('default ' + option.default);
  if (option.range) notes.push(option.range);
  if (option.needs) notes.push('needs ' + option.needs);
  return option.help + (notes.length ? ' (' + notes.join('; ') + ')' : '') +
    (option.key ? '. On the command line also -' + option.key + '.' : '');
}

function fieldFor(option) {
  const wrapper = document.createElement('div');
  wrapper.className = 'field';
  const id = 'opt-' + option.name;
  const help = document.createElement('p');
  help.className = 'help';
  help.id = id + '-help';
  help.textContent = noteText(option);
  const error = document.createElement('p');
  error.className = 'error';
  error.id = 'err-' + option.name;
  error.setAttribute('role', 'alert');
  let control;
  const label = document.createElement('label');
  label.htmlFor = id;
  if (option.kind === 'switch') {
    control = document.createElement('input');
    control.type = 'checkbox';
    label.className = 'switch';
    label.append(control, '--' + option.name);
  } else if (option.kind === 'file') {
    // A file the option reads (--bit-file): picked here, read in the page.
    control = document.createElement('input');
    control.type = 'file';
    control.addEventListener('change', async () => {
      const [file] = await readFiles(control.files);
      if (file) {
        state.optionFiles[option.name] = file;
      } else {
        delete state.optionFiles[option.name];
      }
      scheduleConversion();
    });
    label.textContent = '--' + option.name;
  } else if (option.kind === 'choice') {
    control = document.createElement('select');
    const unset = document.createElement('option');
    unset.value = '';
    unset.textContent = option.default ? '(default: ' + option.default + ')'
      : '(not set)';
    control.append(unset);
    for (const choice of option.choices) {
      const item = document.createElement('option');
      item.value = choice;
      item.textContent = choice;
      control.append(item);
    }
    label.textContent = '--' + option.name;
  } else {
    control = document.createElement('input');
    control.type = 'text';
    control.inputMode = option.kind === 'number' || option.kind === 'whole'
      ? 'decimal' : 'text';
    control.placeholder = option.value_help;
    control.autocomplete = 'off';
    control.spellcheck = false;
    label.textContent = '--' + option.name;
  }
  control.id = id;
  control.name = option.name;
  control.dataset.option = option.name;
  control.setAttribute('aria-describedby', help.id + ' ' + error.id);
  if (option.kind === 'switch') {
    wrapper.append(label, help, error);
  } else {
    wrapper.append(label, control, help, error);
  }
  return wrapper;
}

function stem(name) {
  const base = name.replace(/^.*[\\/]/, '');
  const dot = base.lastIndexOf('.');
  return dot > 0 ? base.slice(0, dot) : base;
}

// The options the form says, as the command line takes them.
function formArguments() {
  const args = [];
  for (const control of $('settings').querySelectorAll('[data-option]')) {
    const name = control.dataset.option;
    if (control.type === 'checkbox') {
      if (control.checked) args.push('--' + name);
    } else if (control.type === 'file') {
      const file = state.optionFiles[name];
      if (file) args.push('--' + name + '=' + file.name);
    } else if (control.value.trim() !== '') {
      args.push('--' + name + '=' + control.value.trim());
    }
  }
  return args;
}

// Everything one run reads and the options it is given.
function job() {
  const files = state.drillFiles.map((file) => ({ name: file.name,
    bytes: file.bytes.slice(0) }));
  const [input, ...added] = state.drillFiles;
  const args = ['-i' + input.name];
  for (const file of added) args.push('--add=' + file.name);
  if (state.configFile) {
    files.push({ name: state.configFile.name,
      bytes: state.configFile.bytes.slice(0) });
    args.push('--config=' + state.configFile.name);
  }
  for (const file of Object.values(state.optionFiles)) {
    files.push({ name: file.name, bytes: file.bytes.slice(0) });
  }
  const dump = $('grbl-dump').value;
  if (dump.trim() !== '') {
    files.push({ name: kGrblSettingsName,
      bytes: new TextEncoder().encode(dump).buffer });
    args.push('--grbl-settings=' + kGrblSettingsName);
  }
  args.push(...formArguments());
  args.push('--preview=' + stem(input.name) + '.svg', '--report=json');
  return { files, args };
}

// A change starts a run a moment later, so that typing a number starts
// one run; a run in flight is for settings no longer shown, and stops.
function scheduleConversion() {
  clearTimeout(state.timer);
  if (state.running) {
    state.worker.terminate();
    startWorker();
    state.running = 0;
  }
  if (state.drillFiles.length > 0) {
    $('status').textContent = 'Converting…';
  }
  state.timer = setTimeout(convert, 250);
}

function convert() {
  if (state.drillFiles.length === 0 || state.table === null) {
    return;
  }
  const { files, args } = job();
  state.running = state.nextId++;
  $('status').textContent = 'Converting…';
  $('progress').hidden = false;
  $('progress').value = 0;
  $('stop').hidden = false;
  $('command-line').textContent = commandLine(args);
  state.worker.postMessage({ type: 'convert', id: state.running, files, args },
    files.map((file) => file.bytes));
}

function quoteArgument(arg) {
  return /^[\w@%+=:,./-]+$/.test(arg) ? arg : "'" + arg.replace(/'/g, "'\\''") + "'";
}

function commandLine(args) {
  return ['quenlith', ...args.filter((arg) => arg !== '--report=json'),
    '--report'].map(quoteArgument).join(' ');
}

function clearMessages() {
  for (const error of document.querySelectorAll('.error')) {
    error.textContent = '';
  }
  for (const control of document.querySelectorAll('[aria-invalid]')) {
    control.removeAttribute('aria-invalid');
  }
  $('warnings').replaceChildren();
}

function showGeneralError(text) {
  $('err-general').textContent = text;
}

// The error beside what it concerns: an option's field, a file, or the
// result when it concerns neither.
function showError(result) {
  const text = result.error.trim();
  const concerns = result.concerns;
  let slot = null;
  let control = null;
  if (concerns.startsWith('--')) {
    const name = concerns.slice(2);
    slot = $('err-' + name);
    control = $('opt-' + name);
  } else if (/^-[a-zA-Z]$/.test(concerns) && state.table) {
    const row = state.table.options.find((option) => option.key === concerns[1]);
    if (row) {
      slot = $('err-' + row.name);
      control = $('opt-' + row.name);
    } else if (concerns === '-i') {
      slot = $('err-files');
    }
  } else if (concerns === kGrblSettingsName) {
    slot = $('err-grbl-settings');
  } else if (state.configFile && concerns === state.configFile.name) {
    slot = $('err-config');
  } else if (Object.entries(state.optionFiles).some(
    ([, file]) => file.name === concerns)) {
    const [name] = Object.entries(state.optionFiles).find(
      ([, file]) => file.name === concerns);
    slot = $('err-' + name);
  } else if (state.drillFiles.some((file) => file.name === concerns)) {
    slot = $('err-files');
  }
  (slot || $('err-general')).textContent = text;
  if (control) {
    control.setAttribute('aria-invalid', 'true');
    control.closest('details').open = true;
  }
}

function revokeUrls() {
  for (const url of state.urls) URL.revokeObjectURL(url);
  state.urls = [];
}

function blobUrl(bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  state.urls.push(url);
  return url;
}

function downloadItem(name, url, what) {
  const item = document.createElement('li');
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.textContent = name;
  link.dataset.output = name;
  item.append(link, ' ', what);
  return item;
}

function showResult(message) {
  const { result, files } = message;
  clearMessages();
  revokeUrls();
  $('progress').hidden = true;
  $('status').dataset.memory = String(message.memory);
  for (const warning of result.warnings) {
    const item = document.createElement('li');
    item.textContent = 'warning: ' + warning;
    $('warnings').append(item);
  }
  const downloads = $('downloads');
  downloads.replaceChildren();
  $('report').replaceChildren();
  const figure = $('preview-figure');
  if (result.status !== 0) {
    showError(result);
    figure.hidden = true;
    $('status').textContent = 'Nothing was made: see the message above.';
    return;
  }
  const previewName = stem(state.drillFiles[0].name) + '.svg';
  for (const file of files) {
    const isPreview = file.name === previewName;
    const url = blobUrl(file.bytes, isPreview ? 'image/svg+xml' : 'text/plain');
    if (isPreview) {
      showPreview(url, file.bytes.byteLength);
    }
    downloads.append(downloadItem(file.name, url,
      isPreview ? '(the preview)' : ''));
  }
  downloads.append(downloadItem(
    stem(state.drillFiles[0].name) + '.quenlith.cfg',
    blobUrl(machineFile(), 'text/plain'),
    '(the whole job as a machine file: quenlith --config=this-file)'));
  const report = result.report_json ? JSON.parse(result.report_json) : null;
  if (report) {
    $('report').append(reportTable(report));
  }
  $('status').textContent = 'Done in ' + message.seconds.toFixed(2) + ' s' +
    (report && report.total && report.total.seconds != null
      ? '; the job takes about ' + jobTime(report.total.seconds) + '.'
      : '.');
}

// A drawing of a big board takes the browser seconds to draw, during which
// the page cannot answer: it is drawn when asked.
const kPreviewDrawnAtOnce = 4 * 1024 * 1024;

function showPreview(url, size) {
  const figure = $('preview-figure');
  const image = $('preview');
  const button = $('draw-preview');
  figure.hidden = false;
  if (size <= kPreviewDrawnAtOnce) {
    button.hidden = true;
    image.hidden = false;
    image.src = url;
    return;
  }
  image.hidden = true;
  image.removeAttribute('src');
  button.hidden = false;
  button.textContent = 'Draw the preview (' + (size / 1048576).toFixed(0) +
    ' MB of drawing)';
  button.onclick = () => {
    button.hidden = true;
    image.hidden = false;
    image.src = url;
  };
}

function jobTime(seconds) {
  const minutes = Math.floor(seconds / 60);
  const rest = Math.round(seconds - minutes * 60);
  return minutes > 0 ? minutes + ' min ' + rest + ' s' : rest + ' s';
}

function cell(tag, text) {
  const element = document.createElement(tag);
  element.textContent = text == null ? '-' : String(text);
  return element;
}

function reportTable(report) {
  const wrapper = document.createElement('div');
  wrapper.className = 'table-scroll';
  // A region that scrolls is reached with the keyboard too.
  wrapper.tabIndex = 0;
  wrapper.setAttribute('role', 'region');
  wrapper.setAttribute('aria-label', 'The report, per tool');
  const table = document.createElement('table');
  const caption = document.createElement('caption');
  caption.textContent = 'Per tool (' + (report.unit || 'file units') + ')';
  table.append(caption);
  const head = document.createElement('tr');
  for (const title of ['Tool', 'Diameter', 'Holes', 'Slots',
    'Travel in file order', 'Travel ordered', 'Seconds']) {
    const th = cell('th', title);
    th.scope = 'col';
    head.append(th);
  }
  table.append(head);
  for (const tool of report.tools || []) {
    const row = document.createElement('tr');
    for (const value of [tool.written_as != null ? 'T' + tool.written_as
      : 'T' + tool.tool, tool.diameter, tool.holes, tool.slots,
    tool.file_order_travel, tool.ordered_travel, tool.seconds]) {
      row.append(cell('td', value));
    }
    table.append(row);
  }
  if (report.total) {
    const row = document.createElement('tr');
    for (const value of ['All', '', report.total.holes, '',
      report.total.file_order_travel, report.total.ordered_travel,
      report.total.seconds]) {
      row.append(cell('td', value));
    }
    table.append(row);
  }
  wrapper.append(table);
  return wrapper;
}

// The whole job as a machine file, its drill files included (input and
// add, read beside the machine file): quenlith --config=<board>.quenlith.cfg
// beside the drill files gives the page's programs. A machine file given
// to the page, and a pasted GRBL dump, are not files of the job: their
// settings stay theirs.
function machineFile() {
  const name = stem(state.drillFiles[0].name) + '.quenlith.cfg';
  const lines = ['# Made by the Quenlith page. Beside the drill files: ' +
    'quenlith --config=' + name];
  for (const arg of job().args) {
    if (arg.startsWith('-i')) {
      lines.push('input = ' + arg.slice(2));
      continue;
    }
    const [option, ...value] = arg.slice(2).split('=');
    if (option === 'config' || option === 'grbl-settings' ||
        option === 'report') {
      continue;
    }
    lines.push(value.length ? option + ' = ' + value.join('=') : option);
  }
  return lines.join('\n') + '\n';
}

function applyPreset(name) {
  const preset = kPresets[name];
  const first = state.drillFiles[0];
  for (const control of $('settings').querySelectorAll('[data-option]')) {
    const value = preset[control.dataset.option];
    if (control.type === 'checkbox') {
      control.checked = value === true;
    } else if (control.type === 'file') {
      // A preset leaves the files given as they are.
    } else {
      control.value = value === undefined ? ''
        : String(value).replace('{stem}', first ? stem(first.name) : 'board');
    }
  }
  scheduleConversion();
}

async function readFiles(list) {
  return Promise.all([...list].map(async (file) => ({
    name: file.name, bytes: await file.arrayBuffer() })));
}

function showFiles() {
  const list = $('file-list');
  list.replaceChildren();
  state.drillFiles.forEach((file, index) => {
    const item = document.createElement('li');
    item.textContent = file.name + (index === 0 ? ' (the input)'
      : ' (added: --add)');
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.className = 'secondary';
    remove.textContent = 'Remove';
    remove.setAttribute('aria-label', 'Remove ' + file.name);
    remove.addEventListener('click', () => {
      state.drillFiles.splice(index, 1);
      showFiles();
      scheduleConversion();
    });
    item.append(' ', remove);
    list.append(item);
  });
}

async function addDrillFiles(list) {
  const replaced = [];
  for (const file of await readFiles(list)) {
    const same = state.drillFiles.findIndex((known) => known.name === file.name);
    if (same >= 0) {
      // One job names each file once: a second file of a name takes the
      // first one's place, and the page says so.
      state.drillFiles[same] = file;
      replaced.push(file.name);
    } else {
      state.drillFiles.push(file);
    }
  }
  $('file-note').textContent = replaced.length === 0 ? ''
    : 'A file named ' + replaced.join(', ') + ' was given already: the ' +
      'last one given is used. Rename one to drill both.';
  showFiles();
  scheduleConversion();
}

function setUp() {
  if (location.protocol === 'file:' && !document.getElementById('worker-source')) {
    $('file-protocol').hidden = false;
    $('status').textContent = 'Serve this folder over http to convert.';
    return;
  }
  startWorker();
  state.worker.postMessage({ type: 'table' });
  $('drill-files').addEventListener('change', (event) =>
    addDrillFiles(event.target.files));
  $('stop').addEventListener('click', stopRun);
  $('config-file').addEventListener('change', async (event) => {
    const [file] = await readFiles(event.target.files);
    state.configFile = file || null;
    scheduleConversion();
  });
  $('grbl-dump').addEventListener('input', scheduleConversion);
  for (const button of document.querySelectorAll('[data-preset]')) {
    button.addEventListener('click', () => applyPreset(button.dataset.preset));
  }
  const drop = $('drop');
  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    addDrillFiles(event.dataTransfer.files);
  });
}

setUp();
