// The machine's thread: loads the WebAssembly build, runs the analyser once on the picked image
// or folder, and hands it the page's keys whenever it waits for one. A new worker makes each
// run, so that every run starts on a fresh machine; it loads the program and the fonts as soon
// as it starts, and warms them up (warmUp), so that the page can start the next run's worker
// before it is needed.
//
// Where the browser can suspend a WebAssembly call on a promise (WebAssembly.Suspending and
// WebAssembly.promising), the program's key waits and the image's reads both suspend it: the
// image is read by reader workers (reader.js) on threads of their own, the blocks after the
// one read loading while the program works. Elsewhere the key waits unwind the program's
// stack (Asyncify) and the image is read here, a block at a time, with FileReaderSync.
'use strict';

const canSuspend =
    typeof WebAssembly.Suspending === 'function' && typeof WebAssembly.promising === 'function';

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

// A picked image, read lazily: in blocks of kBlockBytes, each read once when first needed and
// kept while it is among the kKeptBlocks used last. One call of the browser costs far more
// than copying a block, and the program's reads are small. The last kTailBytes are a block of
// their own: telling an image's format reads its last sector, and nothing else near it.
// Read through reader workers, each read also asks for the kAheadBlocks blocks after it, which
// a survey reads next more often than not (a volume's directories lie mostly in the order it
// walks them), or only for the next where it jumped to a block whose one before is neither
// kept nor loading (a directory far from the others, often alone); and a read that must wait
// for its blocks asks for its own bytes too, at most kExactBytes of them, from a reader kept
// for such reads.
const kBlockBytes = 4 << 20;
const kKeptBlocks = 32;
const kTailBytes = 64 << 10;
const kAheadBlocks = 4;
const kBlockReaders = 3;
const kExactBytes = 1 << 20;

class ImageReader {
  // With `readers` (a ReaderPool), blocks load there; without, here with FileReaderSync.
  constructor(blob, readers) {
    this.blob = blob;
    this.size = blob.size;
    this.readers = readers;
    this.blocks = new Map();  // block number -> Uint8Array, the one used last at the end
    this.loading = new Map();  // block number -> the promise of its bytes, while it loads
    this.reads = 0;  // blocks read, and the milliseconds the program waited for them
    this.readMs = 0;
    this.tailStart = Math.max(0, this.size - kTailBytes);
    this.tail = null;  // the bytes from tailStart on, once read
    this.tailLoading = null;  // the promise of them, once asked for
    this.lastExact = null;  // {start, bytes} of the last read that came as its own bytes
  }

  readSlice(start, end) {
    const started = performance.now();
    const reader = new FileReaderSync();
    const bytes = new Uint8Array(reader.readAsArrayBuffer(this.blob.slice(start, end)));
    this.readMs += performance.now() - started;
    ++this.reads;
    return bytes;
  }

  keep(number, bytes) {
    this.blocks.delete(number);
    if (this.blocks.size >= kKeptBlocks) this.blocks.delete(this.blocks.keys().next().value);
    this.blocks.set(number, bytes);
  }

  blockRange(number) {
    const start = number * kBlockBytes;
    return [start, Math.min(start + kBlockBytes, this.tailStart)];
  }

  block(number) {
    let bytes = this.blocks.get(number);
    if (bytes === undefined) bytes = this.readSlice(...this.blockRange(number));
    this.keep(number, bytes);
    return bytes;
  }

  // Copies the `length` bytes at `position` (those before the end) into `out` from `offset`;
  // returns how many there were. Blocks not kept are read at once, here.
  read(out, offset, length, position) {
    const end = Math.min(position + length, this.size);
    let at = position;
    while (at < end) {
      let bytes, from;
      if (at >= this.tailStart) {
        if (this.tail === null) this.tail = this.readSlice(this.tailStart, this.size);
        [bytes, from] = [this.tail, at - this.tailStart];
      } else {
        const number = Math.floor(at / kBlockBytes);
        [bytes, from] = [this.block(number), at - number * kBlockBytes];
      }
      const count = Math.min(bytes.length - from, end - at);
      out.set(bytes.subarray(from, from + count), offset + (at - position));
      at += count;
    }
    return Math.max(0, end - position);
  }

