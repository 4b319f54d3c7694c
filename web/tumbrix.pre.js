// Runs before the program starts: the data folder on IndexedDB, the deployment settings served
// beside the page, and the program's arguments and environment.
(function () {
  var DATA_DIR = '/data';
  var CONFIG_FILE = '/deploy.toml';
  var args = ['--data-dir', DATA_DIR];

  Module['arguments'] = args;
  // The run's summary, as `--report` writes it on the desktop: levels, coins, state.
  Module['tumbrixReport'] = function () {
    return JSON.parse(UTF8ToString(Module['_tumbrix_report']()));
  };
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    // The content is preloaded at these paths; the window starts at the page's size.
    ENV['TUMBRIX_CONTENT_DIR'] = '/content';
    ENV['TUMBRIX_GENERATED_CONTENT_DIR'] = '/generated-content';
    ENV['TUMBRIX_WINDOW_SIZE'] = Math.max(1, window.innerWidth) + 'x' + Math.max(1, window.innerHeight);
    ENV['LANG'] = (navigator.language || 'en').replace('-', '_') + '.UTF-8';

    FS.mkdir(DATA_DIR);
    FS.mount(IDBFS, {}, DATA_DIR);
    addRunDependency('tumbrix-data');
    FS.syncfs(true, function (error) {
      if (error) console.warn('tumbrix: the stored data could not be read: ' + error);
      watchDataWrites();
      removeRunDependency('tumbrix-data');
    });

    // Deployment settings, when the site serves them beside the page; the local stand-ins otherwise.
    addRunDependency('tumbrix-config');
    fetch('deploy.toml', { cache: 'no-store' }).then(function (response) {
      return response.ok ? response.text() : null;
    }).catch(function () { return null; }).then(function (text) {
      if (text !== null) {
        FS.writeFile(CONFIG_FILE, text);
        args.push('--config', CONFIG_FILE);
      }
      removeRunDependency('tumbrix-config');
    });
  });

  // Every change under the data folder is copied to IndexedDB at the end of the task that made it
  // (a frame, whose writes are committed by then), and again when the page is hidden or closed.
  var syncing = false;
  var again = false;
  var scheduled = false;
  function syncData() {
    scheduled = false;
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (error) {
      syncing = false;
      if (error) console.warn('tumbrix: the data could not be stored: ' + error);
      if (again) { again = false; syncData(); }
    });
  }
  function dataChanged() {
    if (!scheduled) { scheduled = true; setTimeout(syncData, 0); }
  }
  function inData(path) {
    return typeof path === 'string' && (path === DATA_DIR || path.indexOf(DATA_DIR + '/') === 0);
  }
  function streamInData(stream) {
    return stream && inData(stream.path);
  }
  function watchDataWrites() {
    [['write', streamInData], ['ftruncate', null], ['close', streamInData], ['rename', inData],
     ['unlink', inData], ['rmdir', inData], ['mkdir', inData], ['truncate', inData]].forEach(function (op) {
      var original = FS[op[0]];
      var touches = op[1];
      FS[op[0]] = function (target) {
        var result = original.apply(FS, arguments);
        if (touches === null || touches(target)) dataChanged();
        return result;
      };
    });
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') syncData();
    });
    window.addEventListener('pagehide', syncData);
  }
})();
