// The page in a real browser: Debian's chromium, headless, driven by
// puppeteer-core. Every file the page offers is downloaded and compared
// byte for byte with what the native program writes for the same files
// and options; errors must stand beside the field or file they concern,
// with nothing offered; a million-hole board converts while the page
// keeps answering; the page passes axe-core and every control is reached
// with the keyboard alone.
//
// Usage: node tests/web/page_test.mjs --page DIR --program QUENLITH
//          --modules NODE_MODULES --out DIR [--corpus DIR] [--board FILE]
//          [--threads-program QUENLITH] [--only TEXT] [--single FILE]
// --board names a big drill file to time (made by quenlith_make_board);
// --single names quenlith.html, the page in one file, opened from disk;
// --only runs the tests whose names hold TEXT.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, arg, i, all) => {
  if (arg.startsWith('--')) pairs.push([arg.slice(2), all[i + 1]]);
  return pairs;
}, []));
const pageDir = path.resolve(args.page);
const program = path.resolve(args.program);
const outDir = path.resolve(args.out);
const require = createRequire(path.join(path.resolve(args.modules), 'x.js'));
const puppeteer = require('puppeteer-core');
const axePath = require.resolve('axe-core/axe.min.js');
const source = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const examples = path.join(source, 'examples');
fs.mkdirSync(outDir, { recursive: true });

let failures = 0;
const results = [];
function check(ok, what) {
  if (!ok) {
    failures += 1;
    console.log('FAIL: ' + what);
  }
  return ok;
}

async function test(name, body) {
  if (args.only && !name.includes(args.only)) return;
  const started = Date.now();
  const before = failures;
  try {
    await body();
    const seconds = ((Date.now() - started) / 1000).toFixed(1);
    console.log(`${failures === before ? 'ok  ' : 'FAIL'} ${name} (${seconds} s)`);
  } catch (error) {
    failures += 1;
    console.log(`FAIL ${name}: ${error.stack || error}`);
  }
}

// A static server on 127.0.0.1 for the page's folder, as a user runs one.
const kTypes = { '.html': 'text/html', '.js': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm' };
const requests = [];
const server = http.createServer((request, response) => {
  requests.push(request.url);
  const name = path.join(pageDir, decodeURIComponent(request.url.split('?')[0])
    .replace(/^\/$/, '/index.html'));
  if (!name.startsWith(pageDir) || !fs.existsSync(name)) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'Content-Type': kTypes[path.extname(name)] ||
    'application/octet-stream' });
  fs.createReadStream(name).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/`;

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  // The sandbox cannot start as root; an ordinary user keeps it.
  args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
});

async function openPage({ width = 1280, height = 800, bypassCsp = false,
  at = url } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  if (bypassCsp) await page.setBypassCSP(true);
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(message.text());
  });
  page.problems = problems;
  await page.goto(at, { waitUntil: 'load' });
  await page.waitForSelector('#settings fieldset');
  return page;
}

// Waits for the answer to the conversion the last change started.
async function waitForResult(page, timeout = 60000) {
  await page.waitForFunction(() => {
    const status = document.getElementById('status').textContent;
    return status.startsWith('Done') || status.startsWith('Nothing was made');
  }, { timeout, polling: 50 });
  return page.$eval('#status', (element) => element.textContent);
}

async function startResult(page) {
  await page.$eval('#status', (element) => { element.textContent = 'waiting'; });
}

async function giveFiles(page, files) {
  await startResult(page);
  const input = await page.$('#drill-files');
  await input.uploadFile(...files);
}

async function setField(page, name, value) {
  await page.$eval(`#opt-${name}`, (control, value) => {
    if (control.type === 'checkbox') control.checked = value === true;
    else control.value = value;
    control.dispatchEvent(new Event('change', { bubbles: true }));
  }, value);
}

// Every file the page offers, read from its link in the page. The page's
// policy lets it fetch nothing, blob: links too, so this needs a page
// opened with the policy bypassed; download() is what a user does.
async function readLinks(page) {
  const found = await page.$$eval('#downloads a', (links) =>
    Promise.all(links.map(async (link) => [link.download,
      Array.from(new Uint8Array(await (await fetch(link.href)).arrayBuffer()))])));
  return Object.fromEntries(found.map(([name, bytes]) => [name, Buffer.from(bytes)]));
}

