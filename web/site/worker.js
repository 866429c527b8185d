// The machine's thread: loads the WebAssembly build, runs the analyser once on the picked image
// or folder, and hands it the page's keys whenever it waits for one. A new worker makes each
// run, so that every run starts on a fresh machine; it loads the program and the fonts as soon
// as it starts, and warms them up (warmUp), so that the page can start the next run's worker
// before it is needed.
'use strict';

const pendingKeys = [];
let imageReads = () => ({reads: 0, readMs: 0});

// Every screen the page is sent carries the image's reads so far, for the benchmark.
const postToPage = self.postMessage.bind(self);
let warmingUp = false;  // what the warm-up run posts stays in the worker
self.postMessage = (message, transfer) => {
  if (warmingUp) return;
  if (message.type === 'screen') Object.assign(message, imageReads());
  postToPage(message, transfer);
};
let keyWaiter = null;

// Called by the program's key wait (page_messages.cc): resolves with a key script as soon as
// the page has sent one. Until then the worker's thread is the browser's.
self.dirsurveyNextKeys = () =>
  new Promise((resolve) => {
    if (warmingUp) {
      resolve('q');
    } else if (pendingKeys.length > 0) {
      resolve(pendingKeys.splice(0).join(''));
    } else {
      keyWaiter = resolve;
    }
  });

function takeKeys(keys) {
  pendingKeys.push(keys);
  if (keyWaiter !== null) {
    const wake = keyWaiter;
    keyWaiter = null;
    wake(pendingKeys.splice(0).join(''));
  }
}

// A picked image, read lazily: in blocks of kBlockBytes, each read once with FileReaderSync
// when first needed and kept while it is among the kKeptBlocks used last. One call of the
// browser costs far more than copying a block, and the program's reads are small. The last
// kTailBytes are a block of their own: telling an image's format reads its last sector, and
// nothing else near it.
const kBlockBytes = 4 << 20;
const kKeptBlocks = 16;
const kTailBytes = 64 << 10;

class ImageReader {
  constructor(blob) {
    this.blob = blob;
    this.size = blob.size;
    this.reader = new FileReaderSync();
    this.blocks = new Map();  // block number -> Uint8Array, the one used last at the end
    this.reads = 0;  // calls of the browser, and the milliseconds they took
    this.readMs = 0;
    this.tailStart = Math.max(0, this.size - kTailBytes);
    this.tail = null;  // the bytes from tailStart on, once read
  }

  readSlice(start, end) {
    const started = performance.now();
    const bytes = new Uint8Array(this.reader.readAsArrayBuffer(this.blob.slice(start, end)));
    this.readMs += performance.now() - started;
    ++this.reads;
    return bytes;
  }

  block(number) {
    let bytes = this.blocks.get(number);
    if (bytes !== undefined) {
      this.blocks.delete(number);
    } else {
      const start = number * kBlockBytes;
      bytes = this.readSlice(start, Math.min(start + kBlockBytes, this.size));
      if (this.blocks.size >= kKeptBlocks) this.blocks.delete(this.blocks.keys().next().value);
    }
    this.blocks.set(number, bytes);
    return bytes;
  }

  // Copies the `length` bytes at `position` (those before the end) into `out` from `offset`;
  // returns how many there were.
  read(out, offset, length, position) {
    const end = Math.min(position + length, this.size);
    if (position >= this.tailStart && end > position) {
      if (this.tail === null) this.tail = this.readSlice(this.tailStart, this.size);
      const from = position - this.tailStart;
      out.set(this.tail.subarray(from, from + (end - position)), offset);
      return end - position;
    }
    let at = position;
    while (at < end) {
      const number = Math.floor(at / kBlockBytes);
      const bytes = this.block(number);
      const from = at - number * kBlockBytes;
      const count = Math.min(bytes.length - from, end - at);
      out.set(bytes.subarray(from, from + count), offset + (at - position));
      at += count;
    }
    return Math.max(0, end - position);
  }
}

