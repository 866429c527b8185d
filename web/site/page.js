// The page: what C: holds and the machine's options, the screen on a canvas at 4:3, the keys,
// the bell, and what a finished run offers. The machine itself runs in worker.js.
'use strict';

const kBlinkMs = 457;  // a VGA's character blink: 32 frames at 70 Hz on, 32 off
const kBellMs = 300;   // the screen's flash at a bell
const kToneMs = 150;   // and the tone's length
const kToneHz = 880;

const $ = (id) => document.getElementById(id);
const canvas = $('screen');
const screenBox = $('screen-box');
const statusLine = $('status');
const context = canvas.getContext('2d', {alpha: false});

// What the page knows of the current run; tests read it too.
const page = {
  state: 'idle',  // 'running', 'key' (waiting for a key), 'ended', 'error'
  snapshots: [],  // the snapshot text at each key read, and the last at the end
  reports: {json: null, text: null},
  error: null,
  incomplete: null,  // the line that says the survey met read errors
  // Moments of the run, in milliseconds since 1970 (fractions kept), for the benchmark.
  timings: {},
  spareReady: null,  // the moment the waiting worker had loaded the program and the fonts
};
const now = () => performance.timeOrigin + performance.now();
window.dirsurveyPage = page;

let worker = null;
let lastRun = null;  // what the last run was started with, for "run again"
let frame = null;    // {lit, unlit} ImageData of the screen shown
let lit = true;

// ---- The screen -------------------------------------------------------------------------

// The area of a box that shows a frame `frameWidth` pixels wide as a monitor shows every
// text mode: at 4:3, the frame's width times the largest whole number that fits, or where not
// even one fits the largest 4:3 area. In device pixels, so that the scale is whole there.
function monitorArea(boxWidth, boxHeight, frameWidth) {
  let width = Math.min(boxWidth, Math.floor(boxHeight * 4 / 3));
  if (width >= frameWidth) width -= width % frameWidth;
  width = Math.max(width, 1);
  return {width, height: Math.max(1, Math.floor(width * 3 / 4))};
}

function layOut() {
  const ratio = window.devicePixelRatio || 1;
  const area = monitorArea(Math.floor(screenBox.clientWidth * ratio),
                           Math.floor(screenBox.clientHeight * ratio), canvas.width);
  canvas.style.width = `${area.width / ratio}px`;
  canvas.style.height = `${area.height / ratio}px`;
}
new ResizeObserver(layOut).observe(screenBox);
window.addEventListener('resize', layOut);

function draw() {
  if (frame === null) return;
  context.putImageData(lit || frame.unlit === null ? frame.lit : frame.unlit, 0, 0);
  canvas.dataset.blink = lit || frame.unlit === null ? 'lit' : 'unlit';
}

function showFrame(message) {
  const image = (buffer) =>
    new ImageData(new Uint8ClampedArray(buffer), message.width, message.height);
  frame = {lit: image(message.lit), unlit: message.unlit ? image(message.unlit) : null};
  if (canvas.width !== message.width || canvas.height !== message.height) {
    canvas.width = message.width;
    canvas.height = message.height;
    layOut();
  }
  draw();
}

// Blinking cells blink at the VGA's rate, from the page's start, as the window's do.
setInterval(() => {
  lit = !lit;
  if (frame !== null && frame.unlit !== null) draw();
}, kBlinkMs);

// ---- The bell -----------------------------------------------------------------------------

let audio = null;
function ringBell() {
  screenBox.classList.add('bell');
  setTimeout(() => screenBox.classList.remove('bell'), kBellMs);
  try {
    audio = audio || new AudioContext();
    const tone = audio.createOscillator();
    const volume = audio.createGain();
    tone.type = 'square';
    tone.frequency.value = kToneHz;
    volume.gain.value = 0.06;
    tone.connect(volume).connect(audio.destination);
    tone.start();
    tone.stop(audio.currentTime + kToneMs / 1000);
  } catch (error) {
    // No sound here: the flash is the bell.
  }
}

// ---- Keys ---------------------------------------------------------------------------------

// The key script of the keys that type no character, as the terminal gives them.
const kNamedKeys = {
  ArrowUp: '<up>', ArrowDown: '<down>', ArrowLeft: '<left>', ArrowRight: '<right>',
  Home: '<home>', End: '<end>', PageUp: '<pgup>', PageDown: '<pgdn>', Insert: '<ins>',
  Delete: '<del>', Escape: '<esc>', Enter: '<enter>', Tab: '<tab>', Backspace: '<bs>',
};
for (let n = 1; n <= 10; ++n) kNamedKeys[`F${n}`] = `<f${n}>`;