// Every file the page offers, downloaded as a user would: a click on each
// link, the browser saving into a folder of its own. (Chromium stops
// saving after ten quick downloads from one page; a job offers fewer.)
async function download(page) {
  const names = await page.$$eval('#downloads a', (links) =>
    links.map((link) => link.download));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quenlith-download-'));
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior',
    { behavior: 'allow', downloadPath: dir, eventsEnabled: true });
  let done = 0;
  cdp.on('Browser.downloadProgress', (event) => {
    if (event.state === 'completed') done += 1;
  });
  for (const name of names) {
    await page.click(`#downloads a[data-output="${name}"], #downloads a[download="${name}"]`);
  }
  const deadline = Date.now() + 30000;
  while (done < names.length && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const files = {};
  for (const name of fs.readdirSync(dir)) {
    files[name] = fs.readFileSync(path.join(dir, name));
  }
  fs.rmSync(dir, { recursive: true, force: true });
  check(Object.keys(files).length === names.length,
    `downloaded ${Object.keys(files).length} of ${names.length}: ${names}`);
  return files;
}

// The command the page shows, split back into its arguments.
async function pageArguments(page) {
  const text = await page.$eval('#command-line', (element) => element.textContent);
  return text.split(' ').slice(1).map((arg) => arg.replace(/^'(.*)'$/, '$1'));
}

// The native program run on the same files with the same options; the
// files it wrote besides its inputs.
function nativeRun(inputs, argv) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quenlith-native-'));
  for (const file of inputs) {
    fs.copyFileSync(file.path, path.join(dir, file.name));
  }
  const run = spawnSync(program, argv, { cwd: dir });
  const files = {};
  for (const name of fs.readdirSync(dir)) {
    if (!inputs.some((file) => file.name === name)) {
      files[name] = fs.readFileSync(path.join(dir, name));
    }
  }
  fs.rmSync(dir, { recursive: true, force: true });
  return { status: run.status, stdout: run.stdout.toString(), files };
}

async function expectSameAsNative(page, inputs, label, read = download) {
  const status = await waitForResult(page);
  check(status.startsWith('Done'), `${label}: ${status} ` +
    await page.$eval('#err-general', (element) => element.textContent));
  const downloaded = await read(page);
  const native = nativeRun(inputs, await pageArguments(page));
  check(native.status === 0, `${label}: native exit ${native.status}`);
  const machineFile = Object.keys(downloaded).find((name) => name.endsWith('.cfg'));
  check(machineFile !== undefined, `${label}: no machine file offered`);
  const machineText = downloaded[machineFile];
  delete downloaded[machineFile];
  const names = Object.keys(native.files).sort();
  // The machine file holds the whole job: run alone beside the drill
  // files, it makes the page's files (where the job has no machine file
  // or GRBL dump of its own, which stay outside it).
  const ownSettings = inputs.some((file) => file.name.endsWith('.cfg')) ||
    (await pageArguments(page)).some((arg) => arg.startsWith('--grbl-settings'));
  if (!ownSettings) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quenlith-cfg-'));
    fs.writeFileSync(path.join(dir, machineFile), machineText);
    const fromFile = nativeRun(
      [...inputs, { name: machineFile, path: path.join(dir, machineFile) }],
      ['--config=' + machineFile]);
    fs.rmSync(dir, { recursive: true, force: true });
    check(fromFile.status === 0, `${label}: the machine file's run exits ${fromFile.status}: ${fromFile.stdout}`);
    for (const name of names) {
      check(fromFile.files[name] && fromFile.files[name].equals(native.files[name]),
        `${label}: ${name} from the machine file differs from the page's`);
    }
  }
  check(JSON.stringify(Object.keys(downloaded).sort()) === JSON.stringify(names),
    `${label}: page offers ${Object.keys(downloaded).sort()}, program wrote ${names}`);
  for (const name of names) {
    check(downloaded[name] && downloaded[name].equals(native.files[name]),
      `${label}: ${name} differs from the program's`);
  }
  return names;
}

