// page_check.mjs -- the page (make page) in Debian's headless Chromium,
// driven by playwright-core, served on 127.0.0.1 and opened from disk,
// against the native lxport on the same files:
//
//   node page_check.mjs LXPORT MKPAGEFILES GDBGEN EXAMPLES-DIR REALDATA-DIR PAGE-DIR DRIVER-DIR
//                       ARTEFACT-DIR [CHROMIUM]
//
// Every file (the palmtop's own where REALDATA-DIR has them, the sample
// and the fixtures mkpagefiles writes, damaged copies, a 16 MB database
// that gdbgen writes) is opened in the page and taken through every
// download the page offers and every way back: each download must be
// byte for byte what the native program writes for the command line the
// page shows (run through sh as a person would paste it), each new
// database what the native import writes, each message lxport's own
// words.  After the page has loaded it may request nothing and store
// nothing.  It prints the page's times beside the native program's and
// the size of what the browser loads, and saves a screenshot in
// ARTEFACT-DIR.  Exits 77, counted as skipped, without the page, the
// driver or a Chromium; CHROMIUM (or $LXPORT_CHROMIUM) names the browser,
// else chromium-headless-shell or chromium is looked for on PATH.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';

const [LXPORT, MKPAGEFILES, GDBGEN, EXAMPLES, REALDATA, PAGE_DIR, DRIVER_DIR, ARTEFACTS,
       CHROMIUM_SETTING] = process.argv.slice(2);

function skip(Why) {
  console.log('skipped: ' + Why);
  process.exit(77);
}

// ---- what the check needs

