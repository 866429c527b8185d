// The machine's thread: loads the WebAssembly build, runs the analyser once on the picked image
// or folder, and hands it the page's keys whenever it waits for one. A new worker makes each
// run, so that every run starts on a fresh machine.
'use strict';

const pendingKeys = [];
let keyWaiter = null;

// Called by the program's key wait (page_messages.cc): resolves with a key script as soon as
// the page has sent one. Until then the worker's thread is the browser's.
self.dirsurveyNextKeys = () =>
  new Promise((resolve) => {
    if (pendingKeys.length > 0) {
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

// The bytes of a gzip-compressed page file, decompressed by the browser.
async function gunzippedFile(name) {
  const response = await fetch(name);
  if (!response.ok) throw new Error(`cannot load ${name}: ${response.status}`);
  const stream = response.body.pipeThrough(new DecompressionStream('gzip'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// Whether `blob` starts as a gzip stream does.
async function isGzip(blob) {
  const head = new Uint8Array(await blob.slice(0, 2).arrayBuffer());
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

async function run(message) {
  const program = await loadProgram();
  const FS = program.FS;
  FS.mkdirTree('/usr/share/consolefonts');
  for (const height of [8, 14, 16]) {
    const name = `Uni2-VGA${height}.psf`;
    FS.writeFile(`/usr/share/consolefonts/${name}`, await gunzippedFile(`${name}.gz`));
  }
  let listing = null;
  if (message.image) {
    // The image stays where the browser keeps it; the program reads slices of it as it needs
    // them. A gzip-compressed one is decompressed once, by the browser, into a blob of its own.
    let data = message.image;
    if (await isGzip(data)) {
      const stream = data.stream().pipeThrough(new DecompressionStream('gzip'));
      data = await new Response(stream).blob();
    }
    FS.mkdir('/picked');
    FS.mount(program.WORKERFS, {blobs: [{name: message.name, data}]}, '/picked');
    FS.chdir('/picked');
  } else {
    listing = message.listing;
  }
  postMessage({type: 'started', at: performance.timeOrigin + performance.now()});
  const status = await program.ccall('dirsurvey_run', 'number', ['string', 'string'],
                                     [message.arguments.join('\n'), listing], {async: true});
  postMessage({type: 'finished', status});
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.type === 'keys') {
    takeKeys(message.keys);
  } else if (message.type === 'run') {
    run(message).catch((error) => {
      postMessage({type: 'failed', text: `dirsurvey: the run stopped: ${error.message || error}`});
    });
  }
};