function keyScriptOf(event) {
  // AltGr types characters of its own (and says Ctrl and Alt on some systems).
  const altGraph = event.getModifierState && event.getModifierState('AltGraph');
  if (event.metaKey || (event.altKey && !altGraph)) return null;
  if (event.ctrlKey && !altGraph) {
    // Ctrl with a letter types its control character, as on a PC.
    return /^[a-z]$/i.test(event.key) ? String.fromCharCode(event.key.toUpperCase().charCodeAt(0) & 0x1f) : null;
  }
  if (event.key in kNamedKeys) return kNamedKeys[event.key];
  if ([...event.key].length === 1) return event.key === '<' ? '<lt>' : event.key;
  return null;
}

function sendKeys(keys) {
  if (worker !== null && (page.state === 'key' || page.state === 'running')) {
    worker.postMessage({type: 'keys', keys});
  }
}

function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else {
    screenBox.requestFullscreen().catch(() => {});
  }
}

canvas.addEventListener('keydown', (event) => {
  if (event.altKey && event.key === 'Enter') {
    event.preventDefault();
    toggleFullscreen();
    return;
  }
  const keys = keyScriptOf(event);
  if (keys === null) return;
  event.preventDefault();
  sendKeys(keys);
});
canvas.addEventListener('pointerdown', () => canvas.focus());
$('fullscreen').addEventListener('click', toggleFullscreen);

if (window.matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0) {
  $('touch-keys').hidden = false;
}
for (const button of document.querySelectorAll('#touch-keys button')) {
  button.addEventListener('click', () => sendKeys(button.dataset.key));
}

// ---- The run ------------------------------------------------------------------------------

function setStatus(text, isError = false) {
  statusLine.textContent = text;
  statusLine.classList.toggle('error', isError);
}

function setFinishedControls(enabled) {
  for (const id of ['report-json', 'report-text']) $(id).disabled = !enabled || !page.reports.json;
  $('screen-png').disabled = !enabled || frame === null;
  $('copy-text').disabled = !enabled || page.snapshots.length === 0;
  $('run-again').disabled = lastRun === null;
}

function onWorkerMessage(event) {
  const message = event.data;
  switch (message.type) {
    case 'frame':
      showFrame(message);
      page.timings.firstFrame = page.timings.firstFrame || now();
      break;
    case 'started':
      page.timings.programStarted = message.at;
      break;
    case 'screen':
      if (!page.timings.firstKeyRead) {
        Object.assign(page.timings, {firstKeyRead: now(), reads: message.reads,
                                     readMs: message.readMs});
      }
      page.snapshots.push(message.text);
      $('screen-text').textContent = screenCharacters(message.text);
      if (page.state === 'running' || page.state === 'key') {
        page.state = 'key';
        setStatus('Waiting for a key: m shows the next page, q quits.');
      }
      setFinishedControls(true);
      startSpare();  // the run waits for a key: the worker of the next one may load
      break;
    case 'bell':
      ringBell();
      break;
    case 'error':
    case 'failed':
      page.state = 'error';
      page.error = message.text;
      setStatus(message.text, true);
      setFinishedControls(false);
      startSpare();
      break;
    case 'incomplete':
      page.incomplete = message.text;
      break;
    case 'report-json':
      page.reports.json = message.text;
      break;
    case 'report-text':
      page.reports.text = message.text;
      break;
    case 'finished':
      if (page.state !== 'error') {
        page.state = 'ended';
        setStatus(page.incomplete || 'The run has ended.', Boolean(page.incomplete));
      }
      setFinishedControls(true);
      break;
  }
}

// The options as the command line gives them, the source's name last.
function runArguments(name) {
  const args = ['--adapter', $('adapter').value, '--phosphor', $('phosphor').value,
                '--dos-version', $('dos-version').value.trim()];
  if ($('remote').checked) args.push('--remote');
  args.push(name);
  return args;
}

// The next run's worker, started ahead: it loads the program and the fonts while the page
// waits for an image or a folder. One that fails before its run is dropped, and the run that
// would have taken it starts one of its own, which tells why.
let spare = null;

function startSpare() {
  if (spare !== null) return;
  const started = new Worker('worker.js');
  page.spareReady = null;
  started.onmessage = (event) => {
    if (event.data.type === 'ready' && spare === started) page.spareReady = now();
  };
  started.onerror = () => {
    if (spare === started) spare = null;
  };
  spare = started;
}

function takeWorker() {
  const taken = spare || new Worker('worker.js');
  spare = null;
  return taken;
}

function start(source) {
  if (worker !== null) worker.terminate();
  lastRun = source;
  page.state = 'running';
  page.snapshots = [];
  page.reports = {json: null, text: null};
  page.error = null;
  page.incomplete = null;
  // (workerReady: when the worker that this run takes had loaded, if it had)
  page.timings = {started: now(), workerReady: spare !== null ? page.spareReady : null};
  setFinishedControls(false);
  setStatus('Reading drive C: …');
  worker = takeWorker();
  worker.onmessage = onWorkerMessage;
  worker.onerror = (event) => {
    event.preventDefault();
    onWorkerMessage({data: {type: 'failed', text: `dirsurvey: the run stopped: ${event.message}`}});
  };
  worker.postMessage({type: 'run', arguments: runArguments(source.name), ...source.message});
  canvas.focus();
}