function findChromium() {
  const Named = process.env.LXPORT_CHROMIUM || CHROMIUM_SETTING;
  if (Named) return fs.existsSync(Named) ? Named : skip('the Chromium named, ' + Named + ', is not there');
  for (const Dir of (process.env.PATH || '').split(':')) {
    for (const Name of ['chromium-headless-shell', 'chromium']) {
      const p = path.join(Dir || '.', Name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch { /* not here */ }
    }
  }
  return skip('no chromium-headless-shell or chromium on PATH (.ci/install-tools page installs it)');
}

if (!fs.existsSync(path.join(PAGE_DIR, 'index.html')))
  skip('the page is not built in ' + PAGE_DIR + ' (make page builds it)');
let chromium;
try {
  ({ chromium } = createRequire(path.join(DRIVER_DIR, 'package.json'))('playwright-core'));
} catch (e) {
  skip('playwright-core is not installed in ' + DRIVER_DIR + ' (make page installs it)');
}
const CHROMIUM = findChromium();

const Work = fs.mkdtempSync(path.join(os.tmpdir(), 'lxport-page-'));
process.on('exit', () => fs.rmSync(Work, { recursive: true, force: true }));
let Passed = 0;
const Failures = [];

function check(Ok, What) {
  if (Ok) Passed++;
  else {
    Failures.push(What);
    console.log('FAILED: ' + What);
  }
  return Ok;
}

function sameBytes(a, b) {
  return Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;
}

// A workbook's parts in the order its zip directory lists them: name,
// method and content, read with node's inflate.
function readZipParts(b) {
  b = Buffer.from(b);
  let End = b.length - 22;
  while (End >= 0 && b.readUInt32LE(End) !== 0x06054b50) End--;
  if (End < 0) return null;
  const Parts = [];
  let p = b.readUInt32LE(End + 16);
  for (let i = b.readUInt16LE(End + 10); i > 0; i--) {
    const Method = b.readUInt16LE(p + 10), Size = b.readUInt32LE(p + 20), NameLen = b.readUInt16LE(p + 28);
    const Name = b.toString('utf8', p + 46, p + 46 + NameLen);
    const Local = b.readUInt32LE(p + 42);
    const From = Local + 30 + b.readUInt16LE(Local + 26) + b.readUInt16LE(Local + 28);
    const Stored = b.subarray(From, From + Size);
    Parts.push({ Name, Method, Content: Method === 8 ? zlib.inflateRawSync(Stored) : Stored });
    p += 46 + NameLen + b.readUInt16LE(p + 30) + b.readUInt16LE(p + 32);
  }
  return Parts;
}

// The page's workbook against the native one: byte for byte where both
// were written in one second; else every part the same, and the same
// packing, but for the time of writing that docProps/core.xml holds
// (whose packed size, and so the archive's, may then differ).
function sameWorkbook(Page, Native) {
  if (sameBytes(Page, Native)) return true;
  const Stamp = /\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ/g;
  const a = readZipParts(Page), b = readZipParts(Native);
  if (!a || !b || a.length !== b.length) return false;
  return a.every((Part, i) => Part.Name === b[i].Name && Part.Method === b[i].Method
    && (Part.Name === 'docProps/core.xml'
      ? Part.Content.toString().replace(Stamp, 'T') === b[i].Content.toString().replace(Stamp, 'T')
      : sameBytes(Part.Content, b[i].Content)));
}

// ---- the files

const Files = path.join(Work, 'files');
fs.mkdirSync(Files);
spawnSync(MKPAGEFILES, [Files], { stdio: 'inherit' });
fs.copyFileSync(path.join(EXAMPLES, 'sample.gdb'), path.join(Files, 'sample.gdb'));
// A name a shell must have quoted, which the Unix form takes after "--".
const OddName = '-my sample.gdb';
fs.copyFileSync(path.join(EXAMPLES, 'sample.gdb'), path.join(Files, OddName));
const RealNames = ['APPT.ADB', 'LEER.NDB', 'RADIO.GDB', 'SMS.SDB', 'TEST.GDB'];
const RealThere = RealNames.filter(n => fs.existsSync(path.join(REALDATA, n)));
if (RealThere.length < RealNames.length)
  console.log('the palmtop\'s own files are not in ' + REALDATA + ': they are left out ('
              + RealNames.filter(n => !RealThere.includes(n)).join(', ') + ')');
for (const n of RealThere) fs.copyFileSync(path.join(REALDATA, n), path.join(Files, n));

// Damaged copies: the sample and every-type.gdb cut short at several
// lengths, and bytes of their header and lookup table changed.
const Damaged = [];
for (const Source of ['sample.gdb', 'every-type.gdb']) {
  const b = fs.readFileSync(path.join(Files, Source));
  const Stem = Source.replace(/\.gdb$/, '');
  for (const Cut of [0, 3, 20, 29, 60, 120, 200, Math.floor(b.length / 2), b.length - 9, b.length - 1]) {
    const Name = Stem + '-cut' + Cut + '.gdb';
    fs.writeFileSync(path.join(Files, Name), b.subarray(0, Cut));
    Damaged.push(Name);
  }
  for (const [Off, Value] of [[0, 0x41], [12, 0x7f], [16, 0xff], [b.length - 20, 0xff], [b.length - 3, 0x80]]) {
    const c = Buffer.from(b);
    c[Off] = Value;
    const Name = Stem + '-byte' + Off + '.gdb';
    fs.writeFileSync(path.join(Files, Name), c);
    Damaged.push(Name);
  }
}

const Large = path.join(Work, 'large');
fs.mkdirSync(Large);
spawnSync(GDBGEN, ['5440', 'largest'], { cwd: Large, stdio: 'ignore' });
const LargeName = 'largest.gdb';

// ---- the native program

// Runs the command line the page showed (after "$ lxport "), through sh
// as a person would paste it, in a folder holding Inputs (name: path);
// gives its status, output, messages and the new file OutName if any.
function runNative(Shown, Inputs, OutName) {
  const Dir = fs.mkdtempSync(path.join(Work, 'native-'));
  for (const [Name, From] of Object.entries(Inputs)) fs.copyFileSync(From, path.join(Dir, Name));
  const Run = spawnSync('sh', ['-c', '"$LXPORT" ' + Shown], {
    cwd: Dir, env: { ...process.env, LXPORT }, maxBuffer: 1 << 30,
  });
  const Out = OutName && fs.existsSync(path.join(Dir, OutName)) ? fs.readFileSync(path.join(Dir, OutName)) : null;
  fs.rmSync(Dir, { recursive: true, force: true });
  return { Status: Run.status, Stdout: Run.stdout, Stderr: Run.stderr.toString('utf8'), New: Out };
}

// The native run's median time, its output written to a file as the
// benchmarks have it.
function medianMs(Args, Cwd, Runs) {
  const Times = [];
  for (let i = 0; i < Runs; i++) {
    const Out = fs.openSync(path.join(Cwd, 'native.out'), 'w');
    const Start = process.hrtime.bigint();
    spawnSync(LXPORT, Args, { cwd: Cwd, stdio: ['ignore', Out, 'ignore'] });
    Times.push(Number(process.hrtime.bigint() - Start) / 1e6);
    fs.closeSync(Out);
  }
  Times.sort((a, b) => a - b);
  return Times[Math.floor(Times.length / 2)];
}

// ---- the page's server

const Types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
const Server = http.createServer((Req, Res) => {
  const Name = decodeURIComponent(new URL(Req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
  const File = path.join(PAGE_DIR, path.normalize(Name));
  if (!File.startsWith(PAGE_DIR) || !fs.existsSync(File) || fs.statSync(File).isDirectory()) {
    Res.writeHead(404);
    Res.end();
    return;
  }
  Res.writeHead(200, { 'Content-Type': Types[path.extname(File)] || 'application/octet-stream' });
  fs.createReadStream(File).pipe(Res);
});
await new Promise(Resolve => Server.listen(0, '127.0.0.1', Resolve));

// ---- the page

const IsRoot = process.getuid && process.getuid() === 0;
const Browser = await chromium.launch({
  executablePath: CHROMIUM,
  chromiumSandbox: !IsRoot,
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});

// One page in a context of its own; the requests it makes after it has
// loaded are kept in Late, its downloads in a queue.
async function openPage(Url) {
  const Context = await Browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 900 } });
  const Page = await Context.newPage();
  const P = { Context, Page, Loaded: false, Late: [], Downloads: [], Errors: [] };
  Page.on('request', r => { if (P.Loaded) P.Late.push(r.url()); });
  Page.on('download', d => P.Downloads.push(d));
  Page.on('pageerror', e => P.Errors.push(e.message));
  await Page.goto(Url);
  await Page.waitForSelector('body[data-ready="yes"]', { timeout: 20000 });
  P.Loaded = true;
  return P;
}

