// page.js -- the page: the files a person opens are put in the module's
// memory file system, lxport runs on them as on the command line
// (lxport.js, its code in lxport-wasm.js), and what it writes is shown
// and offered as downloads, what it says shown in its own words beside
// the file.  Nothing leaves the computer and nothing is stored.
'use strict';

(function () {
  const Utf8 = new TextDecoder('utf-8');
  const Encoder = new TextEncoder();
  const OutPath = '/streams/stdout';
  const ErrPath = '/streams/stderr';
  const RowsShown = 100;          // rows of the records table at a time
  const LongText = 80;            // a longer cell, or one of several lines, is folded
  const LargeFile = 1 << 20;      // past this, the page paints the progress line before a run,
                                  // and counts the records after showing the first

  let Lx = null;                  // the module, once it has started
  let FolderCnt = 0;              // one folder of the memory file system per opened file
  let RunCnt = 0;                 // the runs reported so far, on the body as data-runs
  const Cards = [];               // the opened databases, in their order

  const $ = (Sel, Root) => (Root || document).querySelector(Sel);

  function el(Tag, Attrs, ...Kids) {
    const e = document.createElement(Tag);
    for (const [k, v] of Object.entries(Attrs || {})) {
      if (k === 'text') e.textContent = v;
      else if (k === 'class') e.className = v;
      else if (k.startsWith('on')) e.addEventListener(k.slice(2), v);
      else if (v !== false && v != null) e.setAttribute(k, v === true ? '' : v);
    }
    for (const k of Kids) if (k != null) e.append(k);
    return e;
  }

  function setProgress(Text) {
    $('#progress').textContent = Text;
  }

  // Lets the browser paint the progress line before a long step.
  function paint() {
    return new Promise(Resolve => requestAnimationFrame(() => setTimeout(Resolve, 0)));
  }

  function showSize(n) {
    if (n < 1024) return n + ' bytes';
    if (n < 1024 * 1024) return (n / 1024).toFixed(1) + ' KB';
    return (n / 1024 / 1024).toFixed(1) + ' MB';
  }

  // ---- lxport

  // A run's standard output: a device that keeps what is written in one
  // buffer, doubled as it fills.  A file of the memory file system grows
  // by an eighth at a time, copied whole each time, which made a 16 MB
  // export five times as slow as the run itself.
  const Out = { Bytes: null, Used: 0 };

  function writeOut(Stream, Heap, Offset, Length) {
    if (Out.Used + Length > Out.Bytes.length) {
      let Size = Out.Bytes.length;
      while (Size < Out.Used + Length) Size *= 2;
      const Bigger = new Uint8Array(Size);
      Bigger.set(Out.Bytes.subarray(0, Out.Used));
      Out.Bytes = Bigger;
    }
    Out.Bytes.set(new Uint8Array(Heap.buffer, Heap.byteOffset + Offset, Length), Out.Used);
    Out.Used += Length;
    return Length;
  }

  async function startModule() {
    const Text = atob(LxportWasm);
    const Code = new Uint8Array(Text.length);
    for (let i = 0; i < Text.length; i++) Code[i] = Text.charCodeAt(i);
    Lx = await LxportModule({
      wasmBinary: Code,
      stdin: () => null,
      print: () => {},
      printErr: () => {},
    });
    Lx.FS.mkdir('/streams');
    Lx.FS.mkdir('/files');
    const Dev = Lx.FS.makedev(64, 0);
    Lx.FS.registerDevice(Dev, { open() {}, close() {}, read: () => 0, write: writeOut });
    Lx.FS.mkdev(OutPath, Dev);
  }

  function putString(s) {
    const Bytes = Encoder.encode(s + '\0');
    const p = Lx._malloc(Bytes.length);
    Lx.HEAPU8.set(Bytes, p);
    return p;
  }

  // Runs lxport in Folder on the arguments Args, as the command line
  // `lxport ARGS` would there: returns the status, standard output as
  // bytes, standard error as text, and the time it took.  OutHint is
  // what its output may come to: its buffer starts as large (the
  // browser gives large memory lazily), and is handed over as it is.
  function runLxport(Folder, Args, OutHint) {
    const Argv = ['lxport'].concat(Args);
    const pArgs = putString(Argv.join('\0'));
    const pOut = putString(OutPath);
    const pErr = putString(ErrPath);
    Lx.FS.chdir(Folder);
    const Start = performance.now();
    Out.Bytes = new Uint8Array(Math.max(1 << 16, Math.ceil(OutHint || 0)));
    Out.Used = 0;
    let Status;
    try {
      Status = Lx._RunPageLxport(pArgs, Argv.length, pOut, pErr);
    } catch (e) {
      // The module stopped, as a program that crashed: the page says so,
      // and lxport runs no more until the page is loaded again.
      setProgress('lxport stopped in the browser (' + e + '): load the page again.');
      throw e;
    }
    const Stdout = Out.Bytes.subarray(0, Out.Used);
    Out.Bytes = null;
    const Ms = performance.now() - Start;
    const Err = Utf8.decode(Lx.FS.readFile(ErrPath));
    Lx._free(pArgs);
    Lx._free(pOut);
    Lx._free(pErr);
    return { Argv, Status, Out: Stdout, Err, Ms };
  }

  // The arguments of a run: the options, then the names, after "--" where
  // a name begins with a dash, or where no option is given: "--" keeps
  // the command line one of the Unix form, whose messages the page shows.
  function makeArgs(Opts, Names) {
    const NeedsEnd = Opts.length === 0 || Names.some(n => n.startsWith('-'));
    return Opts.concat(NeedsEnd ? ['--'] : [], Names);
  }

  function quoteArg(a) {
    return /^[A-Za-z0-9._,=\/+:@%-]+$/.test(a) ? a : "'" + a.replace(/'/g, "'\\''") + "'";
  }

  // What a run said, beside the file it concerns and under what started
  // it (Where: the card's part, '.card-runs' for the runs of opening it):
  // the command line, the messages in lxport's words, what came of it.
  function reportRun(Card, Run, Outcome, Where) {
    const Failed = Run.Status !== 0;
    const Box = el('div', {
      class: 'run' + (Failed ? ' failed' : Run.Err ? ' warned' : ''),
      'data-status': Run.Status, 'data-ms': Run.Ms.toFixed(2), 'data-serial': ++RunCnt,
    }, el('code', { class: 'cmd', text: '$ ' + Run.Argv.map(quoteArg).join(' ') }));
    if (Run.Err) Box.append(el('pre', { class: 'said', text: Run.Err.replace(/\n$/, '') }));
    Box.append(el('p', {
      class: 'outcome',
      text: Failed ? 'lxport ended with status ' + Run.Status + '.' + (Outcome && Outcome.Failed ? ' ' + Outcome.Failed : '')
                   : (Outcome && Outcome.Done) || 'Done.',
    }));
    showReport(Card, Box, Where);
    return Box;
  }

  // The newest report first, and the last few.
  function showReport(Card, Box, Where) {
    const Runs = $(Where || '.card-runs', Card.Root);
    Runs.prepend(Box);
    while (Runs.children.length > 4) Runs.lastChild.remove();
    document.body.dataset.runs = RunCnt;
  }

  function download(Name, Bytes, Type) {
    const Url = URL.createObjectURL(new Blob([Bytes], { type: Type || 'application/octet-stream' }));
    const a = el('a', { href: Url, download: Name, hidden: true });
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(Url), 60000);
  }

  // ---- files

  // The stem and the extension of a file's name: "phone" and ".pdb".
  function splitName(Name) {
    const Dot = Name.lastIndexOf('.');
    return Dot > 0 ? [Name.slice(0, Dot), Name.slice(Dot)] : [Name, ''];
  }

  // A database starts with "hcD" and a zero; its type byte, at 12, is '2'
  // for an appointment book.  The page only chooses by it what it offers:
  // lxport decides everything else.
  function looksLikeDatabase(Name, Bytes) {
    if (/\.[A-Za-z0-9]db$/i.test(Name)) return true;
    return Bytes.length >= 4 && Bytes[0] === 0x68 && Bytes[1] === 0x63 && Bytes[2] === 0x44 && Bytes[3] === 0;
  }

  function isBook(Bytes) {
    return Bytes.length > 12 && Bytes[12] === 0x32;
  }

  async function openFiles(FileList) {
    const Files = Array.from(FileList);
    if (Files.length === 0) return;
    const Picked = performance.now();
    const Read = [];
    for (const f of Files) {
      // The browser paints the line while the file is read; it stays
      // while lxport runs on it.
      setProgress('Opening ' + f.name + ' (' + showSize(f.size) + ')…');
      Read.push({ Name: f.name, Bytes: new Uint8Array(await f.arrayBuffer()), Picked });
    }
    const Edited = [];
    let First = null;
    for (const f of Read) {
      if (!looksLikeDatabase(f.Name, f.Bytes)) {
        Edited.push(f);
        continue;
      }
      const Card = await openDatabase(f.Name, f.Bytes, f.Picked);
      First = First || Card;
    }
    for (const f of Edited) {
      const [Stem] = splitName(f.Name);
      const Card = Cards.find(c => splitName(c.Name)[0].toLowerCase() === Stem.toLowerCase())
        || Cards[Cards.length - 1];
      if (!Card) {
        setProgress(f.Name + ' is not a database file: open its database first, then the edited file with it.');
        continue;
      }
      setEdited(Card, f.Name, f.Bytes);
      First = First || Card;
    }
    if (First) $('.card-heading', First.Root).focus();
  }

  async function openDatabase(Name, Bytes, Picked) {
    const Card = {
      Name, Bytes, Book: isBook(Bytes), Folder: '/files/' + (++FolderCnt),
      Rows: null, Edited: null,
    };
    Lx.FS.mkdir(Card.Folder);
    // lxport only reads it: the file system may keep the page's bytes.
    Lx.FS.writeFile(Card.Folder + '/' + Name, Bytes, { canOwn: true });
    Card.Root = $('#card-template').content.firstElementChild.cloneNode(true);
    Card.Root.setAttribute('aria-labelledby', 'card-' + FolderCnt);
    Card.Root.dataset.name = Name;
    const Heading = $('.card-heading', Card.Root);
    Heading.id = 'card-' + FolderCnt;
    Heading.textContent = Name;
    $('.card-what', Card.Root).textContent =
      (Card.Book ? 'Appointment book' : 'Database') + ', ' + showSize(Bytes.length);
    $('#opened').prepend(Card.Root);
    Cards.push(Card);

    showStructure(Card);
    const Shown = showRecords(Card);
    buildExports(Card);
    buildBack(Card);
    Card.Ready = performance.now() - Picked;
    Card.Root.dataset.ready = Card.Ready.toFixed(1);
    if (!Shown) {
      setProgress(Name + ': lxport could not read it; what it said is in its part of the page.');
      return Card;
    }
    const Said = () => setProgress(Name + ': the structure and ' + Card.Rows.Count + ' record'
      + (Card.Rows.Count === 1 ? '' : 's') + ' in ' + Math.round(Card.Ready) + ' ms.');
    // A large export's records are counted once the first are on the screen.
    if (Card.Csv.Out.length < LargeFile) {
      countRecords(Card);
      Said();
    } else {
      setProgress(Name + ': the structure and the first records in ' + Math.round(Card.Ready)
                  + ' ms; counting the others…');
      setTimeout(() => { countRecords(Card); Said(); }, 0);
    }
    return Card;
  }

  // ---- the structure and the records

  function showStructure(Card) {
    const Run = runLxport(Card.Folder, makeArgs(['-s', '--encoding=utf-8'], [Card.Name]));
    $('.structure-text', Card.Root).textContent = Utf8.decode(Run.Out);
    if (Run.Status !== 0 || Run.Err) reportRun(Card, Run);
    if (Run.Status !== 0) $('.structure', Card.Root).open = false;
  }

  // The records from the CSV export, as the records table shows them;
  // false when lxport refused the file.
  function showRecords(Card) {
    const Run = runLxport(Card.Folder, makeArgs(['--csv'], [Card.Name]), Card.Bytes.length * 1.1);
    Card.Csv = Run;
    const Section = $('.records', Card.Root);
    if (Run.Status !== 0) {
      reportRun(Card, Run);
      Section.hidden = true;
      return false;
    }
    if (Run.Err) reportRun(Card, Run);
    const First = readCsvRows(Run.Out, 0, 1);
    const Heading = First.Rows[0] || [];
    const Head = $('thead', Section);
    Head.replaceChildren(el('tr', null, el('th', { scope: 'col', text: '#' }),
      ...Heading.map(h => el('th', { scope: 'col', text: h }))));
    Card.Rows = { Next: First.Next, Shown: 0, Count: null };
    $('tbody', Section).replaceChildren();
    $('.show-full', Section).addEventListener('change', e => {
      for (const d of Section.querySelectorAll('tbody details')) d.open = e.target.checked;
    });
    $('.more', Section).addEventListener('click', () => showMoreRows(Card));
    showMoreRows(Card);
    return true;
  }

  function countRecords(Card) {
    Card.Rows.Count = countCsvRows(Card.Csv.Out) - 1;
    showRowsCaption(Card);
    Card.Root.dataset.counted = Card.Rows.Count;
  }

  function makeCell(Text, Open) {
    const Nl = Text.indexOf('\n');
    if (Nl < 0 && Text.length <= LongText) return el('td', { text: Text });
    const FirstLine = Nl < 0 ? Text : Text.slice(0, Nl);
    const Lines = Text.split('\n').length;
    const Summary = (FirstLine.length > LongText ? FirstLine.slice(0, LongText) : FirstLine) + '…'
      + (Lines > 1 ? ' (' + Lines + ' lines)' : '');
    return el('td', null, el('details', { class: 'cell', open: Open },
      el('summary', { text: Summary }), Text));
  }

  function showMoreRows(Card) {
    const Section = $('.records', Card.Root);
    const Got = readCsvRows(Card.Csv.Out, Card.Rows.Next, RowsShown);
    const Open = $('.show-full', Section).checked;
    const Body = $('tbody', Section);
    const Frag = document.createDocumentFragment();
    for (const Row of Got.Rows) {
      Card.Rows.Shown++;
      Frag.append(el('tr', null, el('th', { scope: 'row', text: String(Card.Rows.Shown) }),
        ...Row.map(v => makeCell(v, Open))));
    }
    Body.append(Frag);
    Card.Rows.Next = Got.Next;
    showRowsCaption(Card);
  }

  function showRowsCaption(Card) {
    const Section = $('.records', Card.Root);
    const { Shown, Count, Next } = Card.Rows;
    const Left = Next < Card.Csv.Out.length;
    $('caption', Section).textContent = Count === 0 ? 'No records.'
      : Count === null ? 'Records 1 to ' + Shown + ', counting the others.'
      : Left ? 'Records 1 to ' + Shown + ' of ' + Count + '.'
      : (Count === 1 ? '1 record.' : 'All ' + Count + ' records.');
    const More = $('.more', Section);
    More.hidden = !Left;
    More.textContent = Count === null ? 'Show more' : 'Show ' + Math.min(RowsShown, Count - Shown) + ' more';
  }

  // The CSV lxport writes: every value quoted, "" for a quote, rows
  // ended by a line feed.  The rows' count: the line feeds between a
  // closing quote and the next opening one, found quote by quote.
  function countCsvRows(b) {
    let Rows = 0;
    let i = 0;
    for (;;) {
      const Open = b.indexOf(0x22, i);
      const End = Open < 0 ? b.length : Open;
      for (; i < End; i++) if (b[i] === 0x0a) Rows++;
      if (Open < 0) return Rows;
      const Close = b.indexOf(0x22, Open + 1);
      if (Close < 0) return Rows;
      i = Close + 1;
    }
  }

  // Up to Max rows from offset Start: their values as texts, and the
  // offset after them.
  function readCsvRows(b, Start, Max) {
    const Rows = [];
    let i = Start;
    while (i < b.length && Rows.length < Max) {
      const Row = [];
      for (;;) {
        let Value = '';
        if (b[i] === 0x22) {
          let From = ++i;
          for (;;) {
            while (i < b.length && b[i] !== 0x22) i++;
            Value += Utf8.decode(b.subarray(From, i));
            if (b[i + 1] === 0x22) { Value += '"'; i += 2; From = i; continue; }
            i++;
            break;
          }
        } else {
          const From = i;
          while (i < b.length && b[i] !== 0x2c && b[i] !== 0x0a && b[i] !== 0x0d) i++;
          Value = Utf8.decode(b.subarray(From, i));
        }
        Row.push(Value);
        if (b[i] === 0x2c) { i++; continue; }
        if (b[i] === 0x0d) i++;
        if (b[i] === 0x0a) i++;
        break;
      }
      Rows.push(Row);
    }
    return { Rows, Next: i };
  }

  // ---- the downloads

  function makeSelect(Label, Choices) {
    const Id = 'c' + Math.random().toString(36).slice(2);
    const s = el('select', { id: Id }, ...Choices.map(([v, t]) => el('option', { value: v, text: t })));
    return [el('label', { for: Id, text: Label }), s];
  }

  const CsvEncodings = [['', 'UTF-8'], ['cp850', 'code page 850'], ['cp1252', 'Windows-1252'],
                        ['latin1', 'Latin-1']];
  const CsvSeparators = [['', 'comma'], [';', 'semicolon'], ['tab', 'tab']];
  const XlsxType = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

  // An export the command line has: its options (read when the button is
  // pressed), the name its download takes, the button's text.
  function exportRow(Card, What, Name, Choices, GetOpts, Type) {
    const Button = el('button', { type: 'button', class: 'primary', text: 'Download ' + Name });
    Button.addEventListener('click', async () => {
      const Args = makeArgs(GetOpts(), [Card.Name]);
      // The records table's CSV is this download when no choice was changed.
      const Known = Card.Csv && Card.Csv.Argv.join('\0') === ['lxport'].concat(Args).join('\0');
      if (!Known && Card.Bytes.length > LargeFile) {
        setProgress('Writing ' + Name + '…');
        await paint();
      }
      const Run = Known ? Card.Csv : runLxport(Card.Folder, Args, Card.Bytes.length * 1.1);
      if (Run.Status === 0) {
        download(Name, Run.Out, Type);
        setProgress(Name + ': ' + showSize(Run.Out.length) + ' in ' + Math.round(Run.Ms) + ' ms.');
      } else {
        setProgress(Name + ': lxport refused; what it said is beside ' + Card.Name + '.');
      }
      reportRun(Card, Run, { Done: Name + ', ' + showSize(Run.Out.length) + ', is downloaded.',
                             Failed: 'Nothing was downloaded.' }, '.export-runs');
    });
    return el('div', { class: 'export-row' }, el('span', { class: 'what', text: What }), ...Choices, Button);
  }

  function refusedRow(What, Text) {
    return el('div', { class: 'export-row' }, el('span', { class: 'what', text: What }),
      el('span', { class: 'refused', text: Text }));
  }

  function withOpt(Name, Value) {
    return Value ? ['--' + Name + '=' + Value] : [];
  }

  function buildExports(Card) {
    const Rows = $('.export-rows', Card.Root);
    const [Stem] = splitName(Card.Name);
    const [EncLabel, Enc] = makeSelect('Encoding', CsvEncodings);
    const [SepLabel, Sep] = makeSelect('Separator', CsvSeparators);
    Rows.append(exportRow(Card, 'Spreadsheet CSV', Stem + '.csv', [EncLabel, Enc, SepLabel, Sep],
      () => ['--csv'].concat(withOpt('encoding', Enc.value), withOpt('separator', Sep.value)),
      'text/csv'));
    if (Card.Book) {
      Rows.append(exportRow(Card, 'Calendar (iCalendar)', Stem + '.ics', [], () => ['--ics'],
        'text/calendar'));
    } else {
      const [CdfLabel, CdfEnc] = makeSelect('Encoding', [['', 'code page 850'], ['utf-8', 'UTF-8']]);
      Rows.append(exportRow(Card, 'Comma-delimited text', Stem + '.cdf', [CdfLabel, CdfEnc],
        () => ['-x'].concat(withOpt('encoding', CdfEnc.value)), 'text/plain'));
      const [NotesLabel, NotesEnc] = makeSelect('Encoding', [['', 'code page 850'], ['utf-8', 'UTF-8']]);
      Rows.append(exportRow(Card, 'Notes listing', Stem + '-notes.cdf', [NotesLabel, NotesEnc],
        () => ['-n'].concat(withOpt('encoding', NotesEnc.value)), 'text/plain'));
    }
    Rows.append(exportRow(Card, 'Structure report', Stem + '-structure.txt', [],
      () => ['-s', '--encoding=utf-8'], 'text/plain'));
    Rows.append(exportRow(Card, 'Workbook (.xlsx)', Stem + '.xlsx', [], () => ['--xlsx'], XlsxType));
  }

  // ---- the way back

  // The new database's name: the source's stem and a number, as the
  // manual's examples have it (phone.pdb, phone2.pdb), taken by no input.
  function newDbName(Card) {
    const [Stem, Ext] = splitName(Card.Name);
    for (let n = 2; ; n++) {
      const Name = Stem + n + Ext;
      if (Name !== Card.Name && (!Card.Edited || Name !== Card.Edited.Name)) return Name;
    }
  }

  function buildBack(Card) {
    const Body = $('.back-body', Card.Root);
    if (Card.Book) {
      $('.back h3', Card.Root).textContent = 'Back into a book';
      Body.append(el('p', { class: 'refused',
        text: 'A calendar goes back into a book with lxport --ics BOOK.ADB calendar.ics NEW.ADB '
            + 'on the command line; the page does not read calendars yet.' }));
      return;
    }
    const Id = 'e' + FolderCnt;
    const Pick = el('input', { type: 'file', id: Id, accept: '.csv,.cdf,.txt,.tsv,.xlsx,text/csv,text/plain,' + XlsxType });
    Pick.addEventListener('change', async () => {
      const f = Pick.files[0];
      if (f) setEdited(Card, f.name, new Uint8Array(await f.arrayBuffer()));
    });
    Body.append(
      el('p', { text: 'Edit the CSV, the workbook or the comma-delimited text, then open it here: the page '
                    + 'makes a new database of this one\'s structure and the edited records.' }),
      el('div', { class: 'back-row' }, el('label', { for: Id, text: 'Edited file' }), Pick),
      el('div', { class: 'back-form' }));
  }

  // The edited file beside its database, in place of the one before.
  function putEdited(Card, Name, Bytes) {
    if (Card.Edited) Lx.FS.unlink(Card.Folder + '/' + Card.Edited.Name);
    Card.Edited = { Name, Bytes };
    Lx.FS.writeFile(Card.Folder + '/' + Name, Bytes);
  }

  // Puts the edited file beside its database and offers the import.
  function setEdited(Card, Name, Bytes) {
    Card.Root.dataset.edits = Number(Card.Root.dataset.edits || 0) + 1;
    const Lower = Name.toLowerCase();
    // The form the name says, a workbook also by its zip container's first bytes.
    const Xlsx = Lower.endsWith('.xlsx') || (Bytes[0] === 0x50 && Bytes[1] === 0x4b);
    if (Card.Book && Xlsx && Name !== Card.Name) {
      // lxport says itself what it makes of a workbook for a book.
      putEdited(Card, Name, Bytes);
      makeNewDb(Card, ['--xlsx', '--replace'], newDbName(Card));
      return;
    }
    if (Card.Book) {
      reportPage(Card, Name + ': a book is read back from a calendar, and the page does not read '
                      + 'calendars yet; lxport --ics on the command line reads one into a book.');
      return;
    }
    const Form = $('.back-form', Card.Root);
    Form.replaceChildren();
    if (Name === Card.Name) {
      reportPage(Card, Name + ' has the database\'s own name: rename the edited file first.');
      return;
    }
    putEdited(Card, Name, Bytes);

    const Csv = !Xlsx && !/\.(cdf|txt)$/.test(Lower);
    const FormId = 'f' + Math.random().toString(36).slice(2);
    const Kind = el('fieldset', null, el('legend', { text: 'The edited file is' }),
      el('label', null, el('input', { type: 'radio', name: FormId, value: 'csv', checked: Csv }), ' spreadsheet CSV'),
      ' ',
      el('label', null, el('input', { type: 'radio', name: FormId, value: 'xlsx', checked: Xlsx }), ' workbook'),
      ' ',
      el('label', null, el('input', { type: 'radio', name: FormId, value: 'cdf', checked: !Csv && !Xlsx }),
         ' comma-delimited text'));
    const [EncLabel, Enc] = makeSelect('Encoding', []);
    const [SepLabel, Sep] = makeSelect('Separator', [['', 'as the heading shows'], [',', 'comma'],
                                                     [';', 'semicolon'], ['tab', 'tab']]);
    const Replace = el('input', { type: 'checkbox', id: FormId + 'r', checked: Csv || Xlsx });
    // A workbook holds UTF-8 and cells: no encoding, no separator.
    const SetChoices = () => {
      const Form = $('input:checked', Kind).value;
      Enc.replaceChildren(...(Form === 'csv' ? CsvEncodings : Form === 'xlsx' ? [['', 'UTF-8']]
                                                 : [['', 'code page 850'], ['utf-8', 'UTF-8']])
        .map(([v, t]) => el('option', { value: v, text: t })));
      Enc.disabled = Form === 'xlsx';
      Sep.disabled = Form !== 'csv';
    };
    Kind.addEventListener('change', SetChoices);
    SetChoices();
    const OutName = newDbName(Card);
    const Make = el('button', { type: 'button', class: 'primary', text: 'Make ' + OutName });
    Make.addEventListener('click', async () => {
      setProgress('Writing ' + OutName + '…');
      if (Card.Bytes.length + Bytes.length > LargeFile) await paint();
      const Form = $('input:checked', Kind).value;
      const IsCsv = Form === 'csv';
      const Opts = (IsCsv ? ['--csv'] : Form === 'xlsx' ? ['--xlsx'] : []).concat(
        Replace.checked ? ['--replace'] : [], withOpt('encoding', Enc.value),
        IsCsv ? withOpt('separator', Sep.value) : []);
      makeNewDb(Card, Opts, OutName);
    });
    Form.append(
      el('p', { text: 'Edited file: ' + Name + ', ' + showSize(Bytes.length) + '.' }),
      Kind,
      el('div', { class: 'back-row' }, EncLabel, Enc, SepLabel, Sep),
      el('div', { class: 'back-row' }, el('label', null, Replace,
        ' Its records take the place of the database\'s own (--replace); else they are added')),
      el('div', { class: 'back-row' }, Make));
    setProgress(Name + ' is ready to go back into ' + Card.Name + '.');
  }

  function makeNewDb(Card, Opts, OutName) {
    const Run = runLxport(Card.Folder, makeArgs(Opts, [Card.Name, Card.Edited.Name, OutName]));
    const OutPath = Card.Folder + '/' + OutName;
    let Made = null;
    if (Run.Status === 0) {
      Made = Lx.FS.readFile(OutPath);
      Lx.FS.unlink(OutPath);
      download(OutName, Made);
      setProgress(OutName + ': ' + showSize(Made.length) + ' in ' + Math.round(Run.Ms) + ' ms.');
    } else {
      setProgress(OutName + ': lxport refused the edited file; what it said is beside ' + Card.Name + '.');
    }
    const Box = reportRun(Card, Run, {
      Done: OutName + ', ' + (Made ? showSize(Made.length) : '') + ', is downloaded. Copy it to the '
          + 'palmtop and open it there once, so that the application builds its index.',
      Failed: 'No database was made.',
    }, '.back-runs');
    if (Made) {
      Box.append(el('p', null, el('button', { type: 'button', text: 'Open ' + OutName + ' here',
        onclick: () => openDatabase(OutName, Made, performance.now())
          .then(c => $('.card-heading', c.Root).focus()) })));
    }
  }

  // What the page itself has to say about a file, apart from lxport's.
  function reportPage(Card, Text) {
    showReport(Card, el('div', { class: 'run failed', 'data-page': 'yes', 'data-serial': ++RunCnt },
      el('p', { class: 'outcome note-page', text: Text })), '.back-runs');
    setProgress(Text);
  }

  // ---- the page

  function listenForFiles() {
    $('#pick').addEventListener('change', e => openFiles(e.target.files).then(() => { e.target.value = ''; }));
    let Depth = 0;
    document.addEventListener('dragenter', e => { e.preventDefault(); Depth++; document.body.classList.add('dragging'); });
    document.addEventListener('dragleave', () => { if (--Depth <= 0) { Depth = 0; document.body.classList.remove('dragging'); } });
    document.addEventListener('dragover', e => e.preventDefault());
    document.addEventListener('drop', e => {
      e.preventDefault();
      Depth = 0;
      document.body.classList.remove('dragging');
      if (e.dataTransfer && e.dataTransfer.files.length) openFiles(e.dataTransfer.files);
    });
  }

  async function start() {
    try {
      await startModule();
    } catch (e) {
      setProgress('lxport could not start in this browser: ' + e);
      return;
    }
    Lx.FS.mkdir('/files/0');
    const Version = runLxport('/files/0', ['--version']);
    $('#version').textContent = Utf8.decode(Version.Out).split('\n')[0] + ', compiled for the browser.';
    listenForFiles();
    $('#pick').disabled = false;
    document.body.dataset.ready = 'yes';
    setProgress('Ready: open a database file.');
  }

  start();
})();