function startImage(file) {
  start({name: file.name, message: {image: file, name: file.name}});
}

// A folder's listing for the worker: one line an entry, "d" or "f", its size, its time in
// seconds and its path below the folder, separated by tabs.
function startFolder(name, entries) {
  const lines = entries.map((entry) =>
    `${entry.directory ? 'd' : 'f'}\t${entry.size}\t${Math.floor(entry.modified / 1000)}\t${entry.path}`);
  start({name, message: {listing: lines.join('\n')}});
}

$('image-input').addEventListener('change', (event) => {
  const [file] = event.target.files;
  if (file) startImage(file);
  event.target.value = '';
});

// The folder picker lists the files below the folder, with their paths from the folder's own
// name on; folders that hold no file are not listed at all.
$('folder-input').addEventListener('change', (event) => {
  const files = [...event.target.files];
  event.target.value = '';
  if (files.length === 0) {
    setStatus('The folder holds no files that the browser could list.', true);
    return;
  }
  const name = files[0].webkitRelativePath.split('/')[0];
  startFolder(name, files.map((file) => ({
    directory: false,
    size: file.size,
    modified: file.lastModified,
    path: file.webkitRelativePath.split('/').slice(1).join('/'),
  })));
});

// ---- Dropping an image or a folder on the screen ------------------------------------------

function readAllEntries(reader) {
  return new Promise((resolve, reject) => {
    const all = [];
    const next = () => reader.readEntries((batch) => {
      if (batch.length === 0) {
        resolve(all);
      } else {
        all.push(...batch);
        next();
      }
    }, reject);
    next();
  });
}

// Every file and folder below the dropped folder `root`, folders included, with their paths.
async function listDroppedFolder(root) {
  const entries = [];
  const walk = async (directory, prefix) => {
    for (const entry of await readAllEntries(directory.createReader())) {
      const path = prefix + entry.name;
      if (entry.isDirectory) {
        entries.push({directory: true, size: 0, modified: 0, path});
        await walk(entry, `${path}/`);
      } else {
        const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
        entries.push({directory: false, size: file.size, modified: file.lastModified, path});
      }
    }
  };
  await walk(root, '');
  return entries;
}

screenBox.addEventListener('dragover', (event) => {
  event.preventDefault();
  screenBox.classList.add('dropping');
});
screenBox.addEventListener('dragleave', () => screenBox.classList.remove('dropping'));
screenBox.addEventListener('drop', async (event) => {
  event.preventDefault();
  screenBox.classList.remove('dropping');
  const [item] = event.dataTransfer.items;
  const entry = item && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
  if (entry && entry.isDirectory) {
    try {
      startFolder(entry.name, await listDroppedFolder(entry));
    } catch (error) {
      setStatus(`dirsurvey: cannot list the folder ${entry.name}: ${error.message || error}`, true);
    }
    return;
  }
  const [file] = event.dataTransfer.files;
  if (file) startImage(file);
});

$('run-again').addEventListener('click', () => {
  if (lastRun !== null) start(lastRun);
});

// ---- After the run ------------------------------------------------------------------------

// The characters of a snapshot: its rows, down to the empty line before the attributes.
function screenCharacters(snapshot) {
  return snapshot.slice(0, snapshot.indexOf('\n\n') + 1);
}

function download(name, blob) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

function baseName() {
  return (lastRun ? lastRun.name : 'dirsurvey').replace(/[\\/:*?"<>|]/g, '_');
}

$('report-json').addEventListener('click', () => {
  download(`${baseName()}-report.json`, new Blob([page.reports.json], {type: 'application/json'}));
});
$('report-text').addEventListener('click', () => {
  download(`${baseName()}-report.txt`, new Blob([page.reports.text], {type: 'text/plain'}));
});
$('screen-png').addEventListener('click', () => {
  // The lit frame, as the pictures of the native program draw blinking cells.
  const picture = document.createElement('canvas');
  picture.width = canvas.width;
  picture.height = canvas.height;
  picture.getContext('2d').putImageData(frame.lit, 0, 0);
  picture.toBlob((blob) => download(`${baseName()}-screen.png`, blob), 'image/png');
});
$('copy-text').addEventListener('click', async () => {
  const text = screenCharacters(page.snapshots[page.snapshots.length - 1]);
  try {
    await navigator.clipboard.writeText(text);
    setStatus('The screen\'s text is on the clipboard.');
  } catch (error) {
    // Outside a secure context there is no clipboard API: the older way.
    const area = document.createElement('textarea');
    area.value = text;
    document.body.append(area);
    area.select();
    const copied = document.execCommand('copy');
    area.remove();
    setStatus(copied ? 'The screen\'s text is on the clipboard.' : 'The browser did not copy the text.',
              !copied);
  }
});

layOut();
startSpare();
