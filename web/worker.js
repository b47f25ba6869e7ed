// The converter's thread: the page never waits on a conversion. Each
// message converts the files it carries with the options it names, as
// the command line takes them; the answer carries the result and the
// files made (their bytes transferred, not copied).
'use strict';

importScripts('quenlith.js');

const ready = createQuenlith({
  onProgress: (stage, share) =>
    self.postMessage({ type: 'progress', stage, share }),
});

function withString(module, text, use) {
  const size = module.lengthBytesUTF8(text) + 1;
  const pointer = module._malloc(size);
  module.stringToUTF8(text, pointer, size);
  try {
    return use(pointer);
  } finally {
    module._free(pointer);
  }
}

function addInput(module, session, name, bytes) {
  const data = module._malloc(Math.max(1, bytes.length));
  if (data === 0) {
    throw new Error('out of memory');
  }
  module.HEAPU8.set(bytes, data);
  withString(module, name, (namePointer) =>
    module._qn_add_input(session, namePointer, data, bytes.length));
  module._free(data);
}

// The arguments as C strings and an array of their addresses, for
// qn_convert(session, argc, argv); freed after `use`.
function withArguments(module, args, use) {
  const pointers = args.map((arg) => {
    const size = module.lengthBytesUTF8(arg) + 1;
    const pointer = module._malloc(size);
    module.stringToUTF8(arg, pointer, size);
    return pointer;
  });
  const argv = module._malloc(4 * Math.max(1, pointers.length));
  try {
    module.HEAPU32.set(pointers, argv >>> 2);
    return use(pointers.length, argv);
  } finally {
    module._free(argv);
    pointers.forEach((pointer) => module._free(pointer));
  }
}

function convert(module, message) {
  const session = module._qn_web_session_new();
  try {
    for (const file of message.files) {
      addInput(module, session, file.name, new Uint8Array(file.bytes));
    }
    const started = performance.now();
    withArguments(module, message.args,
      (argc, argv) => module._qn_convert(session, argc, argv));
    const seconds = (performance.now() - started) / 1000;
    const result = JSON.parse(
      module.UTF8ToString(module._qn_result_json(session)));
    const files = result.files.map((name, index) => {
      const pointer = module._qn_file_data(session, index);
      const size = module._qn_file_size(session, index) >>> 0;
      return { name, bytes: module.HEAPU8.slice(pointer, pointer + size).buffer };
    });
    return {
      type: 'result', id: message.id, result, files, seconds,
      memory: module.HEAPU8.length,
    };
  } finally {
    module._qn_session_free(session);
  }
}

self.onmessage = async (event) => {
  const module = await ready;
  const message = event.data;
  if (message.type === 'table') {
    const session = module._qn_web_session_new();
    const table = JSON.parse(
      module.UTF8ToString(module._qn_option_table(session)));
    module._qn_session_free(session);
    self.postMessage({ type: 'table', table });
    return;
  }
  // A run that fails outside the converter's own errors (the memory of
  // the page used up by a huge file) answers all the same: the page says
  // so and starts a fresh converter.
  let answer;
  try {
    answer = convert(module, message);
  } catch (error) {
    self.postMessage({ type: 'failed', id: message.id,
      bytes: message.files.reduce((sum, file) => sum + file.bytes.byteLength, 0),
      reason: String(error && error.message ? error.message : error) });
    return;
  }
  self.postMessage(answer, answer.files.map((file) => file.bytes));
};