async function nextDownload(P) {
  for (let i = 0; i < 200 && P.Downloads.length === 0; i++) await P.Page.waitForTimeout(25);
  return P.Downloads.shift();
}

async function downloadBytes(d) {
  return fs.readFileSync(await d.path());
}

function card(P, Name) {
  return P.Page.locator(`section.card[data-name="${Name}"]`).first();
}

async function openFile(P, File) {
  const Name = path.basename(File);
  const Before = await P.Page.locator(`section.card[data-name="${Name}"]`).count();
  await P.Page.setInputFiles('#pick', File);
  await P.Page.waitForFunction(([n, c]) =>
    document.querySelectorAll(`section.card[data-name="${n}"][data-ready]`).length > c, [Name, Before],
    { timeout: 60000 });
  return card(P, Name);
}

// Waits until the page has counted the records of the card (after the
// first of a large file's are shown), if it showed any.
async function waitCounted(Card) {
  if (await Card.locator('.records[hidden]').count()) return;
  await Card.page().waitForFunction(c => c.dataset.counted !== undefined, await Card.elementHandle());
}

// Presses Button, which runs lxport once, and gives what the page
// reported of the run: its command line (less "$ lxport "), status,
// messages, time, and its download, if it gave one.
// Chromium lets a page start some ten downloads a second and drops the
// rest: the presses are paced as a person's would be.
const DownloadGapMs = 120;

async function pressForRun(P, Card, Button) {
  const Runs = Number(await P.Page.evaluate(() => document.body.dataset.runs || 0));
  const Since = performance.now() - (P.LastPress || 0);
  if (Since < DownloadGapMs) await P.Page.waitForTimeout(DownloadGapMs - Since);
  P.LastPress = performance.now();
  await Button.click();
  await P.Page.waitForFunction(n => Number(document.body.dataset.runs || 0) > n, Runs, { timeout: 60000 });
  const Box = Card.locator(`.run[data-serial="${Runs + 1}"]`);
  const Shown = (await Box.locator('.cmd').textContent()).replace(/^\$ lxport /, '');
  const Status = Number(await Box.getAttribute('data-status'));
  const Said = (await Box.locator('.said').count()) ? await Box.locator('.said').textContent() : '';
  const Ms = Number(await Box.getAttribute('data-ms'));
  const Download = Status === 0 ? await nextDownload(P) : null;
  return { Box, Shown, Status, Said, Ms, Download };
}

function said(Stderr) {
  return Stderr.replace(/\n$/, '');
}

// The page's report of a run against the native run of the same command
// line; the download, when there is one, against the native output.
async function compareRun(What, Run, Native, Expect) {
  check(Run.Shown === Expect, What + ': the page ran `' + Run.Shown + '`, not `' + Expect + '`');
  check(Run.Status === Native.Status, What + ': status ' + Run.Status + ', natively ' + Native.Status);
  check(Run.Said === said(Native.Stderr), What + ': the page said ' + JSON.stringify(Run.Said)
        + ', lxport natively ' + JSON.stringify(said(Native.Stderr)));
}

