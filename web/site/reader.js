// Reads slices of the picked image for worker.js, on a thread of its own, so that the image
// loads while the program works: each request is a range, each answer its bytes (or why not).
'use strict';

let image = null;
let reader = null;

self.onmessage = (event) => {
  const message = event.data;
  if (message.image !== undefined) {
    image = message.image;
    reader = new FileReaderSync();
    return;
  }
  try {
    const bytes = reader.readAsArrayBuffer(image.slice(message.start, message.end));
    self.postMessage({id: message.id, bytes}, [bytes]);
  } catch (error) {
    self.postMessage({id: message.id, error: String(error)});
  }
};