// The bytes of a gzip-compressed page file, decompressed by the browser.
async function gunzippedFile(name) {
  const response = await fetch(name);
  if (!response.ok) throw new Error(`cannot load ${name}: ${response.status}`);
  const stream = response.body.pipeThrough(new DecompressionStream('gzip'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// Whether `blob` starts as a gzip stream does (read at once: an asynchronous read of the two
// bytes takes the browser tens of milliseconds).
function isGzip(blob) {
  const head = new Uint8Array(new FileReaderSync().readAsArrayBuffer(blob.slice(0, 2)));
  return head.length === 2 && head[0] === 0x1f && head[1] === 0x8b;
}

function loadProgram() {
  return new Promise((resolve, reject) => {
    self.Module = {
      noInitialRun: true,
      onRuntimeInitialized: () => resolve(self.Module),
      onAbort: (what) => reject(new Error(String(what))),
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
    };
    importScripts('dirsurvey.js');
  });
}

// The fonts as the program takes them: their bytes one after another, and their lengths.
function fontArguments(fonts) {
  const fontBytes = new Uint8Array(fonts.reduce((sum, font) => sum + font.length, 0));
  fonts.reduce((at, font) => (fontBytes.set(font, at), at + font.length), 0);
  const fontSizes = new Uint8Array(new Int32Array(fonts.map((font) => font.length)).buffer);
  return [fontBytes, fontSizes];
}

// A survey of a made-up folder while the worker waits, so that the browser has compiled the
// program's busy functions with its optimising tier before the user's survey calls them. The
// program's memory and stack are put back as they were before it, so the user's run starts
// on the same fresh machine; what it posts and shows goes nowhere.
async function warmUp(program, fonts) {
  const lines = [];
  for (let folder = 0; folder < 24; ++folder) {
    lines.push(`d\t0\t1000000000\tFOLDER${folder}`);
    for (let file = 0; file < 80; ++file) {
      lines.push(`f\t${(folder + 1) * (file + 1) * 997}\t1000000000\tFOLDER${folder}/F${file}.DAT`);
    }
  }
  const memory = new Uint8Array(wasmMemory.buffer).slice();
  const stack = stackSave();
  warmingUp = true;
  try {
    await program.ccall('dirsurvey_run', 'number', ['string', 'string', 'number', 'array', 'array'],
                        ['WARMUP', lines.join('\n'), 0, ...fontArguments(fonts)], {async: true});
  } catch (thrown) {
    if (typeof thrown !== 'number') throw thrown;
  } finally {
    warmingUp = false;
  }
  const now = new Uint8Array(wasmMemory.buffer);
  now.set(memory);
  now.fill(0, memory.length);
  stackRestore(stack);
}

// The program and the fonts, loading from the worker's start, then warmed up; a failure is
// the run's.
const loaded = Promise.all([
  loadProgram(),
  Promise.all([8, 14, 16].map((height) => gunzippedFile(`Uni2-VGA${height}.psf.gz`))),
]).then(async ([program, fonts]) => {
  await warmUp(program, fonts);
  return [program, fonts];
});
loaded.then(() => postMessage({type: 'ready'}), () => {});

// (Not named `run`: the Emscripten runtime that loadProgram imports defines a global of that
// name, and it is imported before the page asks for the run.)
async function runSurvey(message) {
  let listing = null;
  let imageSize = 0;
  if (message.image) {
    // The image stays where the browser keeps it; the program reads blocks of it as it needs
    // them (picked_file_disk.cc). A gzip-compressed one is decompressed once, by the browser,
    // into a blob of its own.
    let data = message.image;
    if (isGzip(data)) {
      const stream = data.stream().pipeThrough(new DecompressionStream('gzip'));
      data = await new Response(stream).blob();
    }
    self.dirsurveyImage = new ImageReader(data);
    imageReads = () => ({reads: self.dirsurveyImage.reads, readMs: self.dirsurveyImage.readMs});
    imageSize = data.size;
  } else {
    listing = message.listing;
  }
  const [program, fonts] = await loaded;
  const [fontBytes, fontSizes] = fontArguments(fonts);
  postMessage({type: 'started', at: performance.timeOrigin + performance.now()});
  let status;
  try {
    status = await program.ccall(
        'dirsurvey_run', 'number', ['string', 'string', 'number', 'array', 'array'],
        [message.arguments.join('\n'), listing, imageSize, fontBytes, fontSizes], {async: true});
  } catch (thrown) {
    // The program's end (page_run.cc): what is thrown is the address of the end's record, its
    // exit code first. Anything else is a failure of the run.
    if (typeof thrown !== 'number') throw thrown;
    status = program.HEAP32[thrown >> 2];
    program.ccall('dirsurvey_finish', null, ['number'], [status]);
  }
  postMessage({type: 'finished', status});
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.type === 'keys') {
    takeKeys(message.keys);
  } else if (message.type === 'run') {
    runSurvey(message).catch((error) => {
      postMessage({type: 'failed', text: `dirsurvey: the run stopped: ${error.message || error}`});
    });
  }
};
