// The page's side of the program, run before it starts: its command line from the page's
// address, the settings folder on IndexedDB, and what the program prints.
(function() {
  var query = new URLSearchParams(location.search);
  // "?args=autoplay --fast" runs that command line; plain play otherwise. Anyone can send a
  // link, so a link chooses only among the modes and their harmless options, and a bundle only
  // from this page's own server: no files, folders or other sites.
  var commands = ["play", "autoplay", "run"];
  var flags = ["--headless", "--fast", "--verbose", "--fullscreen"];
  var valued = ["--scene", "--seconds", "--seed", "--move-mode", "--frames", "--dt", "--size",
                "--bundle-url", "--bot"];
  function allowed(words) {
    if (!words.length || commands.indexOf(words[0]) < 0) return false;
    for (var i = 1; i < words.length; ++i) {
      if (flags.indexOf(words[i]) >= 0) continue;
      if (valued.indexOf(words[i]) < 0 || i + 1 >= words.length) return false;
      var value = words[++i];
      if (words[i - 1] === "--bundle-url") {
        try {
          if (new URL(value, location.href).origin !== location.origin) return false;
        } catch (e) {
          return false;
        }
      } else if (!/^[A-Za-z0-9_.x-]+$/.test(value)) {
        return false;
      }
    }
    return true;
  }
  var args = query.get("args");
  var words = args ? args.split(" ").filter(function(a) { return a.length; }) : ["play"];
  if (!allowed(words)) {
    console.warn("deadgaze: the address's command line is not one a page runs; playing instead");
    words = ["play"];
  }
  Module["arguments"] = words;
  Module["deadgazeLines"] = [];
  Module["print"] = function(line) {
    Module["deadgazeLines"].push(line);
    console.log(line);
  };
  Module["printErr"] = function(line) {
    Module["deadgazeLines"].push(line);
    console.warn(line);
  };
  Module["onExit"] = function(code) {
    Module["deadgazeExitCode"] = code;
    if (Module["deadgazeOnExit"]) Module["deadgazeOnExit"](code);
  };
  // One copy to IndexedDB at a time; a write during a copy asks for one more after it.
  var flushing = false, again = false;
  Module["deadgazeFlush"] = function() {
    if (flushing) {
      again = true;
      return;
    }
    flushing = true;
    FS.syncfs(false, function(error) {
      flushing = false;
      Module["deadgazeFlushed"] = (Module["deadgazeFlushed"] || 0) + 1;
      if (error) console.warn("settings: cannot keep them in IndexedDB (" + error + ")");
      if (again) {
        again = false;
        Module["deadgazeFlush"]();
      }
    });
  };
  // When the program's main began and returned (a command that runs to its end in main).
  Module["onRuntimeInitialized"] = (function(before) {
    return function() {
      Module["deadgazeMainAt"] = performance.now();
      if (before) before();
    };
  })(Module["onRuntimeInitialized"]);
  Module["postRun"] = Module["postRun"] || [];
  Module["postRun"].push(function() { Module["deadgazeMainDoneAt"] = performance.now(); });
  Module["preRun"] = Module["preRun"] || [];
  Module["preRun"].push(function() {
    FS.mkdir("/data");
    FS.mount(IDBFS, {}, "/data");
    ENV["DEADGAZE_DATA_DIR"] = "/data/deadgaze";
    addRunDependency("settings");
    FS.syncfs(true, function(error) {
      if (error) console.warn("settings: cannot read them from IndexedDB (" + error + ")");
      removeRunDependency("settings");
    });
  });
})();