function example(name) {
  return { name, path: path.join(examples, name) };
}

async function presetJob(files, preset, extra = {}) {
  const page = await openPage();
  await giveFiles(page, files.map((file) => file.path));
  await page.waitForFunction((count) =>
    document.querySelectorAll('#file-list li').length === count, {}, files.length);
  if (preset) await page.click(`[data-preset="${preset}"]`);
  for (const [name, value] of Object.entries(extra)) {
    await setField(page, name, value);
  }
  await startResult(page);
  return page;
}

const kJobs = [
  { label: 'plain list', files: ['board.drl'], preset: 'plain' },
  { label: 'GRBL router, PTH and NPTH, a program per tool',
    files: ['board-PTH.drl', 'board-NPTH.drl'], preset: 'grbl' },
  { label: 'LinuxCNC mill, peck cycle, tool table',
    files: ['board-PTH.drl', 'board-NPTH.drl'], preset: 'linuxcnc' },
  { label: 'GRBL with a pause, dwell cycle, mirrored and moved onto bits',
    files: ['board.drl'], preset: 'grbl',
    extra: { 'tool-change': 'pause', cycle: 'dwell', dwell: '0.5',
      mirror: 'x', origin: 'lower-left', offset: '2,3', bits: '0.8,1.0,1.2',
      'mill-larger': true } },
  { label: 'refined, ordered by the slower axis, inch program',
    files: ['board.drl'], preset: 'plain',
    extra: { units: 'inch', refine: '2', distance: '1d', 'x-velocity': '2' } },
];

await test('Page.EveryJobDownloadsTheProgramsFiles', async () => {
  for (const job of kJobs) {
    const files = job.files.map(example);
    const page = await presetJob(files, job.preset, job.extra || {});
    await page.evaluate(() => {}); // the change is in; wait for its answer
    await expectSameAsNative(page, files, job.label);
    check(page.problems.length === 0, `${job.label}: ${page.problems}`);
    await page.close();
  }
});

// quenlith.html copied alone into an empty folder and opened from disk,
// with every request but its own file, data: and blob: failed: a KiCad
// pair converts to the program's bytes.
if (args.single) {
  await test('SinglePage.OpensFromDiskWithTheNetworkCut', async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quenlith-single-'));
    const copy = path.join(dir, 'quenlith.html');
    fs.copyFileSync(path.resolve(args.single), copy);
    const page = await browser.newPage();
    const refused = [];
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      const address = request.url();
      if (address === 'file://' + copy || address.startsWith('data:') ||
          address.startsWith('blob:')) {
        request.continue();
      } else {
        refused.push(address);
        request.abort();
      }
    });
    const problems = [];
    page.on('pageerror', (error) => problems.push(String(error)));
    page.on('console', (message) => {
      if (message.type() === 'error') problems.push(message.text());
    });
    page.problems = problems;
    await page.goto('file://' + copy, { waitUntil: 'load' });
    await page.waitForSelector('#settings fieldset', { timeout: 30000 });
    const files = [example('board-PTH.drl'), example('board-NPTH.drl')];
    await giveFiles(page, files.map((file) => file.path));
    await page.waitForFunction(() =>
      document.querySelectorAll('#file-list li').length === 2);
    await page.click('[data-preset="grbl"]');
    await startResult(page);
    await expectSameAsNative(page, files, 'quenlith.html from disk');
    check(refused.length === 0, `requests refused: ${refused}`);
    check(problems.length === 0, `page problems: ${problems}`);
    const bytes = fs.statSync(copy).size;
    const gzipped = spawnSync('gzip', ['-9c', copy]).stdout.length;
    console.log(JSON.stringify({ single_file_bytes: bytes, gzip_bytes: gzipped }));
    await page.close();
    fs.rmSync(dir, { recursive: true, force: true });
  });
}

