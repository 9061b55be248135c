// The engine in a Web Worker, so that an analysis never blocks the page.
// The page hands over the compiled module; a cancelled analysis ends with
// the worker, and the next worker starts from the same module at once.
import createEngine from './quorvane-engine.js';

let engine = null;
const pending = [];

async function start(module) {
  engine = await createEngine({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
      return {};
    },
  });
  const help = call(['--help']);
  self.postMessage({
    type: 'ready',
    version: engine.ccall('QuorvaneVersion', 'string', [], []),
    help: help.text,
  });
  while (pending.length) handle(pending.shift());
}

// The batch command's answer: its exit status and the JSON object or the
// message. The arguments go over as an array of C strings, each one word
// whatever it holds; a NUL would end a word early, so it is refused.
function call(args) {
  const refused = args.find((arg) => arg.includes('\0'));
  if (refused !== undefined) {
    return { status: 2, text: `a NUL character in the argument ${JSON.stringify(refused)}` };
  }
  const words = args.map((arg) => {
    const size = engine.lengthBytesUTF8(arg) + 1;
    const word = engine._malloc(size);
    engine.stringToUTF8(arg, word, size);
    return word;
  });
  const array = engine._malloc(4 * Math.max(1, words.length));
  try {
    words.forEach((word, i) => engine.setValue(array + 4 * i, word, '*'));
    const answer = engine.ccall('QuorvaneBatchJson', 'string', ['number', 'number'],
      [words.length, array]);
    const end = answer.indexOf('\n');
    return { status: Number(answer.slice(0, end)), text: answer.slice(end + 1) };
  } finally {
    engine._free(array);
    for (const word of words) engine._free(word);
  }
}

function handle(request) {
  if (request.type === 'walkEnd') walkEnd(request);
  else analyse(request);
}

function analyse(request) {
  const started = performance.now();
  let answer;
  try {
    answer = call(request.arguments);
  } catch (error) {
    // A trap in the module: its memory can no longer be trusted.
    self.postMessage({ type: 'failed', id: request.id, message: String(error) });
    self.close();
    return;
  }
  self.postMessage({
    type: 'result', id: request.id, status: answer.status, text: answer.text,
    milliseconds: performance.now() - started,
  });
}

// The tricks at the end of a walk: "WON MORE NOENTRY".
function walkEnd(request) {
  const { north, south, entriesNorth, entriesSouth, start, played } = request;
  const answer = engine.ccall('QuorvaneWalkEnd', 'string',
    ['string', 'string', 'number', 'number', 'number', 'string'],
    [north, south, entriesNorth, entriesSouth, start, played]);
  const [won, more, noEntry] = answer.split(' ').map(Number);
  self.postMessage({ type: 'walkEnd', id: request.id, end: { won, more, noEntry: noEntry === 1 } });
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.type === 'start') {
    start(message.module).catch((error) =>
      self.postMessage({ type: 'failed', id: null, message: String(error) }));
  } else if (message.type === 'analyse' || message.type === 'walkEnd') {
    if (engine) handle(message);
    else pending.push(message);
  }
};