  // As read, into the program's memory, but through the reader workers: the count when every
  // block is kept, else the promise of it once they have loaded (-1 when the browser failed a
  // read). Either way the blocks after the last one are asked for too.
  readOrWait(out, length, position) {
    const end = Math.min(position + length, this.size);
    const waits = [];
    if (end > this.tailStart && this.tail === null) waits.push(this.loadTail());
    const blocksEnd = Math.min(end, this.tailStart);
    if (position < blocksEnd) {
      let number = Math.floor(position / kBlockBytes);
      const onwards = number === 0 || this.blocks.has(number - 1) || this.loading.has(number - 1);
      for (; number * kBlockBytes < blocksEnd; ++number) {
        if (!this.blocks.has(number)) waits.push(this.load(number));
      }
      for (const last = number + (onwards ? kAheadBlocks : 1); number < last; ++number) {
        if (number * kBlockBytes < this.tailStart && !this.blocks.has(number)) {
          this.load(number).catch(() => {});
        }
      }
    }
    if (waits.length === 0) return this.read(HEAPU8, out, length, position);
    const count = Math.max(0, end - position);
    // Within the bytes of the last exact read (the boot sector, read again right after the
    // format's first look at the disk's start): those, at once.
    const last = this.lastExact;
    if (last !== null && position >= last.start && end <= last.start + last.bytes.length) {
      HEAPU8.set(last.bytes.subarray(position - last.start, end - last.start), out);
      return count;
    }
    const started = performance.now();
    // The program goes on with whichever comes first: its blocks, or its own bytes.
    const exact = count <= kExactBytes ? this.readers.read(this.blob, position, end, true)
                                       : Promise.reject(new Error('read with its blocks'));
    return Promise.any([Promise.all(waits).then(() => null), exact]).then((bytes) => {
      this.readMs += performance.now() - started;
      if (bytes === null) return this.read(HEAPU8, out, length, position);
      this.lastExact = {start: position, bytes};
      HEAPU8.set(bytes, out);
      return count;
    }, () => -1);
  }

  // Asks for what every image's survey reads first, where the program opens it: the first
  // block and the tail (for its format, its partitions and its boot sector).
  loadStart() {
    // (A read that fails fails again when the program asks for it.)
    if (this.size > this.tailStart) this.loadTail().catch(() => {});
    if (this.tailStart > 0) this.load(0).catch(() => {});
  }

  loadTail() {
    if (this.tailLoading === null) {
      this.tailLoading = this.readers.read(this.blob, this.tailStart, this.size, true).then(
          (bytes) => {
            this.tail = bytes;
          });
    }
    return this.tailLoading;
  }

  load(number) {
    let loading = this.loading.get(number);
    if (loading === undefined) {
      loading = this.readers.read(this.blob, ...this.blockRange(number)).then((bytes) => {
        ++this.reads;
        this.keep(number, bytes);
      }).finally(() => this.loading.delete(number));
      this.loading.set(number, loading);
    }
    return loading;
  }
}

// The reader workers: the first takes the urgent ranges (those the program waits for), each
// other range goes to the one of the others with the fewest waiting, and comes back as its
// bytes. Each worker has its queue in its own messages, so that it goes on with the next
// while the program works. One that fails to start fails what it was asked and is not asked
// again; with none left the ranges are read here.
class ReaderPool {
  constructor(count) {
    this.readers = [];
    this.waiting = new Map();  // request id -> {resolve, reject, reader}
    this.nextId = 0;
    this.blob = null;
    for (let i = 0; i < count; ++i) {
      const reader = {worker: new Worker('reader.js'), pending: 0};
      reader.worker.onmessage = (event) => this.answered(reader, event.data);
      reader.worker.onerror = (event) => {
        event.preventDefault();
        this.readers = this.readers.filter((other) => other !== reader);
        for (const [id, request] of this.waiting) {
          if (request.reader !== reader) continue;
          this.waiting.delete(id);
          request.reject(new Error(`cannot read the image: ${event.message}`));
        }
      };
      this.readers.push(reader);
    }
  }

  answered(reader, {id, bytes, error}) {
    const request = this.waiting.get(id);
    if (request === undefined) return;
    this.waiting.delete(id);
    --reader.pending;
    if (error === undefined) {
      request.resolve(new Uint8Array(bytes));
    } else {
      request.reject(new Error(error));
    }
  }

  // The promise of the bytes of `blob` from `start` to `end`.
  read(blob, start, end, urgent = false) {
    if (this.readers.length === 0) {
      return Promise.resolve().then(() => new Uint8Array(
          new FileReaderSync().readAsArrayBuffer(blob.slice(start, end))));
    }
    if (blob !== this.blob) {
      this.blob = blob;
      for (const reader of this.readers) reader.worker.postMessage({image: blob});
    }
    const fewest = (best, other) => other.pending < best.pending ? other : best;
    const reader = urgent || this.readers.length === 1 ? this.readers[0]
                                                      : this.readers.slice(1).reduce(fewest);
    ++reader.pending;
    const id = this.nextId++;
    reader.worker.postMessage({id, start, end});
    return new Promise((resolve, reject) => this.waiting.set(id, {resolve, reject, reader}));
  }
}
const readerPool = canSuspend ? new ReaderPool(kBlockReaders + 1) : null;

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

