// Put at the start of every page's script. A page of one file holds the
// program's WebAssembly itself, as hexadecimal text in the data block
// #korvel-program (text that any server, mail program or disk keeps as it is,
// and that compresses about as well as the bytes): it becomes the module's
// binary, so nothing is fetched. A page of three files has no such block and
// fetches NAME.wasm.
(function () {
  var block = typeof document !== 'undefined' ? document.getElementById('korvel-program') : null;
  if (!block || Module['wasmBinary']) return;
  var text = block.textContent.replace(/\s+/g, '');
  block.parentNode.removeChild(block);
  var n = text.length >> 1;
  var bytes = new Uint8Array(n);
  // '0'-'9' are 48-57, 'a'-'f' 97-102: (c & 15) + 9 * (c >> 6) is the digit's value.
  for (var i = 0, j = 0; i < n; i++, j += 2) {
    var a = text.charCodeAt(j), b = text.charCodeAt(j + 1);
    bytes[i] = (((a & 15) + 9 * (a >> 6)) << 4) | ((b & 15) + 9 * (b >> 6));
  }
  Module['wasmBinary'] = bytes;
})();