function quote(a) {
  return /^[A-Za-z0-9._,=\/+:@%-]+$/.test(a) ? a : "'" + a.replace(/'/g, "'\\''") + "'";
}

function commandOf(Opts, Names) {
  const End = Opts.length === 0 || Names.some(n => n.startsWith('-')) ? ['--'] : [];
  return Opts.concat(End, Names).map(quote).join(' ');
}

function csvRowCount(b) {
  let Rows = 0, Quoted = false;
  for (const c of b) {
    if (c === 0x22) Quoted = !Quoted;
    else if (c === 0x0a && !Quoted) Rows++;
  }
  return Rows;
}

// What opening a file runs (-s and --csv): the structure shown, the
// records counted, a message for each run that failed or warned.
async function checkOpened(What, P, Card, File) {
  const Name = path.basename(File);
  const Structure = runNative(commandOf(['-s', '--encoding=utf-8'], [Name]), { [Name]: File });
  const Csv = runNative(commandOf(['--csv'], [Name]), { [Name]: File });
  check((await Card.locator('.structure-text').textContent()) === Structure.Stdout.toString('utf8'),
        What + ': the structure shown is not what lxport -s writes');
  for (const [Opts, Native] of [[['-s', '--encoding=utf-8'], Structure], [['--csv'], Csv]]) {
    const Cmd = '$ lxport ' + commandOf(Opts, [Name]);
    const Box = Card.locator('.card-runs .run').filter({ has: P.Page.locator('.cmd', { hasText: Cmd }) });
    const Shown = await Box.count();
    if (Native.Status === 0 && Native.Stderr === '') {
      check(Shown === 0, What + ': a message shown for ' + Cmd + ', which says nothing');
      continue;
    }
    if (!check(Shown === 1, What + ': no message shown for ' + Cmd + ' (natively: '
               + JSON.stringify(said(Native.Stderr)) + ')'))
      continue;
    const Said = (await Box.locator('.said').count()) ? await Box.locator('.said').textContent() : '';
    check(Said === said(Native.Stderr), What + ': for ' + Cmd + ' the page said ' + JSON.stringify(Said)
          + ', natively ' + JSON.stringify(said(Native.Stderr)));
    check(Number(await Box.getAttribute('data-status')) === Native.Status,
          What + ': ' + Cmd + ' ended with another status than natively');
  }
  if (Csv.Status === 0) {
    await waitCounted(Card);
    const Count = csvRowCount(Csv.Stdout) - 1;
    const Caption = await Card.locator('.records caption').textContent();
    check(Count === 0 ? Caption === 'No records.' : Caption.includes(String(Count)),
          What + ': the records table says "' + Caption + '" of ' + Count + ' records');
  }
  return Csv;
}

// Every download of the card, with every choice it offers.
async function checkDownloads(What, P, Card, File, IsBook) {
  const Name = path.basename(File);
  const Stem = Name.replace(/\.[^.]*$/, '');
  const Cases = [];
  for (const [Enc, Sep] of [['', ''], ['cp850', ''], ['cp1252', ''], ['latin1', ''], ['', ';'], ['', 'tab'],
                            ['cp1252', ';']]) {
    Cases.push({ Button: 'Download ' + Stem + '.csv', Selects: [Enc, Sep],
      Opts: ['--csv'].concat(Enc ? ['--encoding=' + Enc] : [], Sep ? ['--separator=' + Sep] : []) });
  }
  if (IsBook) {
    Cases.push({ Button: 'Download ' + Stem + '.ics', Selects: [], Opts: ['--ics'] });
  } else {
    for (const Enc of ['', 'utf-8']) {
      Cases.push({ Button: 'Download ' + Stem + '.cdf', Selects: [Enc],
                   Opts: ['-x'].concat(Enc ? ['--encoding=' + Enc] : []) });
      Cases.push({ Button: 'Download ' + Stem + '-notes.cdf', Selects: [Enc],
                   Opts: ['-n'].concat(Enc ? ['--encoding=' + Enc] : []) });
    }
  }
  Cases.push({ Button: 'Download ' + Stem + '-structure.txt', Selects: [], Opts: ['-s', '--encoding=utf-8'] });
  // The workbook: every part, so every cell, type, format and
  // validation, as the native writer packs it.
  Cases.push({ Button: 'Download ' + Stem + '.xlsx', Selects: [], Opts: ['--xlsx'] });
  for (const c of Cases) {
    const Row = Card.locator('.export-row').filter({ has: P.Page.getByRole('button', { name: c.Button, exact: true }) });
    if (!check(await Row.count() === 1, What + ': no button "' + c.Button + '"')) continue;
    for (const [i, v] of c.Selects.entries()) await Row.locator('select').nth(i).selectOption(v);
    const Run = await pressForRun(P, Card, Row.getByRole('button', { name: c.Button, exact: true }));
    const Expect = commandOf(c.Opts, [Name]);
    const Native = runNative(Run.Shown, { [Name]: File });
    const Case = What + ' ' + Expect;
    await compareRun(Case, Run, Native, Expect);
    if (Native.Status === 0) {
      if (!check(Run.Download, Case + ': nothing was downloaded')) continue;
      check(Run.Download.suggestedFilename() === c.Button.replace(/^Download /, ''),
            Case + ': downloaded as ' + Run.Download.suggestedFilename());
      const Got = await downloadBytes(Run.Download);
      check(c.Opts[0] === '--xlsx' ? sameWorkbook(Got, Native.Stdout) : sameBytes(Got, Native.Stdout),
            Case + ': the download is not what lxport writes');
    }
  }
}

// Gives the card an edited file, and waits until the page has taken it.
async function giveEdited(Card, Edited) {
  const Edits = Number(await Card.getAttribute('data-edits') || 0);
  await Card.locator('.back input[type=file]').setInputFiles(Edited);
  await Card.page().waitForFunction(([c, n]) => Number(c.dataset.edits || 0) > n,
    [await Card.elementHandle(), Edits], { timeout: 10000 });
}

// One way back: the edited file given to the card, its form and options
// set, the new database made.  Gives the page's run and the native one.
async function wayBack(What, P, Card, File, Edited, Form) {
  const Name = path.basename(File);
  const EditedName = path.basename(Edited);
  await giveEdited(Card, Edited);
  const BackForm = Card.locator('.back-form');
  const Kind = Form.Csv ? 'csv' : Form.Xlsx ? 'xlsx' : 'cdf';
  await BackForm.locator(`input[type=radio][value=${Kind}]`).check();
  if (!Form.Xlsx) await BackForm.locator('select').nth(0).selectOption(Form.Encoding || '');
  if (Form.Csv) await BackForm.locator('select').nth(1).selectOption(Form.Separator || '');
  await BackForm.locator('input[type=checkbox]').setChecked(Boolean(Form.Replace));
  const OutName = (await BackForm.locator('button').textContent()).replace(/^Make /, '');
  const Run = await pressForRun(P, Card, BackForm.locator('button'));
  const Opts = (Form.Csv ? ['--csv'] : Form.Xlsx ? ['--xlsx'] : []).concat(Form.Replace ? ['--replace'] : [],
    Form.Encoding ? ['--encoding=' + Form.Encoding] : [], Form.Csv && Form.Separator ? ['--separator=' + Form.Separator] : []);
  const Expect = commandOf(Opts, [Name, EditedName, OutName]);
  const Native = runNative(Run.Shown, { [Name]: File, [EditedName]: Edited }, OutName);
  const Case = What + ' ' + Expect;
  await compareRun(Case, Run, Native, Expect);
  if (Native.Status === 0 && check(Run.Download, Case + ': no new database was downloaded')) {
    check(Run.Download.suggestedFilename() === OutName, Case + ': downloaded as ' + Run.Download.suggestedFilename());
    check(sameBytes(await downloadBytes(Run.Download), Native.New), Case + ': the new database is not the native import\'s');
  }
  if (Native.Status !== 0)
    check(P.Downloads.length === 0, Case + ': a refused import gave a download');
  return { Run, Native, OutName };
}

function writeEdited(Name, Content) {
  const p = path.join(Work, 'edited', Name);
  fs.mkdirSync(path.dirname(p), { recursive: true });
  fs.writeFileSync(p, Content);
  return p;
}

// The ways back of a database: its CSV export and its workbook in place
// of its records, its comma-delimited export added to them.
async function checkWaysBack(What, P, Card, File, Csv) {
  const Name = path.basename(File);
  const Stem = Name.replace(/\.[^.]*$/, '');
  if (Csv.Status === 0)
    await wayBack(What, P, Card, File, writeEdited(Stem + '.csv', Csv.Stdout), { Csv: true, Replace: true });
  const Xlsx = runNative(commandOf(['--xlsx'], [Name]), { [Name]: File });
  if (Xlsx.Status === 0)
    await wayBack(What, P, Card, File, writeEdited(Stem + '.xlsx', Xlsx.Stdout), { Xlsx: true, Replace: true });
  const Cdf = runNative(commandOf(['-x'], [Name]), { [Name]: File });
  if (Cdf.Status === 0)
    await wayBack(What, P, Card, File, writeEdited(Stem + '.cdf', Cdf.Stdout), { Csv: false });
}

// The sample's ways back as a person edits it: a new row, a German
// spreadsheet's semicolons in Windows-1252, a value that is none, a
// workbook the page does not read yet; and the new database opened.
async function checkSampleEdits(P, Card, File) {
  const Rows = '"Name","Member","Paid","Call at","Since","Size","Category","Note"\n'
    + '"Smith, John","T","T","09:30","1995-03-15","2","Business","Call about the order\nBring the catalogue"\n'
    + '"Jones","T","F","","","1","",""\n';
  const Added = writeEdited('sample.csv', Rows + '"Müller, Anna","T","F","14:00","2001-12-24","1","Personal;Travel","Likes ""quotes"""\n');
  const Made = await wayBack('sample.gdb, a row added', P, Card, File, Added, { Csv: true, Replace: true });
  if (Made.Run.Status === 0) {
    await Made.Run.Box.getByRole('button', { name: 'Open ' + Made.OutName + ' here' }).click();
    await P.Page.waitForSelector(`section.card[data-name="${Made.OutName}"][data-ready]`);
    const Caption = await card(P, Made.OutName).locator('.records caption').textContent();
    check(Caption === 'All 3 records.', 'the new database opened in the page shows "' + Caption + '"');
  }
  const German = writeEdited('sample-de.csv', Buffer.from(
    'Name;Member;Paid;Call at;Since;Size;Category;Note\r\n"Müller, Anna";WAHR;FALSCH;14:00;24.12.2001;Large;Personal;\r\n', 'latin1'));
  await wayBack('sample.gdb, Windows-1252 and semicolons', P, Card, File, German,
                { Csv: true, Replace: true, Encoding: 'cp1252', Separator: ';' });
  const Wrong = writeEdited('sample-wrong.csv', Rows.replace('1995-03-15', '2001-13-01') + '"Brown","maybe","F","","","Medium","",""\n');
  const Refused = await wayBack('sample.gdb, values that are none', P, Card, File, Wrong, { Csv: true, Replace: true });
  check(Refused.Native.Status !== 0 && Refused.Run.Said.includes('2001-13-01'),
        'sample.gdb, values that are none: the refusal names the value');
  if (P.Shots) await Card.screenshot({ path: path.join(ARTEFACTS, 'page-refused-import.png') });

  await checkSampleWorkbooks(P, Card, File);

}

// The sample's workbook as a spreadsheet saves it after an edit: its
// parts rewritten by Python's zipfile, deflated by another writer than
// lxport's; each Edits row is [part, text, its replacement].  Gives the
// edited file's path, or null without python3.
function editWorkbook(Source, Name, Edits) {
  const Out = path.join(Work, 'edited', Name);
  fs.mkdirSync(path.dirname(Out), { recursive: true });
  const Script = 'import json, sys, zipfile\n'
    + 'src, out, edits = sys.argv[1], sys.argv[2], json.loads(sys.argv[3])\n'
    + 'with zipfile.ZipFile(src) as a, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as b:\n'
    + '    for n in a.namelist():\n'
    + '        t = a.read(n)\n'
    + '        for part, old, new in edits:\n'
    + '            if part == n:\n'
    + '                assert old.encode() in t, old\n'
    + '                t = t.replace(old.encode(), new.encode())\n'
    + '        b.writestr(n, t)\n';
  const Run = spawnSync('python3', ['-c', Script, Source, Out, JSON.stringify(Edits)], { stdio: ['ignore', 'ignore', 'inherit'] });
  if (Run.error) return null;
  if (!check(Run.status === 0, Name + ': python3 could not edit the workbook')) return null;
  return Out;
}

// The sample's workbook edited in a spreadsheet and read back: a name
// changed, a number in a text cell, a size from the list; a value the
// list lacks, a date that is none, a file that is no workbook; each
// import and refusal what the native one gives.
async function checkSampleWorkbooks(P, Card, File) {
  const Native = runNative(commandOf(['--xlsx'], ['sample.gdb']), { 'sample.gdb': File });
  const Source = writeEdited('sample-native.xlsx', Native.Stdout);
  const Sheet = 'xl/worksheets/sheet1.xml';
  const Cases = [
    ['sample-edited.xlsx', 'edited cells', [[Sheet, '<t>Jones</t>', '<t>Jones, Mary</t>'],
      [Sheet, '<c r="F3"><v>1</v></c>', '<c r="F3"><v>2</v></c>'],
      [Sheet, '<c r="A2" s="5" t="inlineStr"><is><t>Smith, John</t></is></c>', '<c r="A2"><v>4711.25</v></c>'],
      [Sheet, '<v>0.3958333333333333</v>', '<v>0.5</v>']], true],
    ['sample-size.xlsx', 'a size the list lacks', [[Sheet, '<c r="F2"><v>2</v></c>', '<c r="F2"><v>7</v></c>']], false],
    ['sample-date.xlsx', 'a date that is none', [[Sheet, '<v>34773</v>', '<v>-40</v>']], false],
  ];
  for (const [Name, What, Edits, Ok] of Cases) {
    const Edited = editWorkbook(Source, Name, Edits);
    if (!Edited) {
      console.log('python3 is not there: the edited workbooks are left out');
      break;
    }
    const Made = await wayBack('sample.gdb, a workbook with ' + What, P, Card, File, Edited, { Xlsx: true, Replace: true });
    check((Made.Native.Status === 0) === Ok, 'sample.gdb, a workbook with ' + What + ': natively status '
          + Made.Native.Status + ' (' + said(Made.Native.Stderr) + ')');
  }
  const Damaged = writeEdited('sample-damaged.xlsx', Buffer.concat([Native.Stdout.subarray(0, 600), Buffer.alloc(40)]));
  await wayBack('sample.gdb, a damaged workbook', P, Card, File, Damaged, { Xlsx: true, Replace: true });
  await wayBack('sample.gdb, no workbook', P, Card, File, writeEdited('sample-none.xlsx', 'PK'), { Xlsx: true, Replace: true });
}

// A book's own workbook given back to it: lxport's answer, run at once,
// the native one's.
async function checkBookWorkbook(What, P, Card, File) {
  const Name = path.basename(File);
  const Stem = Name.replace(/\.[^.]*$/, '');
  const Xlsx = runNative(commandOf(['--xlsx'], [Name]), { [Name]: File });
  if (Xlsx.Status !== 0) return;
  // Picked beside the book, it goes with the book by its name.
  const Edited = writeEdited(Stem + '.xlsx', Xlsx.Stdout);
  const Runs = Number(await P.Page.evaluate(() => document.body.dataset.runs || 0));
  await P.Page.setInputFiles('#pick', Edited);
  await P.Page.waitForFunction(n => Number(document.body.dataset.runs || 0) > n, Runs);
  const Box = Card.locator(`.back-runs .run[data-serial="${Runs + 1}"]`);
  const Shown = (await Box.locator('.cmd').textContent()).replace(/^\$ lxport /, '');
  const Said = (await Box.locator('.said').count()) ? await Box.locator('.said').textContent() : '';
  const Run = { Shown, Status: Number(await Box.getAttribute('data-status')), Said };
  const OutName = Shown.split(' ').pop();
  const Native = runNative(Shown, { [Name]: File, [path.basename(Edited)]: Edited }, OutName);
  await compareRun(What + ' its workbook back', Run, Native,
                   commandOf(['--xlsx', '--replace'], [Name, path.basename(Edited), OutName]));
  check(Native.Status !== 0, What + ': natively a book took its workbook back; the page gives no download of it');
}

// Labels, table headings, focus: what a keyboard and a screen reader need.
async function checkAccessible(What, P, Card) {
  const Unlabelled = await P.Page.evaluate(() => Array.from(document.querySelectorAll('input, select'))
    .filter(e => e.type !== 'hidden' && !e.closest('template') && (!e.labels || e.labels.length === 0))
    .map(e => e.outerHTML));
  check(Unlabelled.length === 0, What + ': controls without a label: ' + Unlabelled.join(' '));
  const Headings = await Card.locator('thead th[scope=col]').count();
  const Cells = await Card.locator('tbody tr').first().locator('td, th').count();
  check(Cells === 0 || Headings === Cells, What + ': ' + Headings + ' column headings for ' + Cells + ' cells');
  check(await P.Page.evaluate(() => document.activeElement && document.activeElement.classList.contains('card-heading')),
        What + ': the focus is not on the opened file\'s heading');
  // From there the keyboard reaches the first download and starts it.
  let Presses = 0;
  while (Presses++ < 10 && !(await P.Page.evaluate(() => (document.activeElement.textContent || '').startsWith('Download '))))
    await P.Page.keyboard.press('Tab');
  const Focused = await P.Page.evaluate(() => document.activeElement.textContent);
  if (check(Focused.startsWith('Download '), What + ': Tab from the heading does not reach a download')) {
    await P.Page.waitForTimeout(DownloadGapMs);
    const Before = P.Downloads.length;
    await P.Page.keyboard.press('Enter');
    P.LastPress = performance.now();
    check(await nextDownload(P) && P.Downloads.length === Before, What + ': Enter on "' + Focused + '" downloads nothing');
  }
}

async function checkNothingKept(What, P) {
  check(P.Late.filter(u => !u.startsWith('blob:')).length === 0,
        What + ': requests after the page loaded: ' + P.Late.join(' '));
  const Kept = await P.Page.evaluate(async () => {
    const Dbs = indexedDB.databases ? await indexedDB.databases() : [];
    const Caches = typeof caches !== 'undefined' ? await caches.keys().catch(() => []) : [];
    return { local: localStorage.length, session: sessionStorage.length, indexedDb: Dbs.length,
             caches: Caches.length, cookie: document.cookie.length };
  });
  check(Object.values(Kept).every(n => n === 0), What + ': the page stored something: ' + JSON.stringify(Kept));
  check(P.Errors.length === 0, What + ': errors in the page: ' + P.Errors.join('; '));
}

async function checkLarge(What, P, Times) {
  const File = path.join(Large, LargeName);
  const Picked = performance.now();
  const Card = await openFile(P, File);
  const Opened = performance.now() - Picked;
  await waitCounted(Card);
  check((await Card.locator('.records caption').textContent()) === 'Records 1 to 100 of 5440.',
        What + ' 16 MB: the records table does not say it shows 100 of 5440');
  const Row = Card.locator('.export-row').filter({ has: P.Page.getByRole('button', { name: 'Download largest.csv' }) });
  const Clicked = performance.now();
  const Run = await pressForRun(P, Card, Row.getByRole('button', { name: 'Download largest.csv' }));
  const Ready = performance.now() - Clicked;
  const Native = runNative(Run.Shown, { [LargeName]: File });
  await compareRun(What + ' 16 MB --csv', Run, Native, commandOf(['--csv'], [LargeName]));
  if (check(Run.Download, What + ' 16 MB --csv: nothing was downloaded'))
    check(sameBytes(await downloadBytes(Run.Download), Native.Stdout), What + ' 16 MB --csv: the download differs');
  Times.push({ What, Opened, Ready, RunMs: Run.Ms, PageReady: Number(await Card.getAttribute('data-ready')) });
}

async function checkPage(What, Url) {
  const P = await openPage(Url);
  const Times = [];
  const Databases = ['sample.gdb', OddName, 'every-type.gdb', 'every-type-scan.gdb', 'every-kind.adb', 'sunday.adb']
    .concat(RealThere);
  for (const Name of Databases) {
    const File = path.join(Files, Name);
    const Case = What + ' ' + Name;
    const Card = await openFile(P, File);
    const IsBook = /\.adb$/i.test(Name);
    const Csv = await checkOpened(Case, P, Card, File);
    if (Name === 'sample.gdb') {
      await checkAccessible(Case, P, Card);
      Times.push({ What: What + ' sample.gdb', PageReady: Number(await Card.getAttribute('data-ready')) });
      const Note = Card.locator('tbody details').first();
      check(await Note.count() === 1 && !(await Note.getAttribute('open')),
            Case + ': the note is not folded in the table');
      // Pictures of the page with a file open, and of a refused import.
      P.Shots = What === 'served';
      if (P.Shots) {
        fs.mkdirSync(ARTEFACTS, { recursive: true });
        await P.Page.screenshot({ path: path.join(ARTEFACTS, 'page-sample.png'), fullPage: true });
      }
    }
    await checkDownloads(Case, P, Card, File, IsBook);
    if (!IsBook) await checkWaysBack(Case, P, Card, File, Csv);
    else {
      check((await Card.locator('.back').textContent()).includes('does not read calendars yet'),
            Case + ': the page does not say that it reads no calendars yet');
      // A calendar picked beside the book goes with it by its name.
      const Ics = runNative(commandOf(['--ics'], [Name]), { [Name]: File });
      const Runs = Number(await P.Page.evaluate(() => document.body.dataset.runs || 0));
      await P.Page.setInputFiles('#pick', writeEdited(Name.replace(/\.adb$/i, '.ics'), Ics.Stdout));
      await P.Page.waitForFunction(n => Number(document.body.dataset.runs || 0) > n, Runs);
      check((await Card.locator(`.back-runs .run[data-serial="${Runs + 1}"]`).textContent())
        .includes('does not read calendars yet'), Case + ': a calendar picked with the book is not refused');
      await checkBookWorkbook(Case, P, Card, File);
    }
    if (Name === 'sample.gdb') await checkSampleEdits(P, Card, File);
  }
  for (const Name of Damaged) {
    const File = path.join(Files, Name);
    const Card = await openFile(P, File);
    await checkOpened(What + ' ' + Name, P, Card, File);
  }
  await checkLarge(What, P, Times);
  // Still working after all of it.
  const Card = await openFile(P, path.join(Files, 'sample.gdb'));
  check((await Card.locator('.records caption').textContent()) === 'All 2 records.',
        What + ': the sample opened last does not show its records');
  await checkNothingKept(What, P);
  await P.Context.close();
  return Times;
}

const Times = [];
try {
  Times.push(...await checkPage('served', 'http://127.0.0.1:' + Server.address().port + '/index.html'));
  Times.push(...await checkPage('from disk', pathToFileURL(path.join(PAGE_DIR, 'index.html')).href));
} finally {
  await Browser.close();
  Server.close();
}

// ---- what was measured

const NativeCsv = medianMs(['--csv', LargeName], Large, 7);
for (const t of Times) {
  if (t.Opened === undefined) {
    console.log(`${t.What}: first result ${t.PageReady.toFixed(1)} ms after the file was picked`);
    continue;
  }
  console.log(`${t.What}: 16 MB --csv: lxport ran ${t.RunMs.toFixed(1)} ms in the page; `
    + `file picked to records shown ${t.PageReady.toFixed(1)} ms (${t.Opened.toFixed(0)} ms with the driver); `
    + `button to download ${t.Ready.toFixed(0)} ms; native ${NativeCsv.toFixed(1)} ms `
    + `(ratio ${(t.PageReady / NativeCsv).toFixed(2)}, target 3)`);
}
let Gzipped = 0, Plain = 0;
for (const f of ['lxport.js', 'lxport-wasm.js', 'page.js', 'index.html', 'page.css']) {
  const b = fs.readFileSync(path.join(PAGE_DIR, f));
  Plain += b.length;
  Gzipped += zlib.gzipSync(b, { level: 9 }).length;
}
console.log(`the page as loaded: ${(Plain / 1024).toFixed(0)} KB, ${(Gzipped / 1024).toFixed(0)} KB gzipped `
  + `(target 300); the manual beside it ${(fs.statSync(path.join(PAGE_DIR, 'manual.html')).size / 1024).toFixed(0)} KB`);
console.log('screenshots: ' + ['page-sample.png', 'page-refused-import.png'].map(f => path.join(ARTEFACTS, f)).join(' '));
console.log(`${Passed} passed, ${Failures.length} failed`);
process.exit(Failures.length ? 1 : 0);