await test('Page.MachineFileAndGrblSettingsAreInputsToo', async () => {
  const files = [example('board.drl')];
  const page = await openPage();
  await giveFiles(page, [files[0].path]);
  await (await page.$('#config-file')).uploadFile(path.join(examples, 'grbl-router.cfg'));
  await page.type('#grbl-dump', '$110=2000\n$111=2000\n$112=500\n');
  await setField(page, 'tool-changes', true);
  await startResult(page);
  const inputs = [...files, example('grbl-router.cfg'),
    { name: 'grbl-settings.txt', path: writeTemp('$110=2000\n$111=2000\n$112=500\n') }];
  await expectSameAsNative(page, inputs, 'machine file and $$ dump');
  // The page's machine file gives the command line the same job.
  await page.close();
});

function writeTemp(text) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'quenlith-')), 'f');
  fs.writeFileSync(file, text);
  return file;
}

await test('Page.ABitFileIsAnInputToo', async () => {
  const files = [example('board.drl')];
  const page = await presetJob(files, 'grbl', { 'tool-change': 'pause' });
  await (await page.$('#opt-bit-file')).uploadFile(path.join(examples, 'bits.txt'));
  await startResult(page);
  await expectSameAsNative(page, [...files, example('bits.txt')], 'bit file');
  const report = await page.$eval('#report', (element) => element.textContent);
  check(report.length > 0, 'a report with a bit file');
  await page.close();
});

await test('Page.ErrorsStandBesideWhatTheyConcern', async () => {
  const bad = writeTemp('M48\nT1C0.8\n%\nT1\nX1000Y1000\nX99999999999999Y1\nM30\n');
  const badDir = path.dirname(bad);
  fs.renameSync(bad, path.join(badDir, 'bad.drl'));
  const cases = [
    { label: 'a bad value', files: [example('board.drl')], preset: 'grbl',
      extra: { feed: '-1' }, slot: '#err-feed' },
    { label: 'a conflicting pair', files: [example('board.drl')], preset: 'grbl',
      extra: { cycle: 'peck' }, slot: '#err-peck' },
    { label: 'a bad file', files: [{ name: 'bad.drl', path: path.join(badDir, 'bad.drl') }],
      preset: 'plain', slot: '#err-files' },
  ];
  for (const item of cases) {
    const page = await presetJob(item.files, item.preset, item.extra || {});
    const status = await waitForResult(page);
    check(status.startsWith('Nothing was made'), `${item.label}: ${status}`);
    const shown = await page.$eval(item.slot, (element) => element.textContent);
    const native = nativeRun(item.files, await pageArguments(page));
    const nativeError = native.stdout.split('\n').filter((line) => line.startsWith('Error'))[0];
    check(nativeError !== undefined && shown === nativeError,
      `${item.label}: page says "${shown}", the program "${nativeError}"`);
    const offered = await page.$$eval('#downloads a', (links) => links.length);
    check(offered === 0, `${item.label}: ${offered} downloads offered`);
    await page.close();
  }
});

// Files that are no board, or more than a page can hold, get a clear
// word; the page then converts the next board as ever.
await test('Page.OddFilesGetAClearWordAndThePageGoesOn', async () => {
  const named = (name, bytes) => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quenlith-odd-'));
    const file = path.join(dir, name);
    fs.writeFileSync(file, bytes);
    return { name, path: file };
  };
  const random = Buffer.alloc(65536);
  for (let i = 0; i < random.length; i += 1) random[i] = (i * 2654435761) >>> 24;
  // 200 MB of one comment line after another: text, but far beyond a board.
  const huge = Buffer.alloc(200 * 1048576, ';a comment of no board at all\n');
  const cases = [
    { label: 'a binary file', file: named('photo.drl', random), says: 'not a text file' },
    { label: 'an empty file', file: named('empty.drl', ''), says: 'empty' },
    { label: 'a Gerber file', file: named('copper.drl',
      '%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*\nX0Y0D03*\nM02*\n'), says: 'Gerber' },
    { label: 'a 200 MB file', file: named('huge.drl', huge), says: '' },
  ];
  for (const item of cases) {
    const page = await presetJob([item.file], 'grbl');
    const status = await waitForResult(page, 300000);
    const said = await page.$eval('body', (body) => body.innerText);
    check(status.startsWith('Nothing was made') || status.startsWith('Done'),
      `${item.label}: ${status}`);
    check(status.startsWith('Done') || item.says === '' || said.includes(item.says),
      `${item.label}: the page does not say "${item.says}"`);
    if (status.startsWith('Nothing was made')) {
      const error = await page.$$eval('.error', (errors) =>
        errors.map((e) => e.textContent).join(''));
      check(error.trim() !== '', `${item.label}: nothing was made, and no word why`);
    }
    // Still working: the example board converts in its place.
    await page.$$eval('#file-list button', (buttons) => buttons.forEach((b) => b.click()));
    await giveFiles(page, [example('board.drl').path]);
    check((await waitForResult(page)).startsWith('Done'), `${item.label}: no page after it`);
    await page.close();
  }
});

