// Added to every page's script. A program's main gives the browser its turn
// from inside its loops (Asyncify), so its first call returns to the page long
// before the program ends. When main finally returns, the program ends with its
// value, as a native main's return does: the exit handlers run and the page
// learns the exit code.
(function () {
  var startMain = callMain;
  callMain = function (args) {
    var ret = startMain(args);
    if (typeof Asyncify !== 'undefined' && Asyncify.currData) {
      Asyncify.whenDone().then(function (code) { exit(code); });
    }
    return ret;
  };
})();
