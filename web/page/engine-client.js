// The page's side of the engine worker: one analysis at a time, cancelled by
// ending the worker. The WebAssembly module is compiled once and handed to
// every worker.
const WASM_URL = new URL('./quorvane-engine.wasm', import.meta.url);
const WORKER_URL = new URL('./worker.js', import.meta.url);

async function compileEngine() {
  const response = fetch(WASM_URL);
  try {
    return await WebAssembly.compileStreaming(response);
  } catch {
    // A host that serves .wasm without its media type.
    const bytes = await (await fetch(WASM_URL)).arrayBuffer();
    return WebAssembly.compile(bytes);
  }
}

export class EngineClient {
  constructor() {
    this.modulePromise = compileEngine();
    this.worker = null;
    this.ready = null; // resolves to { version, help }
    this.nextId = 1;
    this.current = null; // { id, resolve, reject }
    this.counts = new Map(); // id -> resolve, for the ends of walks
    this.broken = null; // the error that keeps the engine from starting
    this.startWorker();
  }

  startWorker() {
    this.worker = new Worker(WORKER_URL, { type: 'module' });
    this.ready = new Promise((resolve, reject) => {
      this.worker.onmessage = (event) => this.receive(event.data, resolve, reject);
      this.worker.onerror = (event) => {
        event.preventDefault();
        const error = new Error(event.message || 'the engine could not be started');
        reject(error);
        this.fail(error);
      };
    });
    this.modulePromise.then(
      (module) => this.worker.postMessage({ type: 'start', module }),
      (error) => {
        this.broken = error;
        this.fail(error);
      });
    // The page waits for this; a module that cannot be had rejects it too.
    this.modulePromise.catch(() => {});
    const ready = this.ready;
    this.ready = Promise.all([ready, this.modulePromise]).then(([info]) => info);
    this.ready.catch(() => {}); // told to whoever waits for it
  }

  receive(message, resolveReady, rejectReady) {
    if (message.type === 'ready') {
      resolveReady({ version: message.version, help: message.help });
    } else if (message.type === 'result' && this.current?.id === message.id) {
      const { resolve } = this.current;
      this.current = null;
      resolve(message);
    } else if (message.type === 'walkEnd') {
      this.counts.get(message.id)?.(message.end);
      this.counts.delete(message.id);
    } else if (message.type === 'failed') {
      const error = new Error(message.message);
      rejectReady(error);
      this.fail(error);
      this.restart();
    }
  }

  fail(error) {
    if (!this.current) return;
    const { reject } = this.current;
    this.current = null;
    reject(error);
  }

  restart() {
    this.worker.terminate();
    // A count asked of the ended worker gets no answer.
    for (const resolve of this.counts.values()) resolve(null);
    this.counts.clear();
    this.startWorker();
  }

  // Gives { status, text, milliseconds }: the batch command's exit status and
  // its JSON object or message.
  analyse(args) {
    if (this.broken) return Promise.reject(this.broken);
    if (this.current) this.cancel();
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.current = { id, resolve, reject };
      this.worker.postMessage({ type: 'analyse', id, arguments: args });
    });
  }

  // The end of a walk as the engine counts it: { won, more, noEntry }, or
  // null when the worker ended first. `deal` holds north, south,
  // entriesNorth, entriesSouth (-1 unlimited), start (0 either, 1 North, 3
  // South) and played, every card of the walk in order.
  walkEnd(deal) {
    const id = this.nextId++;
    return new Promise((resolve) => {
      this.counts.set(id, resolve);
      this.worker.postMessage({ type: 'walkEnd', id, ...deal });
    });
  }

  // Ends the analysis in progress; its promise is rejected with a
  // CancelledError.
  cancel() {
    if (!this.current) return;
    const { reject } = this.current;
    this.current = null;
    this.restart();
    reject(new CancelledError());
  }
}

export class CancelledError extends Error {
  constructor() {
    super('cancelled');
    this.name = 'CancelledError';
  }
}