// Two files of one name (from two folders): the page says which is used.
await test('Page.TwoFilesOfOneNameAreNamed', async () => {
  const first = fs.mkdtempSync(path.join(os.tmpdir(), 'quenlith-one-'));
  const second = fs.mkdtempSync(path.join(os.tmpdir(), 'quenlith-two-'));
  fs.copyFileSync(path.join(examples, 'board-PTH.drl'), path.join(first, 'board.drl'));
  fs.copyFileSync(path.join(examples, 'board-NPTH.drl'), path.join(second, 'board.drl'));
  const page = await openPage();
  await giveFiles(page, [path.join(first, 'board.drl')]);
  await waitForResult(page);
  await giveFiles(page, [path.join(second, 'board.drl')]);
  check((await waitForResult(page)).startsWith('Done'), 'the second board.drl');
  const note = await page.$eval('#file-note', (element) => element.textContent);
  check(note.includes('A file named board.drl was given already'), `note: "${note}"`);
  const listed = await page.$$eval('#file-list li', (items) => items.length);
  check(listed === 1, `${listed} files listed`);
  await page.close();
});

// Stopped halfway, a conversion offers nothing and says so; the next one
// runs as ever.
await test('Page.AConversionStoppedHalfwayLeavesThePageWorking', async () => {
  const holes = [];
  for (let i = 0; i < 200000; i += 1) {
    holes.push(`X${(i * 7919) % 100000}Y${(i * 104729) % 80000}`);
  }
  const big = path.join(path.dirname(writeTemp('')), 'big.drl');
  fs.writeFileSync(big, 'M48\nMETRIC,TZ\nT1C0.8\n%\nT1\n' + holes.join('\n') + '\nM30\n');
  const page = await openPage();
  await page.click('[data-preset="plain"]');
  await setField(page, 'refine', '1000');
  await giveFiles(page, [big]);
  await page.waitForSelector('#stop:not([hidden])', { timeout: 60000 });
  await page.click('#stop');
  const status = await page.$eval('#status', (element) => element.textContent);
  check(status.startsWith('Stopped'), `after Stop: ${status} ` +
    await page.$$eval('.error', (errors) => errors.map((e) => e.textContent).join('')));
  const offered = await page.$$eval('#downloads a', (links) => links.length);
  check(offered === 0, `${offered} downloads after Stop`);
  await page.$$eval('#file-list button', (buttons) => buttons.forEach((b) => b.click()));
  await setField(page, 'refine', '');
  await giveFiles(page, [example('board.drl').path]);
  check((await waitForResult(page)).startsWith('Done'), 'no conversion after Stop');
  await page.close();
});

await test('PageCorpus.EveryFileDownloadsTheProgramsFiles', async () => {
  const dir = args.corpus;
  if (!dir || !fs.existsSync(dir)) {
    console.log(`skip PageCorpus: no corpus at ${dir}`);
    return;
  }
  // Files with more tools than a browser saves in a row: read in the page.
  const page = await openPage({ bypassCsp: true });
  for (const name of fs.readdirSync(dir).sort()) {
    for (const preset of ['plain', 'grbl']) {
      await page.goto(url, { waitUntil: 'load' });
      await page.waitForSelector('#settings fieldset');
      const file = { name, path: path.join(dir, name) };
      await giveFiles(page, [file.path]);
      await page.click(`[data-preset="${preset}"]`);
      await startResult(page);
      const status = await waitForResult(page);
      if (status.startsWith('Nothing was made')) {
        // The program must refuse it in the same words.
        const shown = await page.$eval('#result-title', () =>
          [...document.querySelectorAll('.error')].map((e) => e.textContent).join(''));
        const native = nativeRun([file], await pageArguments(page));
        check(native.status !== 0 && native.stdout.includes(shown),
          `${name} ${preset}: page refused with "${shown}"`);
        continue;
      }
      await expectSameAsNative(page, [file], `${name} ${preset}`, readLinks);
    }
  }
  await page.close();
});

