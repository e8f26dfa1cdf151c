// The page around the game: its start page, fullscreen landscape with the screen kept awake,
// the phone's orientation for the head; a "VR" button where the browser offers a headset.
var Module = {
  canvas: document.getElementById("canvas"),
  // Where the phone's sensors say the head looks, in the game's degrees (yaw turns right, pitch
  // looks down, roll tilts left); active once a reading came.
  deadgazeHead: {active: false, yaw: 0, pitch: 0, roll: 0},
  onRuntimeInitialized: function() {
    var play = document.getElementById("play");
    play.disabled = false;
    play.textContent = "Play";
    Module.deadgazeVrOffered().then(function(offered) {
      var vr = document.getElementById("vr");
      vr.hidden = !offered;
      vr.disabled = !offered;
    });
  },
};

(function() {
  var query = new URLSearchParams(location.search);
  var start = document.getElementById("start");
  var head = Module.deadgazeHead;
  var zeroYaw = null;

  // Orientation to the game's angles. The device's rotation (as three.js's device controls
  // build it: Z-X'-Y'' from alpha, beta, gamma, the camera out of the back of the phone, the
  // screen's own turn taken off) gives the view's forward and right and up; the game's frame is
  // the same with its z axis reversed.
  function rotate(q, v) {
    var x = q[0], y = q[1], z = q[2], w = q[3];
    var ix = w * v[0] + y * v[2] - z * v[1], iy = w * v[1] + z * v[0] - x * v[2];
    var iz = w * v[2] + x * v[1] - y * v[0], iw = -x * v[0] - y * v[1] - z * v[2];
    return [ix * w + iw * -x + iy * -z - iz * -y, iy * w + iw * -y + iz * -x - ix * -z,
            iz * w + iw * -z + ix * -y - iy * -x];
  }
  function multiply(a, b) {
    return [a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
            a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
            a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]];
  }
  function screenAngle() {
    return ((screen.orientation && screen.orientation.angle) || window.orientation || 0) * Math.PI / 180;
  }
  function fromDeviceAngles(alpha, beta, gamma) {
    var d = Math.PI / 180, x = beta * d, y = alpha * d, z = -gamma * d;
    var c1 = Math.cos(x / 2), c2 = Math.cos(y / 2), c3 = Math.cos(z / 2);
    var s1 = Math.sin(x / 2), s2 = Math.sin(y / 2), s3 = Math.sin(z / 2);
    var q = [s1 * c2 * c3 + c1 * s2 * s3, c1 * s2 * c3 - s1 * c2 * s3,
             c1 * c2 * s3 - s1 * s2 * c3, c1 * c2 * c3 + s1 * s2 * s3];
    q = multiply(q, [-Math.SQRT1_2, 0, 0, Math.SQRT1_2]);  // the camera looks out of the back
    var o = -screenAngle() / 2;
    return multiply(q, [0, 0, Math.sin(o), Math.cos(o)]);
  }
  function setHead(q) {
    var f = rotate(q, [0, 0, -1]), r = rotate(q, [1, 0, 0]), u = rotate(q, [0, 1, 0]);
    var deg = 180 / Math.PI;
    var yaw = Math.atan2(f[0], -f[2]) * deg;
    if (zeroYaw === null) zeroYaw = yaw;  // the way the player faces first is ahead
    yaw -= zeroYaw;
    yaw = ((yaw + 540) % 360) - 180;
    head.yaw = yaw;
    head.pitch = -Math.asin(Math.max(-1, Math.min(1, f[1]))) * deg;
    head.roll = Math.atan2(r[1], u[1]) * deg;
    head.active = true;
  }
  Module.deadgazeRecenter = function() { zeroYaw = null; };

  window.addEventListener("deviceorientation", function(e) {
    if (e.alpha === null && e.beta === null) return;  // no sensor behind the event
    if (sensorRunning) return;
    setHead(fromDeviceAngles(e.alpha || 0, e.beta || 0, e.gamma || 0));
  });
  var sensorRunning = false;
  function startSensor() {
    if (typeof RelativeOrientationSensor !== "function") return;
    try {
      var sensor = new RelativeOrientationSensor({frequency: 60, referenceFrame: "device"});
      sensor.addEventListener("reading", function() {
        sensorRunning = true;
        // The sensor's quaternion is the device's; the camera looks out of its back.
        var q = multiply(sensor.quaternion, [-Math.SQRT1_2, 0, 0, Math.SQRT1_2]);
        var o = -screenAngle() / 2;
        setHead(multiply(q, [0, 0, Math.sin(o), Math.cos(o)]));
      });
      sensor.addEventListener("error", function() { sensorRunning = false; });
      sensor.start();
    } catch (e) {
      sensorRunning = false;
    }
  }

  var wakeLock = null;
  function keepAwake() {
    if (!navigator.wakeLock) return;
    navigator.wakeLock.request("screen").then(function(l) { wakeLock = l; }).catch(function() {});
  }
  document.addEventListener("visibilitychange", function() {
    if (document.visibilityState === "visible" && wakeLock !== null) keepAwake();
  });

  function begin() {
    start.style.display = "none";
    Module.canvas.focus();
  }
  document.getElementById("play").addEventListener("click", function() {
    begin();
    var el = document.documentElement;
    var full = el.requestFullscreen ? el.requestFullscreen({navigationUI: "hide"}) : null;
    Promise.resolve(full).then(function() {
      if (screen.orientation && screen.orientation.lock)
        return screen.orientation.lock("landscape");
    }).catch(function() {});
    keepAwake();
    // iOS asks the player before it hands out the orientation.
    if (typeof DeviceOrientationEvent !== "undefined" &&
        typeof DeviceOrientationEvent.requestPermission === "function")
      DeviceOrientationEvent.requestPermission().catch(function() {});
    startSensor();
  });
  // The headset's session draws the game's views itself; when it ends the game's own viewer
  // (the stereo view with its lens distortion, in the level) is on the screen again.
  document.getElementById("vr").addEventListener("click", function() {
    begin();
    keepAwake();
    Module.deadgazeEnterVr().catch(function(e) {
      console.warn("VR: no session (" + (e && e.message || e) + ")");
    });
  });
  if (query.has("args") || query.has("autostart")) begin();  // tests and links that start at once
})();