// The program's two entries as promising calls, where the browser suspends calls.
let suspendingRun = null;
let suspendingFinish = null;

// The program's imports made suspending: the image's reads and the key waits (in place of
// Asyncify's, which then never unwind). The build keeps the exports' names (-lexports.js).
function suspendingImports(imports) {
  for (const module of Object.values(imports)) {
    for (const name of Object.keys(module)) {
      if (module[name] === self.ReadPickedImage) {
        module[name] = new WebAssembly.Suspending((offset, size, out) => {
          try {
            return self.dirsurveyImage.readOrWait(out, size, offset);
          } catch (error) {
            return -1;
          }
        });
      } else if (module[name] === self.__asyncjs__NextKeys) {
        module[name] = new WebAssembly.Suspending(async () => {
          const keys = await self.dirsurveyNextKeys();
          const size = lengthBytesUTF8(keys) + 1;
          const text = _malloc(size);
          stringToUTF8(keys, text, size);
          return text;
        });
      }
    }
  }
  return imports;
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
    if (canSuspend) {
      // Compiled as it downloads where the server says what the file is (application/wasm),
      // else once it has.
      self.Module.instantiateWasm = (imports, receive) => {
        const suspending = suspendingImports(imports);
        WebAssembly.instantiateStreaming(fetch('dirsurvey.wasm'), suspending)
            .catch(() => fetch('dirsurvey.wasm')
                .then((response) => response.arrayBuffer())
                .then((bytes) => WebAssembly.instantiate(bytes, suspending)))
            .then(({instance, module}) => {
              suspendingRun = WebAssembly.promising(instance.exports.dirsurvey_run);
              suspendingFinish = WebAssembly.promising(instance.exports.dirsurvey_finish);
              receive(instance, module);
            }, reject);
        return {};
      };
    }
    importScripts('dirsurvey.js');
  });
}

// Calls dirsurvey_run with `args` (see page_run.cc): the arguments, the listing or null, the
// image's size, the font bytes and their sizes. Its arguments stay on the program's stack
// until `after` (the end's record) has run too.
async function callRun(program, args, after) {
  if (!canSuspend) {
    try {
      return await program.ccall('dirsurvey_run', 'number',
                                 ['string', 'string', 'number', 'array', 'array'], args,
                                 {async: true});
    } catch (thrown) {
      return after(thrown);
    }
  }
  const stack = stackSave();
  const text = (value) => {
    if (value === null) return 0;
    const size = lengthBytesUTF8(value) + 1;
    const at = stackAlloc(size);
    stringToUTF8(value, at, size);
    return at;
  };
  const bytes = (value) => {
    const at = stackAlloc(value.length);
    HEAPU8.set(value, at);
    return at;
  };
  try {
    return await suspendingRun(text(args[0]), text(args[1]), args[2], bytes(args[3]),
                               bytes(args[4]));
  } catch (thrown) {
    return await after(thrown);
  } finally {
    stackRestore(stack);
  }
}

function callFinish(program, status) {
  if (!canSuspend) return program.ccall('dirsurvey_finish', null, ['number'], [status]);
  return suspendingFinish(status);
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
    await callRun(program, ['WARMUP', lines.join('\n'), 0, ...fontArguments(fonts)], (thrown) => {
      if (typeof thrown !== 'number') throw thrown;
    });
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
    self.dirsurveyImage = new ImageReader(data, readerPool);
    imageReads = () => ({reads: self.dirsurveyImage.reads, readMs: self.dirsurveyImage.readMs});
    imageSize = data.size;
  } else {
    listing = message.listing;
  }
  const [program, fonts] = await loaded;
  const [fontBytes, fontSizes] = fontArguments(fonts);
  postMessage({type: 'started', at: performance.timeOrigin + performance.now()});
  if (message.image && readerPool !== null) self.dirsurveyImage.loadStart();
  // The program's end (page_run.cc) is thrown: the address of the end's record, its exit code
  // first. Anything else is a failure of the run.
  const status = await callRun(
      program, [message.arguments.join('\n'), listing, imageSize, fontBytes, fontSizes],
      async (thrown) => {
        if (typeof thrown !== 'number') throw thrown;
        const code = program.HEAP32[thrown >> 2];
        await callFinish(program, code);
        return code;
      });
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