await test('Page.ScreenshotsAndAccessibility', async () => {
  for (const [width, height] of [[1280, 800], [375, 740]]) {
    const page = await openPage({ width, height, bypassCsp: true });
    await giveFiles(page, [path.join(examples, 'board-PTH.drl'),
      path.join(examples, 'board-NPTH.drl')]);
    await page.click('[data-preset="grbl"]');
    await startResult(page);
    await waitForResult(page);
    await page.waitForFunction(() => document.getElementById('preview').complete);
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: path.join(outDir, `page-${width}.png`) });
    await page.addScriptTag({ path: axePath });
    const found = await page.evaluate(async () => {
      const result = await window.axe.run(document);
      return result.violations.map((v) => ({ id: v.id, impact: v.impact,
        nodes: v.nodes.length }));
    });
    const serious = found.filter((v) => v.impact === 'serious' || v.impact === 'critical');
    fs.writeFileSync(path.join(outDir, `axe-${width}.json`), JSON.stringify(found, null, 1));
    check(serious.length === 0, `axe at ${width}: ${JSON.stringify(serious)}`);
    await page.close();
  }
});

await test('Page.EveryControlIsReachedWithTheKeyboard', async () => {
  const page = await openPage();
  await giveFiles(page, [path.join(examples, 'board.drl')]);
  await waitForResult(page);
  const controls = await page.$$eval(
    'input, select, textarea, button, a[href], summary',
    (elements) => elements.filter((e) => e.closest('[hidden]') === null)
      .map((e) => e.id || e.dataset.output || e.textContent));
  // A folded topic opens from the keyboard (Enter on its title) and its
  // fields are then next in the Tab order.
  const reached = new Set();
  for (let i = 0; i < 3 * controls.length; i += 1) {
    await page.keyboard.press('Tab');
    const focused = await page.evaluate(() => {
      const e = document.activeElement;
      return { name: e.id || e.dataset.output || e.textContent,
        folded: e.tagName === 'SUMMARY' && !e.parentElement.open };
    });
    reached.add(focused.name);
    if (focused.folded) await page.keyboard.press('Enter');
  }
  const missed = controls.filter((control) => !reached.has(control));
  check(missed.length === 0, `not reached with Tab: ${missed}`);
  // The keyboard alone runs a preset: Enter on its focused button.
  await page.focus('[data-preset="linuxcnc"]');
  await startResult(page);
  await page.keyboard.press('Enter');
  check((await waitForResult(page)).startsWith('Done'), 'preset by keyboard');
  check(await page.$eval('#opt-machine', (e) => e.value) === 'linuxcnc',
    'Enter on the LinuxCNC preset');
  await page.close();
});

// How soon a user sees a program: from opening the page to the first
// conversion's answer (the file given as soon as the form is there).
await test('Page.TimeToFirstConversion', async () => {
  const page = await browser.newPage();
  const begun = Date.now();
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForSelector('#settings fieldset');
  await giveFiles(page, [path.join(examples, 'board.drl')]);
  const status = await waitForResult(page);
  const seconds = (Date.now() - begun) / 1000;
  const wasm = fs.statSync(path.join(pageDir, 'quenlith.wasm')).size;
  const figures = { first_conversion_seconds: seconds, wasm_bytes: wasm,
    wasm_gzip_bytes: (await import('node:zlib')).gzipSync(
      fs.readFileSync(path.join(pageDir, 'quenlith.wasm')), { level: 9 }).length };
  fs.writeFileSync(path.join(outDir, 'first.json'), JSON.stringify(figures, null, 1));
  console.log(JSON.stringify(figures));
  check(status.startsWith('Done'), 'first conversion: ' + status);
  await page.close();
});

await test('Page.SendsNothingAfterLoad', async () => {
  const page = await openPage();
  const outside = [];
  page.on('request', (request) => {
    const address = request.url();
    if (!address.startsWith(url) && !address.startsWith('blob:') &&
        !address.startsWith('data:')) outside.push(address);
  });
  const before = requests.length;
  await giveFiles(page, [path.join(examples, 'board.drl')]);
  await waitForResult(page);
  await page.click('[data-preset="grbl"]');
  await startResult(page);
  await waitForResult(page);
  const later = requests.slice(before).filter((r) => !/worker\.js|quenlith\.(js|wasm)/.test(r));
  check(outside.length === 0, `requests outside: ${outside}`);
  check(later.length === 0, `requests after load: ${later}`);
  const csp = await page.$eval('meta[http-equiv="Content-Security-Policy"]',
    (meta) => meta.content);
  check(csp.includes("default-src 'self'"), 'the page keeps its policy');
  await page.close();
});

await test('Page.AMillionHolesConvertWhileThePageAnswers', async () => {
  if (!args.board) {
    console.log('skip: no --board');
    return;
  }
  const board = { name: path.basename(args.board), path: args.board };
  const page = await openPage();
  await page.click('[data-preset="plain"]');
  await setField(page, 'tool-changes', false);
  const started = Date.now();
  await giveFiles(page, [board.path]);
  // While it converts, the page answers: each round trip is timed.
  let slowest = 0;
  let answered = 0;
  for (;;) {
    const sent = Date.now();
    const status = await page.$eval('#status', (element) => element.textContent);
    slowest = Math.max(slowest, Date.now() - sent);
    answered += 1;
    if (status.startsWith('Done') || status.startsWith('Nothing')) {
      check(status.startsWith('Done'), 'million holes: ' + status);
      break;
    }
    if (Date.now() - started > 600000) throw new Error('no answer in 10 min');
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const wall = (Date.now() - started) / 1000;
  const inPage = await page.$eval('#status', (element) =>
    Number(element.textContent.match(/Done in ([\d.]+)/)[1]));
  const memory = await page.$eval('#status', (element) =>
    Number(element.dataset.memory));
  const argv = await pageArguments(page);
  const time = (command) => {
    const begun = process.hrtime.bigint();
    const run = spawnSync(command[0], command.slice(1), { cwd: path.dirname(board.path) });
    const seconds = Number(process.hrtime.bigint() - begun) / 1e9;
    check(run.status === 0, `native ${command}: ${run.status} ${run.stdout}`);
    return seconds;
  };
  const out = path.join(os.tmpdir(), 'quenlith-million');
  fs.mkdirSync(out, { recursive: true });
  const nativeArgs = argv.map((arg) => arg.startsWith('--preview=')
    ? '--preview=' + path.join(out, 'big.svg') : arg).concat(['-o' + path.join(out, 'big.nc')]);
  const one = time(['taskset', '-c', '0', program, ...nativeArgs]);
  const all = time([program, ...nativeArgs]);
  const figures = { holes_file: board.name, page_seconds: inPage, page_wall_seconds: wall,
    native_one_thread_seconds: one, native_all_threads_seconds: all,
    ratio_one_thread: inPage / one, ratio_all_threads: inPage / all,
    slowest_answer_ms: slowest, answers: answered, wasm_memory_bytes: memory };
  fs.writeFileSync(path.join(outDir, 'million.json'), JSON.stringify(figures, null, 1));
  console.log(JSON.stringify(figures));
  check(inPage <= 4 * one, `the page took ${inPage} s, 4x native is ${4 * one} s`);
  // A page the conversion blocked would not answer for its seconds; on two
  // busy cores the browser's own work takes a few hundred milliseconds.
  check(slowest < 1000, `the page took ${slowest} ms to answer while converting`);
  fs.rmSync(out, { recursive: true, force: true });
  await page.close();
});

await browser.close();
server.close();
console.log(failures === 0 ? 'all page tests passed' : `${failures} failures`);
process.exit(failures === 0 ? 0 : 1);
